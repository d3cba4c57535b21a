#include "TestPorts.h"
#include "store/Compaction.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace vk;
using namespace vk::store;

namespace {

void addEntries(test::SiteFixture& site, int n) {
    Database db(site.engine, site.file(DataDbFile));
    for (int i = 0; i < n; ++i)
        db.execute(QStringLiteral("Insert into PDF (PDF1, PDF6, sCat) values ('entry %1', '%2', 'HOME')")
                       .arg(i)
                       .arg(QString(2000, QLatin1Char('n'))));
    db.execute(QStringLiteral("Delete * from PDF where pNum > 5"));
}

int entryCount(test::SiteFixture& site, const QString& folder) {
    Database db(site.engine, joinPath(folder, DataDbFile));
    int n = 0;
    for (Recordset rs = db.openRecordset(QStringLiteral("Select * from PDF")); !rs.eof(); rs.moveNext())
        ++n;
    return n;
}

// Records the folders of every file a piece of work opens.
QStringList opened(test::SiteFixture& site, const std::function<void()>& work) {
    QStringList files;
    site.engine.setFaultHook([&](const QString& step, const QString& detail) {
        if (step == QStringLiteral("open"))
            files << detail;
    });
    work();
    site.engine.setFaultHook({});
    return files;
}

} // namespace

class CompactionTest : public QObject {
    Q_OBJECT

private slots:
    void compactsInPlace() {
        test::SiteFixture site;
        addEntries(site, 400);
        const QString file = site.file(DataDbFile);
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const auto permissions = QFileInfo(file).permissions();
        const qint64 before = QFileInfo(file).size();
        CompactFile(site.engine, site.folder(), DataDbFile, QStringLiteral("zvkdfscX.mdb"));
        QVERIFY(!QFile::exists(site.file(QStringLiteral("zvkdfscX.mdb"))));
        QVERIFY(QFileInfo(file).size() < before);
        QCOMPARE(QFileInfo(file).permissions(), permissions);
        QCOMPARE(entryCount(site, site.folder()), 5);
        Database wrong(site.engine, file, QStringLiteral("MS Access;PWD=other"));
        QVERIFY_THROWS_EXCEPTION(Failure, wrong.execute(QStringLiteral("Select * from PDF")));
    }

    void aFailureAtAnyStepLeavesACompleteOriginal_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("nth");
        QTest::newRow("open source") << "open" << 1;
        QTest::newRow("read schema") << "query" << 1;
        QTest::newRow("export") << "compact.export" << 1;
        QTest::newRow("attach") << "execute" << 1;
        QTest::newRow("copy rows") << "query" << 2;
        QTest::newRow("detach") << "execute" << 2;
        QTest::newRow("close source") << "close" << 1;
        QTest::newRow("sync copy") << "compact.sync" << 1;
        QTest::newRow("permissions") << "compact.permissions" << 1;
        QTest::newRow("rename") << "compact.rename" << 1;
    }
    void aFailureAtAnyStepLeavesACompleteOriginal() {
        QFETCH(QString, step);
        QFETCH(int, nth);
        test::SiteFixture site;
        addEntries(site, 40);
        const QString file = site.file(DataDbFile);
        QFile original(file);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        original.close();
        site.failNth(nth, {step});
        QVERIFY_THROWS_EXCEPTION(
            Failure, CompactFile(site.engine, site.folder(), DataDbFile, QStringLiteral("zvkdfscX.mdb")));
        QVERIFY2(site.stepsSeen() >= nth, "the step was not reached");
        site.failNth(0);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), bytes);
        QVERIFY(!QFile::exists(site.file(QStringLiteral("zvkdfscX.mdb"))));
        QCOMPARE(entryCount(site, site.folder()), 5);
    }

    void aFailureAfterTheRenameKeepsTheCompactedCopy() {
        test::SiteFixture site;
        addEntries(site, 40);
        site.failNth(1, {QStringLiteral("compact.syncdir")});
        QVERIFY_THROWS_EXCEPTION(
            Failure, CompactFile(site.engine, site.folder(), DataDbFile, QStringLiteral("zvkdfscX.mdb")));
        site.failNth(0);
        QCOMPARE(entryCount(site, site.folder()), 5);
        QVERIFY(!QFile::exists(site.file(QStringLiteral("zvkdfscX.mdb"))));
    }

    void aLeftoverTemporaryFileDoesNotBlock() {
        test::SiteFixture site;
        QFile stale(site.file(QStringLiteral("zqvksecX.mdb")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("half a file");
        stale.close();
        CompactFile(site.engine, site.folder(), SecurityDbFile, QStringLiteral("zqvksecX.mdb"));
        QVERIFY(!QFile::exists(site.file(QStringLiteral("zqvksecX.mdb"))));
        Database db(site.engine, site.file(SecurityDbFile));
        QVERIFY(
            !db.openRecordset(QStringLiteral("Select KeyValue from vkKeys where Key = 'SysClose'")).eof());
    }

    void aMissingFileFails() {
        test::SiteFixture site;
        QVERIFY_THROWS_EXCEPTION(Failure, CompactFile(site.engine, site.folder(), QStringLiteral("none.mdb"),
                                                      QStringLiteral("noneX.mdb")));
        QVERIFY(!QFile::exists(site.file(QStringLiteral("noneX.mdb"))));
    }

    void rrpWithoutSite() {
        test::SiteFixture site;
        QTemporaryDir data;
        createDataDb(site.engine, data.path());
        createSecurityDb(site.engine, data.path());
        {
            Database db(site.engine, site.file(PathsDbFile));
            db.execute(QStringLiteral("Update sysPaths set ActivePT = %1").arg(quoted(data.path())));
        }
        QStringList files;
        files = opened(site, [&] { QCOMPARE(RRP(site.state->store), qint16(1)); });
        QVERIFY(files.contains(joinPath(data.path(), DataDbFile)));
        QVERIFY(files.contains(joinPath(data.path(), SecurityDbFile)));
        QVERIFY(files.contains(site.file(PathsDbFile)));
        QVERIFY(site.ports.messageBox.shown.isEmpty());
    }

    void rrpWithSiteCompactsAllThreeInTheSite() {
        test::SiteFixture site;
        QTemporaryDir siteDir;
        createDeliveredDatabases(site.engine, siteDir.path());
        site.state->console.paths.item[8] = siteDir.path();
        const QStringList files = opened(site, [&] { QCOMPARE(RRP(site.state->store), qint16(1)); });
        for (const QString& f : {DataDbFile, SecurityDbFile, PathsDbFile})
            QVERIFY2(files.contains(joinPath(siteDir.path(), f)), qPrintable(f));
        QVERIFY(!files.contains(site.file(PathsDbFile)));
    }

    void rrpFailures_data() {
        QTest::addColumn<QString>("missing");
        QTest::newRow("paths database unreadable") << PathsDbFile;
        QTest::newRow("data database missing") << DataDbFile;
        QTest::newRow("security database missing") << SecurityDbFile;
    }
    void rrpFailures() {
        QFETCH(QString, missing);
        test::SiteFixture site;
        QVERIFY(QFile::remove(site.file(missing)));
        QCOMPARE(RRP(site.state->store), qint16(0));
        QVERIFY(site.ports.messageBox.shown.isEmpty());
        QVERIFY(site.host->lines.isEmpty());
    }

    void repairButton_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("siteMode");
        QTest::addColumn<bool>("separateData");
        QTest::newRow("token in lower case") << "$app" << false << false;
        QTest::newRow("active folder elsewhere") << "@data" << false << true;
        QTest::newRow("site mode") << "@data" << true << true;
    }
    void repairButton() {
        QFETCH(QString, box);
        QFETCH(bool, siteMode);
        QFETCH(bool, separateData);
        test::SiteFixture site;
        site.state->bypassConfirm = true; // this message is shown all the same
        QTemporaryDir data;
        createDeliveredDatabases(site.engine, data.path());
        box.replace(QStringLiteral("@data"), data.path());
        const QStringList files =
            opened(site, [&] { QVERIFY(RepairDatabases(site.state->store, box, siteMode)); });
        const QString dataFolder = separateData ? data.path() : site.folder();
        const QString pathsFolder = siteMode ? data.path() : site.folder();
        QVERIFY(files.contains(joinPath(pathsFolder, PathsDbFile)));
        QVERIFY(files.contains(joinPath(dataFolder, DataDbFile)));
        QVERIFY(files.contains(joinPath(dataFolder, SecurityDbFile)));
        QCOMPARE(site.host->lines, QStringList{QStringLiteral("jsmith|Repaired Databases. (Vorakeep)")});
        QCOMPARE(site.ports.messageBox.shown.size(), 1);
        QCOMPARE(site.ports.messageBox.shown.first().text,
                 QStringLiteral("Databases succesfully compacted & repaired."));
        QCOMPARE(site.ports.messageBox.shown.first().title, QStringLiteral("Success"));
    }

    void repairButtonFailureIsReportedOnce() {
        test::SiteFixture site;
        site.state->store.retryLimit = 5;
        QVERIFY(QFile::remove(site.file(SecurityDbFile)));
        const QStringList files = opened(
            site, [&] { QVERIFY(!RepairDatabases(site.state->store, QStringLiteral("$APP"), false)); });
        // The paths database was compacted once: no second round.
        QCOMPARE(files.count(site.file(PathsDbFile)), 1);
        QCOMPARE(site.host->lines,
                 QStringList{QStringLiteral("jsmith|ERROR: VK210 : Repair Failed (Vorakeep)")});
        QCOMPARE(site.ports.messageBox.shown.size(), 1);
        QCOMPARE(site.ports.messageBox.shown.first().title, QStringLiteral("VK210 : Repair Failed"));
        QVERIFY(site.ports.messageBox.shown.first().text.startsWith(
            QStringLiteral("Could not repair databases.\r\n(")));
    }
};

QTEST_GUILESS_MAIN(CompactionTest)
#include "tst_compaction.moc"
