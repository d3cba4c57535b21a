/*
 * Tests how the data folder is found. LoadDatabaseLocations reads ActivePT from the sysPaths table
 * of the paths database, fills store.folders and returns a Locations record; DLOC, ELOC and
 * ReadActiveFolder each answer one lookup. Each case builds a fresh SiteFixture, rewrites the
 * paths database with setPaths, then compares the results with the fixture's program folder.
 * countOpens counts database opens through the engine's fault hook. That count proves a site path
 * skips the paths database, and that a missing or held paths database answers "ERROR" after a
 * bounded number of attempts.
 */
#include "SiteFixture.h"
#include "store/Engine.h"
#include "store/Locations.h"
#include "store/Schema.h"

#include <QFile>
#include <QtTest>

using namespace vk;
using namespace vk::store;

namespace {
// Runs one statement straight against the fixture's paths database, so a data row can set ActivePT
// before the code under test reads it.
void setPaths(test::SiteFixture& site, const QString& sql) {
    Database db(site.engine, site.file(PathsDbFile));
    db.execute(sql);
}
// The hook captures the local opens by reference, so it must be cleared before returning;
// otherwise a later open on the same engine would write to a dead variable.
int countOpens(test::SiteFixture& site, const std::function<void()>& work) {
    int opens = 0;
    site.engine.setFaultHook([&](const QString& step, const QString&) {
        if (step == QStringLiteral("open"))
            ++opens;
    });
    work();
    site.engine.setFaultHook({});
    return opens;
}
} // namespace

class LocationsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives SQL that changes sysPaths (empty keeps the fixture's stored "$APP"), then the
    // expected activePath, raw activeText and DLOC answer. "$APP" matches in any case with
    // trailing blanks and means the program folder. A folder goes to activePath as written, but
    // DLOC trims blanks and drops a trailing slash, so " /srv/Vault " gives "/srv/Vault". Blank or
    // NULL fall back to the program folder for activePath while DLOC returns empty. No row at all
    // makes DLOC answer "ERROR".
    void storedFolders_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("activePath"); // "@" stands for the program folder
        QTest::addColumn<QString>("text1");
        QTest::addColumn<QString>("dloc");
        QTest::newRow("token") << ""
                               << "@"
                               << "$APP"
                               << "@";
        QTest::newRow("token lower with blank") << "Update sysPaths set ActivePT = '$app '"
                                                << "@"
                                                << "$app "
                                                << "@";
        QTest::newRow("folder") << "Update sysPaths set ActivePT = '/srv/Vault'"
                                << "/srv/Vault"
                                << "/srv/Vault"
                                << "/srv/Vault";
        QTest::newRow("trailing slash") << "Update sysPaths set ActivePT = '/srv/Vault/'"
                                        << "/srv/Vault/"
                                        << "/srv/Vault/"
                                        << "/srv/Vault";
        QTest::newRow("blanks around") << "Update sysPaths set ActivePT = ' /srv/Vault '"
                                       << " /srv/Vault "
                                       << " /srv/Vault "
                                       << "/srv/Vault";
        QTest::newRow("blank") << "Update sysPaths set ActivePT = '  '"
                               << "@"
                               << "@"
                               << "";
        QTest::newRow("null") << "Update sysPaths set ActivePT = NULL"
                              << "@"
                              << "@"
                              << "";
        QTest::newRow("no row") << "Delete * from sysPaths"
                                << "@"
                                << "@"
                                << "ERROR";
    }
    void storedFolders() {
        QFETCH(QString, sql);
        QFETCH(QString, activePath);
        QFETCH(QString, text1);
        QFETCH(QString, dloc);
        test::SiteFixture site;
        if (!sql.isEmpty())
            setPaths(site, sql);
        const QString program = site.folder();
        // Puts the program folder in place of "@" in an expected value; the QString is taken by
        // value, so the fetched data is not changed.
        auto expand = [&](QString s) { return s.replace(QStringLiteral("@"), program); };
        const Locations loc = LoadDatabaseLocations(site.state->store);
        // The store's folders and the returned Locations must agree on activePath, and siteMode
        // stays false because no site path is set.
        QCOMPARE(site.state->store.folders.activePath, expand(activePath));
        QCOMPARE(loc.activePath, expand(activePath));
        QCOMPARE(loc.activeText, expand(text1));
        QVERIFY(!loc.siteMode);
        // With no site path, DLOC and ReadActiveFolder give the same answer on every row.
        QCOMPARE(DLOC(site.state->store), expand(dloc));
        QCOMPARE(ReadActiveFolder(site.state->store), expand(dloc));
    }

    // When item 8 of the console's paths is set, DLOC and ELOC return it as written, trailing
    // blank included, with no open at all. Loading then copies it into both activePath and
    // backupPath and reports siteMode.
    void sitePathWinsWithoutOpeningThePathsDatabase() {
        test::SiteFixture site;
        site.state->console.paths.item[8] = QStringLiteral("/srv/Sites/North ");
        Locations loc;
        const int opens = countOpens(site, [&] {
            QCOMPARE(DLOC(site.state->store), QStringLiteral("/srv/Sites/North "));
            QCOMPARE(ELOC(site.state->store), QStringLiteral("/srv/Sites/North "));
        });
        QCOMPARE(opens, 0);
        // Loading looks only into the site's own paths database, for a server; here there is none.
        QVERIFY(countOpens(site, [&] { loc = LoadDatabaseLocations(site.state->store); }) <= 1);
        // No paths database exists in that site folder, so no server string can be picked up.
        QVERIFY(site.state->store.folders.dataServer.isEmpty());
        QCOMPARE(site.state->store.folders.activePath, QStringLiteral("/srv/Sites/North "));
        QCOMPARE(site.state->store.folders.backupPath, QStringLiteral("/srv/Sites/North "));
        QVERIFY(loc.siteMode);
        QCOMPARE(loc.backupText, QStringLiteral("/srv/Sites/North "));
        // ReadActiveFolder does not look at the site.
        QCOMPARE(ReadActiveFolder(site.state->store), site.folder());
    }

    // The server's connection string is where the data is opened; the folder stays a folder, for what lies
    // beside the data.
    void aLocationOnAServer_data() {
        QTest::addColumn<bool>("siteMode");
        QTest::newRow("paths database beside the program") << false;
        QTest::newRow("site's own paths database") << true;
    }
    // ActivePT holds a connection string padded with blanks. Loading trims it into dataServer, and
    // dataLocation() returns it, while activePath and backupPath stay the program folder. In site
    // mode item 8 names that same folder, so the same paths database is read either way. Only the
    // trimmed activeText is compared.
    void aLocationOnAServer() {
        QFETCH(bool, siteMode);
        test::SiteFixture site;
        const QString server = QStringLiteral("postgresql:///vault?host=/run/pg");
        setPaths(site, QStringLiteral("Update sysPaths set ActivePT = ' %1 '").arg(server));
        if (siteMode)
            site.state->console.paths.item[8] = site.folder();
        const Locations loc = LoadDatabaseLocations(site.state->store);
        const Folders& f = site.state->store.folders;
        QCOMPARE(loc.dataServer, server);
        QCOMPARE(f.dataServer, server);
        QCOMPARE(f.dataLocation(), server);
        QCOMPARE(f.activePath, site.folder());
        QCOMPARE(f.backupPath, site.folder());
        QCOMPARE(loc.activeText.trimmed(), server);
        QCOMPARE(loc.siteMode, siteMode);

        // Back to a folder: nothing of the server is left.
        setPaths(site, QStringLiteral("Update sysPaths set ActivePT = '$APP'"));
        LoadDatabaseLocations(site.state->store);
        QVERIFY(f.dataServer.isEmpty());
        QCOMPARE(f.dataLocation(), site.folder());
    }

    // Removing the paths database makes every open fail. The retry limit of 3 is set only to show
    // that the count of opens does not follow it. Afterwards loading still leaves both paths at
    // the program folder.
    void missingPathsDatabase() {
        test::SiteFixture site;
        site.state->store.retryLimit = 3;
        QVERIFY(QFile::remove(site.file(PathsDbFile)));
        // The bound of 50 is fixed, whatever the retry limit; nothing is logged or shown.
        QCOMPARE(countOpens(site, [&] { QCOMPARE(DLOC(site.state->store), QStringLiteral("ERROR")); }), 50);
        QCOMPARE(countOpens(site, [&] { QCOMPARE(ELOC(site.state->store), QStringLiteral("ERROR")); }), 50);
        LoadDatabaseLocations(site.state->store);
        QCOMPARE(site.state->store.folders.activePath, site.folder());
        QCOMPARE(site.state->store.folders.backupPath, site.folder());
        QVERIFY(site.ports.messageBox.shown.isEmpty());
        QVERIFY(site.host->lines.isEmpty());
    }

    // A paths database another workstation holds: the fifty attempts share one wait budget, and once it
    // is spent the answer is "ERROR" at once.
    void aHeldPathsDatabaseCostsOneBudget() {
        test::SiteFixture site;
        site.state->store.waitBudget = std::chrono::milliseconds(100);
        Engine other;
        Database holder(other, site.file(PathsDbFile));
        // An exclusive transaction on a second Engine keeps the file locked against the fixture's
        // engine until COMMIT.
        holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
        const int opens =
            countOpens(site, [&] { QCOMPARE(DLOC(site.state->store), QStringLiteral("ERROR")); });
        // The 100 ms budget ends the attempts before the fixed 50, yet at least one open is made.
        QVERIFY2(opens >= 1 && opens < 50, qPrintable(QString::number(opens)));
        holder.execute(QStringLiteral("COMMIT"));
        // After COMMIT the same lookup succeeds, so a spent budget does not carry over to the next
        // call.
        QCOMPARE(DLOC(site.state->store), site.folder());
    }

    void dlocRetriesAPassingFailure() {
        test::SiteFixture site;
        // failNth(1, {"query"}) makes the first query fail once; DLOC retries and still returns
        // the program folder.
        site.failNth(1, {QStringLiteral("query")});
        QCOMPARE(DLOC(site.state->store), site.folder());
    }

    // programFolderOf turns the root "/" into an empty string, so joinPath adds a single separator
    // and gives "/zvkfpth.mdb" rather than a doubled slash. A folder that already ends in "/" is
    // joined without a second one.
    void programAtTheRoot() {
        QCOMPARE(programFolderOf(QStringLiteral("/")), QString());
        QCOMPARE(joinPath(programFolderOf(QStringLiteral("/")), PathsDbFile), QStringLiteral("/zvkfpth.mdb"));
        QCOMPARE(programFolderOf(QStringLiteral("/opt/vorakeep")), QStringLiteral("/opt/vorakeep"));
        QCOMPARE(joinPath(QStringLiteral("/opt/vorakeep/"), PathsDbFile),
                 QStringLiteral("/opt/vorakeep/zvkfpth.mdb"));
    }
};

QTEST_GUILESS_MAIN(LocationsTest)
#include "tst_locations.moc"
