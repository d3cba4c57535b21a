#include "TestPorts.h"
#include "store/Engine.h"
#include "store/Locations.h"
#include "store/Schema.h"

#include <QFile>
#include <QtTest>

using namespace vk;
using namespace vk::store;

namespace {
void setPaths(test::SiteFixture& site, const QString& sql) {
    Database db(site.engine, site.file(PathsDbFile));
    db.execute(sql);
}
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
        auto expand = [&](QString s) { return s.replace(QStringLiteral("@"), program); };
        LoadDatabaseLocations(*site.state);
        QCOMPARE(site.state->activePath, expand(activePath));
        QCOMPARE(site.state->adminBoxes.text1, expand(text1));
        QVERIFY(!site.state->adminBoxes.locked);
        QVERIFY(site.state->adminBoxes.folderButtonsEnabled);
        QCOMPARE(DLOC(*site.state), expand(dloc));
        QCOMPARE(ReadActiveFolder(*site.state), expand(dloc));
    }

    void tooltipsNameTheProgramFolderForTheToken() {
        test::SiteFixture site;
        setPaths(site, QStringLiteral("Update sysPaths set BackupPT = '/mnt/backup'"));
        LoadDatabaseLocations(*site.state);
        QCOMPARE(site.state->adminBoxes.tooltip1,
                 QStringLiteral("The path of the active database. $APP = ") + site.folder());
        QCOMPARE(site.state->adminBoxes.tooltip2,
                 QStringLiteral("The path where the backup database will be saved. "));
        QCOMPARE(site.state->backupPath, QStringLiteral("/mnt/backup"));
        QCOMPARE(ELOC(*site.state), QStringLiteral("/mnt/backup"));
    }

    void sitePathWinsWithoutOpeningThePathsDatabase() {
        test::SiteFixture site;
        site.state->paths.item[8] = QStringLiteral("/srv/Sites/North ");
        const int opens = countOpens(site, [&] {
            QCOMPARE(DLOC(*site.state), QStringLiteral("/srv/Sites/North "));
            QCOMPARE(ELOC(*site.state), QStringLiteral("/srv/Sites/North "));
            LoadDatabaseLocations(*site.state);
        });
        QCOMPARE(opens, 0);
        QCOMPARE(site.state->activePath, QStringLiteral("/srv/Sites/North "));
        QCOMPARE(site.state->backupPath, QStringLiteral("/srv/Sites/North "));
        QVERIFY(site.state->adminBoxes.locked);
        QVERIFY(!site.state->adminBoxes.folderButtonsEnabled);
        QCOMPARE(site.state->adminBoxes.text2, QStringLiteral("/srv/Sites/North "));
        // ReadActiveFolder does not look at the site.
        QCOMPARE(ReadActiveFolder(*site.state), site.folder());
    }

    void missingPathsDatabase() {
        test::SiteFixture site;
        site.state->retryLimit = 3;
        QVERIFY(QFile::remove(site.file(PathsDbFile)));
        // The bound of 50 is fixed, whatever the retry limit; nothing is logged or shown.
        QCOMPARE(countOpens(site, [&] { QCOMPARE(DLOC(*site.state), QStringLiteral("ERROR")); }), 50);
        QCOMPARE(countOpens(site, [&] { QCOMPARE(ELOC(*site.state), QStringLiteral("ERROR")); }), 50);
        LoadDatabaseLocations(*site.state);
        QCOMPARE(site.state->activePath, site.folder());
        QCOMPARE(site.state->backupPath, site.folder());
        QVERIFY(site.ports.messageBox.shown.isEmpty());
        QVERIFY(site.host->lines.isEmpty());
    }

    void dlocRetriesAPassingFailure() {
        test::SiteFixture site;
        site.failNth(1, {QStringLiteral("query")});
        QCOMPARE(DLOC(*site.state), site.folder());
    }

    void administratorButton_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("visible");
        QTest::newRow("administrator") << "2" << true;
        QTest::newRow("regular") << "1" << false;
        QTest::newRow("read-only") << "0" << false;
        QTest::newRow("2 with a blank") << "2 " << false;
        QTest::newRow("02") << "02" << false;
    }
    void administratorButton() {
        QFETCH(QString, role);
        QFETCH(bool, visible);
        test::SiteFixture site;
        site.state->user.item[14] = role;
        LoadDatabaseLocations(*site.state);
        QCOMPARE(site.state->adminButtonVisible, visible);
    }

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
