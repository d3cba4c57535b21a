#include "TestPorts.h"
#include "admin/BackupRestore.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace vk;
using platform::Answer;

Q_DECLARE_METATYPE(vk::platform::Answer)

namespace {

qint64 rowCount(store::Engine& engine, const QString& path, const QString& where = {}) {
    store::Database db(engine, path);
    store::Recordset rs = db.openRecordset(QStringLiteral("Select count(*) from PDF") + where);
    return rs.field(0).toInteger();
}

void addRow(store::Engine& engine, const QString& path, const QString& label) {
    store::Database db(engine, path);
    db.execute(QStringLiteral("Insert into PDF (PDF1, sCat) values (%1, 'HOME')").arg(store::quoted(label)));
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file of the database's kind that carries another password.
void createForeignDb(store::Engine& engine, const QString& path) {
    store::Database db = store::Database::create(engine, path, QStringLiteral("MS Access;PWD=other"));
    db.execute(QStringLiteral("CREATE TABLE PDF (pNum INTEGER PRIMARY KEY, PDF1 TEXT)"));
}

} // namespace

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
};

void TestBackupRestore::fileNames_data() {
    QTest::addColumn<QString>("active");
    QTest::addColumn<QString>("backup");
    QTest::newRow("plain") << QStringLiteral("/srv/Data") << QStringLiteral("/srv/Back");
    QTest::newRow("closing slash") << QStringLiteral("/srv/Data/") << QStringLiteral("/srv/Back/");
    QTest::newRow("blanks") << QStringLiteral("/srv/Data ") << QStringLiteral("/srv/Back/ ");
}

void TestBackupRestore::fileNames() {
    QFETCH(QString, active);
    QFETCH(QString, backup);
    const admin::BackupFiles files = admin::backupFilesFor(active, backup);
    QCOMPARE(files.active, QStringLiteral("/srv/Data/zvkdfsc.mdb"));
    QCOMPARE(files.backup, QStringLiteral("/srv/Back/zvkdfsc.bak"));
}

void TestBackupRestore::backupMakesAndReplacesTheCopy_data() {
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<bool>("bypass");
    QTest::newRow("first backup") << false << false;
    QTest::newRow("replaces the earlier one, bypass set") << true << true;
}

void TestBackupRestore::backupMakesAndReplacesTheCopy() {
    QFETCH(bool, earlier);
    QFETCH(bool, bypass);
    test::SiteFixture f;
    f.state->bypassConfirm = bypass;
    const QString backupFolder = f.file(QStringLiteral("Bob's Backup"));
    QVERIFY(QDir().mkpath(backupFolder));
    const admin::BackupFiles files = admin::backupFilesFor(f.folder(), backupFolder + QLatin1Char('/'));
    addRow(f.engine, files.active, QStringLiteral("first"));
    if (earlier) {
        QVERIFY(admin::BackupDatabase(f.state->store, files));
        addRow(f.engine, files.active, QStringLiteral("second"));
        f.ports.messageBox.shown.clear();
        f.host->lines.clear();
    }
    QVERIFY(admin::BackupDatabase(f.state->store, files));
    QCOMPARE(rowCount(f.engine, files.backup), earlier ? 2 : 1);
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
    test::SiteFixture f;
    const admin::BackupFiles files = admin::backupFilesFor(f.folder(), f.folder());
    QVERIFY(admin::BackupDatabase(f.state->store, files));
    const QByteArray before = bytesOf(files.backup);
    addRow(f.engine, files.active, QStringLiteral("uncommitted"));
    f.ports.messageBox.shown.clear();
    f.host->lines.clear();

    // Another workstation is in the middle of a write and does not finish within the wait budget.
    f.state->store.waitBudget = std::chrono::milliseconds(200);
    store::Engine other;
    store::Database writer(other, files.active);
    writer.execute(QStringLiteral("BEGIN IMMEDIATE"));
    writer.execute(QStringLiteral("Insert into PDF (PDF1, sCat) values ('half', 'HOME')"));
    QVERIFY(!admin::BackupDatabase(f.state->store, files));
    writer.execute(QStringLiteral("ROLLBACK"));
    writer.close();

    QCOMPARE(bytesOf(files.backup), before);
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("Backup Failed"));
    QVERIFY(
        f.ports.messageBox.shown[0].text.startsWith(QStringLiteral("The backup could not be made.\r\n(")));
    QCOMPARE(f.host->lines.size(), 1);
    QVERIFY(f.host->lines[0].startsWith(QStringLiteral("jsmith|ERROR: Database backup failed. (")));

    // A backup folder that does not exist: the reason names it.
    f.ports.messageBox.shown.clear();
    const admin::BackupFiles nowhere = admin::backupFilesFor(f.folder(), f.file(QStringLiteral("gone")));
    QVERIFY(!admin::BackupDatabase(f.state->store, nowhere));
    QVERIFY(f.ports.messageBox.shown[0].text.contains(nowhere.backup));
    QVERIFY(!QFileInfo::exists(f.file(QStringLiteral("gone"))));
}

void TestBackupRestore::backupDuringConcurrentWrites() {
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
    while (writer.state() == QProcess::Running || backups == 0) {
        f.ports.messageBox.shown.clear();
        QVERIFY(admin::BackupDatabase(f.state->store, files));
        ++backups;
        // Every copy is a whole database holding whole batches only.
        QCOMPARE(admin::unusableDataDb(f.state->store, files.backup), QString());
        const qint64 written = rowCount(f.engine, files.backup, QStringLiteral(" where PDF1 like 'W-%'"));
        QCOMPARE(written % Rows, 0);
        QTest::qWait(5);
    }
    writer.waitForFinished();
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.exitCode(), 0);
    QVERIFY(backups > 1);
}

void TestBackupRestore::restore_data() {
    QTest::addColumn<QString>("backupKind"); // good, missing, foreign, noEntries, garbage
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<QString>("reason"); // part of the failure's reason
    QTest::newRow("agreed") << QStringLiteral("good") << Answer::Yes << true << QString();
    QTest::newRow("declined") << QStringLiteral("good") << Answer::No << false << QString();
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
    QFETCH(QString, backupKind);
    QFETCH(Answer, answer);
    QFETCH(bool, restored);
    QFETCH(QString, reason);
    test::SiteFixture f;
    const QString backupFolder = f.file(QStringLiteral("back"));
    QVERIFY(QDir().mkpath(backupFolder));
    const admin::BackupFiles files = admin::backupFilesFor(f.folder(), backupFolder);
    addRow(f.engine, files.active, QStringLiteral("kept"));
    if (backupKind == QStringLiteral("good")) {
        QVERIFY(admin::BackupDatabase(f.state->store, files));
    } else if (backupKind == QStringLiteral("foreign")) {
        createForeignDb(f.engine, files.backup);
    } else if (backupKind == QStringLiteral("noEntries")) {
        store::createSecurityDb(f.engine, backupFolder);
        QVERIFY(QFile::rename(store::joinPath(backupFolder, store::SecurityDbFile), files.backup));
    } else if (backupKind == QStringLiteral("garbage")) {
        QFile g(files.backup);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(QByteArray(4096, 'x'));
    }
    addRow(f.engine, files.active, QStringLiteral("after the backup"));
    const QByteArray before = bytesOf(files.active);
    f.ports.messageBox.shown.clear();
    f.host->lines.clear();
    // A declined question is the default answer: nothing is queued for it.
    if (answer == Answer::Yes)
        f.ports.messageBox.answers = {answer};

    QCOMPARE(admin::RestoreDatabase(f.state->store, files), restored);

    const QStringList others =
        QDir(f.folder()).entryList({QStringLiteral("zvkdfsc-before-restore-*")}, QDir::Files);
    if (restored) {
        QCOMPARE(rowCount(f.engine, files.active), 1);
        QCOMPARE(others.size(), 1);
        QCOMPARE(others[0], QStringLiteral("zvkdfsc-before-restore-20150314-140509.mdb"));
        QCOMPARE(bytesOf(f.file(others[0])), before);
        QCOMPARE(f.host->lines,
                 QStringList{QStringLiteral("jsmith|Performed database restoration. (Vorakeep)")});
    } else {
        QCOMPARE(bytesOf(files.active), before);
        QVERIFY(others.isEmpty());
    }
    if (reason.isEmpty()) {
        // The question comes first, names the backup's date and defaults to No.
        QCOMPARE(f.ports.messageBox.shown.size(), 1);
        const test::ShownMessage& q = f.ports.messageBox.shown[0];
        QCOMPARE(q.buttons, platform::Buttons::YesNo);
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

QTEST_GUILESS_MAIN(TestBackupRestore)
#include "tst_backuprestore.moc"
