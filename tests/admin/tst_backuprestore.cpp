/*
 * Tests the admin backup and restore code: building the file names, copying the data database to
 * the backup, restoring it after refusal checks and a question, and removing leftover temporary
 * files. Each test builds a SiteFixture, whose message-box port records every shown message and
 * hands out queued answers, whose clock is fixed, and whose host records log lines. The test then
 * calls the admin functions with the fixture's store context and checks the files, rows, messages
 * and log lines they leave. The helpers in the anonymous namespace open databases through
 * store::Engine to add encoded entries, count rows and read whole tables as sorted text, so a file
 * and a server can be compared. Tests that need a database server start with REQUIRE_SERVER.
 */
#include "../store/ServerSite.h"
#include "SiteFixture.h"
#include "SiteKey.h"
#include "admin/BackupRestore.h"
#include "automation/ComponentRegistry.h"
#include "store/Engine.h"
#include "store/FileCopies.h"
#include "store/Repair.h"
#include "store/Retry.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vk;
using platform::Answer;

// Registers Answer as a metatype so it can be a QTest data column and be read back with QFETCH in
// restore().
Q_DECLARE_METATYPE(vk::platform::Answer)

namespace {

// Counts the rows of PDF at a location. The where text is appended as it stands, so it must start
// with a blank, as in " where PDF1 like 'W-%'".
qint64 rowCount(store::Engine& engine, const QString& path, const QString& where = {}) {
    store::Database db(engine, path);
    store::Recordset rs = db.openRecordset(QStringLiteral("Select count(*) from PDF") + where);
    return rs.field(0).toInteger();
}

// An entry as the program writes it: its values encoded by the site's console component.
void addRow(automation::HostComponent& host, store::Engine& engine, const QString& path,
            const QString& label) {
    // Each value goes through the host's ecode and then store::quoted, so the stored text is the
    // encoded form. pNum is left for the database to assign, which is how a deleted entry leaves a
    // gap in the keys.
    store::Database db(engine, path);
    db.execute(QStringLiteral("Insert into PDF (PDF1, sCat, sAvl) values (%1, %2, %3)")
                   .arg(store::quoted(host.ecode(label)), store::quoted(host.ecode(QStringLiteral("HOME"))),
                        store::quoted(host.ecode(QStringLiteral("0")))));
}

// Encodes with a host made fresh from the fixture's registry, so the entry carries whichever site
// key that registry serves.
void addRow(test::SiteFixture& f, const QString& path, const QString& label) {
    addRow(*f.registry.createHost(), f.engine, path, label);
}

// Truncate replaces any earlier content. A failed QVERIFY here returns only from this helper and
// marks the test failed.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile g(path);
    QVERIFY(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
    g.write(bytes);
}

// Moves a file's change time back, as a file left by a process killed that long ago.
void age(const QString& path, int seconds) {
    // The file is opened read-write because setFileTime works on an open file. The time is set
    // relative to the real current time, so an age of 600 puts it ten minutes back.
    QFile g(path);
    QVERIFY(g.open(QIODevice::ReadWrite));
    QVERIFY(g.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
}

// An unreadable or missing file gives an empty array, so a file that does not exist compares equal
// to an empty one.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file of the database's kind that carries another password.
void createForeignDb(store::Engine& engine, const QString& path) {
    // Uses the same kind of connection string the program's files use but a different password. It
    // creates only a PDF table, so the only difference the restore can find is the password.
    store::Database db = store::Database::create(engine, path, QStringLiteral("MS Access;PWD=other"));
    db.execute(QStringLiteral("CREATE TABLE PDF (pNum INTEGER PRIMARY KEY, PDF1 TEXT)"));
}

// Every row of a table as text, in the order of its first column, for the columns a data database file
// has: the same on a server and in a file when the data is the same.
QStringList rowsOf(store::Engine& engine, const QString& location, const QString& table,
                   const QString& columns) {
    // A null field becomes "<null>" so it stays distinct from an empty string, and the fields are
    // joined with '|'. Sorting the joined text makes the result independent of the order the rows
    // come back in; as text, "10|..." sorts before "3|...".
    store::Database db(engine, location);
    QStringList rows;
    store::Recordset rs = db.openRecordset(QStringLiteral("Select %1 from %2").arg(columns, table));
    for (; !rs.eof(); rs.moveNext()) {
        QStringList values;
        for (int i = 0; i < rs.fieldCount(); ++i)
            values << (rs.field(i).isNull() ? QStringLiteral("<null>") : rs.field(i).toString());
        rows << values.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

// The data tables of a data database with the columns a file has, as compared between the kinds.
const QList<QPair<QString, QString>>& dataTables() {
    // Built once on first use. Each pair gives a table and the column list passed to rowsOf.
    // CatSecret is listed too, so its marks are compared.
    static const QList<QPair<QString, QString>> tables = {
        {QStringLiteral("PDF"),
         QStringLiteral("pNum, PDF1, PDF2, PDF3, PDF4, PDF5, PDF6, sCat, sAvl, dtLU, dtLB")},
        {QStringLiteral("Cats"), QStringLiteral("CatName")},
        {QStringLiteral("CatDef"),
         QStringLiteral("vkCat, vkDesc, vkUDF1, vkUDF2, vkUDF3, vkUDF4, vkNotes, vkImg")},
        {QStringLiteral("eAttach"), QStringLiteral("eID, AttachName, AttachPath, AttachPic")},
        {QStringLiteral("CatSecret"), QStringLiteral("vkCat, vkUDF1, vkUDF2, vkUDF3, vkUDF4")},
    };
    return tables;
}

QMap<QString, QStringList> dataOf(store::Engine& engine, const QString& location) {
    // Keys the rows by table name, so comparing two results with QCOMPARE checks every listed
    // table at once.
    QMap<QString, QStringList> all;
    for (const auto& [table, columns] : dataTables())
        all[table] = rowsOf(engine, location, table, columns);
    return all;
}

// A server site with entries whose keys have a gap (the second deleted), an attachment that names the
// third by its key, a category of its own with secret marks, and a changed option.
void fillServer(test::SiteFixture& f, const QString& connection) {
    // On a fresh site the three entries take keys 1, 2 and 3. Deleting 2 leaves 1 and 3, which the
    // restore tests check are kept as they are.
    for (const QString& label : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")})
        addRow(f, connection, label);
    store::Database db(f.engine, connection);
    db.execute(QStringLiteral("Delete * from PDF where pNum = 2"));
    // The eID '3' is the key of the entry "three", so the attachment only stays matched if the
    // keys survive the round trip.
    db.execute(QStringLiteral("Insert into eAttach (eID, AttachName, AttachPath, AttachPic) values ('3', "
                              "'NOTE.TXT', '/att/3', '1')"));
    db.execute(QStringLiteral("Insert into Cats (CatName) values ('ROUTERS')"));
    db.execute(QStringLiteral("Insert into CatDef (vkCat, vkDesc, vkImg) values ('ROUTERS', 'Routers', 7)"));
    db.execute(QStringLiteral(
        "Insert into CatSecret (vkCat, vkUDF1, vkUDF2, vkUDF3, vkUDF4) values ('ROUTERS', 1, 0, 0, 1)"));
    // repHeader lives in vkKeys, a security table. The server restore test reads it on the target
    // to show that the restore leaves such tables alone.
    db.execute(QStringLiteral("Update vkKeys set KeyValue = 'server' where [Key] = 'repHeader'"));
    db.close();
}

mode_t modeOf(const QString& path) {
    // Keeps only the permission and special bits. A failed stat gives 07777, which matches no mode
    // a test expects, so a missing file fails the comparison.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(07777);
}

QString keyValue(store::Engine& engine, const QString& location, const QString& key) {
    // Returns a null string when vkKeys has no row for the key.
    store::Database db(engine, location);
    store::Recordset rs = db.openRecordset(
        QStringLiteral("Select KeyValue from vkKeys where [Key] = %1").arg(store::quoted(key)));
    return rs.eof() ? QString() : rs.field(0).toString();
}
} // namespace

// QTest runs each slot ending in _data first and then runs the matching test once per row it adds.
class TestBackupRestore : public QObject {
    Q_OBJECT
private slots:
    void fileNames_data();
    void fileNames();
    void backupMakesAndReplacesTheCopy_data();
    void backupMakesAndReplacesTheCopy();
    void backupFailureKeepsTheEarlierCopy();
    void backupDuringConcurrentWrites();
    void restore_data();
    void restore();
    void restoreRefusesAnotherSitesFile_data();
    void restoreRefusesAnotherSitesFile();
    void twoRestoresInTheSameSecondKeepTwoCopies();
    void backupThroughALink_data();
    void backupThroughALink();
    void leftoversOfKilledCopies_data();
    void leftoversOfKilledCopies();
    void serverBackupRestoresToEitherKind_data();
    void serverBackupRestoresToEitherKind();
    void restoreOntoServerRefusesWrongShape_data();
    void restoreOntoServerRefusesWrongShape();
    void restoreOntoServerFailingHalfWay();
};

// Three spellings of the same two folders: plain, with a closing slash, and with a trailing blank.
void TestBackupRestore::fileNames_data() {
    QTest::addColumn<QString>("active");
    QTest::addColumn<QString>("backup");
    QTest::newRow("plain") << QStringLiteral("/srv/Data") << QStringLiteral("/srv/Back");
    QTest::newRow("closing slash") << QStringLiteral("/srv/Data/") << QStringLiteral("/srv/Back/");
    QTest::newRow("blanks") << QStringLiteral("/srv/Data ") << QStringLiteral("/srv/Back/ ");
}

void TestBackupRestore::fileNames() {
    // Every row must give the same two paths, so a closing slash or trailing blanks on either
    // folder are dropped before the file names zvkdfsc.mdb and zvkdfsc.bak are appended.
    QFETCH(QString, active);
    QFETCH(QString, backup);
    const admin::BackupFiles files = admin::backupFilesFor(active, backup);
    QCOMPARE(files.active, QStringLiteral("/srv/Data/zvkdfsc.mdb"));
    QCOMPARE(files.backup, QStringLiteral("/srv/Back/zvkdfsc.bak"));
}

void TestBackupRestore::backupMakesAndReplacesTheCopy_data() {
    QTest::addColumn<bool>("earlier");
    QTest::newRow("first backup") << false;
    QTest::newRow("replaces the earlier one") << true;
}

// The success message is shown whatever BypassConfirm says: the backup does not read it.
void TestBackupRestore::backupMakesAndReplacesTheCopy() {
    // The backup folder name has an apostrophe and a blank, and it is passed with a closing slash.
    // In the "earlier" row the first backup holds one entry. The messages and log are then
    // cleared, so only the second backup is checked, and a count of 2 shows that the copy was
    // replaced with the current content.
    QFETCH(bool, earlier);
    test::SiteFixture f;
    const QString backupFolder = f.file(QStringLiteral("Bob's Backup"));
    QVERIFY(QDir().mkpath(backupFolder));
    const admin::BackupFiles files = admin::backupFilesFor(f.folder(), backupFolder + QLatin1Char('/'));
    addRow(f, files.active, QStringLiteral("first"));
    if (earlier) {
        QVERIFY(admin::BackupDatabase(f.state->store, files));
        addRow(f, files.active, QStringLiteral("second"));
        f.ports.messageBox.shown.clear();
        f.host->lines.clear();
    }
    QVERIFY(admin::BackupDatabase(f.state->store, files));
    QCOMPARE(rowCount(f.engine, files.backup), earlier ? 2 : 1);
    // unusableDataDb gives an empty string for a file that can serve as a data database.
    QCOMPARE(admin::unusableDataDb(f.state->store, files.backup), QString());
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].text, QStringLiteral("Backup has been completed."));
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("Success"));
    QCOMPARE(f.host->lines, QStringList{QStringLiteral("jsmith|Performed database backup. (Vorakeep)")});
    // Nothing but the backup is left in its folder (no temporary file).
    QCOMPARE(QDir(backupFolder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("zvkdfsc.bak")});
}

void TestBackupRestore::backupFailureKeepsTheEarlierCopy() {
    // The backup goes into the active folder itself. The bytes of the first backup are kept so
    // they can be compared after the failed attempt.
    test::SiteFixture f;
    const admin::BackupFiles files = admin::backupFilesFor(f.folder(), f.folder());
    QVERIFY(admin::BackupDatabase(f.state->store, files));
    const QByteArray before = bytesOf(files.backup);
    addRow(f, files.active, QStringLiteral("uncommitted"));
    f.ports.messageBox.shown.clear();
    f.host->lines.clear();

    // Another workstation is in the middle of a write and does not finish within the wait budget.
    f.state->store.waitBudget = std::chrono::milliseconds(200);
    // A second Engine opens its own connection. BEGIN IMMEDIATE takes the write lock and holds it
    // until ROLLBACK, so the backup cannot get a consistent read within its wait budget.
    store::Engine other;
    store::Database writer(other, files.active);
    writer.execute(QStringLiteral("BEGIN IMMEDIATE"));
    writer.execute(QStringLiteral("Insert into PDF (PDF1, sCat) values ('half', 'HOME')"));
    // The backup must fail while the lock is held. The rollback comes only after that, so the
    // half-written row never reaches any file.
    QVERIFY(!admin::BackupDatabase(f.state->store, files));
    writer.execute(QStringLiteral("ROLLBACK"));
    writer.close();

    // The earlier copy is byte for byte as it was, and there is exactly one failure message and
    // one error log line. Both put the reason inside the parentheses that follow the fixed text.
    QCOMPARE(bytesOf(files.backup), before);
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("Backup Failed"));
    QVERIFY(
        f.ports.messageBox.shown[0].text.startsWith(QStringLiteral("The backup could not be made.\r\n(")));
    QCOMPARE(f.host->lines.size(), 1);
    QVERIFY(f.host->lines[0].startsWith(QStringLiteral("jsmith|ERROR: Database backup failed. (")));

    // A backup folder that does not exist: the reason names it.
    f.ports.messageBox.shown.clear();
    // The folder "gone" is never created. The failure message must name the full backup path, and
    // the backup must not create the folder.
    const admin::BackupFiles nowhere = admin::backupFilesFor(f.folder(), f.file(QStringLiteral("gone")));
    QVERIFY(!admin::BackupDatabase(f.state->store, nowhere));
    QVERIFY(f.ports.messageBox.shown[0].text.contains(nowhere.backup));
    QVERIFY(!QFileInfo::exists(f.file(QStringLiteral("gone"))));
}

void TestBackupRestore::backupDuringConcurrentWrites() {
    // A separate helper process writes rows labelled with the prefix "W" into the active file
    // while this loop keeps taking backups. Rows is passed to the helper as its batch size.
    test::SiteFixture f;
    const admin::BackupFiles files = admin::backupFilesFor(f.folder(), f.file(QStringLiteral("back")));
    QVERIFY(QDir().mkpath(f.file(QStringLiteral("back"))));
    constexpr int Rows = 7;
    QProcess writer;
    writer.start(QStringLiteral(VK_STORE_HELPER),
                 {QStringLiteral("write"), files.active, QStringLiteral("60"), QString::number(Rows),
                  QStringLiteral("W")});
    QVERIFY(writer.waitForStarted());
    int backups = 0;
    // The loop runs while the writer is still running, and at least once even if it has already
    // finished. The final check needs two or more backups, so at least one must overlap the
    // writes.
    while (writer.state() == QProcess::Running || backups == 0) {
        f.ports.messageBox.shown.clear();
        QVERIFY(admin::BackupDatabase(f.state->store, files));
        ++backups;
        // Every copy is a whole database holding whole batches only.
        QCOMPARE(store::quickCheck(f.engine, files.backup), QStringLiteral("ok"));
        const qint64 written = rowCount(f.engine, files.backup, QStringLiteral(" where PDF1 like 'W-%'"));
        // With batches of 7, a copy taken in the middle of a batch would hold, say, 10 W rows and
        // fail this check.
        QCOMPARE(written % Rows, 0);
        // Yields to the event loop between backups so the writer gets time to commit.
        QTest::qWait(5);
    }
    writer.waitForFinished();
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.exitCode(), 0);
    QVERIFY(backups > 1);
}

void TestBackupRestore::restore_data() {
    // "missing" makes no backup at all. The other kinds are prepared in restore() before the
    // second entry is added.
    QTest::addColumn<QString>("backupKind"); // good, beforeMarks, missing, foreign, noEntries, garbage
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<QString>("reason"); // part of the failure's reason
    QTest::newRow("agreed") << QStringLiteral("good") << Answer::Yes << true << QString();
    QTest::newRow("declined") << QStringLiteral("good") << Answer::No << false << QString();
    // A backup made before categories could mark their secret fields has no table for the marks.
    QTest::newRow("made before the secret marks")
        << QStringLiteral("beforeMarks") << Answer::Yes << true << QString();
    QTest::newRow("no backup") << QStringLiteral("missing") << Answer::Yes << false
                               << QStringLiteral("does not exist");
    QTest::newRow("another password")
        << QStringLiteral("foreign") << Answer::Yes << false << QStringLiteral("cannot be opened");
    QTest::newRow("no entries table")
        << QStringLiteral("noEntries") << Answer::Yes << false << QStringLiteral("no password entries table");
    QTest::newRow("not a database") << QStringLiteral("garbage") << Answer::Yes << false
                                    << QStringLiteral("cannot be opened");
}

void TestBackupRestore::restore() {
    // The entry "kept" is in every backup and "after the backup" is in none. A restore that
    // succeeds therefore leaves exactly one row, and the safety copy holds the two-row bytes saved
    // in before.
    QFETCH(QString, backupKind);
    QFETCH(Answer, answer);
    QFETCH(bool, restored);
    QFETCH(QString, reason);
    test::SiteFixture f;
    const QString backupFolder = f.file(QStringLiteral("back"));
    QVERIFY(QDir().mkpath(backupFolder));
    const admin::BackupFiles files = admin::backupFilesFor(f.folder(), backupFolder);
    addRow(f, files.active, QStringLiteral("kept"));
    if (backupKind == QStringLiteral("good")) {
        QVERIFY(admin::BackupDatabase(f.state->store, files));
    } else if (backupKind == QStringLiteral("beforeMarks")) {
        QVERIFY(admin::BackupDatabase(f.state->store, files));
        // Drops CatSecret from a good backup, which gives a file older than the secret marks. The
        // data row expects the restore to accept it.
        store::Database old(f.engine, files.backup);
        old.execute(QStringLiteral("DROP TABLE CatSecret"));
        old.close();
    } else if (backupKind == QStringLiteral("foreign")) {
        createForeignDb(f.engine, files.backup);
    } else if (backupKind == QStringLiteral("noEntries")) {
        // A real security database is made in the backup folder and renamed to the backup's name.
        // It opens, but it has no PDF table.
        store::createSecurityDb(f.engine, backupFolder);
        QVERIFY(QFile::rename(store::joinPath(backupFolder, store::SecurityDbFile), files.backup));
    } else if (backupKind == QStringLiteral("garbage")) {
        QFile g(files.backup);
        QVERIFY(g.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x', which is no database the engine can open.
        g.write(QByteArray(4096, 'x'));
    }
    addRow(f, files.active, QStringLiteral("after the backup"));
    const QByteArray before = bytesOf(files.active);
    f.ports.messageBox.shown.clear();
    f.host->lines.clear();
    // A declined question is the default answer: nothing is queued for it.
    if (answer == Answer::Yes)
        f.ports.messageBox.answers = {answer};

    // Only the Yes rows have an answer queued, so a declined or refused restore must leave the
    // active bytes unchanged.
    QCOMPARE(admin::RestoreDatabase(f.state->store, files), restored);

    const QStringList others =
        QDir(f.folder()).entryList({QStringLiteral("zvkdfsc-before-restore-*")}, QDir::Files);
    if (restored) {
        QCOMPARE(rowCount(f.engine, files.active), 1);
        QCOMPARE(others.size(), 1);
        // The safety copy is named from the fixture clock's time and holds the active file exactly
        // as it was before the restore.
        QCOMPARE(others[0], QStringLiteral("zvkdfsc-before-restore-20150314-140509.mdb"));
        QCOMPARE(bytesOf(f.file(others[0])), before);
        QCOMPARE(f.host->lines,
                 QStringList{QStringLiteral("jsmith|Performed database restoration. (Vorakeep)")});
    } else {
        QCOMPARE(bytesOf(files.active), before);
        QVERIFY(others.isEmpty());
    }
    // An empty reason covers both agreed and declined. In both cases the one message shown is the
    // question.
    if (reason.isEmpty()) {
        // The question comes first, names the backup's date and defaults to No.
        QCOMPARE(f.ports.messageBox.shown.size(), 1);
        const test::ShownMessage& q = f.ports.messageBox.shown[0];
        QCOMPARE(q.buttons, platform::Buttons::YesNo);
        // The question names the backup's modification time down to the minute, in the yyyy-MM-dd
        // HH:mm form.
        QVERIFY(q.text.contains(
            QFileInfo(files.backup).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    } else {
        // A backup that cannot serve is refused before any question.
        QCOMPARE(f.ports.messageBox.shown.size(), 1);
        QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("Restore Failed"));
        QVERIFY2(f.ports.messageBox.shown[0].text.contains(reason),
                 qPrintable(f.ports.messageBox.shown[0].text));
        QCOMPARE(f.host->lines.size(), 1);
        QVERIFY(f.host->lines[0].startsWith(QStringLiteral("jsmith|ERROR: Database restoration refused.")));
    }
}

// Every site opens its files with the same password: only the entries, which are encoded with the site's
// own key, and the whole schema tell a backup of this site from another file. The real console component
// serves two sites with keys of their own.
void TestBackupRestore::restoreRefusesAnotherSitesFile_data() {
    // In the "mixed" row the backup holds keys 1 and 3 of this site plus one entry encoded with
    // the other site's key, so 1 of its 3 entries is foreign.
    QTest::addColumn<QString>("backupKind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("this site's backup") << QStringLiteral("own") << QString();
    QTest::newRow("another site's backup")
        << QStringLiteral("other") << QStringLiteral("does not belong to this site: 3 of its 3 entries");
    QTest::newRow("one entry of another site among this site's")
        << QStringLiteral("mixed") << QStringLiteral("does not belong to this site: 1 of its 3 entries");
    QTest::newRow("only the entries table")
        << QStringLiteral("entriesOnly")
        << QStringLiteral("is not a whole data database: it lacks the table");
    QTest::newRow("a column missing")
        << QStringLiteral("noColumn") << QStringLiteral("lacks the column VKIMG of the table CATDEF");
    QTest::newRow("a link to another site's database")
        << QStringLiteral("link") << QStringLiteral("is a symbolic link");
    QTest::newRow("a link to this site's own backup")
        << QStringLiteral("ownLink") << QStringLiteral("is a symbolic link");
}

void TestBackupRestore::restoreRefusesAnotherSitesFile() {
    // Uses its own registry and StoreContext, not the fixture's, so that two sites with keys of
    // their own can be served. ctx still uses the fixture's ports, engine and folders.
    QFETCH(QString, backupKind);
    QFETCH(QString, reason);
    test::SiteFixture f;
    // This site and another, each with its key, read through the console component's plugin.
    automation::ComponentRegistry registry;
    store::StoreContext ctx(f.ports.messageBox, f.ports.busy, f.ports.clock, registry, f.engine,
                            f.state->console);
    ctx.folders = f.state->store.folders;
    zuvo::createSiteKey(f.engine, f.folder());
    QTemporaryDir otherDir;
    const QString other = otherDir.path();
    // The other site gets a system database, its own site key and an empty data database, which is
    // what its host needs to encode entries.
    store::createHostSystemDb(f.engine, other);
    zuvo::createSiteKey(f.engine, other);
    store::createDataDb(f.engine, other);
    // Each host is created while the registry points at its site. The registry is left on this
    // site's folder, which is the site that backup and restore then run against.
    registry.setHostSite(other);
    auto otherHost = registry.createHost();
    registry.setHostSite(f.folder());
    auto ownHost = registry.createHost();

    const QString backupFolder = f.file(QStringLiteral("back"));
    QVERIFY(QDir().mkpath(backupFolder));
    const admin::BackupFiles files = admin::backupFilesFor(f.folder(), backupFolder);
    const QString otherData = store::joinPath(other, store::DataDbFile);
    for (const QString& label : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}) {
        addRow(*ownHost, f.engine, files.active, label);
        addRow(*otherHost, f.engine, otherData, label);
    }
    if (backupKind == QStringLiteral("own") || backupKind == QStringLiteral("ownLink") ||
        backupKind == QStringLiteral("mixed")) {
        // The "own", "ownLink" and "mixed" kinds start from a real backup of this site taken
        // through ctx.
        QVERIFY(admin::BackupDatabase(ctx, files));
        if (backupKind == QStringLiteral("mixed")) {
            store::Database db(f.engine, files.backup);
            // Removing key 2 and planting one entry of the other site keeps the count at three, so
            // the reason reads "1 of its 3 entries".
            db.execute(QStringLiteral("Delete from PDF where pNum = 2"));
            addRow(*otherHost, f.engine, files.backup, QStringLiteral("planted"));
        }
        if (backupKind == QStringLiteral("ownLink")) {
            // The backup is moved and a link to it is put in its place. The restore still refuses,
            // so the refusal is about the link itself and not about where it points.
            QVERIFY(QFile::rename(files.backup, f.file(QStringLiteral("real.bak"))));
            QVERIFY(QFile::link(f.file(QStringLiteral("real.bak")), files.backup));
        }
    } else if (backupKind == QStringLiteral("other")) {
        QVERIFY(QFile::copy(otherData, files.backup));
    } else if (backupKind == QStringLiteral("link")) {
        QVERIFY(QFile::link(otherData, files.backup));
    } else {
        // This branch covers "entriesOnly" and "noColumn". The new file gets the PDF table from
        // the CREATE statement of the active file, so the entries table has the right shape.
        store::Database db = store::Database::create(f.engine, files.backup);
        store::Database source(f.engine, files.active);
        store::Recordset table =
            source.openRecordset(QStringLiteral("Select sql from sqlite_master where name = 'PDF'"));
        db.execute(table.field(0).toString());
        if (backupKind == QStringLiteral("noColumn")) {
            // CatDef is made without vkImg, and CatSecret is left out, which the restore accepts
            // for older backups. The missing column is therefore the only defect.
            db.execute(QStringLiteral("CREATE TABLE Cats (CatName TEXT)"));
            db.execute(
                QStringLiteral("CREATE TABLE CatDef (vkCat TEXT, vkDesc TEXT, vkUDF1 TEXT, vkUDF2 TEXT, "
                               "vkUDF3 TEXT, vkUDF4 TEXT, vkNotes TEXT)"));
            db.execute(QStringLiteral(
                "CREATE TABLE eAttach (eID TEXT, AttachName TEXT, AttachPath TEXT, AttachPic TEXT)"));
        }
    }
    addRow(*ownHost, f.engine, files.active, QStringLiteral("after the backup"));
    const QByteArray before = bytesOf(files.active);
    f.ports.messageBox.shown.clear();
    f.ports.messageBox.answers = {Answer::Yes};

    // Yes is queued for every row, but only this site's own plain backup may be restored. It
    // leaves its three entries, and the entry added after the backup is gone.
    QCOMPARE(admin::RestoreDatabase(ctx, files), reason.isEmpty());
    if (reason.isEmpty()) {
        store::Database db(f.engine, files.active);
        store::Recordset rs = db.openRecordset(QStringLiteral("Select count(*) from PDF"));
        QCOMPARE(rs.field(0).toInteger(), 3);
        return;
    }
    // Refused before the question, naming the reason; the live file is untouched and no copy is made.
    QCOMPARE(bytesOf(files.active), before);
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("Restore Failed"));
    QVERIFY2(f.ports.messageBox.shown[0].text.contains(reason), qPrintable(f.ports.messageBox.shown[0].text));
    QVERIFY(QDir(f.folder()).entryList({QStringLiteral("zvkdfsc-before-restore-*")}).isEmpty());
}

void TestBackupRestore::twoRestoresInTheSameSecondKeepTwoCopies() {
    // The fixture clock stands still, so both restores make safety copies with the same timestamp,
    // and the second one gets a "-2" suffix.
    test::SiteFixture f;
    const admin::BackupFiles files = admin::backupFilesFor(f.folder(), f.file(QStringLiteral("back")));
    QVERIFY(QDir().mkpath(f.file(QStringLiteral("back"))));
    addRow(f, files.active, QStringLiteral("first"));
    QVERIFY(admin::BackupDatabase(f.state->store, files));
    QList<QByteArray> states;
    for (const QString& label : {QStringLiteral("second"), QStringLiteral("third")}) {
        addRow(f, files.active, label);
        states << bytesOf(files.active);
        f.ports.messageBox.answers = {Answer::Yes};
        // Each pass first adds an entry and records the active bytes, so states[0] is the file
        // before the first restore and states[1] the file before the second.
        QVERIFY(admin::RestoreDatabase(f.state->store, files)); // the clock stands still: the same second
    }
    const QStringList copies =
        QDir(f.folder()).entryList({QStringLiteral("zvkdfsc-before-restore-*")}, QDir::Files, QDir::Name);
    // Sorted by name, "-2.mdb" comes before ".mdb" because '-' sorts before '.'. That is why
    // copies[1] is the first restore's copy and copies[0] the second's.
    QCOMPARE(copies, (QStringList{QStringLiteral("zvkdfsc-before-restore-20150314-140509-2.mdb"),
                                  QStringLiteral("zvkdfsc-before-restore-20150314-140509.mdb")}));
    QCOMPARE(bytesOf(f.file(copies[1])), states[0]);
    QCOMPARE(bytesOf(f.file(copies[0])), states[1]);
}

// A link planted where the backup goes: the backup never writes through it to the file it points at.
void TestBackupRestore::backupThroughALink_data() {
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("link to an existing file") << true;
    QTest::newRow("dangling link") << false;
}

void TestBackupRestore::backupThroughALink() {
    // The link is put at the backup path before the backup runs. In the dangling row the target
    // does not exist yet, so a write that followed the link would create it.
    QFETCH(bool, targetExists);
    test::SiteFixture f;
    const QString backupFolder = f.file(QStringLiteral("back"));
    QVERIFY(QDir().mkpath(backupFolder));
    const admin::BackupFiles files = admin::backupFilesFor(f.folder(), backupFolder);
    addRow(f, files.active, QStringLiteral("secret"));
    const QString victim = f.file(QStringLiteral("victim.txt"));
    if (targetExists)
        writeFile(victim, "the victim's own text\n");
    // The link is at files.backup itself. The backup must refuse it, leave the target's content or
    // absence as it was, and leave the link in place.
    QVERIFY(QFile::link(victim, files.backup));

    QVERIFY(!admin::BackupDatabase(f.state->store, files));
    QCOMPARE(bytesOf(victim), targetExists ? QByteArray("the victim's own text\n") : QByteArray());
    QCOMPARE(QFileInfo::exists(victim), targetExists);
    QVERIFY(QFileInfo(files.backup).isSymLink());
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("Backup Failed"));
    QVERIFY2(f.ports.messageBox.shown[0].text.contains(QStringLiteral("symbolic link")),
             qPrintable(f.ports.messageBox.shown[0].text));
    // Nothing is left beside it either.
    QCOMPARE(QDir(backupFolder).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("zvkdfsc.bak")});
}

// What a killed backup, restore or rebuild leaves is removed at the next start, but only the program's
// own temporary names, only old enough and not locked by a copy that is still being written.
void TestBackupRestore::leftoversOfKilledCopies_data() {
    // Six rows must be removed: the backup's and restore's temporary copies, the safety copy's
    // temporary copy, and the two rebuild files. Seven must be kept: a fresh file, a locked file,
    // a foreign name, the backup, the kept safety and damaged files, and a file in a folder that
    // is not configured.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("where"); // active, backup or elsewhere
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("removed");
    QTest::newRow("backup's copy") << QStringLiteral("zvkdfsc.bak.Ab12Cd") << QStringLiteral("backup") << 600
                                   << false << true;
    QTest::newRow("restore's copy") << QStringLiteral("zvkdfsc.mdb.x9Y8z7") << QStringLiteral("active") << 600
                                    << false << true;
    QTest::newRow("safety copy's copy") << QStringLiteral("zvkdfsc-before-restore-20150314-140509.mdb.Qw3rTy")
                                        << QStringLiteral("active") << 600 << false << true;
    QTest::newRow("rebuild's file") << QStringLiteral("zvkdfscX.mdb") << QStringLiteral("active") << 600
                                    << false << true;
    QTest::newRow("security rebuild's file")
        << QStringLiteral("zqvksecX.mdb") << QStringLiteral("active") << 600 << false << true;
    QTest::newRow("being written now")
        << QStringLiteral("zvkdfsc.bak.Ab12Cd") << QStringLiteral("backup") << 0 << false << false;
    QTest::newRow("locked by a copy still running")
        << QStringLiteral("zvkdfsc.bak.Ab12Cd") << QStringLiteral("backup") << 600 << true << false;
    QTest::newRow("not ours") << QStringLiteral("notes.mdb.Ab12Cd") << QStringLiteral("active") << 600
                              << false << false;
    QTest::newRow("the database itself")
        << QStringLiteral("zvkdfsc.bak") << QStringLiteral("backup") << 600 << false << false;
    QTest::newRow("the kept safety copy") << QStringLiteral("zvkdfsc-before-restore-20150314-140509.mdb")
                                          << QStringLiteral("active") << 600 << false << false;
    QTest::newRow("the kept damaged file") << QStringLiteral("zvkdfsc-damaged-20150314-140509.mdb")
                                           << QStringLiteral("active") << 600 << false << false;
    QTest::newRow("another folder") << QStringLiteral("zvkdfsc.bak.Ab12Cd") << QStringLiteral("elsewhere")
                                    << 600 << false << false;
}

void TestBackupRestore::leftoversOfKilledCopies() {
    QFETCH(QString, name);
    QFETCH(QString, where);
    QFETCH(int, ageSeconds);
    QFETCH(bool, locked);
    QFETCH(bool, removed);
    test::SiteFixture f;
    // age() works from the real current time, so the fixture clock is moved to now as well.
    // Otherwise the fixed clock would give the file an age unrelated to 600 seconds.
    f.ports.clock.at = QDateTime::currentDateTime();
    const QString backupFolder = f.file(QStringLiteral("back"));
    const QString elsewhere = f.file(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(backupFolder));
    QVERIFY(QDir().mkpath(elsewhere));
    // Setting the backup path makes RemoveLeftovers look in the backup folder too. The "elsewhere"
    // folder is configured nowhere.
    f.state->store.folders.backupPath = backupFolder;
    const QString folder = where == QStringLiteral("active")   ? f.folder()
                           : where == QStringLiteral("backup") ? backupFolder
                                                               : elsewhere;
    const QString path = QDir(folder).filePath(name);
    writeFile(path, QByteArray(4096, 'c'));
    if (ageSeconds > 0)
        age(path, ageSeconds);
    int fd = -1;
    if (locked) {
        // flock works on a read-only descriptor. The exclusive lock is held while RemoveLeftovers
        // runs and is released only after it returns.
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    f.host->lines.clear();

    const QStringList gone = admin::RemoveLeftovers(f.state->store);
    if (fd >= 0)
        ::close(fd);
    QCOMPARE(!QFileInfo::exists(path), removed);
    // RemoveLeftovers returns the full paths it removed, and it writes one log line for each.
    QCOMPARE(gone, removed ? QStringList{path} : QStringList());
    QCOMPARE(f.host->lines.size(), removed ? 1 : 0);
    // The databases themselves are never touched.
    QVERIFY(QFileInfo::exists(f.file(store::DataDbFile)));
    QVERIFY(QFileInfo::exists(f.file(store::SecurityDbFile)));
}

void TestBackupRestore::serverBackupRestoresToEitherKind_data() {
    QTest::addColumn<bool>("ontoServer");
    QTest::newRow("into a folder site") << false;
    QTest::newRow("into another server site") << true;
}

void TestBackupRestore::serverBackupRestoresToEitherKind() {
    // Skips the test when no database server is available.
    REQUIRE_SERVER();
    QFETCH(bool, ontoServer);
    test::SiteFixture f;
    // A server site is filled with a gap in its keys, an attachment, a category with secret marks
    // and a changed option.
    test::ServerSite from(f.engine, QStringLiteral("bkfrom"));
    fillServer(f, from.connection);
    const QString backupFolder = f.file(QStringLiteral("back"));
    QVERIFY(QDir().mkpath(backupFolder));
    const admin::BackupFiles fromFiles =
        admin::backupFilesFor(QStringLiteral(" ") + from.connection, backupFolder);
    QCOMPARE(fromFiles.active, from.connection);

    QVERIFY(admin::BackupDatabase(f.state->store, fromFiles));
    QCOMPARE(f.ports.messageBox.shown.last().text, QStringLiteral("Backup has been completed."));
    // A file of the data database's shape, this site's, readable by its owner only.
    QCOMPARE(modeOf(fromFiles.backup), mode_t(0600));
    QCOMPARE(admin::unusableDataDb(f.state->store, fromFiles.backup), QString());
    QCOMPARE(dataOf(f.engine, fromFiles.backup), dataOf(f.engine, from.connection));
    // Only the data database is backed up.
    {
        store::Database db(f.engine, fromFiles.backup);
        // vkKeys is a security table, and the backup must not contain it.
        QVERIFY(!db.hasTable(QStringLiteral("vkKeys")));
    }

    std::unique_ptr<test::ServerSite> onto;
    QString target = f.folder();
    if (ontoServer) {
        onto = std::make_unique<test::ServerSite>(f.engine, QStringLiteral("bkonto"));
        target = onto->connection;
    }
    // Adds an entry "replaced" to the target, to the data file for a folder site or to the
    // connection for a server, so the restore has something to overwrite.
    addRow(f, ontoServer ? target : store::joinPath(target, store::DataDbFile), QStringLiteral("replaced"));
    const admin::BackupFiles ontoFiles = admin::backupFilesFor(target, backupFolder);
    f.ports.messageBox.answers = {Answer::Yes};
    QVERIFY(admin::RestoreDatabase(f.state->store, ontoFiles));

    const QString restored = ontoServer ? target : ontoFiles.active;
    QCOMPARE(dataOf(f.engine, restored), dataOf(f.engine, from.connection));
    // Every value decodes with the site's key; the keys are kept.
    QCOMPARE(rowsOf(f.engine, restored, QStringLiteral("PDF"), QStringLiteral("pNum")),
             (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    {
        // The fixture's registry serves this site's key, so decoding the entry at key 3 gives back
        // "three".
        auto host = f.registry.createHost();
        store::Database db(f.engine, restored);
        store::Recordset rs = db.openRecordset(QStringLiteral("Select PDF1 from PDF where pNum = 3"));
        QCOMPARE(host->dcode(rs.field(0).toString()), QStringLiteral("three"));
    }
    // New entries are numbered after the restored ones.
    {
        store::Database db(f.engine, restored);
        // An insert with no key given must get a key above 3. Reusing 2 or 3 would clash with the
        // restored entries.
        db.execute(QStringLiteral("Insert into PDF (PDF1) values ('x')"));
        QVERIFY(db.lastInsertId() > 3);
    }
    if (ontoServer) {
        // The security tables are the server's own: a restore of the data leaves the options alone, and
        // the data as it stood before is kept beside the backup.
        QCOMPARE(keyValue(f.engine, target, QStringLiteral("repHeader")), QStringLiteral("0"));
        const QStringList safety =
            QDir(backupFolder).entryList({QStringLiteral("zvkdfsc-before-restore-*")}, QDir::Files);
        QCOMPARE(safety.size(), 1);
        const QString copy = store::joinPath(backupFolder, safety[0]);
        QCOMPARE(modeOf(copy), mode_t(0600));
        QCOMPARE(admin::unusableDataDb(f.state->store, copy), QString());
        QCOMPARE(rowsOf(f.engine, copy, QStringLiteral("PDF"), QStringLiteral("pNum")),
                 QStringList{QStringLiteral("1")});
    }
}

void TestBackupRestore::restoreOntoServerRefusesWrongShape_data() {
    // Three ways a backup can fail to serve a server site: a file with no entries table, a backup
    // with eAttach dropped, and no backup at all.
    QTest::addColumn<QString>("backupKind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no entries table")
        << QStringLiteral("noEntries") << QStringLiteral("no password entries table");
    QTest::newRow("a table missing") << QStringLiteral("noAttach")
                                     << QStringLiteral(
                                            "is not a whole data database: it lacks the table EATTACH");
    QTest::newRow("no backup") << QStringLiteral("missing") << QStringLiteral("does not exist");
}

void TestBackupRestore::restoreOntoServerRefusesWrongShape() {
    // Skips the test when no database server is available.
    REQUIRE_SERVER();
    QFETCH(QString, backupKind);
    QFETCH(QString, reason);
    test::SiteFixture f;
    test::ServerSite server(f.engine, QStringLiteral("bkshape"));
    fillServer(f, server.connection);
    const QString backupFolder = f.file(QStringLiteral("back"));
    QVERIFY(QDir().mkpath(backupFolder));
    const admin::BackupFiles files = admin::backupFilesFor(server.connection, backupFolder);
    // The same security-database file used in restore(), renamed to the backup's name.
    if (backupKind == QStringLiteral("noEntries")) {
        store::createSecurityDb(f.engine, backupFolder);
        QVERIFY(QFile::rename(store::joinPath(backupFolder, store::SecurityDbFile), files.backup));
    } else if (backupKind == QStringLiteral("noAttach")) {
        QVERIFY(admin::BackupDatabase(f.state->store, files));
        store::Database db(f.engine, files.backup);
        db.execute(QStringLiteral("DROP TABLE eAttach"));
    }
    const auto before = dataOf(f.engine, server.connection);
    f.ports.messageBox.shown.clear();
    f.ports.messageBox.answers = {Answer::Yes};

    // Yes is queued, but the refusal must come first, so the question is never shown.
    QVERIFY(!admin::RestoreDatabase(f.state->store, files));

    // The folder's message, before any question; the server's rows as they were, no copy made.
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("Restore Failed"));
    // A server restore refuses with the same opening text a folder site uses.
    QVERIFY(f.ports.messageBox.shown[0].text.startsWith(
        QStringLiteral("The database could not be restored; the active database is unchanged.")));
    QVERIFY2(f.ports.messageBox.shown[0].text.contains(reason), qPrintable(f.ports.messageBox.shown[0].text));
    QCOMPARE(dataOf(f.engine, server.connection), before);
    QVERIFY(QDir(backupFolder).entryList({QStringLiteral("zvkdfsc-before-restore-*")}).isEmpty());
}

void TestBackupRestore::restoreOntoServerFailingHalfWay() {
    // Skips the test when no database server is available.
    REQUIRE_SERVER();
    test::SiteFixture f;
    test::ServerSite server(f.engine, QStringLiteral("bkhalf"));
    fillServer(f, server.connection);
    const QString backupFolder = f.file(QStringLiteral("back"));
    QVERIFY(QDir().mkpath(backupFolder));
    const admin::BackupFiles files = admin::backupFilesFor(server.connection, backupFolder);
    QVERIFY(admin::BackupDatabase(f.state->store, files));
    // After the backup the server changes: the restore would take these changes back.
    addRow(f, server.connection, QStringLiteral("four"));
    {
        store::Database db(f.engine, server.connection);
        db.execute(QStringLiteral("Delete * from eAttach"));
    }
    const auto before = dataOf(f.engine, server.connection);
    // The restore fails once the entries are replaced, while it loads the attachments.
    f.engine.setFaultHook([](const QString& step, const QString& detail) {
        if (step == QStringLiteral("execute") && detail.startsWith(QStringLiteral("Insert into eAttach")))
            throw Failure(QStringLiteral("test"), 5, QStringLiteral("the line dropped"));
    });
    f.ports.messageBox.shown.clear();
    f.ports.messageBox.answers = {Answer::Yes};

    QVERIFY(!admin::RestoreDatabase(f.state->store, files));
    // The hook is cleared before the checks so the reads below run without it.
    f.engine.setFaultHook({});

    // The server's data must equal the state just before the restore: "four" present and eAttach
    // empty. This shows the replaced entries were taken back along with the failed load.
    QCOMPARE(dataOf(f.engine, server.connection), before);
    QCOMPARE(f.ports.messageBox.shown.last().title, QStringLiteral("Restore Failed"));
    QVERIFY(f.ports.messageBox.shown.last().text.contains(QStringLiteral("the line dropped")));
    QVERIFY(f.host->lines.last().contains(QStringLiteral("ERROR: Database restoration failed.")));
}

// Runs the tests without creating a GUI application. The moc include supplies the Q_OBJECT code
// for the class declared in this file.
QTEST_GUILESS_MAIN(TestBackupRestore)
#include "tst_backuprestore.moc"
