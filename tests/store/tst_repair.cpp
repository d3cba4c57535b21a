#include "FaultVfs.h"
#include "ServerSite.h"
#include "SiteFixture.h"
#include "store/Compaction.h"
#include "store/Engine.h"
#include "store/Repair.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vk;

namespace {

constexpr int Rows = 1000;

void fillEntries(store::Engine& engine, const QString& path) {
    store::Database db(engine, path);
    db.execute(QStringLiteral("BEGIN"));
    for (int i = 0; i < Rows; ++i)
        db.execute(QStringLiteral("Insert into PDF (PDF1, PDF6) values (%1, %2)")
                       .arg(store::quoted(QStringLiteral("entry %1").arg(i)),
                            store::quoted(QString(200, QLatin1Char('n')))));
    db.execute(QStringLiteral("COMMIT"));
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Overwrites part of a page in the middle of the file, as a write cut short would.
void damageMiddlePage(const QString& path, qint64 page) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 middle = (f.size() / page / 2) * page;
    QVERIFY(f.seek(middle + 200));
    f.write(QByteArray(300, '\xff'));
}

qint64 count(store::Engine& engine, const QString& path, const QString& sql) {
    store::Database db(engine, path);
    store::Recordset rs = db.openRecordset(sql);
    return rs.field(0).toInteger();
}

} // namespace

class TestRepair : public QObject {
    Q_OBJECT
private slots:
    void healthySiteIsCompacted();
    void damagedPageIsRebuiltFromTheReadableRows();
    void unreadableFileIsNeverReplaced();
    void damagedFileBeingWrittenIsLeftAlone();
    void rebuildWritesInBatchesAndTellsHowFarItIs();
    void leftRebuildOfAnotherWorkstationIsKeptUntilTheLock();
    void serverSiteIsCheckedNeverRebuilt_data();
    void serverSiteIsCheckedNeverRebuilt();
};

void TestRepair::healthySiteIsCompacted() {
    test::SiteFixture f;
    fillEntries(f.engine, f.file(store::DataDbFile));
    QCOMPARE(store::quickCheck(f.engine, f.file(store::DataDbFile)), QStringLiteral("ok"));
    QList<store::FileRescue> rescued;
    QVERIFY(store::RepairDatabases(f.state->store, QStringLiteral("$APP"), false, &rescued));
    QVERIFY(rescued.isEmpty());
    QCOMPARE(count(f.engine, f.file(store::DataDbFile), QStringLiteral("Select count(*) from PDF")), Rows);
    QVERIFY(QDir(f.folder()).entryList({QStringLiteral("*-damaged-*")}).isEmpty());
    QCOMPARE(f.host->lines, QStringList{QStringLiteral("jsmith|Repaired Databases. (Vorakeep)")});
}

void TestRepair::damagedPageIsRebuiltFromTheReadableRows() {
    test::SiteFixture f;
    const QString data = f.file(store::DataDbFile);
    fillEntries(f.engine, data);
    damageMiddlePage(data, count(f.engine, data, QStringLiteral("PRAGMA page_size")));
    const QByteArray damaged = bytesOf(data);
    QVERIFY(store::quickCheck(f.engine, data) != QStringLiteral("ok"));

    QList<store::FileRescue> rescued;
    QVERIFY(store::RepairDatabases(f.state->store, QStringLiteral("$APP"), false, &rescued));
    QCOMPARE(rescued.size(), 1);
    const store::FileRescue& r = rescued[0];
    QCOMPARE(r.file, data);
    // The damaged file is kept, unchanged, under a dated name beside the rebuilt one.
    QCOMPARE(r.keptAs, f.file(QStringLiteral("zvkdfsc-damaged-20150314-140509.mdb")));
    QCOMPARE(bytesOf(r.keptAs), damaged);
    QVERIFY(!QFileInfo::exists(f.file(QStringLiteral("zvkdfscX.mdb"))));

    int saved = -1;
    int lost = -1;
    for (const store::TableRescue& t : r.tables)
        if (t.table == QStringLiteral("PDF")) {
            saved = t.saved;
            lost = t.lost;
        }
    QVERIFY2(lost > 0 && saved > 0, qPrintable(store::describeRescue(r)));
    QCOMPARE(saved + lost, Rows);
    // The rebuilt file is sound, opens with the key and holds exactly the saved rows; keys are not reused.
    QCOMPARE(store::quickCheck(f.engine, data), QStringLiteral("ok"));
    QCOMPARE(count(f.engine, data, QStringLiteral("Select count(*) from PDF")), saved);
    QVERIFY(count(f.engine, data, QStringLiteral("Select count(*) from CatDef")) > 0);
    {
        store::Database db(f.engine, data);
        db.execute(QStringLiteral("Insert into PDF (PDF1) values ('new')"));
        QCOMPARE(db.lastInsertId(), Rows + 1);
    }
    QVERIFY(f.host->lines.join(QLatin1Char('\n')).contains(QStringLiteral("rows saved")));
    QVERIFY(f.host->lines.contains(QStringLiteral("jsmith|Repaired Databases. (Vorakeep)")));
}

void TestRepair::unreadableFileIsNeverReplaced() {
    test::SiteFixture f;
    const QString data = f.file(store::DataDbFile);
    {
        QFile g(data);
        QVERIFY(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
        g.write(QByteArray(8192, 'x'));
    }
    const QByteArray before = bytesOf(data);
    QList<store::FileRescue> rescued;
    QVERIFY(!store::RepairDatabases(f.state->store, QStringLiteral("$APP"), false, &rescued));
    QVERIFY(rescued.isEmpty());
    QCOMPARE(bytesOf(data), before);
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK210 : Repair Failed"));
    QVERIFY(QDir(f.folder()).entryList({QStringLiteral("zvkdfsc*")}) ==
            QStringList{QStringLiteral("zvkdfsc.mdb")});
}

// Another workstation in the middle of a write: its commit would land in the damaged file after the rows
// were copied, and be lost with it. The repair waits, then gives up without touching anything.
void TestRepair::damagedFileBeingWrittenIsLeftAlone() {
    test::SiteFixture f;
    const QString data = f.file(store::DataDbFile);
    fillEntries(f.engine, data);
    damageMiddlePage(data, count(f.engine, data, QStringLiteral("PRAGMA page_size")));
    const QByteArray before = bytesOf(data);
    store::Engine other;
    store::Database writer(other, data);
    writer.execute(QStringLiteral("BEGIN IMMEDIATE"));
    f.state->store.waitBudget = std::chrono::milliseconds(300);
    QList<store::FileRescue> rescued;
    QVERIFY(!store::RepairDatabases(f.state->store, QStringLiteral("$APP"), false, &rescued));
    QVERIFY(rescued.isEmpty());
    QCOMPARE(bytesOf(data), before);
    QVERIFY(QDir(f.folder()).entryList({QStringLiteral("*-damaged-*")}).isEmpty());
    writer.execute(QStringLiteral("ROLLBACK"));
}

// A rebuild commits its rows in batches: a synced commit per row took a minute for a few thousand rows.
// It reports its steps, and how far it is through each table, as it goes.
void TestRepair::rebuildWritesInBatchesAndTellsHowFarItIs() {
    test::faultvfs::install();
    test::SiteFixture f;
    const QString data = f.file(store::DataDbFile);
    fillEntries(f.engine, data);
    damageMiddlePage(data, count(f.engine, data, QStringLiteral("PRAGMA page_size")));

    struct Report {
        QString step;
        qint64 done;
        qint64 total;
    };
    QList<Report> reports;
    QList<store::FileRescue> rebuilt;
    test::faultvfs::reset();
    store::repairFiles(f.engine, store::repairTargets(f.folder(), QStringLiteral("$APP"), false),
                       f.ports.clock.now(), rebuilt, [&](const QString& step, qint64 done, qint64 total) {
                           reports.append({step, done, total});
                       });
    const int syncs = test::faultvfs::syncs();
    QCOMPARE(rebuilt.size(), 1);
    int saved = 0;
    for (const store::TableRescue& t : rebuilt[0].tables)
        if (t.table == QStringLiteral("PDF"))
            saved = t.saved;
    QVERIFY(saved > Rows / 2);
    // Far fewer syncs than rows (one synced commit per row would be at least two per row).
    QVERIFY2(syncs < saved / 10, qPrintable(QStringLiteral("%1 syncs for %2 rows").arg(syncs).arg(saved)));
    QCOMPARE(count(f.engine, data, QStringLiteral("Select count(*) from PDF")), saved);

    QStringList steps;
    for (const Report& r : reports)
        if (steps.isEmpty() || steps.last() != r.step)
            steps << r.step;
    QVERIFY2(steps.contains(QStringLiteral("Checking zvkdfsc.mdb")),
             qPrintable(steps.join(QLatin1Char('|'))));
    QVERIFY(steps.contains(QStringLiteral("Compacting zqvksec.mdb")));
    const QString pdf = QStringLiteral("Rebuilding zvkdfsc.mdb: PDF");
    QVERIFY(steps.contains(pdf));
    qint64 last = -1;
    for (const Report& r : reports)
        if (r.step == pdf) {
            QCOMPARE(r.total, qint64(Rows));
            QVERIFY(r.done >= last);
            last = r.done;
        }
    QCOMPARE(last, qint64(Rows));
}

// The rebuild's fresh file of another workstation is only removed once this one holds the write lock:
// before, it may be that workstation's rebuild in progress.
void TestRepair::leftRebuildOfAnotherWorkstationIsKeptUntilTheLock() {
    test::SiteFixture f;
    const QString data = f.file(store::DataDbFile);
    fillEntries(f.engine, data);
    damageMiddlePage(data, count(f.engine, data, QStringLiteral("PRAGMA page_size")));
    const QString temp = f.file(QStringLiteral("zvkdfscX.mdb"));
    {
        QFile t(temp);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("another workstation's rebuild");
    }
    store::Engine other;
    store::Database writer(other, data);
    writer.execute(QStringLiteral("BEGIN IMMEDIATE"));
    f.state->store.waitBudget = std::chrono::milliseconds(300);
    QVERIFY(!store::RepairDatabases(f.state->store, QStringLiteral("$APP"), false));
    QCOMPARE(bytesOf(temp), QByteArray("another workstation's rebuild"));
    writer.execute(QStringLiteral("ROLLBACK"));
    writer.close();
    // Once it has the lock, the file is its own to replace.
    QVERIFY(store::RepairDatabases(f.state->store, QStringLiteral("$APP"), false));
    QVERIFY(!QFileInfo::exists(temp));
}

void TestRepair::serverSiteIsCheckedNeverRebuilt_data() {
    QTest::addColumn<QString>("damage"); // SQL run on the server first
    QTest::addColumn<QString>("missing");
    QTest::addColumn<bool>("siteMode"); // the paths database in the site's folder, the box naming the server
    QTest::newRow("whole") << QString() << QString() << false;
    QTest::newRow("whole, site mode") << QString() << QString() << true;
    QTest::newRow("a table dropped") << QStringLiteral("DROP TABLE eAttach")
                                     << QStringLiteral("the table eAttach") << false;
    QTest::newRow("a column dropped") << QStringLiteral("ALTER TABLE CatDef DROP COLUMN vkImg")
                                      << QStringLiteral("the column vkImg of the table CatDef") << false;
    QTest::newRow("the options' table dropped")
        << QStringLiteral("DROP TABLE vkKeys") << QStringLiteral("the table vkKeys") << false;
}

void TestRepair::serverSiteIsCheckedNeverRebuilt() {
    REQUIRE_SERVER();
    QFETCH(QString, damage);
    QFETCH(QString, missing);
    QFETCH(bool, siteMode);
    test::SiteFixture f;
    test::ServerSite server(f.engine, QStringLiteral("repair"));
    // In site mode the program folder holds no paths database: only the site's folder does.
    const QString site = f.file(QStringLiteral("site"));
    if (siteMode) {
        QVERIFY(QDir().mkpath(site));
        store::createPathsDb(f.engine, site);
        QVERIFY(QFile::remove(f.file(store::PathsDbFile)));
        f.state->store.folders.activePath = site;
        f.state->console.paths.item[8] = site;
    }
    {
        store::Database db(f.engine, server.connection);
        for (int i = 0; i < 3; ++i)
            db.execute(QStringLiteral("Insert into PDF (PDF1) values ('x')"));
        if (!damage.isEmpty())
            db.execute(damage);
    }
    f.host->lines.clear();
    f.ports.messageBox.shown.clear();
    QList<store::FileRescue> rescued;
    QStringList findings;

    // The administration screen's repair, its active box naming the server.
    const bool ok = store::RepairDatabases(f.state->store, QStringLiteral(" ") + server.connection, siteMode,
                                           &rescued, &findings);
    QVERIFY(rescued.isEmpty());
    // The console's repair on the same site.
    f.state->store.folders.dataServer = server.connection;
    const qint16 console = store::RRP(f.state->store);

    QCOMPARE(count(f.engine, server.connection, QStringLiteral("Select count(*) from PDF")), 3);
    if (missing.isEmpty()) {
        QVERIFY(ok);
        QCOMPARE(console, qint16(1));
        QCOMPARE(findings.size(), 1);
        QVERIFY2(findings[0].startsWith(QStringLiteral("The server's tables are whole")),
                 qPrintable(findings[0]));
        QVERIFY(findings[0].contains(QStringLiteral("   PDF: 3 rows")));
        QVERIFY(f.ports.messageBox.shown.isEmpty());
        QCOMPARE(f.host->lines.last(), QStringLiteral("jsmith|Repaired Databases. (Vorakeep)"));
        return;
    }
    // Said, not mended: the repair fails naming what is missing, and nothing is made on the server.
    QVERIFY(!ok);
    QCOMPARE(console, qint16(0));
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    const QString text = f.ports.messageBox.shown[0].text;
    QVERIFY2(text.startsWith(QStringLiteral("Could not repair databases.")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("The server's tables are not whole: the site's schema lacks ") +
                           missing),
             qPrintable(text));
    store::Database db(f.engine, server.connection);
    QCOMPARE(db.hasTable(QStringLiteral("eAttach")), !damage.contains(QStringLiteral("eAttach")));
}

QTEST_GUILESS_MAIN(TestRepair)
#include "tst_repair.moc"
