/*
 * Checks store::UpgradeSchema against a temporary site: on databases without the V24 key, the
 * upgrade creates the Alerts table in the data database, adds the CNFBYP and V24 keys to vkKeys,
 * and calls the show, hide and reload hooks; when V24 is present, it does nothing. Each test
 * builds its own SiteFixture, prepares the files directly through store::Database, runs the
 * upgrade with Calls recording the hooks, and reads the databases back. An injected engine fault
 * and a removed data file drive the retry and failure paths. These are judged by the hook order,
 * the key counts, the message box and the console log.
 */
#include "SiteFixture.h"
#include "store/Engine.h"
#include "store/Schema.h"
#include "store/Upgrade.h"

#include <QTest>

using namespace vk;

namespace {

// Records what the upgrade asked of the screens.
struct Calls {
    // The labels accumulate over every attempt of one UpgradeSchema call, so a retry shows up as a
    // repeated show/hide pair.
    QStringList seen;
    store::UpgradeHooks hooks() {
        // The three callbacks go in the order UpgradeHooks takes them and capture this, so the
        // Calls object has to outlive the UpgradeSchema call it is passed to.
        return {[this] { seen << QStringLiteral("show"); }, [this] { seen << QStringLiteral("hide"); },
                [this] { seen << QStringLiteral("reload"); }};
    }
};

// Opens its own Database on the security file at each call, so it reads what the upgrade wrote;
// rows come back in the query's own order, unsorted.
QList<QPair<QString, QString>> keys(test::SiteFixture& f) {
    store::Database db(f.engine, f.file(store::SecurityDbFile));
    store::Recordset rs = db.openRecordset(QStringLiteral("Select [Key], KeyValue from vkKeys"));
    QList<QPair<QString, QString>> out;
    for (; !rs.eof(); rs.moveNext())
        out.append({rs.field(0).toString(), rs.field(1).toString()});
    return out;
}

// Counts matching rows rather than testing presence, so a rerun that inserted a key twice yields
// 2.
int keyCount(test::SiteFixture& f, const QString& key) {
    int n = 0;
    for (const auto& [k, v] : keys(f))
        n += k == key ? 1 : 0;
    return n;
}

bool hasAlerts(test::SiteFixture& f) {
    store::Database db(f.engine, f.file(store::DataDbFile));
    return db.hasTable(QStringLiteral("Alerts"));
}

void executeIn(test::SiteFixture& f, const QString& file, const QString& sql) {
    store::Database db(f.engine, f.file(file));
    db.execute(sql);
    db.close();
}

} // namespace

class TestUpgrade : public QObject {
    Q_OBJECT
private slots:
    void freshDatabasesUpgradeOnce();
    void markerPresentDoesNothing();
    void interruptedUpgradeFinishes_data();
    void interruptedUpgradeFinishes();
    void failedAttemptRetriedAndWindowHidden();
    void lastFailureReported();
};

void TestUpgrade::freshDatabasesUpgradeOnce() {
    test::SiteFixture f;
    // A fresh site has no Alerts table, so the later check shows the upgrade created it.
    QVERIFY(!hasAlerts(f));
    const auto before = keys(f);
    Calls calls;
    QVERIFY(store::UpgradeSchema(f.state->store, calls.hooks()));
    QCOMPARE(calls.seen, (QStringList{"show", "hide", "reload"}));
    QVERIFY(hasAlerts(f));
    // Expects the existing rows unchanged, followed by exactly the two new ones, CNFBYP before
    // V24, in the order the unsorted query returns them.
    QCOMPARE(keys(f), (before + QList<QPair<QString, QString>>{{"CNFBYP", "NO"}, {"V24", "YES"}}));

    // Three text columns in order; each accepts the empty text.
    {
        store::Database db(f.engine, f.file(store::DataDbFile));
        // Inserting empty text into all three named columns shows that they exist under these
        // names and accept it.
        db.execute(QStringLiteral("Insert into Alerts (AlertUser, AlertType, AlertPr) values ('', '', '')"));
        store::Recordset rs = db.openRecordset(QStringLiteral("Select * from Alerts"));
        QCOMPARE(rs.fieldCount(), 3);
        QCOMPARE(rs.fieldName(0), QStringLiteral("AlertUser"));
        QCOMPARE(rs.fieldName(1), QStringLiteral("AlertType"));
        QCOMPARE(rs.fieldName(2), QStringLiteral("AlertPr"));
    }

    // The second start does nothing.
    Calls again;
    // The second run finds V24, so it must call no hook and leave each key counted once.
    QVERIFY(store::UpgradeSchema(f.state->store, again.hooks()));
    QVERIFY(again.seen.isEmpty());
    QCOMPARE(keyCount(f, QStringLiteral("CNFBYP")), 1);
    QCOMPARE(keyCount(f, QStringLiteral("V24")), 1);
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

void TestUpgrade::markerPresentDoesNothing() {
    test::SiteFixture f;
    executeIn(f, store::SecurityDbFile,
              QStringLiteral("Insert into vkKeys ([Key], [KeyValue]) values ('V24','NO')"));
    Calls calls;
    QVERIFY(store::UpgradeSchema(f.state->store, calls.hooks()));
    QVERIFY(calls.seen.isEmpty());
    QVERIFY(!hasAlerts(f));
    QCOMPARE(keyCount(f, QStringLiteral("CNFBYP")), 0);
}

void TestUpgrade::interruptedUpgradeFinishes_data() {
    QTest::addColumn<bool>("tableDone");
    QTest::addColumn<bool>("bypassDone");
    // Each row leaves the site as an upgrade stopped partway would: the table alone, or the table
    // with CNFBYP.
    QTest::newRow("table created, keys missing") << true << false;
    QTest::newRow("table and CNFBYP done, V24 missing") << true << true;
}

void TestUpgrade::interruptedUpgradeFinishes() {
    QFETCH(bool, tableDone);
    QFETCH(bool, bypassDone);
    test::SiteFixture f;
    if (tableDone)
        executeIn(f, store::DataDbFile,
                  QStringLiteral("CREATE TABLE Alerts (AlertUser TEXT, AlertType TEXT, AlertPr TEXT)"));
    if (bypassDone)
        executeIn(f, store::SecurityDbFile,
                  QStringLiteral("Insert into vkKeys ([Key], [KeyValue]) values ('CNFBYP','YES')"));
    Calls calls;
    // The upgrade must still run in full, without failing on the existing table or duplicating
    // CNFBYP.
    QVERIFY(store::UpgradeSchema(f.state->store, calls.hooks()));
    QCOMPARE(calls.seen, (QStringList{"show", "hide", "reload"}));
    QCOMPARE(keyCount(f, QStringLiteral("CNFBYP")), 1);
    QCOMPARE(keyCount(f, QStringLiteral("V24")), 1);
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

void TestUpgrade::failedAttemptRetriedAndWindowHidden() {
    test::SiteFixture f;
    // Three attempts leave room for the one injected failure.
    f.state->store.retryLimit = 3;
    // The insert of V24 fails once, after the table and CNFBYP are done.
    bool failed = false;
    // The hook sees every engine step but throws only on the first execute whose text names 'V24',
    // so the retry's insert goes through.
    f.engine.setFaultHook([&failed](const QString& step, const QString& detail) {
        if (!failed && step == QStringLiteral("execute") && detail.contains(QStringLiteral("'V24'"))) {
            failed = true;
            throw Failure(QStringLiteral("Injected"), 3008, QStringLiteral("The table is locked"));
        }
    });
    Calls calls;
    QVERIFY(store::UpgradeSchema(f.state->store, calls.hooks()));
    // Clears the hook so that it no longer applies to the engine calls made by the checks below.
    f.engine.setFaultHook({});
    QVERIFY(failed);
    // The failed attempt ends with hide before the second show, and reload comes only once, after
    // the attempt that succeeded.
    QCOMPARE(calls.seen, (QStringList{"show", "hide", "show", "hide", "reload"}));
    QCOMPARE(keyCount(f, QStringLiteral("CNFBYP")), 1);
    QCOMPARE(keyCount(f, QStringLiteral("V24")), 1);
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

void TestUpgrade::lastFailureReported() {
    test::SiteFixture f;
    f.state->store.retryLimit = 2;
    // With the data database gone, every attempt fails; retryLimit 2 gives two show/hide pairs, no
    // reload and a false result.
    QFile::remove(f.file(store::DataDbFile));
    Calls calls;
    QVERIFY(!store::UpgradeSchema(f.state->store, calls.hooks()));
    QCOMPARE(calls.seen, (QStringList{"show", "hide", "show", "hide"}));
    QCOMPARE(keyCount(f, QStringLiteral("V24")), 0);
    // Only the last failure reaches the user, as a single message.
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK232 : Retrieval Error"));
    QVERIFY(f.ports.messageBox.shown[0].text.startsWith(
        QStringLiteral("Could not retrieve data from database.\r\n(")));
    // The log line carries jsmith, the account SiteFiles::wire signs in, in FakeHost's
    // "account|line" form.
    QCOMPARE(f.host->lines, QStringList{"jsmith|ERROR: VK232 : Retrieval Error (Vorakeep)"});
}

QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
