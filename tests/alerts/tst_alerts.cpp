/*
 * Drives alerts::RaiseAlert against a site whose Alerts table holds seeded conditions, then
 * inspects what the fake console host recorded: the alert calls, log lines and message boxes.
 * AlertSite builds the site, either on files or on the test server, and sets the console values
 * that an alert copies. Its add() inserts condition rows, and sent() reduces each recorded alert
 * to recipient and priority number. Each test seeds conditions first. It may then change the
 * clock, the console flags, the retry limit or the host's failOn hook, and only then raises the
 * alert, which reads the table and those values while it runs.
 */
#include "ServerSite.h"
#include "SiteFixture.h"
#include "alerts/AlertStore.h"
#include "store/Engine.h"
#include "store/Schema.h"
#include "store/Upgrade.h"

#include <QTest>

using namespace vk;
using alerts::AlertAction;

namespace {

// One Alerts row as add() inserts it. user, type and priority go into AlertUser, AlertType and
// AlertPr, each quoted as text.
struct Condition {
    QString user;
    QString type;
    QString priority; // a null text is stored as NULL
};

// A site whose data database has the Alerts table, with the console's paths, account and flags that an
// alert carries.
class AlertSite : public test::SiteFixture {
public:
    // onServer places the site's data on the test server (whose site comes with the Alerts table).
    explicit AlertSite(bool withTable = true, bool onServer = false) {
        // Points the store's data connection at the server database instead of the data file, so
        // store calls made through state reach the same database that add() writes to.
        if (onServer) {
            server.emplace(engine, QStringLiteral("alerts"));
            state->store.folders.dataServer = server->connection;
        }
        // Leaving the table out is how failuresAreOnlyLogged provokes the missing-table error.
        if (withTable)
            store::AddAlertsTable(state->store);
        // These are the console values every alert is checked to carry. paths.item[2] and item[5]
        // come back as the alert reminder path and the user database folder, and user.item[1]
        // comes back as the account number. flags.text[8] is the day count from the stamp to the
        // due date.
        state->console.paths.item[2] = QStringLiteral("/srv/zuvo/alerts");
        state->console.paths.item[5] = QStringLiteral("/srv/zuvo/users");
        state->console.user.item[1] = QStringLiteral("E-1001");
        state->console.flags.text[8] = QStringLiteral("3");
    }

    // Inserts the rows with plain SQL, so mixed case, surrounding blanks and NULL priorities reach
    // RaiseAlert exactly as stored. It opens the server connection when there is one and otherwise
    // the data database file.
    void add(const QList<Condition>& conditions) {
        store::Database db(engine, server ? server->connection : file(store::DataDbFile));
        for (const Condition& c : conditions)
            db.execute(
                QStringLiteral("Insert into Alerts (AlertUser, AlertType, AlertPr) values (%1, %2, %3)")
                    .arg(store::quoted(c.user), store::quoted(c.type),
                         c.priority.isNull() ? QStringLiteral("NULL") : store::quoted(c.priority)));
        db.close();
    }

    // "RECIPIENT:priority" of every alert sent, in order.
    QStringList sent() const {
        QStringList out;
        // Recipients appear as the host recorded them, so expected lists show names trimmed and
        // upper-cased, e.g. a user stored as " jsmith " is listed as JSMITH.
        for (const test::AlertCall& a : host->alerts)
            out << a.notify + QLatin1Char(':') + QString::number(a.priority);
        return out;
    }

    // Engaged only when onServer is set; add() checks it to choose its connection.
    std::optional<test::ServerSite> server;
};

// The single log line every failure case expects, whatever the cause; which step failed shows only
// in the store's lastError.
const QString Failed = QStringLiteral("jsmith|ERROR: VK704 : DLL Call Failure (Vorakeep)");

} // namespace

class TestAlerts : public QObject {
    Q_OBJECT
private slots:
    void raiseAlert_data();
    void raiseAlert();
    void priority_data();
    void priority();
    void dueDateAndStamp_data();
    void dueDateAndStamp();
    void noConditionSendsNothing();
    void retryDoesNotResend();
    void failuresAreOnlyLogged_data();
    void failuresAreOnlyLogged();
};

// Every row is added twice, once with the data in files and once on the test server, with the same
// expectations. action is cast to AlertAction, so 0, 1 and 2 are added, edited and deleted.
void TestAlerts::raiseAlert_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("expected");
    // change is the middle of the message, between its fixed prefix and the signing account with
    // its stamp; the \r\n pairs separate the verb, the description and the signature.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("item");
    for (const char* kind : {"files", "server"}) {
        // Only the ADDED row matches this action, and URGENT maps to priority 1; the REMOVED row
        // matches none of the three actions.
        QTest::addRow("%s: added", kind) << QString::fromLatin1(kind) << 0 << QStringList{"MARY:1"}
                                         << "added:\r\n\r\nJoe's Card\r\nAdded by "
                                         << "Joe's Card";
        // Expected order follows the table rows: the blank-padded EDITED row (HIGH, 2), the plain
        // one (LOW, 4), then the lower-case edited row (medium, 3).
        QTest::addRow("%s: edited: two conditions of one account, and a type stored in lower case", kind)
            << QString::fromLatin1(kind) << 1 << QStringList{"JSMITH:2", "JSMITH:4", "BOB:3"}
            << "edited:\r\n\r\nJoe's Card\r\nEdited by "
            << "Joe's Card";
        // The deleted entry cannot be opened again: its alert carries no item, but names it in the message.
        QTest::addRow("%s: deleted", kind) << QString::fromLatin1(kind) << 2 << QStringList{"ANN:4"}
                                           << "deleted:\r\n\r\nJoe's Card\r\nDeleted by "
                                           << "";
    }
}

void TestAlerts::raiseAlert() {
    QFETCH(QString, kind);
    QFETCH(int, action);
    QFETCH(QStringList, expected);
    QFETCH(QString, change);
    QFETCH(QString, item);
    // The server variant needs the test server, so REQUIRE_SERVER runs before the fixture tries to
    // connect.
    if (kind == QLatin1String("server")) {
        REQUIRE_SERVER();
    }
    AlertSite f(true, kind == QLatin1String("server"));
    f.add({{QStringLiteral("mary"), QStringLiteral("ADDED"), QStringLiteral("URGENT")},
           {QStringLiteral(" jsmith "), QStringLiteral("EDITED"), QStringLiteral("HIGH")},
           {QStringLiteral("jsmith"), QStringLiteral("EDITED"), QStringLiteral("LOW")},
           {QStringLiteral("Bob"), QStringLiteral("edited"), QStringLiteral("medium")},
           {QStringLiteral("ann"), QStringLiteral("DELETED"), QStringLiteral("LOW")},
           {QStringLiteral("zed"), QStringLiteral("REMOVED"), QStringLiteral("HIGH")}});
    // The description as the editor holds it when it saves: the apostrophe already substituted.
    const QString description = QStringLiteral("Joe") + QChar(0x20AC) + QStringLiteral("s Card");
    // The description holds U+20AC where the apostrophe stood, yet the expected message and item
    // show an apostrophe, so RaiseAlert turns that character back.
    alerts::RaiseAlert(f.state->store, AlertAction(action), description);

    // sent() is compared as an ordered list, so both which conditions match and the order in which
    // they are sent are checked.
    QCOMPARE(f.sent(), expected);
    const QString message =
        QStringLiteral("This is a system-invoked alert to inform you that the following item has been ") +
        change + QStringLiteral("jsmith on: 03/14/2015 02:05:09 PM");
    // Every alert carries the same fields whatever its recipient. The due date is three days after
    // the stamped 03/14/2015 because flags.text[8] is "3".
    for (const test::AlertCall& a : f.host->alerts) {
        QCOMPARE(a.alertReminderPath, QStringLiteral("/srv/zuvo/alerts"));
        QCOMPARE(a.userDbFolder, QStringLiteral("/srv/zuvo/users"));
        QCOMPARE(a.accountNumber, QStringLiteral("E-1001"));
        QCOMPARE(a.accountName, QStringLiteral("jsmith"));
        QCOMPARE(a.sender, QStringLiteral("VORAKEEP"));
        QCOMPARE(a.due, QStringLiteral("03/17/2015"));
        QCOMPARE(a.message, message);
        QCOMPARE(a.progId, QStringLiteral("VORASTOR.CLSMAIN"));
        // item is empty for a deletion and the description otherwise.
        QCOMPARE(a.item, item);
    }
    // A successful raise writes no log line and shows no message box.
    QVERIFY(f.host->lines.isEmpty());
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

// Matching ignores case and surrounding blanks. Any text that is not one of the four names,
// including empty and NULL, gets 4.
void TestAlerts::priority_data() {
    QTest::addColumn<QString>("alertPr");
    QTest::addColumn<int>("number");
    QTest::newRow("URGENT") << "URGENT" << 1;
    QTest::newRow("urgent in lower case") << "urgent" << 1;
    QTest::newRow("HIGH with blanks around") << " High " << 2;
    QTest::newRow("MEDIUM") << "MEDIUM" << 3;
    QTest::newRow("LOW") << "LOW" << 4;
    QTest::newRow("empty") << "" << 4;
    // A null QString is inserted as SQL NULL by add(), unlike the empty string in the row above.
    QTest::newRow("missing") << QString() << 4;
    QTest::newRow("any other text") << "SOON" << 4;
}

void TestAlerts::priority() {
    QFETCH(QString, alertPr);
    QFETCH(int, number);
    AlertSite f;
    f.add({{QStringLiteral("mary"), QStringLiteral("EDITED"), alertPr}});
    alerts::RaiseAlert(f.state->store, AlertAction::Edited, QStringLiteral("x"));
    QCOMPARE(f.sent(), QStringList{QStringLiteral("MARY:%1").arg(number)});
}

void TestAlerts::dueDateAndStamp_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("stamp");
    // 30 December 2015 plus 3 days crosses the year end into 01/02/2016.
    QTest::newRow("across the year end") << QDateTime(QDate(2015, 12, 30), QTime(10, 0)) << "3"
                                         << "MM/dd/yyyy"
                                         << "01/02/2016"
                                         << "12/30/2015 10:00:00 AM";
    // The picture is written in capitals, yet the stamp comes out day first with a four-digit
    // year, so the format letters are read without regard to case. 25 February plus 7 days is
    // 03/04/2015.
    QTest::newRow("day-first picture: the due date stays month first")
        << QDateTime(QDate(2015, 2, 25), QTime(0, 30, 5)) << "7"
        << "DD/MM/YYYY"
        << "03/04/2015"
        << "25/02/2015 12:30:05 AM";
    // 2016 is a leap year, so 28 February plus 1 day is 29 February; the blanks around the count
    // are ignored.
    QTest::newRow("leap day, blanks around the days") << QDateTime(QDate(2016, 2, 28), QTime(12, 0)) << " 1 "
                                                      << "MM/dd/yyyy"
                                                      << "02/29/2016"
                                                      << "02/28/2016 12:00:00 PM";
    // Zero days makes the due date the stamp's own date, and 23:59:59 shows as 11:59:59 PM on the
    // 12-hour clock.
    QTest::newRow("no days") << QDateTime(QDate(2015, 3, 14), QTime(23, 59, 59)) << "0"
                             << "yyyy-MM-dd"
                             << "03/14/2015"
                             << "2015-03-14 11:59:59 PM";
}

void TestAlerts::dueDateAndStamp() {
    QFETCH(QDateTime, now);
    QFETCH(QString, days);
    QFETCH(QString, dateFormat);
    QFETCH(QString, due);
    QFETCH(QString, stamp);
    AlertSite f;
    f.add({{QStringLiteral("mary"), QStringLiteral("ADDED"), QStringLiteral("LOW")}});
    // The clock and flags are set after add() and before RaiseAlert, which reads them when it
    // builds the alert.
    f.ports.clock.at = now;
    f.state->console.flags.text[8] = days;
    f.state->console.flags.text[10] = dateFormat;
    alerts::RaiseAlert(f.state->store, AlertAction::Added, QStringLiteral("X"));
    QCOMPARE(f.host->alerts.size(), 1);
    QCOMPARE(f.host->alerts[0].due, due);
    // On failure, QVERIFY2 prints the whole message so the differing stamp can be seen.
    QVERIFY2(f.host->alerts[0].message.endsWith(QStringLiteral("Added by jsmith on: ") + stamp),
             qPrintable(f.host->alerts[0].message));
}

void TestAlerts::noConditionSendsNothing() {
    AlertSite f;
    f.add({{QStringLiteral("mary"), QStringLiteral("ADDED"), QStringLiteral("LOW")}});
    // The days are read for an alert only: with none to send, they cannot fail.
    f.state->console.flags.text[8] = QStringLiteral("soon");
    // Only an ADDED condition exists, so a Deleted action matches nothing; a matching one would
    // hit the unparsable day count, as in failuresAreOnlyLogged.
    alerts::RaiseAlert(f.state->store, AlertAction::Deleted, QStringLiteral("X"));
    QVERIFY(f.host->alerts.isEmpty());
    QVERIFY(f.host->lines.isEmpty());
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

void TestAlerts::retryDoesNotResend() {
    AlertSite f;
    // Two equal conditions are two alerts, in every attempt as in one.
    f.add({{QStringLiteral("mary"), QStringLiteral("EDITED"), QStringLiteral("HIGH")},
           {QStringLiteral("MARY"), QStringLiteral("EDITED"), QStringLiteral(" high")},
           {QStringLiteral("bob"), QStringLiteral("EDITED"), QStringLiteral("LOW")},
           {QStringLiteral("ann"), QStringLiteral("EDITED"), QStringLiteral("URGENT")}});
    // Three attempts are allowed per raise, and each alert below fails at most once, so the limit
    // is never reached.
    f.state->store.retryLimit = 3;
    // The second and the fourth call fail, and time passes between the attempts.
    int calls = 0;
    // Counts only CAlert calls, so calls made to other host methods neither fail nor shift the
    // count.
    f.host->failOn = [&](const QString& call) {
        if (call != QStringLiteral("CAlert"))
            return;
        ++calls;
        if (calls == 2 || calls == 4) {
            // Advancing the clock on each failure checks that a retry keeps the first stamp and
            // due date instead of recomputing them.
            f.ports.clock.at = f.ports.clock.at.addDays(1);
            throw Failure(QStringLiteral("zuvolib"), 7, QStringLiteral("Alert store busy"));
        }
    };
    alerts::RaiseAlert(f.state->store, AlertAction::Edited, QStringLiteral("Router"));
    // Trace: call 1 sends the first condition, 2 fails, 3 sends the second, 4 fails, 5 sends the
    // third and 6 the fourth. That is six calls for four alerts, with no alert sent twice.
    QCOMPARE(calls, 6);
    // The two equal conditions differ only in case and blanks, yet they give two alerts, each with
    // priority 2.
    QCOMPARE(f.sent(), (QStringList{"MARY:2", "MARY:2", "BOB:4", "ANN:1"}));
    for (const test::AlertCall& a : f.host->alerts) {
        QCOMPARE(a.message, f.host->alerts[0].message);
        QCOMPARE(a.due, QStringLiteral("03/17/2015"));
    }
    QVERIFY(f.host->alerts[0].message.endsWith(QStringLiteral("on: 03/14/2015 02:05:09 PM")));
    // Failures that a retry gets past leave no log line.
    QVERIFY(f.host->lines.isEmpty());
}

// lastError has the form source: code: text. Each row breaks a different step: reading the table,
// reading the day count as a 16-bit number, or the console's alert call.
void TestAlerts::failuresAreOnlyLogged_data() {
    QTest::addColumn<bool>("withTable");
    QTest::addColumn<QString>("days");
    QTest::addColumn<bool>("alertFails");
    QTest::addColumn<QString>("lastError");
    QTest::newRow("no Alerts table") << false << "3" << false << "Store: 1: no such table: Alerts";
    QTest::newRow("days not a number") << true << "soon" << false << "Vorakeep: 13: Type mismatch";
    QTest::newRow("days empty") << true << "" << false << "Vorakeep: 13: Type mismatch";
    // 40000 still fits in 16 bits unsigned, so the count must be read as signed (at most 32767),
    // which fails with an overflow rather than a type mismatch.
    QTest::newRow("days beyond 16 bits") << true << "40000" << false << "Vorakeep: 6: Overflow";
    QTest::newRow("the console refuses every alert") << true << "3" << true << "zuvolib: 7: Alert store busy";
}

void TestAlerts::failuresAreOnlyLogged() {
    QFETCH(bool, withTable);
    QFETCH(QString, days);
    QFETCH(bool, alertFails);
    QFETCH(QString, lastError);
    AlertSite f(withTable);
    // Without the table there is nothing to insert into; with it, the DELETED condition matches
    // the action raised below.
    if (withTable)
        f.add({{QStringLiteral("mary"), QStringLiteral("DELETED"), QStringLiteral("LOW")}});
    f.state->console.flags.text[8] = days;
    f.state->store.retryLimit = 3;
    int alertCalls = 0;
    f.host->failOn = [&](const QString& call) {
        if (call != QStringLiteral("CAlert"))
            return;
        ++alertCalls;
        if (alertFails)
            throw Failure(QStringLiteral("zuvolib"), 7, QStringLiteral("Alert store busy"));
    };
    alerts::RaiseAlert(f.state->store, AlertAction::Deleted, QStringLiteral("X"));
    QVERIFY(f.host->alerts.isEmpty());
    // With retryLimit 3, a console that refuses every alert is called three times; the other
    // failures stop before any alert call.
    QCOMPARE(alertCalls, alertFails ? 3 : 0);
    // Whatever failed, RaiseAlert returns normally, with one log line and no message box.
    QCOMPARE(f.host->lines, QStringList{Failed});
    QCOMPARE(f.state->store.lastError, lastError);
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

QTEST_GUILESS_MAIN(TestAlerts)
#include "tst_alerts.moc"
