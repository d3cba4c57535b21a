/*
 * Tests attempt() and readRetryLimit(). attempt() runs an operation up to the store's retryLimit
 * times. readRetryLimit() loads that limit from the Keys table of the host system database.
 * attempt() makes at least one run and, after each failed run, stops early once waitBudget is
 * spent. It keeps the latest failure's text in lastError as "source: number: text", even when a
 * later run succeeds. Only after the final failed run does it write one log line and show one
 * message box, whose title, text and icon depend on the Code. The busy pointer is raised once per
 * call and lowered before that message appears.
 */
#include "ServerSite.h"
#include "SiteFixture.h"
#include "store/Engine.h"
#include "store/Retry.h"
#include "store/Schema.h"

#include <QFile>
#include <QtTest>

using namespace vk;
using namespace vk::store;

namespace {
// Runs one statement on the host system database, whose Keys table holds the Retry_Count row that
// readRetryLimit reads.
void setRetryCount(test::SiteFixture& site, const QString& sql) {
    Database db(site.engine, site.file(HostSystemDbFile));
    db.execute(sql);
}
} // namespace

class RetryTest : public QObject {
    Q_OBJECT

private slots:
    // A limit of zero or below still gives one run; otherwise the run count equals the limit, e.g.
    // 3 gives three runs when every run fails.
    void attemptsFollowTheLimit_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("attempts");
        QTest::newRow("0 means one") << 0 << 1;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("3") << 3 << 3;
        QTest::newRow("50") << 50 << 50;
        QTest::newRow("negative means one") << -4 << 1;
    }
    void attemptsFollowTheLimit() {
        QFETCH(int, limit);
        QFETCH(int, attempts);
        test::SiteFixture site;
        site.state->store.retryLimit = static_cast<qint16>(limit);
        int runs = 0;
        // Opening a file that does not exist fails on each run. The failure comes from the engine
        // rather than a thrown Failure, and its text names the file.
        const bool ok = attempt(site.state->store, Code::VK213, [&] {
            ++runs;
            Database db(site.engine, site.file(QStringLiteral("missing.mdb")));
        });
        QVERIFY(!ok);
        QCOMPARE(runs, attempts);
        QVERIFY(site.state->store.lastError.contains(QStringLiteral("missing.mdb")));
        // One log line and one message, after the last attempt only.
        QCOMPARE(site.host->lines,
                 QStringList{QStringLiteral("jsmith|ERROR: VK213 : Retrieval Error (Vorakeep)")});
        // The single log line goes to the console's log path and nowhere else.
        QCOMPARE(site.host->paths, QStringList{site.state->console.paths.logPath()});
        QCOMPARE(site.ports.messageBox.shown.size(), 1);
        const auto& m = site.ports.messageBox.shown.first();
        QCOMPARE(m.title, QStringLiteral("VK213 : Retrieval Error"));
        // The text is the code's fixed sentence, then lastError in parentheses after a CR LF
        // break.
        QCOMPARE(m.text, QStringLiteral("Could not retrieve data from database.\r\n(") +
                             site.state->store.lastError + QStringLiteral(")"));
        QCOMPARE(m.icon, platform::Icon::Error);
    }

    void successAfterFailureShowsNothing() {
        test::SiteFixture site;
        site.state->store.retryLimit = 3;
        int runs = 0;
        // Two thrown failures and then a clean run: attempt returns true after three runs and
        // reports nothing, yet lastError keeps the last failure's text.
        QVERIFY(attempt(site.state->store, Code::VK212, [&] {
            if (++runs < 3)
                throw Failure(QStringLiteral("Store"), 3260, QStringLiteral("locked"));
        }));
        QCOMPARE(runs, 3);
        QVERIFY(site.ports.messageBox.shown.isEmpty());
        QVERIFY(site.host->lines.isEmpty());
        QCOMPARE(site.state->store.lastError, QStringLiteral("Store: 3260: locked"));
    }

    // A file another workstation holds locked: the operation stops once its wait budget is spent, long
    // before its retry limit, and the busy pointer shows until the message does.
    void aHeldFileCostsOneBudgetNotOneWaitPerAttempt() {
        test::SiteFixture site;
        site.state->store.retryLimit = 50;
        site.state->store.waitBudget = std::chrono::milliseconds(150);
        Engine other;
        Database holder(other, site.file(DataDbFile));
        // A second Engine holds the data file exclusively, so every open from the fixture's engine
        // meets a lock.
        holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
        int busyAtMessage = -1;
        // Records the busy depth at the moment the box opens; 0 proves the pointer was lowered
        // first.
        site.ports.messageBox.onShow = [&](const test::ShownMessage&) {
            busyAtMessage = site.ports.busy.depth;
        };
        int runs = 0;
        QVERIFY(!attempt(site.state->store, Code::VK213, [&] {
            ++runs;
            Database db(site.engine, site.file(DataDbFile));
            db.openRecordset(QStringLiteral("Select * from PDF"));
        }));
        // The 150 ms budget ends the runs before the limit of 50.
        QVERIFY2(runs >= 1 && runs < 50, qPrintable(QString::number(runs)));
        QVERIFY2(site.state->store.lastError.contains(QStringLiteral("locked")),
                 qPrintable(site.state->store.lastError));
        QCOMPARE(site.ports.messageBox.shown.size(), 1);
        // busy.shown counts raises of the pointer: one per attempt() call, not per run. The second
        // call after COMMIT brings it to 2.
        QCOMPARE(site.ports.busy.shown, 1);
        QCOMPARE(busyAtMessage, 0);
        QCOMPARE(site.ports.busy.depth, 0);

        holder.execute(QStringLiteral("COMMIT"));
        QVERIFY(attempt(site.state->store, Code::VK213, [&] {
            Database db(site.engine, site.file(DataDbFile));
            db.openRecordset(QStringLiteral("Select * from PDF"));
        }));
        QCOMPARE(site.ports.busy.shown, 2);
        QCOMPARE(site.ports.busy.depth, 0);
    }

    // The budget decides when to stop only after an attempt: a spent budget still gets one attempt, and
    // failures that cost no waiting still get the whole retry limit.
    void theBudgetStopsRetriesOnlyOnceSpent_data() {
        QTest::addColumn<int>("budgetMs");
        QTest::addColumn<int>("attempts");
        // A zero budget is spent after the first run, so one run. Failures that return at once
        // never use up 60 s, so all 50 runs happen.
        QTest::newRow("spent") << 0 << 1;
        QTest::newRow("ample") << 60000 << 50;
    }
    void theBudgetStopsRetriesOnlyOnceSpent() {
        QFETCH(int, budgetMs);
        QFETCH(int, attempts);
        test::SiteFixture site;
        site.state->store.retryLimit = 50;
        site.state->store.waitBudget = std::chrono::milliseconds(budgetMs);
        int runs = 0;
        QVERIFY(!attempt(site.state->store, Code::VK212, [&] {
            ++runs;
            throw Failure(QStringLiteral("Store"), 5, QStringLiteral("database is locked"));
        }));
        QCOMPARE(runs, attempts);
        QCOMPARE(site.ports.messageBox.shown.size(), 1);
        QCOMPARE(site.ports.busy.depth, 0);
    }

    void failureOnThirdOfFourStatementsRepeatsTheFirstTwo_data() {
        QTest::addColumn<bool>("server");
        QTest::newRow("files") << false;
        QTest::newRow("server") << true;
    }
    // Each retry reruns the whole operation, so statements that ran before a failure run again.
    // With retryLimit 2 and the third execute failing, the first run inserts s1 and s2 and fails
    // on s3. The second run inserts s1 to s4, and the rows of the failed run are kept, leaving
    // six. The server row repeats this on a server connection when one is available.
    void failureOnThirdOfFourStatementsRepeatsTheFirstTwo() {
        QFETCH(bool, server);
        if (server) {
            REQUIRE_SERVER();
        }
        test::SiteFixture site;
        std::optional<test::ServerSite> onServer;
        if (server) {
            onServer.emplace(site.engine, QStringLiteral("retry"));
            // With the connection string as activePath, openDataDb opens the server instead of the
            // data file.
            site.state->store.folders.activePath = onServer->connection;
        }
        site.state->store.retryLimit = 2;
        site.failNth(3, {QStringLiteral("execute")});
        QVERIFY(attempt(site.state->store, Code::VK223, [&] {
            Database db = openDataDb(site.state->store);
            for (int i = 1; i <= 4; ++i)
                db.execute(QStringLiteral("Insert into eAttach (eID) values ('s%1')").arg(i));
            db.close();
        }));
        // failNth(0) turns the injected failure off before the rows are read back.
        site.failNth(0);
        Database db = openDataDb(site.state->store);
        QStringList ids;
        // Ordering by rowid gives insertion order, which is what shows the repeated s1 and s2.
        for (Recordset rs = db.openRecordset(QStringLiteral("Select eID from eAttach order by rowid"));
             !rs.eof(); rs.moveNext())
            ids << rs.field(0).toString();
        QCOMPARE(ids, (QStringList{"s1", "s2", "s1", "s2", "s3", "s4"}));
    }

    // Each row gives the code, the retry limit and the runs expected, then the title, log text,
    // message text and icon. The forms differ by code. Some texts carry no lastError. VK704 only
    // logs. VK204 uses the exclamation icon. VK210 runs once whatever the limit.
    void codesWithTheirOwnForms_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("text"); // "%1" stands for LastError; empty: no message box
        QTest::addColumn<int>("icon");
        QTest::newRow("VK208") << int(Code::VK208) << 2 << 2 << "' VK208 : Update Failed"
                               << "ERROR: ' VK208 : Update Failed (Vorakeep)"
                               << "Could not update database.\r\n(%1)" << int(platform::Icon::Error);
        QTest::newRow("VK234") << int(Code::VK234) << 1 << 1 << "VK234 : Updated Failed"
                               << "ERROR: VK234 : Update Failed (Vorakeep)"
                               << "Could not delete alert.\r\n(%1)" << int(platform::Icon::Error);
        QTest::newRow("VK700")
            << int(Code::VK700) << 2 << 2 << "VK700 : DLL Call Failure"
            << "ERROR: VK700 : DLL Call Failure (Vorakeep)"
            << "An incompatibility problem has been experienced with your DLL.\r\nYour ZUVOLIB.DLL "
               "file needs to be updated."
            << int(platform::Icon::Error);
        QTest::newRow("VK702")
            << int(Code::VK702) << 1 << 1 << "VK702 : DLL Call Failure"
            << "ERROR: VK702 : DLL Call Failure (Vorakeep)"
            << "An incompatibility problem has been experienced with your DLL.\r\nYour ZUVOLIB.DLL "
               "file needs to be updated.\r\n(%1)"
            << int(platform::Icon::Error);
        QTest::newRow("VK704 logs only") << int(Code::VK704) << 3 << 3 << ""
                                         << "ERROR: VK704 : DLL Call Failure (Vorakeep)"
                                         << "" << 0;
        QTest::newRow("VK210 no retry")
            << int(Code::VK210) << 5 << 1 << "VK210 : Repair Failed"
            << "ERROR: VK210 : Repair Failed (Vorakeep)"
            << "Could not repair databases.\r\n(%1)" << int(platform::Icon::Error);
        QTest::newRow("VK204 exclamation")
            << int(Code::VK204) << 1 << 1 << "VK204 : Conversion Error"
            << "ERROR: VK204 : Conversion Error (Vorakeep)"
            << "Cannot modify template file.\r\n(%1)" << int(platform::Icon::Exclamation);
        QTest::newRow("VK701") << int(Code::VK701) << 1 << 1 << "VK701 : Retrieval Error"
                               << "ERROR: VK701 : Retrieval Error (Vorakeep)"
                               << "Could not retrieve key from Console.\r\n(%1)"
                               << int(platform::Icon::Error);
        QTest::newRow("VK227") << int(Code::VK227) << 1 << 1 << "VK227 : Update Failed"
                               << "ERROR: VK227 : Update Failed (Vorakeep)"
                               << "Could not update database!\r\n(%1)" << int(platform::Icon::Error);
    }
    void codesWithTheirOwnForms() {
        QFETCH(int, code);
        QFETCH(int, limit);
        QFETCH(int, attempts);
        QFETCH(QString, title);
        QFETCH(QString, log);
        QFETCH(QString, text);
        QFETCH(int, icon);
        test::SiteFixture site;
        site.state->store.retryLimit = static_cast<qint16>(limit);
        int runs = 0;
        QVERIFY(!attempt(site.state->store, static_cast<Code>(code), [&] {
            ++runs;
            // The same failure is thrown for every code, so only the code chooses the form.
            throw Failure(QStringLiteral("zuvolib"), 438,
                          QStringLiteral("Object doesn't support this property"));
        }));
        QCOMPARE(runs, attempts);
        QCOMPARE(site.host->lines, QStringList{QStringLiteral("jsmith|") + log});
        if (text.isEmpty()) {
            QVERIFY(site.ports.messageBox.shown.isEmpty());
            return;
        }
        QCOMPARE(site.ports.messageBox.shown.size(), 1);
        const auto& m = site.ports.messageBox.shown.first();
        QCOMPARE(m.title, title);
        // Texts without %1 are compared as they stand, since lastError is not added to them.
        QCOMPARE(m.text, text.contains(QStringLiteral("%1")) ? text.arg(site.state->store.lastError) : text);
        QCOMPARE(int(m.icon), icon);
    }

    void failingLogStillShowsTheMessage() {
        test::SiteFixture site;
        // A log write that throws must not stop the message box, and lastError keeps the
        // operation's failure rather than the log's.
        site.host->failOn = [](const QString& call) {
            if (call == QStringLiteral("writeLog"))
                throw Failure(QStringLiteral("zuvolib"), 5, QStringLiteral("log unavailable"));
        };
        QVERIFY(!attempt(site.state->store, Code::VK211,
                         [] { throw Failure(QStringLiteral("Store"), 1, QStringLiteral("x")); }));
        QCOMPARE(site.ports.messageBox.shown.size(), 1);
        QCOMPARE(site.state->store.lastError, QStringLiteral("Store: 1: x"));
    }

    // Each row rewrites or removes the Retry_Count row, and readRetryLimit starts from a limit of
    // 9. No row gives 50. Otherwise the value's leading number is used, rounded half to even, so
    // 2.5 gives 2 and 3.5 gives 4. Non-numeric, empty or NULL values give 0. A value outside the
    // qint16 range keeps the old 9 and shows VK701.
    void readRetryLimit_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("reported");
        const QString set = QStringLiteral("Update Keys set [Value] = '%1' where Key = 'Retry_Count'");
        QTest::newRow("missing row") << "Delete * from Keys" << 50 << false;
        QTest::newRow("zero") << set.arg("0") << 0 << false;
        QTest::newRow("three") << set.arg("3") << 3 << false;
        QTest::newRow("fifty") << set.arg("50") << 50 << false;
        QTest::newRow("leading numeric part") << set.arg(" 7 tries") << 7 << false;
        QTest::newRow("half to even down") << set.arg("2.5") << 2 << false;
        QTest::newRow("half to even up") << set.arg("3.5") << 4 << false;
        QTest::newRow("not numeric") << set.arg("many") << 0 << false;
        QTest::newRow("empty") << set.arg("") << 0 << false;
        QTest::newRow("negative") << set.arg("-3") << -3 << false;
        QTest::newRow("largest") << set.arg("32767") << 32767 << false;
        QTest::newRow("too large keeps old value") << set.arg("40000") << 9 << true;
        QTest::newRow("too small keeps old value") << set.arg("-40000") << 9 << true;
        QTest::newRow("stored as a number")
            << "Update Keys set [Value] = 4 where Key = 'Retry_Count'" << 4 << false;
        QTest::newRow("null") << "Update Keys set [Value] = NULL where Key = 'Retry_Count'" << 0 << false;
    }
    void readRetryLimit() {
        QFETCH(QString, sql);
        QFETCH(int, expected);
        QFETCH(bool, reported);
        test::SiteFixture site;
        setRetryCount(site, sql);
        site.state->store.retryLimit = 9;
        store::readRetryLimit(site.state->store);
        QCOMPARE(int(site.state->store.retryLimit), expected);
        QCOMPARE(site.ports.messageBox.shown.size(), reported ? 1 : 0);
        if (reported)
            QCOMPARE(site.ports.messageBox.shown.first().title, QStringLiteral("VK701 : Retrieval Error"));
    }

    void readRetryLimitMakesOneAttemptWhileLimitIsZero() {
        test::SiteFixture site;
        // Removing the host system database makes the read fail. Exactly one open is tried, the
        // failure is logged once as VK701, and retryLimit ends at 0.
        QVERIFY(QFile::remove(site.file(HostSystemDbFile)));
        int opens = 0;
        site.engine.setFaultHook([&](const QString& step, const QString&) {
            if (step == QStringLiteral("open"))
                ++opens;
        });
        store::readRetryLimit(site.state->store);
        QCOMPARE(opens, 1);
        QCOMPARE(int(site.state->store.retryLimit), 0);
        QCOMPARE(site.host->lines,
                 QStringList{QStringLiteral("jsmith|ERROR: VK701 : Retrieval Error (Vorakeep)")});
    }

    // leadingNumber reads the longest numeric prefix after leading blanks, with sign, decimals and
    // exponent. A prefix with no digit, such as "-", counts as 0. An exponent letter with no
    // digits after it is left out, so "2e" gives 2.
    void leadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("blanks") << "   " << 0.0;
        QTest::newRow("one") << "1" << 1.0;
        QTest::newRow("leading blanks") << "  12abc" << 12.0;
        QTest::newRow("sign") << "-2" << -2.0;
        QTest::newRow("decimal") << "1.5x" << 1.5;
        QTest::newRow("exponent") << "2e2" << 200.0;
        QTest::newRow("bare exponent letter") << "2e" << 2.0;
        QTest::newRow("text") << "yes" << 0.0;
        QTest::newRow("lone sign") << "-" << 0.0;
    }
    void leadingNumber() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(store::leadingNumber(text), value);
    }
};

QTEST_GUILESS_MAIN(RetryTest)
#include "tst_retry.moc"
