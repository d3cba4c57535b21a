// A site whose data lives on a database server: the translation of every SQL text the program sends to
// the data and security databases, and the server's backend against a real throwaway server (VK_TEST_PG,
// which scripts/test.sh sets; without it those tests are skipped).

#include "ServerSite.h"
#include "SiteFixture.h"
#include "store/Compaction.h"
#include "store/Engine.h"
#include "store/Retry.h"
#include "store/Schema.h"
#include "store/Upgrade.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>
#include <future>
#include <sqlcipher/sqlite3.h>
#include <thread>

using namespace vk;
using namespace vk::store;
using vk::test::ServerSite;

namespace {

int count(Database& db, const QString& sql) {
    Recordset rs = db.openRecordset(sql);
    int n = 0;
    for (; !rs.eof(); rs.moveNext())
        ++n;
    return n;
}

// Every text the program sends to the data and security databases, with a value where the program
// puts one, and what the server reads. Run on a server site in this order, each must succeed.
struct Text {
    const char* name;
    QString sql;
    QString server;
};

QList<Text> programTexts() {
    const auto same = [](const char* name, const char* sql) {
        return Text{name, QString::fromUtf8(sql), QString::fromUtf8(sql)};
    };
    const QString insertEntry =
        QStringLiteral("Insert into PDF (PDF1, PDF2, PDF3, PDF4, PDF5, PDF6, sCat, sAvl, dtLU, dtLB) values("
                       "'e1','e2','e3','e4','e5','e6','eHOME','ePUBLIC','eDate','eJSMITH')");
    return {
        {"insert entry", insertEntry, insertEntry + QStringLiteral(" RETURNING pnum")},
        {"insert another entry", insertEntry, insertEntry + QStringLiteral(" RETURNING pnum")},
        same("select all entries", "Select * from PDF"),
        same("SELECT all entries", "SELECT * from PDF"),
        same("one entry", "Select * from PDF where pNum = 1"),
        same("entry key", "Select pNum from PDF where pNum = 1"),
        same("descriptions", "Select PDF1 from PDF"),
        same("keys and descriptions", "Select pNum, PDF1 from PDF"),
        same("categories of entries", "Select sCat from PDF"),
        same("keys and categories", "Select pNum, sCat from PDF"),
        same("clean-up scan", "Select pNum, sAvl, dtLB from PDF"),
        same("clean-up scan with dates", "Select pNum, sAvl, dtLB, dtLU from PDF"),
        same("clean-up recheck quoted key", "Select sAvl, dtLB from PDF where pNum = '1'"),
        same("entry list", "Select pNum, sAvl, dtLB, sCat, PDF1 from PDF"),
        same("search", "Select pNum, sAvl, dtLB, PDF1, PDF2, PDF3, PDF4, PDF5, PDF6 from PDF"),
        same("export", "Select pNum, PDF1, PDF2, PDF3, PDF4, PDF5, PDF6, sCat, sAvl, dtLB from PDF"),
        same("backup check", "Select PDF1, PDF2, PDF3, PDF4, PDF5, PDF6, sCat, sAvl, dtLU, dtLB from PDF"),
        same("breakdown", "Select sCat, sAvl, dtLB from PDF"),
        same("update description", "Update PDF set PDF1 = 'x1' where pNum = 1"),
        same("update notes", "Update PDF set PDF6 = 'x6' where pNum = 1"),
        same("update availability", "Update PDF set sAvl = 'ePRIVATE' where pNum = '1'"),
        same("update stamp", "Update PDF set dtLU = 'eNow' where pNum = 1"),
        same("categories sorted", "SELECT * from Cats order by CatName asc"),
        same("categories", "Select * from Cats"),
        same("category names", "Select CatName from Cats"),
        same("one category", "Select * from Cats where CatName = 'home'"),
        {"insert category", QStringLiteral("Insert into Cats (catName) values ('ZOO')"),
         QStringLiteral("Insert into Cats (catName) values ('ZOO') RETURNING rowid")},
        {"insert category definition",
         QStringLiteral(
             "Insert into CatDef (vkCat, vkDesc, vkUDF1, vkUDF2, vkUDF3, vkUDF4, vkNotes, vkImg) "
             "values ('ZOO','Undefined','Undefined','Undefined', 'Undefined', 'Undefined', 'Notes',4)"),
         QStringLiteral("Insert into CatDef (vkCat, vkDesc, vkUDF1, vkUDF2, vkUDF3, vkUDF4, vkNotes, vkImg) "
                        "values ('ZOO','Undefined','Undefined','Undefined', 'Undefined', 'Undefined', "
                        "'Notes',4) RETURNING rowid")},
        same("category definition", "Select * from CatDef where vkCat = 'zoo'"),
        same("CATEGORY definition", "SELECT * from CatDef where vkCat = 'ZOO'"),
        same("all definitions", "SELECT * from CatDef"),
        same("definition name", "Select vkCat from CatDef where vkCat = 'Zoo'"),
        same("definition names", "Select vkCat from CatDef"),
        same("caption", "Update CatDef set vkUDF1 = 'Account' where vkCat = 'zoo'"),
        {"delete definition", QStringLiteral("Delete * from CatDef where vkCat = 'ZOO'"),
         QStringLiteral("Delete from CatDef where vkCat = 'ZOO'")},
        {"delete category", QStringLiteral("Delete * from Cats where CatName = 'ZOO'"),
         QStringLiteral("Delete from Cats where CatName = 'ZOO'")},
        {"insert attachment",
         QStringLiteral("Insert into eAttach (eID, AttachName, AttachPath, AttachPic) values ('1','MANUAL',"
                        "'/srv/[docs]/it''s #1/5/2024#.pdf','1')"),
         QStringLiteral("Insert into eAttach (eID, AttachName, AttachPath, AttachPic) values ('1','MANUAL',"
                        "'/srv/[docs]/it''s #1/5/2024#.pdf','1') RETURNING rowid")},
        same("attachments", "Select * from eAttach where eID = '1'"),
        {"delete attachments", QStringLiteral("Delete * from eAttach where eID = '1'"),
         QStringLiteral("Delete from eAttach where eID = '1'")},
        {"insert alert",
         QStringLiteral("Insert into Alerts (AlertUser, AlertType, AlertPr) values ('JSMITH',"
                        "'ADDED','HIGH')"),
         QStringLiteral("Insert into Alerts (AlertUser, AlertType, AlertPr) values ('JSMITH','ADDED','HIGH') "
                        "RETURNING rowid")},
        {"insert another alert",
         QStringLiteral(
             "Insert into Alerts (AlertUser, AlertType, AlertPr) values ('JSMITH','EDITED','LOW')"),
         QStringLiteral("Insert into Alerts (AlertUser, AlertType, AlertPr) values ('JSMITH','EDITED','LOW') "
                        "RETURNING rowid")},
        same("alerts", "Select * from Alerts"),
        same("alerts of a kind", "Select * from Alerts where AlertType = 'added'"),
        same("alerts of a user", "Select * from Alerts where AlertUser = 'jsmith'"),
        same("alert rows", "Select rowid as vkRow, AlertType, AlertUser, AlertPr from Alerts"),
        {"delete alert row", QStringLiteral("Delete * from Alerts where rowid = '1'"),
         QStringLiteral("Delete from Alerts where rowid = '1'")},
        {"delete alerts of a user", QStringLiteral("Delete * from Alerts where AlertUser = 'JSMITH'"),
         QStringLiteral("Delete from Alerts where AlertUser = 'JSMITH'")},
        same("option", "Select KeyValue from vkKeys where Key = 'RegEdit'"),
        same("option constant", "Select KeyValue from vkKeys where Key = 'DiscMode'"),
        same("upgrade mark", "SELECT * from vkKeys where Key = 'V24'"),
        same("save option", "Update vkKeys set KeyValue = '1' where Key = 'CNFBYP'"),
        same("save report option", "Update vkKeys SET KeyValue = '0' where Key = 'repHeader'"),
        {"insert option", QStringLiteral("Insert into vkKeys ([Key], [KeyValue]) values ('LockMin', '5')"),
         QStringLiteral(
             "Insert into vkKeys (\"key\", \"keyvalue\") values ('LockMin', '5') RETURNING rowid")},
        {"delete option", QStringLiteral("Delete * from vkKeys where Key = 'LockMin'"),
         QStringLiteral("Delete from vkKeys where Key = 'LockMin'")},
        {"insert upgrade mark", QStringLiteral("Insert into vkKeys ([Key], [KeyValue]) values ('V24','YES')"),
         QStringLiteral("Insert into vkKeys (\"key\", \"keyvalue\") values ('V24','YES') RETURNING rowid")},
        {"insert secret fields",
         QStringLiteral(
             "Insert into CatSecret (vkCat, vkUDF1, vkUDF2, vkUDF3, vkUDF4) values ('HOME', 0, 0, 1, 0)"),
         QStringLiteral(
             "Insert into CatSecret (vkCat, vkUDF1, vkUDF2, vkUDF3, vkUDF4) values ('HOME', 0, 0, 1, 0) "
             "RETURNING rowid")},
        same("secret fields", "Select * from CatSecret where vkCat = 'home'"),
        {"delete secret fields", QStringLiteral("Delete * from CatSecret where vkCat = 'HOME'"),
         QStringLiteral("Delete from CatSecret where vkCat = 'HOME'")},
        {"delete entry", QStringLiteral("Delete * from PDF where pNum = 1"),
         QStringLiteral("Delete from PDF where pNum = 1")},
        {"delete entry quoted key", QStringLiteral("Delete * from PDF where pNum = '2'"),
         QStringLiteral("Delete from PDF where pNum = '2'")},
    };
}

} // namespace

class ServerTest : public QObject {
    Q_OBJECT

private slots:
    void serverLocations_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("server");
        QTest::newRow("uri") << QStringLiteral("postgresql://db.example.com/vk?sslmode=verify-full") << true;
        QTest::newRow("short uri") << QStringLiteral("postgres://db/vk") << true;
        QTest::newRow("upper case uri") << QStringLiteral("PostgreSQL://db/vk") << true;
        QTest::newRow("service") << QStringLiteral("service=vorakeep") << true;
        QTest::newRow("keywords") << QStringLiteral("host=db.example.com dbname=vk") << true;
        QTest::newRow("dbname only") << QStringLiteral("dbname=vk options=-csearch_path=site") << true;
        QTest::newRow("folder") << QStringLiteral("/srv/sites/main") << false;
        QTest::newRow("folder with equals") << QStringLiteral("/srv/host=a dbname=b") << false;
        QTest::newRow("relative folder") << QStringLiteral("sites/main") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void serverLocations() {
        QFETCH(QString, location);
        QFETCH(bool, server);
        QCOMPARE(isServerLocation(location), server);
    }

    void translation_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("server");
        for (const Text& t : programTexts())
            QTest::newRow(t.name) << t.sql << t.server;
        // Forms the program does not send today, read the way Jet reads them.
        QTest::newRow("date literal") << QStringLiteral("Select * from PDF where dtLU = #3/7/2024#")
                                      << QStringLiteral("Select * from PDF where dtLU = '2024-03-07'");
        QTest::newRow("identity") << QStringLiteral("Select @@Identity")
                                  << QStringLiteral("Select lastval()");
        QTest::newRow("quoted text is never touched")
            << QStringLiteral(
                   "Update PDF set PDF1 = '[a] #1/2/2020# Delete * from @@identity' where pNum = 2")
            << QStringLiteral(
                   "Update PDF set PDF1 = '[a] #1/2/2020# Delete * from @@identity' where pNum = 2");
        QTest::newRow("another table's insert") << QStringLiteral("Insert into Keys ([Key]) values ('a')")
                                                << QStringLiteral("Insert into Keys (\"key\") values ('a')");
    }
    void translation() {
        QFETCH(QString, sql);
        QFETCH(QString, server);
        QCOMPARE(translateSql(sql, Dialect::PostgreSql), server);
        // The files' engine reads the system's texts as written, but for "Delete *".
        QString files = sql;
        if (files.startsWith(QStringLiteral("Delete * from")))
            files.replace(0, 13, QStringLiteral("Delete from"));
        QCOMPARE(translateSql(sql), files);
    }

    // Every text runs on a server site, in order, and reads or changes what it should.
    void everyTextRunsOnTheServer() {
        REQUIRE_SERVER();
        test::SiteFixture site;
        ServerSite server(site.engine, QStringLiteral("texts"));
        site.state->store.folders.activePath = server.connection;
        UpgradeSchema(site.state->store, {});
        Database db = openDataDb(site.state->store);
        for (const Text& t : programTexts()) {
            const QString sql = t.sql;
            try {
                if (sql.startsWith(QStringLiteral("select"), Qt::CaseInsensitive)) {
                    Recordset rs = db.openRecordset(sql);
                    // Comparisons of text ignore letter case: every query here finds its row.
                    QVERIFY2(!rs.eof(), t.name);
                } else {
                    db.execute(sql);
                    QVERIFY2(db.changes() >= 1, t.name);
                }
            } catch (const Failure& f) {
                QFAIL(qPrintable(QString::fromUtf8(t.name) + QStringLiteral(": ") + f.text()));
            }
        }
        QCOMPARE(count(db, QStringLiteral("Select * from PDF")), 0);
    }

    void siteTablesAndRows() {
        REQUIRE_SERVER();
        test::SiteFixture site;
        ServerSite server(site.engine, QStringLiteral("tables"));
        site.state->store.folders.activePath = server.connection;
        StoreContext& ctx = site.state->store;
        {
            Database data = openDataDb(ctx);
            QVERIFY(data.isServer());
            QCOMPARE(data.serverSchema(), server.schema());
            QVERIFY(data.handle() == nullptr);
            for (const char* table : {"PDF", "Cats", "CatDef", "eAttach", "vkKeys"})
                QVERIFY2(data.hasTable(QString::fromLatin1(table)), table);
            QVERIFY(!data.hasTable(QStringLiteral("Alerts")));
            // The categories as delivered, the name first.
            Recordset cats = data.openRecordset(QStringLiteral("SELECT * from Cats order by CatName asc"));
            QStringList names;
            for (; !cats.eof(); cats.moveNext())
                names << cats.field(0).toString();
            QCOMPARE(names, (QStringList{QStringLiteral("CREDIT CARD"), QStringLiteral("EQUIPMENT"),
                                         QStringLiteral("HOME"), QStringLiteral("WEB SITE")}));
            Recordset def =
                data.openRecordset(QStringLiteral("Select * from CatDef where vkCat = 'web site'"));
            QVERIFY(!def.eof());
            QCOMPARE(def.field(QStringLiteral("vkImg")).toInteger(), 3);
            QCOMPARE(def.field(QStringLiteral("VKDESC")).toString(), QStringLiteral("Web Site"));
        }
        // The upgrade adds what it adds to a folder site, through the same openers.
        QVERIFY(UpgradeSchema(ctx, {}));
        Database security = openSecurityDb(ctx);
        Recordset v24 = security.openRecordset(QStringLiteral("SELECT * from vkKeys where Key = 'V24'"));
        QVERIFY(!v24.eof());
        QCOMPARE(v24.field(QStringLiteral("KeyValue")).toString(), QStringLiteral("YES"));
        Database data = openDataDb(ctx);
        QVERIFY(data.hasTable(QStringLiteral("alerts")));
        // A second site on the same server cannot be made over the first.
        QVERIFY_THROWS_EXCEPTION(Failure, createServerSite(site.engine, server.connection));
    }

    void writesReportKeysAndCounts() {
        REQUIRE_SERVER();
        test::SiteFixture site;
        ServerSite server(site.engine, QStringLiteral("writes"));
        Database db(site.engine, server.connection);
        db.execute(
            QStringLiteral("Insert into PDF (PDF1, PDF2, PDF3, PDF4, PDF5, PDF6, sCat, sAvl, dtLU, dtLB) "
                           "values('a','b','c','d','e','f','g','h','i','j')"));
        const qint64 first = db.lastInsertId();
        QVERIFY(first > 0);
        QCOMPARE(db.changes(), 1);
        db.execute(
            QStringLiteral("Insert into PDF (PDF1, PDF2, PDF3, PDF4, PDF5, PDF6, sCat, sAvl, dtLU, dtLB) "
                           "values('A','b','c','d','e','f','g','h','i','j')"));
        const qint64 second = db.lastInsertId();
        QVERIFY(second > first);
        db.execute(QStringLiteral("Update PDF set PDF2 = 'z' where PDF1 = 'a'"));
        // Both rows: letter case does not count.
        QCOMPARE(db.changes(), 2);
        Recordset rs =
            db.openRecordset(QStringLiteral("Select * from PDF where pNum = ") + QString::number(second));
        QVERIFY(!rs.eof());
        QCOMPARE(rs.field(QStringLiteral("pNum")).toInteger(), second);
        QCOMPARE(rs.field(QStringLiteral("PDF2")).toString(), QStringLiteral("z"));
        QCOMPARE(QString::fromUtf8(rs.text(1).toByteArray()), QStringLiteral("A"));
        rs.moveNext();
        QVERIFY(rs.eof());
        QVERIFY_THROWS_EXCEPTION(Failure, rs.field(0));
        rs.close();
        db.execute(QStringLiteral("Delete * from PDF where pNum = ") + QString::number(first));
        QCOMPARE(db.changes(), 1);
        // Sorting ignores letter case, as the files' NOCASE columns do.
        db.execute(QStringLiteral("Insert into Cats (catName) values ('apple')"));
        Recordset cats = db.openRecordset(QStringLiteral("SELECT * from Cats order by CatName asc"));
        QCOMPARE(cats.field(0).toString(), QStringLiteral("apple"));
        cats.close();
        // A text longer than its column's width is refused, as the width says.
        QVERIFY_THROWS_EXCEPTION(Failure, db.execute(QStringLiteral("Insert into Cats (catName) values (%1)")
                                                         .arg(quoted(QString(256, QLatin1Char('x'))))));
    }

    void rowTestRunsOnTheWorkstation() {
        REQUIRE_SERVER();
        test::SiteFixture site;
        ServerSite server(site.engine, QStringLiteral("rowtest"));
        Database db(site.engine, server.connection);
        for (const char* cat : {"encA", "encB", "encA2", "encA"})
            db.execute(QStringLiteral("Insert into PDF (PDF1, sCat) values ('d', '%1')")
                           .arg(QString::fromLatin1(cat)));
        QStringList seen;
        {
            Transaction tx(db);
            db.defineTest(QStringLiteral("vk_of_category"), [&](QByteArrayView stored) {
                seen << QString::fromUtf8(stored.toByteArray());
                return stored == QByteArrayView("encA");
            });
            db.execute(QStringLiteral("Update PDF set sCat = 'encC' where vk_of_category(sCat)"));
            QCOMPARE(db.changes(), 2);
            tx.commit();
        }
        seen.sort();
        QCOMPARE(seen, (QStringList{QStringLiteral("encA"), QStringLiteral("encA"), QStringLiteral("encA2"),
                                    QStringLiteral("encB")}));
        QCOMPARE(count(db, QStringLiteral("Select * from PDF where sCat = 'encC'")), 2);
        // A test that throws fails the statement with its own failure, and nothing changes.
        db.defineTest(QStringLiteral("vk_of_category"), [](QByteArrayView) -> bool {
            throw Failure(QStringLiteral("Console"), 77, QStringLiteral("unreadable"));
        });
        try {
            db.execute(QStringLiteral("Update PDF set sCat = 'encD' where vk_of_category(sCat)"));
            QFAIL("the failing test did not fail the statement");
        } catch (const Failure& f) {
            QCOMPARE(f.number(), 77);
        }
        QCOMPARE(count(db, QStringLiteral("Select * from PDF where sCat = 'encD'")), 0);
    }

    // A row test beside a condition the server applies: only rows that meet both change; null reads as
    // empty text.
    void rowTestWithAServerCondition() {
        REQUIRE_SERVER();
        test::SiteFixture site;
        ServerSite server(site.engine, QStringLiteral("rowcond"));
        Database db(site.engine, server.connection);
        for (const char* name : {"keep", "move-1", "move-2", "bad"})
            db.execute(QStringLiteral("Insert into eAttach (eID, AttachName) values ('9', '%1')")
                           .arg(QLatin1String(name)));
        db.execute(QStringLiteral("Insert into eAttach (eID) values ('9')"));
        db.execute(QStringLiteral("Insert into eAttach (eID, AttachName) values ('8', 'move-3')"));
        QStringList seen;
        db.defineTest(QStringLiteral("vk_test_move"), [&](QByteArrayView text) {
            seen.append(QString::fromUtf8(text.toByteArray()));
            return text.startsWith("move");
        });
        db.execute(QStringLiteral(
            "Update eAttach set AttachPath = 'moved' where eID = '9' and vk_test_move(AttachName)"));
        QCOMPARE(db.changes(), 2);
        QCOMPARE(seen.size(), 5);
        QVERIFY(seen.contains(QString()));
        QCOMPARE(count(db, QStringLiteral("Select * from eAttach where AttachPath = 'moved'")), 2);
        QCOMPARE(count(db, QStringLiteral("Select * from eAttach where eID = '8' and AttachPath = 'moved'")),
                 0);
    }

    void failedJobRollsBack() {
        REQUIRE_SERVER();
        test::SiteFixture site;
        ServerSite server(site.engine, QStringLiteral("rollback"));
        site.state->store.folders.activePath = server.connection;
        site.state->store.retryLimit = 2;
        const bool ok = attempt(site.state->store, Code::VK212, [&] {
            Database db = openDataDb(site.state->store);
            Transaction tx(db);
            db.execute(QStringLiteral("Insert into PDF (PDF1) values ('half')"));
            throw Failure(QStringLiteral("Console"), 5, QStringLiteral("the encoder failed"));
        });
        QVERIFY(!ok);
        Database db(site.engine, server.connection);
        QCOMPARE(count(db, QStringLiteral("Select * from PDF")), 0);
    }

    // Another workstation holds the site's write lock for a while: the first attempt gives up (busy) and a
    // later one, within the operation's budget, gets the lock and writes.
    void lockConflictRetriedThenSucceeds() {
        REQUIRE_SERVER();
        test::SiteFixture site;
        ServerSite server(site.engine, QStringLiteral("conflict"));
        StoreContext& ctx = site.state->store;
        ctx.folders.activePath = server.connection;
        ctx.retryLimit = 50;
        ctx.waitBudget = std::chrono::milliseconds(20000);
        std::promise<void> holding;
        std::promise<void> release;
        std::thread other([&] {
            Engine engine;
            Database db(engine, server.connection);
            Transaction tx(db);
            db.execute(QStringLiteral("Insert into PDF (PDF1) values ('other')"));
            holding.set_value();
            release.get_future().wait();
            tx.commit();
        });
        holding.get_future().wait();
        int runs = 0;
        const bool ok = attempt(ctx, Code::VK212, [&] {
            ++runs;
            // The first attempt waits only briefly, so it fails while the other still holds the lock.
            std::optional<Engine::WaitScope> brief;
            if (runs == 1)
                brief.emplace(ctx.engine, std::chrono::milliseconds(200));
            Database db = openDataDb(ctx);
            // The other lets go while this attempt waits for the lock.
            if (runs == 2)
                release.set_value();
            Transaction tx(db);
            db.execute(QStringLiteral("Insert into PDF (PDF1) values ('mine')"));
            tx.commit();
        });
        other.join();
        QVERIFY(ok);
        QCOMPARE(runs, 2);
        QVERIFY2(ctx.lastError.startsWith(QStringLiteral("Store: %1: 55P03").arg(SQLITE_BUSY)),
                 qPrintable(ctx.lastError));
        QVERIFY(site.ports.messageBox.shown.isEmpty());
        Database db(site.engine, server.connection);
        QCOMPARE(count(db, QStringLiteral("Select * from PDF")), 2);
    }

    void lockHeldPastTheBudgetFailsBusy_data() {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("transaction") << true;
        QTest::newRow("single write") << false;
    }
    void lockHeldPastTheBudgetFailsBusy() {
        QFETCH(bool, inTransaction);
        REQUIRE_SERVER();
        test::SiteFixture site;
        ServerSite server(site.engine, QStringLiteral("held"));
        StoreContext& ctx = site.state->store;
        ctx.folders.activePath = server.connection;
        ctx.retryLimit = 50;
        ctx.waitBudget = std::chrono::milliseconds(600);
        Database holder(site.engine, server.connection);
        Transaction held(holder);
        int runs = 0;
        const bool ok = attempt(ctx, Code::VK223, [&] {
            ++runs;
            Database db = openDataDb(ctx);
            std::optional<Transaction> tx;
            if (inTransaction)
                tx.emplace(db);
            db.execute(QStringLiteral("Update PDF set PDF1 = 'x' where pNum = 1"));
            if (tx)
                tx->commit();
        });
        QVERIFY(!ok);
        // The budget ends the attempts long before the retry limit.
        QVERIFY(runs < 50);
        QVERIFY2(ctx.lastError.startsWith(QStringLiteral("Store: %1: 55P03").arg(SQLITE_BUSY)),
                 qPrintable(ctx.lastError));
        QCOMPARE(site.ports.messageBox.shown.size(), 1);
        QCOMPARE(site.ports.messageBox.shown.first().title, QStringLiteral("VK223 : Update Failed"));
    }

    void unreachableServerNamesItWithoutPassword_data() {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("named");
        QTest::newRow("keywords") << QStringLiteral("host=127.0.0.1 port=1 dbname=vk password=hunter2")
                                  << QStringLiteral("'127.0.0.1:1/vk'");
        QTest::newRow("uri") << QStringLiteral("postgresql://alice:hunter2@127.0.0.1:1/vk")
                             << QStringLiteral("'127.0.0.1:1/vk'");
        QTest::newRow("socket folder")
            << QStringLiteral("postgresql:///vk?host=/nonexistent/vk-socket&password=hunter2")
            << QStringLiteral("'/nonexistent/vk-socket:5432/vk'");
    }
    void unreachableServerNamesItWithoutPassword() {
        QFETCH(QString, connection);
        QFETCH(QString, named);
        test::SiteFixture site;
        StoreContext& ctx = site.state->store;
        ctx.folders.activePath = connection;
        ctx.retryLimit = 3;
        const bool ok = attempt(ctx, Code::VK213, [&] { Database db = openDataDb(ctx); });
        QVERIFY(!ok);
        QVERIFY2(
            ctx.lastError.startsWith(QStringLiteral("Store: %1: Could not connect to the database server %2")
                                         .arg(SQLITE_CANTOPEN)
                                         .arg(named)),
            qPrintable(ctx.lastError));
        QVERIFY(!ctx.lastError.contains(QStringLiteral("hunter2")));
        QCOMPARE(site.ports.messageBox.shown.size(), 1);
        QVERIFY(!site.ports.messageBox.shown.first().text.contains(QStringLiteral("hunter2")));
    }

    // The server ends this workstation's connection in the middle of a job: the failure counts as busy,
    // names the server, and the next attempt connects again and succeeds.
    void lostConnectionIsRetried() {
        REQUIRE_SERVER();
        test::SiteFixture site;
        ServerSite server(site.engine, QStringLiteral("lost"));
        StoreContext& ctx = site.state->store;
        ctx.folders.activePath = server.connection;
        ctx.retryLimit = 3;
        int runs = 0;
        const bool ok = attempt(ctx, Code::VK212, [&] {
            ++runs;
            Database db = openDataDb(ctx);
            if (runs == 1) {
                Recordset pid = db.openRecordset(QStringLiteral("SELECT pg_backend_pid()"));
                Database admin(site.engine, server.connection);
                admin.execute(
                    QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid.field(0).toInteger()));
            }
            db.execute(QStringLiteral("Insert into PDF (PDF1) values ('after')"));
        });
        QVERIFY(ok);
        QCOMPARE(runs, 2);
        QVERIFY2(ctx.lastError.startsWith(QStringLiteral("Store: %1: ").arg(SQLITE_BUSY)),
                 qPrintable(ctx.lastError));
        QVERIFY2(ctx.lastError.contains(QStringLiteral("The connection to the database server '%1")
                                            .arg(qEnvironmentVariable("VK_TEST_PG")
                                                     .section(QStringLiteral("host="), 1)
                                                     .section(QLatin1Char('&'), 0, 0))),
                 qPrintable(ctx.lastError));
        Database db(site.engine, server.connection);
        QCOMPARE(count(db, QStringLiteral("Select * from PDF")), 1);
    }

    // Two workstations that lock two rows in opposite order: the server ends one of them, and that
    // failure is a busy one the convention retries.
    void deadlockFailsBusy() {
        REQUIRE_SERVER();
        test::SiteFixture site;
        ServerSite server(site.engine, QStringLiteral("deadlock"));
        {
            Database db(site.engine, server.connection);
            db.execute(QStringLiteral("Insert into Cats (catName) values ('ONE')"));
            db.execute(QStringLiteral("Insert into Cats (catName) values ('TWO')"));
        }
        std::promise<void> firstLocked;
        std::promise<void> secondLocked;
        const auto lockBoth = [&server](const QString& a, const QString& b, std::promise<void>& mine,
                                        std::future<void> theirs) -> std::optional<Failure> {
            Engine engine;
            Engine::WaitScope wait(engine, std::chrono::milliseconds(20000));
            Database db(engine, server.connection);
            try {
                db.execute(QStringLiteral("BEGIN"));
                db.execute(QStringLiteral("Update Cats set CatName = CatName where CatName = '%1'").arg(a));
                mine.set_value();
                if (theirs.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
                    return Failure(QStringLiteral("test"), -1,
                                   QStringLiteral("the other never took its lock"));
                db.execute(QStringLiteral("Update Cats set CatName = CatName where CatName = '%1'").arg(b));
                db.execute(QStringLiteral("COMMIT"));
                return std::nullopt;
            } catch (const Failure& f) {
                return f;
            }
        };
        auto other = std::async(std::launch::async, lockBoth, QStringLiteral("TWO"), QStringLiteral("ONE"),
                                std::ref(secondLocked), firstLocked.get_future());
        const std::optional<Failure> mine =
            lockBoth(QStringLiteral("ONE"), QStringLiteral("TWO"), firstLocked, secondLocked.get_future());
        const std::optional<Failure> theirs = other.get();
        QVERIFY(mine.has_value() != theirs.has_value());
        const Failure& f = mine ? *mine : *theirs;
        QCOMPARE(f.number(), SQLITE_BUSY);
        QVERIFY2(f.text().contains(QStringLiteral("40P01")), qPrintable(f.text()));
    }

    // Two serializable transactions that each read what the other writes: the second to commit fails,
    // and as busy, so the convention would run its job again.
    void serializationFailureFailsBusy() {
        REQUIRE_SERVER();
        test::SiteFixture site;
        ServerSite server(site.engine, QStringLiteral("serial"));
        Database a(site.engine, server.connection);
        Database b(site.engine, server.connection);
        for (Database* db : {&a, &b}) {
            db->execute(QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE"));
            QCOMPARE(count(*db, QStringLiteral("Select * from Cats")), 4);
        }
        a.execute(QStringLiteral("Insert into Cats (catName) values ('A')"));
        b.execute(QStringLiteral("Insert into Cats (catName) values ('B')"));
        a.execute(QStringLiteral("COMMIT"));
        try {
            b.execute(QStringLiteral("COMMIT"));
            QFAIL("the second commit must fail");
        } catch (const Failure& f) {
            QCOMPARE(f.number(), SQLITE_BUSY);
            QVERIFY2(f.description().startsWith(QStringLiteral("40001: ")), qPrintable(f.text()));
        }
    }

    // The console's repair of a site whose data location is a server compacts the server's tables.
    void consoleRepairCompactsTheServer() {
        REQUIRE_SERVER();
        test::SiteFixture site;
        ServerSite server(site.engine, QStringLiteral("rrp"));
        {
            Database paths(site.engine, site.file(PathsDbFile));
            paths.execute(QStringLiteral("Update sysPaths set ActivePT = %1").arg(quoted(server.connection)));
        }
        QCOMPARE(RRP(site.state->store), qint16(1));
        Database db(site.engine, server.connection);
        Recordset rs = db.openRecordset(
            QStringLiteral(
                "SELECT count(*) FILTER (WHERE c.reltuples >= 0), count(*) FROM pg_class c JOIN "
                "pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = '%1' AND c.relkind = 'r'")
                .arg(server.schema()));
        QVERIFY(rs.field(1).toInteger() >= 6);
        QCOMPARE(rs.field(0).toInteger(), rs.field(1).toInteger());
    }

    // A site's role needs no right beyond its own schema, which an administrator made for it: it makes the
    // site's tables there and works in them, and it cannot read another site's.
    void aSiteRoleNeedsOnlyItsOwnSchema() {
        REQUIRE_SERVER();
        test::SiteFixture site;
        ServerSite other(site.engine, QStringLiteral("neighbour"));
        const QString pid = QString::number(QCoreApplication::applicationPid());
        const QString role = QStringLiteral("vk_role_") + pid;
        const QString schema = QStringLiteral("vk_least_") + pid;
        Database admin(site.engine, other.connection);
        const auto cleanUp = [&admin, &role, &schema] {
            admin.execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
            admin.execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        };
        cleanUp();
        admin.execute(QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE").arg(role));
        admin.execute(QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION %2").arg(schema, role));
        QString base = test::testServer();
        base.remove(QRegularExpression(QStringLiteral("[?&]user=[^&]*")));
        const QString asRole = base +
                               (base.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
                               QStringLiteral("user=%1&options=-csearch_path%3D%2").arg(role, schema);
        // However the checks end, the role and its schema go.
        const auto dropped = qScopeGuard([&cleanUp] {
            try {
                cleanUp();
            } catch (...) {
                qWarning("the test role and schema could not be dropped");
            }
        });
        createServerSite(site.engine, asRole);
        Database db(site.engine, asRole);
        db.execute(QStringLiteral("Insert into PDF (PDF1) values ('e1')"));
        QCOMPARE(count(db, QStringLiteral("Select * from PDF")), 1);
        QCOMPARE(count(db, QStringLiteral("Select * from Cats")), 4);
        QVERIFY_THROWS_EXCEPTION(
            Failure, db.openRecordset(QStringLiteral("SELECT * FROM %1.PDF").arg(other.schema())));
        db.close();
    }

    void compactionAnalysesTheSiteTables() {
        REQUIRE_SERVER();
        test::SiteFixture site;
        ServerSite server(site.engine, QStringLiteral("vacuum"));
        Database db(site.engine, server.connection);
        db.execute(QStringLiteral("Insert into PDF (PDF1) values ('a')"));
        db.vacuum();
        Recordset rs = db.openRecordset(
            QStringLiteral(
                "SELECT count(*) FILTER (WHERE c.reltuples >= 0), count(*) FROM pg_class c JOIN "
                "pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = '%1' AND c.relkind = 'r'")
                .arg(server.schema()));
        // ANALYZE sets every table's row estimate (-1 until then).
        QVERIFY(rs.field(1).toInteger() >= 6);
        QCOMPARE(rs.field(0).toInteger(), rs.field(1).toInteger());
    }
};

QTEST_GUILESS_MAIN(ServerTest)
#include "tst_server.moc"
