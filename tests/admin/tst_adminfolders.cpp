/*
 * Tests for the admin folder helpers. They cover turning a file picked in a dialog into a data or
 * backup folder, resolving the text of a folder box to the location to use (with the $APP token
 * and a site override), and checking that a folder holds the data database under the exact name
 * the open uses. Tests that need program state build a test::SiteFixture, put the site folder in
 * console paths item 8 and fill the store's folder fields before calling a helper with
 * f.state->store. "PROGRAM" in an expected column is a marker that is swapped for the fixture's
 * program folder at run time.
 */
#include "SiteFixture.h"
#include "admin/AdminFolders.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vk;
using admin::FolderChoice;

// FolderChoice is used as a QTest column, so it must be registered as a metatype.
Q_DECLARE_METATYPE(admin::FolderChoice)

class TestAdminFolders : public QObject {
    Q_OBJECT
private slots:
    void chosenActiveFile_data();
    void chosenActiveFile();
    void chosenBackupFile_data();
    void chosenBackupFile();
    void folderToActivate_data();
    void folderToActivate();
    void locationToActivate_data();
    void locationToActivate();
    void holdsDatabaseWhereTheOpenFindsIt_data();
    void holdsDatabaseWhereTheOpenFindsIt();
    void backupScreenFolders();
};

void TestAdminFolders::chosenActiveFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<FolderChoice>("choice");
    QTest::addColumn<QString>("folder");
    // A picked name that is empty or still a wildcard pattern, even with blanks around it, counts
    // as cancelled and gives no folder.
    QTest::newRow("cancelled, empty") << QString() << FolderChoice::Cancelled << QString();
    QTest::newRow("cancelled, pattern") << QStringLiteral(" *.mdb ") << FolderChoice::Cancelled << QString();
    // The file name is matched in any letter case, and the folder keeps its trailing slash and the
    // case it was typed in.
    QTest::newRow("keeps slash and case")
        << QStringLiteral("/srv/Data/zvkdfsc.mdb") << FolderChoice::Chosen << QStringLiteral("/srv/Data/");
    QTest::newRow("upper-case name") << QStringLiteral("/srv/DATA/ZVKDFSC.MDB") << FolderChoice::Chosen
                                     << QStringLiteral("/srv/DATA/");
    // Only the end of the path is compared with the database file name, and the folder is whatever
    // comes before it, so the extra letters "MY" stay in the folder.
    QTest::newRow("prefix passes the tail test") << QStringLiteral("/srv/data/MYZVKDFSC.MDB")
                                                 << FolderChoice::Chosen << QStringLiteral("/srv/data/MY");
    QTest::newRow("apostrophe kept") << QStringLiteral("/srv/Bob's/zvkdfsc.mdb") << FolderChoice::Chosen
                                     << QStringLiteral("/srv/Bob's/");
    // Any other file, even the backup with the same stem, gives WrongFile and no folder.
    QTest::newRow("another file") << QStringLiteral("/srv/data/zqvksec.mdb") << FolderChoice::WrongFile
                                  << QString();
    QTest::newRow("the backup file") << QStringLiteral("/srv/data/zvkdfsc.bak") << FolderChoice::WrongFile
                                     << QString();
}

void TestAdminFolders::chosenActiveFile() {
    QFETCH(QString, file);
    QFETCH(FolderChoice, choice);
    QFETCH(QString, folder);
    const admin::ChosenFolder chosen = admin::activeFolderFromFile(file);
    QCOMPARE(chosen.choice, choice);
    QCOMPARE(chosen.folder, folder);
}

void TestAdminFolders::chosenBackupFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<FolderChoice>("choice");
    QTest::addColumn<QString>("folder");
    QTest::newRow("cancelled") << QStringLiteral("*.BAK") << FolderChoice::Cancelled << QString();
    // Unlike the data folder, the backup folder loses its trailing slash, so a file at the root
    // gives an empty folder.
    QTest::newRow("loses closing slash")
        << QStringLiteral("/srv/Backup/zvkdfsc.bak") << FolderChoice::Chosen << QStringLiteral("/srv/Backup");
    QTest::newRow("root folder") << QStringLiteral("/ZVKDFSC.BAK") << FolderChoice::Chosen << QString();
    // Picking the data file in the backup dialog gives WrongFile.
    QTest::newRow("the data file") << QStringLiteral("/srv/zvkdfsc.mdb") << FolderChoice::WrongFile
                                   << QString();
}

void TestAdminFolders::chosenBackupFile() {
    QFETCH(QString, file);
    QFETCH(FolderChoice, choice);
    QFETCH(QString, folder);
    const admin::ChosenFolder chosen = admin::backupFolderFromFile(file);
    QCOMPARE(chosen.choice, choice);
    QCOMPARE(chosen.folder, folder);
}

void TestAdminFolders::folderToActivate_data() {
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // "PROGRAM" for the program folder
    // The $APP token, in any case and with blanks around it, resolves to the program folder.
    QTest::newRow("token") << QString() << QStringLiteral("$APP") << QStringLiteral("PROGRAM");
    QTest::newRow("token, lower case and blanks")
        << QString() << QStringLiteral(" $app ") << QStringLiteral("PROGRAM");
    QTest::newRow("folder as typed") << QString() << QStringLiteral("/srv/Data/")
                                     << QStringLiteral("/srv/Data/");
    // A non-empty site folder overrides whatever was typed in the box.
    QTest::newRow("site wins") << QStringLiteral("/SITE") << QStringLiteral("/srv/data")
                               << QStringLiteral("/SITE");
}

void TestAdminFolders::folderToActivate() {
    QFETCH(QString, site);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    test::SiteFixture f;
    // Item 8 of the console paths holds the site folder; an empty string means there is no site.
    f.state->console.paths.item[8] = site;
    const QString want = expected == QStringLiteral("PROGRAM") ? f.folder() : expected;
    QCOMPARE(admin::folderToActivate(f.state->store, text), want);
}

void TestAdminFolders::locationToActivate_data() {
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("siteServer"); // the server a site keeps its data on
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // "PROGRAM" for the program folder
    const QString server = QStringLiteral("postgresql://db.example/vk?sslmode=verify-full");
    QTest::newRow("token") << QString() << QString() << QStringLiteral("$APP") << QStringLiteral("PROGRAM");
    QTest::newRow("folder") << QString() << QString() << QStringLiteral("/srv/Data/")
                            << QStringLiteral("/srv/Data/");
    // A server location is trimmed and returned as it is, never joined or treated as a folder.
    QTest::newRow("connection string")
        << QString() << QString() << QStringLiteral(" ") + server + QStringLiteral(" ") << server;
    QTest::newRow("service name") << QString() << QString() << QStringLiteral("service=vorakeep")
                                  << QStringLiteral("service=vorakeep");
    QTest::newRow("folder site") << QStringLiteral("/SITE") << QString() << QStringLiteral("/SITE")
                                 << QStringLiteral("/SITE");
    // A site's data stays where the site keeps it, whatever the box says: its folder holds no data file.
    QTest::newRow("server site") << QStringLiteral("/SITE") << server << server << server;
}

void TestAdminFolders::locationToActivate() {
    QFETCH(QString, site);
    QFETCH(QString, siteServer);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    test::SiteFixture f;
    f.state->console.paths.item[8] = site;
    // A site's active path is set to its folder. An empty dataServer means the site keeps its data
    // in files.
    if (!site.isEmpty())
        f.state->store.folders.activePath = site;
    f.state->store.folders.dataServer = siteServer;
    const QString want = expected == QStringLiteral("PROGRAM") ? f.folder() : expected;
    QCOMPARE(admin::locationToActivate(f.state->store, text), want);
    // The folder dialog starts at a folder, never at a connection string.
    if (vk::store::isServerLocation(text))
        QCOMPARE(admin::dialogStartFolder(f.state->store, text), f.folder());
}

// The save's check finds a database exactly where the open will: a file named in another letter case is
// not the database (the open would not find it), and the check says what it found instead.
void TestAdminFolders::holdsDatabaseWhereTheOpenFindsIt_data() {
    // A trailing "/" in this column means a directory of that name is made instead of a file.
    QTest::addColumn<QString>("present"); // the file in the folder, or a folder of that name with "/"
    QTest::addColumn<bool>("holds");
    QTest::addColumn<QString>("variant");
    QTest::newRow("the database") << QStringLiteral("zvkdfsc.mdb") << true << QString();
    QTest::newRow("named in capitals")
        << QStringLiteral("ZVKDFSC.MDB") << false << QStringLiteral("ZVKDFSC.MDB");
    QTest::newRow("mixed case") << QStringLiteral("Zvkdfsc.mdb") << false << QStringLiteral("Zvkdfsc.mdb");
    QTest::newRow("a folder of that name") << QStringLiteral("zvkdfsc.mdb/") << false << QString();
    QTest::newRow("nothing") << QString() << false << QString();
}

void TestAdminFolders::holdsDatabaseWhereTheOpenFindsIt() {
    QFETCH(QString, present);
    QFETCH(bool, holds);
    QFETCH(QString, variant);
    test::SiteFixture f;
    const QString folder = f.file(QStringLiteral("Other"));
    QVERIFY(QDir().mkpath(folder));
    if (present.endsWith(QLatin1Char('/'))) {
        QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + present));
    } else if (!present.isEmpty()) {
        // The real database is created under its standard name and then renamed when the row wants
        // another letter case; the || skips the rename when the names already match.
        store::createDataDb(f.engine, folder);
        QVERIFY(present == store::DataDbFile ||
                QFile::rename(store::joinPath(folder, store::DataDbFile), store::joinPath(folder, present)));
    }
    // databaseFile does not double the slash when the folder already ends in one.
    QCOMPARE(admin::databaseFile(folder + QLatin1Char('/'), store::DataDbFile),
             folder + QStringLiteral("/zvkdfsc.mdb"));
    QCOMPARE(admin::holdsDatabase(folder, store::DataDbFile), holds);
    // The answer must be the same with and without a trailing slash on the folder.
    QCOMPARE(admin::holdsDatabase(folder + QLatin1Char('/'), store::DataDbFile), holds);
    // caseVariantOf names a file that differs only in letter case, and gives an empty string when
    // the exact file exists, nothing exists, or the match is a directory.
    QCOMPARE(admin::caseVariantOf(folder, store::DataDbFile), variant);
    // What the check accepts, the open opens.
    if (holds) {
        store::Database db(f.engine, admin::databaseFile(folder, store::DataDbFile));
        // Finding the PDF table shows that the accepted file opens as the real data database.
        QVERIFY(db.hasTable(QStringLiteral("PDF")));
    }
    // A folder that does not exist is reported as not holding the database, and checking it does
    // not create it.
    QVERIFY(!admin::holdsDatabase(f.file(QStringLiteral("missing")), store::DataDbFile));
    QVERIFY(!QFileInfo::exists(f.file(QStringLiteral("missing"))));
}

void TestAdminFolders::backupScreenFolders() {
    test::SiteFixture f;
    auto& ctx = f.state->store;
    // The active folder text is trimmed, so its trailing blank goes while "$app" maps to the
    // program folder; the backup folder keeps a typed trailing slash.
    QCOMPARE(admin::backupScreenActiveFolder(ctx, QStringLiteral(" $app")), f.folder());
    QCOMPARE(admin::backupScreenActiveFolder(ctx, QStringLiteral(" /srv/Data ")),
             QStringLiteral("/srv/Data"));
    QCOMPARE(admin::backupScreenBackupFolder(ctx, QStringLiteral("$App ")), f.folder());
    QCOMPARE(admin::backupScreenBackupFolder(ctx, QStringLiteral("/srv/Back/")),
             QStringLiteral("/srv/Back/"));
}

QTEST_GUILESS_MAIN(TestAdminFolders)
#include "tst_adminfolders.moc"
