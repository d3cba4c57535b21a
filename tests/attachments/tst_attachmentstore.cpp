// The attachment rows of an entry, the naming rules, the drive rule and what opening a file may do.

#include "SiteFixture.h"
#include "attachments/AttachmentStore.h"
#include "platform/QtPorts.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vk;
using attachments::Attachment;
using attachments::Icon;
using attachments::NameCheck;

// Checks the attachment helpers. Icons come from the end of a path and from stored numbers. Typed
// names are checked and normalised. Local paths are rewritten through a mount table. An entry's
// rows in eAttach are saved and read, with retries and failure reports. A file is judged on
// whether opening it would run it. Table-driven slots pair each _data row set with the slot that
// fetches it. Store tests start a fresh SiteFixture, write through SaveAttachments and confirm
// through storedRows, which reads the table directly. Failures are injected with the engine's
// fault hook or failNth, and reports are counted on the fake message box.
Q_DECLARE_METATYPE(attachments::Icon)
Q_DECLARE_METATYPE(attachments::NameCheck)

namespace {

// The first 64 bytes of a little-endian 64-bit ELF file of the given type (2 a program, 3 a shared object
// or position-independent program); an AppImage carries its mark in the padding of the identification.
QByteArray elfHeader(quint16 type, bool appImage) {
    // Sixty-four zero bytes match the size of a 64-bit ELF header, so every field not set below
    // reads as zero.
    QByteArray h(64, '\0');
    h.replace(0, 4,
              QByteArray("\x7f"
                         "ELF"));
    h[4] = 2; // 64-bit
    h[5] = 1; // little-endian
    h[6] = 1; // version
    if (appImage)
        h.replace(8, 3, QByteArray("AI\x02"));
    // The type is the low byte of a little-endian two-byte field; the high byte stays zero, so 2
    // and 3 are written as they are.
    h[16] = static_cast<char>(type);
    h[18] = 62; // x86-64
    h[20] = 1;
    h[52] = 64; // header size
    return h;
}

// Only the opening of a PNG file: the 8-byte signature, 8 bytes of a first chunk header and 17
// zero bytes, 33 bytes in all. That is enough for detection by contents to take it for a picture,
// though it is no valid image.
QByteArray pngHeader() {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // This literal begins with zero bytes, so the explicit length 8 is required; without it the
    // QByteArray would stop at the first zero and stay empty.
    png.append(QByteArray("\0\0\0\x0dIHDR", 8));
    png.append(QByteArray(17, '\0'));
    return png;
}

// The rows of eAttach as stored, in table order: "eID|name|path|pic".
QStringList storedRows(test::SiteFixture& f) {
    // Opens the data file with the fixture's engine rather than through the store under test, so
    // the rows seen are those that were committed.
    store::Database db(f.engine, f.file(store::DataDbFile));
    store::Recordset rs = db.openRecordset(QStringLiteral("Select * from eAttach"));
    QStringList rows;
    // Rows come in the order the select returns them; callers check one with contains or compare
    // two lists captured the same way.
    for (; !rs.eof(); rs.moveNext())
        rows << QStringList{rs.field(QStringLiteral("eID")).toString(),
                            rs.field(QStringLiteral("AttachName")).toString(),
                            rs.field(QStringLiteral("AttachPath")).toString(),
                            rs.field(QStringLiteral("AttachPic")).toString()}
                    .join(QLatin1Char('|'));
    rs.close();
    db.close();
    return rows;
}

// Old and New share no names. New holds an apostrophe in a path, a grave accent in a name, a path
// beginning with two slashes and mixed-case endings, so the save test sees each stored unchanged.
const QList<Attachment> Old = {
    {QStringLiteral("MANUAL"), QStringLiteral("/srv/Docs/Manual.pdf"), Icon::Others},
    {QStringLiteral("PHOTO"), QStringLiteral("/home/jsmith/Photo.JPG"), Icon::Pictures}};
const QList<Attachment> New = {
    {QStringLiteral("JOE`S NOTES"), QStringLiteral("/home/jsmith/Joe's Notes.txt"), Icon::Document},
    {QStringLiteral("TOOL"), QStringLiteral("/opt/Tools/Setup.exe"), Icon::Executables},
    {QStringLiteral("DATA"), QStringLiteral("//files/vault/Data.MDB"), Icon::Databases}};

} // namespace

class AttachmentStoreTest : public QObject {
    Q_OBJECT

private slots:
    // The icon depends on the last characters of the trimmed path, not on a dot. "REPORT.JPEG"
    // gives Others because its last three are PEG, "fooexe" counts as a program, and a
    // two-character path falls to Others.
    void iconByTheEndOfThePath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Icon>("icon");
        QTest::newRow("JPEG is judged by PEG") << "/tmp/REPORT.JPEG" << Icon::Others;
        QTest::newRow("picture, lower case") << "/tmp/photo.jpg" << Icon::Pictures;
        QTest::newRow("ends in EXE without a dot") << "/usr/bin/fooexe" << Icon::Executables;
        QTest::newRow("COM") << "/x/run.com" << Icon::Executables;
        QTest::newRow("database") << "/x/old.dbf" << Icon::Databases;
        QTest::newRow("document") << "/x/readme.ASC" << Icon::Document;
        QTest::newRow("trailing blanks") << "/x/notes.txt  " << Icon::Document;
        QTest::newRow("anything else") << "/x/letter.pdf" << Icon::Others;
        QTest::newRow("short") << "gi" << Icon::Others;
    }
    void iconByTheEndOfThePath() {
        QFETCH(QString, path);
        QFETCH(Icon, icon);
        QCOMPARE(attachments::iconFor(path), icon);
    }

    // iconFromStored accepts leading blanks. Zero, numbers outside the enum's range and text all
    // read as Others, although the save test shows Others written as 5.
    void storedIconReadsItsNumber_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<Icon>("icon");
        QTest::newRow("2") << "2" << Icon::Pictures;
        QTest::newRow("blanks before") << " 3" << Icon::Databases;
        QTest::newRow("0, as older rows hold") << "0" << Icon::Others;
        QTest::newRow("out of range") << "9" << Icon::Others;
        QTest::newRow("not a number") << "x" << Icon::Others;
    }
    void storedIconReadsItsNumber() {
        QFETCH(QString, stored);
        QFETCH(Icon, icon);
        QCOMPARE(attachments::iconFromStored(stored), icon);
    }

    // Each row checks both the verdict and the stored form. storedName trims, upper-cases and
    // turns apostrophes into grave accents even for names that are refused, as the bar and
    // middle-dot rows show.
    void namingRules_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<NameCheck>("check");
        QTest::addColumn<QString>("stored");
        const QStringList listed{QStringLiteral("MANUAL"), QStringLiteral("JOE`S")};
        // A name of blanks alone is Empty, and its stored form is the empty string.
        QTest::newRow("blanks only") << "   " << listed << NameCheck::Empty << "";
        QTest::newRow("lower case, accepted upper-cased")
            << " wiring plan " << listed << NameCheck::Accepted << "WIRING PLAN";
        QTest::newRow("apostrophe becomes a grave accent")
            << "O'Brien's" << listed << NameCheck::Accepted << "O`BRIEN`S";
        QTest::newRow("bar") << "a|b" << listed << NameCheck::InvalidCharacter << "A|B";
        QTest::newRow("middle dot") << "a\u00B7b" << listed << NameCheck::InvalidCharacter << "A\u00B7B";
        // The duplicate test compares stored forms: "  Manual " becomes MANUAL, which the list
        // holds.
        QTest::newRow("same apart from case and blanks")
            << "  Manual " << listed << NameCheck::Duplicate << "MANUAL";
        // An apostrophe typed where the list holds a grave accent is a duplicate, because the
        // typed name is converted before the comparison.
        QTest::newRow("apostrophe against the stored grave accent")
            << "Joe's" << listed << NameCheck::Duplicate << "JOE`S";
        // With nothing listed, no name can be a duplicate.
        QTest::newRow("empty list") << "manual" << QStringList{} << NameCheck::Accepted << "MANUAL";
    }
    void namingRules() {
        QFETCH(QString, typed);
        QFETCH(QStringList, existing);
        QFETCH(NameCheck, check);
        QFETCH(QString, stored);
        QCOMPARE(attachments::checkName(typed, existing), check);
        QCOMPARE(attachments::storedName(typed), stored);
    }

    // networkPath trims the path and finds the longest mount point that is a whole-component
    // prefix of it. It then puts that mount's remote name in place of the prefix. When the winning
    // mount has an empty remote name, the path is left as it is.
    void driveOfAPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("stored");
        QTest::newRow("local disk, case kept") << "/home/jsmith/Docs/Plan.PDF"
                                               << "/home/jsmith/Docs/Plan.PDF";
        QTest::newRow("cifs") << "/mnt/vault/Reports/Q1.pdf"
                              << "//files/vault/Reports/Q1.pdf";
        // The mount point alone maps to the bare remote name, with no slash added.
        QTest::newRow("the mount point itself") << "/mnt/vault"
                                                << "//files/vault";
        QTest::newRow("nfs4, blank in the mount point") << "/srv/Shared Data/a.txt"
                                                        << "server:/export/data/a.txt";
        QTest::newRow("sshfs, blanks around") << "  /mnt/alice/Notes.txt "
                                              << "alice@host:/home/Notes.txt";
        // Both /mnt/vault and /mnt/vault/deep match; the longer one gives "//deep/share" followed
        // by "/x.doc".
        QTest::newRow("nested network mount: the longer wins") << "/mnt/vault/deep/x.doc"
                                                               << "//deep/share/x.doc";
        // The tmpfs mount is longer than the share that holds it and has no remote name, so the
        // local path stands.
        QTest::newRow("local disk mounted inside a share") << "/mnt/vault/cache/tmp.txt"
                                                           << "/mnt/vault/cache/tmp.txt";
        // "/mnt/vaultx" shares the characters of "/mnt/vault" but not a component boundary, so it
        // does not match.
        QTest::newRow("a folder whose name only starts like a mount") << "/mnt/vaultx/a.txt"
                                                                      << "/mnt/vaultx/a.txt";
        // The remote name ends in a slash, and the result still has a single slash before the file
        // name.
        QTest::newRow("nfs with a trailing slash in its remote name") << "/mnt/nfs3/b.txt"
                                                                      << "old:/exp/b.txt";
        // Only the prefix changes; the letter case and apostrophes of the rest are kept.
        QTest::newRow("apostrophe kept") << "/mnt/vault/O'Brien.doc"
                                         << "//files/vault/O'Brien.doc";
    }
    void driveOfAPath() {
        QFETCH(QString, path);
        QFETCH(QString, stored);
        // This is mount-table text in which "\040" escapes a blank. The nfs4 row resolves only if
        // parseAll decodes it into "/srv/Shared Data".
        const QString table = QStringLiteral("/dev/sda1 / ext4 rw,relatime 0 0\n"
                                             "//files/vault /mnt/vault cifs rw,vers=3.0 0 0\n"
                                             "server:/export/data /srv/Shared\\040Data nfs4 rw 0 0\n"
                                             "alice@host:/home /mnt/alice fuse.sshfs rw 0 0\n"
                                             "//deep/share /mnt/vault/deep smb3 rw 0 0\n"
                                             "tmpfs /mnt/vault/cache tmpfs rw 0 0\n"
                                             "old:/exp/ /mnt/nfs3 nfs rw 0 0\n"
                                             "proc /proc proc rw 0 0\n");
        QCOMPARE(attachments::networkPath(path, platform::MountTableDrives::parseAll(table)), stored);
    }

    // mountPoints lists every line, local mounts included, in file order, while connected keeps
    // only those with a network remote. A file that does not exist yields an empty list rather
    // than an error.
    void mountTableFileGivesEveryMountPoint() {
        QTemporaryDir dir;
        QFile table(dir.filePath(QStringLiteral("mounts")));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write("/dev/sda1 / ext4 rw 0 0\n//files/vault /mnt/vault cifs rw 0 0\n"
                    "tmpfs /mnt/vault/cache tmpfs rw 0 0\n");
        table.close();
        const platform::MountTableDrives drives(table.fileName());
        const QList<platform::NetworkDrive> all = drives.mountPoints();
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[2].localFolder, QStringLiteral("/mnt/vault/cache"));
        QVERIFY(all[2].remoteName.isEmpty());
        QCOMPARE(drives.connected().size(), 1); // the network ones only, as before
        // The full list is needed here: it holds the nested tmpfs mount, which keeps the path
        // local.
        QCOMPARE(attachments::networkPath(QStringLiteral("/mnt/vault/cache/x"), all),
                 QStringLiteral("/mnt/vault/cache/x"));
        QVERIFY(platform::MountTableDrives(dir.filePath(QStringLiteral("none"))).mountPoints().isEmpty());
    }

    void networkListAloneStillResolves() {
        // A port that knows only the network mounts (the ports' default) still names shares.
        const QList<platform::NetworkDrive> shares{
            {QStringLiteral("/mnt/vault"), QStringLiteral("//files/vault")}};
        QCOMPARE(attachments::networkPath(QStringLiteral("/mnt/vault/a"), shares),
                 QStringLiteral("//files/vault/a"));
        // A path under no listed mount comes back unchanged.
        QCOMPARE(attachments::networkPath(QStringLiteral("/tmp/a"), shares), QStringLiteral("/tmp/a"));
    }

    // Entry 7 is saved twice, with entry 8 in between, so the test shows that a save replaces only
    // its own entry's list.
    void saveReplacesTheListAndReadsItBack() {
        test::SiteFixture f;
        QVERIFY(attachments::SaveAttachments(f.state->store, 7, Old));
        QVERIFY(attachments::SaveAttachments(
            f.state->store, 8, {{QStringLiteral("OTHER"), QStringLiteral("/x"), Icon::Others}}));
        QVERIFY(attachments::SaveAttachments(f.state->store, 7, New));
        QList<Attachment> read;
        QVERIFY(attachments::ReadAttachments(f.state->store, 7, read));
        // Lists compare element by element, so the read returns the rows in the order they were
        // saved.
        QCOMPARE(read, New);
        // The apostrophe of the path is stored as it is, the letter case kept, the icon as its number.
        QVERIFY(storedRows(f).contains(QStringLiteral("7|JOE`S NOTES|/home/jsmith/Joe's Notes.txt|4")));
        // Saving again changes nothing; the other entry's rows stay.
        const QStringList before = storedRows(f);
        // Saving the list just read rewrites the same rows; the whole stored table, order
        // included, must come out equal.
        QVERIFY(attachments::SaveAttachments(f.state->store, 7, read));
        QCOMPARE(storedRows(f), before);
        QVERIFY(attachments::HasAttachments(f.state->store, 8));
        // An empty list removes every row of the entry.
        QVERIFY(attachments::SaveAttachments(f.state->store, 7, {}));
        QVERIFY(!attachments::HasAttachments(f.state->store, 7));
        // Only entry 8 is left, and its Others icon is stored as 5.
        QCOMPARE(storedRows(f), QStringList{QStringLiteral("8|OTHER|/x|5")});
        QVERIFY(f.ports.messageBox.shown.isEmpty());
    }

    // Each row names a piece of SQL that the hook makes fail: the deletion, an insert found by its
    // quoted name, or the COMMIT. The quoted name shows it reaches the statement already
    // upper-cased and with its grave accent.
    void failureHalfWayLeavesTheOldRows_data() {
        QTest::addColumn<QString>("failingStatement");
        QTest::newRow("the deletion") << "Delete * from eAttach";
        QTest::newRow("the first insert") << "'JOE`S NOTES'";
        QTest::newRow("the last insert") << "'DATA'";
        QTest::newRow("the commit") << "COMMIT";
    }
    void failureHalfWayLeavesTheOldRows() {
        QFETCH(QString, failingStatement);
        test::SiteFixture f;
        QVERIFY(attachments::SaveAttachments(f.state->store, 7, Old));
        const QStringList before = storedRows(f);
        // The hook fails every attempt, so with two attempts allowed the save still ends with a
        // single report, not one for each attempt.
        f.state->store.retryLimit = 2;
        // Every attempt fails at the same statement.
        f.engine.setFaultHook([failingStatement](const QString& step, const QString& detail) {
            if (step == QLatin1String("execute") && detail.contains(failingStatement))
                throw Failure(QStringLiteral("Injected"), 3146, QStringLiteral("ODBC call failed"));
        });
        QVERIFY(!attachments::SaveAttachments(f.state->store, 7, New));
        // The hook is cleared before storedRows, which goes through the same engine.
        f.engine.setFaultHook({});
        // Even a failure at the COMMIT leaves the rows as they were, so the deletion and the
        // inserts take effect together or not at all.
        QCOMPARE(storedRows(f), before);
        QCOMPARE(f.ports.messageBox.shown.size(), 1);
        QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK203 : Update Failed"));
    }

    void aRetryAfterAFailureWritesTheListOnce() {
        test::SiteFixture f;
        QVERIFY(attachments::SaveAttachments(f.state->store, 7, Old));
        f.state->store.retryLimit = 3;
        // The counted execute calls of the first attempt are the deletion, the first insert, then
        // the failing second insert. The retry starts over, and the read shows New once, with no
        // doubled rows.
        f.failNth(3, {QStringLiteral("execute")}); // the second insert of the first attempt
        QVERIFY(attachments::SaveAttachments(f.state->store, 7, New));
        // Zero turns the injected failure off.
        f.failNth(0);
        QList<Attachment> read;
        QVERIFY(attachments::ReadAttachments(f.state->store, 7, read));
        QCOMPARE(read, New);
        QVERIFY(f.ports.messageBox.shown.isEmpty());
    }

    void aFailedReadIsReportedAndListsNothing() {
        test::SiteFixture f;
        QVERIFY(attachments::SaveAttachments(f.state->store, 7, Old));
        f.failNth(1, {QStringLiteral("query")});
        // The list starts with one element so the test can show that a failed read empties it.
        QList<Attachment> read{Old.first()};
        QVERIFY(!attachments::ReadAttachments(f.state->store, 7, read));
        f.failNth(0);
        QVERIFY(read.isEmpty());
        QCOMPARE(f.ports.messageBox.shown.size(), 1);
        QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK222 : Retrieval Error"));
    }

    // A file runs when opened if it has the owner exec bit, a telling name (sh, desktop, exe, in
    // any case) or telling contents. Such contents are a shebang, an ELF program or library, an
    // AppImage or a desktop entry. Plain data with none of these does not run.
    void whatRunsWhenOpened_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("runs");
        QTest::newRow("document") << "Plan.pdf" << QByteArray("%PDF-1.4") << false << false;
        QTest::newRow("text") << "notes.txt" << QByteArray("hello") << false << false;
        QTest::newRow("executable bit") << "tool"
                                        << QByteArray("\x7f"
                                                      "ELF")
                                        << true << true;
        QTest::newRow("script without the bit") << "go" << QByteArray("#!/bin/sh\necho\n") << false << true;
        QTest::newRow("shell script by name") << "setup.SH" << QByteArray("echo") << false << true;
        QTest::newRow("desktop launcher")
            << "app.desktop" << QByteArray("[Desktop Entry]\n") << false << true;
        QTest::newRow("program of another system") << "SETUP.EXE" << QByteArray("MZ") << false << true;
        // Known by their contents alone: no exec bit, no telling name.
        QTest::newRow("ELF program without the bit") << "tool" << elfHeader(2, false) << false << true;
        QTest::newRow("ELF library without the bit") << "libtool" << elfHeader(3, false) << false << true;
        QTest::newRow("AppImage without the bit") << "portable" << elfHeader(2, true) << false << true;
        QTest::newRow("launcher without its extension")
            << "launcher" << QByteArray("[Desktop Entry]\nType=Application\nExec=tool\n") << false << true;
        // Contents outweigh the name: an ELF program named as a picture still runs.
        QTest::newRow("ELF program named as a picture")
            << "photo.png" << elfHeader(2, false) << false << true;
        // The same name with PNG contents does not run, so the name alone did not decide the row
        // above.
        QTest::newRow("picture") << "photo.png" << pngHeader() << false << false;
        QTest::newRow("plain text without a name")
            << "readme" << QByteArray("just words\n") << false << false;
        QTest::newRow("JSON data") << "data.json" << QByteArray("{\"a\": 1}\n") << false << false;
    }
    void whatRunsWhenOpened() {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(bool, executable);
        QFETCH(bool, runs);
        // Each row writes into its own temporary folder, which is removed when the slot returns.
        QTemporaryDir dir;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        // Permissions are set outright, so only the row's executable column decides whether the
        // exec bit is there.
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            p |= QFile::ExeOwner;
        QVERIFY(file.setPermissions(p));
        QCOMPARE(attachments::runsWhenOpened(file.fileName()), runs);
    }
};

QTEST_MAIN(AttachmentStoreTest)
#include "tst_attachmentstore.moc"
