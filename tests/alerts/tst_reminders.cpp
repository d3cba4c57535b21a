/*
 * Tests the reminder path. reminderRefusal decides from the console's role and flag bytes whether
 * a reminder may be made for a selection. CreateReminder hands a trimmed description to the
 * console's component, with dates and account values taken from the console. ReminderSite fills in
 * those values and sets the clock to 25 February 2015 at 9:30. Tests change the day count, the
 * clock or the failing call before CreateReminder runs, then compare the user and reminder calls
 * that the fake host recorded. Failures are checked to be dropped without a message box or a log
 * line.
 */
#include "SiteFixture.h"
#include "alerts/Reminders.h"
#include "automation/Components.h"

#include <QTest>

using namespace vk;
using alerts::ReminderRefusal;

// Registers the enum so that QTest data rows can carry it.
Q_DECLARE_METATYPE(alerts::ReminderRefusal)

namespace {

// A site whose console hands over the values a reminder carries.
class ReminderSite : public test::SiteFixture {
public:
    // user.item[16], item[3] and item[1] come back in the DetUser record as e-mail, role text and
    // account number. flags.byte[7] becomes the reminder's calendar mode, and flags.text[8] its
    // day count.
    ReminderSite() {
        auto& c = state->console;
        c.paths.item[2] = QStringLiteral("/srv/zuvo/reminders");
        c.paths.item[5] = QStringLiteral("/srv/zuvo/users");
        c.user.item[1] = QStringLiteral("E-1002");
        c.user.item[3] = QStringLiteral("Technician");
        c.user.item[16] = QStringLiteral("jsmith@example.com");
        c.flags.byte[7] = 3;
        c.flags.text[8] = QStringLiteral("7");
        // The console writes its dates day first here: the reminder's dates stay month first.
        c.flags.text[10] = QStringLiteral("dd/MM/yyyy");
        ports.clock.at = QDateTime(QDate(2015, 2, 25), QTime(9, 30));
    }
};

} // namespace

class TestReminders : public QObject {
    Q_OBJECT
private slots:
    void refusal_data();
    void refusal();
    void handsTheReminderToTheConsole();
    void dueDate_data();
    void dueDate();
    void failuresArePassedOver_data();
    void failuresArePassedOver();
};

// The checks run in order. A blank selection wins over everything, then a nonzero byte[5] refuses
// whatever the role. A read-only role "0" also needs byte[6] to be exactly 1, while roles "1" and
// "2" need nothing more.
void TestReminders::refusal_data() {
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("disabled");
    QTest::addColumn<int>("readOnlyAllowed");
    QTest::addColumn<ReminderRefusal>("expected");
    QTest::newRow("nothing chosen, even when disabled") << "  "
                                                        << "2" << 1 << 0 << ReminderRefusal::NothingSelected;
    QTest::newRow("disabled for an administrator") << "BANK"
                                                   << "2" << 1 << 1 << ReminderRefusal::Disabled;
    // Any nonzero disabled value counts, 255 as well as 1.
    QTest::newRow("disabled for a regular account") << "BANK"
                                                    << "1" << 255 << 0 << ReminderRefusal::Disabled;
    QTest::newRow("disabled for a read-only one allowed them") << "BANK"
                                                               << "0" << 1 << 1 << ReminderRefusal::Disabled;
    QTest::newRow("read-only") << "BANK"
                               << "0" << 0 << 0 << ReminderRefusal::NotAllowed;
    // Only the value 1 allows a read-only account, so 2 is refused.
    QTest::newRow("read-only, allowed other than by 1") << "BANK"
                                                        << "0" << 0 << 2 << ReminderRefusal::NotAllowed;
    QTest::newRow("read-only, allowed") << "BANK"
                                        << "0" << 0 << 1 << ReminderRefusal::None;
    QTest::newRow("regular") << "BANK"
                             << "1" << 0 << 0 << ReminderRefusal::None;
    QTest::newRow("administrator") << "BANK"
                                   << "2" << 0 << 0 << ReminderRefusal::None;
}

void TestReminders::refusal() {
    QFETCH(QString, selected);
    QFETCH(QString, role);
    QFETCH(int, disabled);
    QFETCH(int, readOnlyAllowed);
    QFETCH(ReminderRefusal, expected);
    automation::HostContext console;
    console.user.item[14] = role;
    console.flags.byte[5] = static_cast<quint8>(disabled);
    console.flags.byte[6] = static_cast<quint8>(readOnlyAllowed);
    // reminderRefusal needs only the console, not a site: it reads the role from user.item[14] and
    // the two flag bytes.
    QCOMPARE(alerts::reminderRefusal(console, selected), expected);
}

void TestReminders::handsTheReminderToTheConsole() {
    ReminderSite site;
    QVERIFY(alerts::CreateReminder(site.state->store, QStringLiteral("  Owner's PIN ")));
    // DetUser receives the account name, e-mail, role text and account number, joined in that
    // order.
    QCOMPARE(site.host->users, QStringList{"jsmith|jsmith@example.com|Technician|E-1002"});
    QCOMPARE(site.host->reminders.size(), 1);
    const test::ReminderCall& r = site.host->reminders[0];
    QCOMPARE(r.userDbFolder, QStringLiteral("/srv/zuvo/users"));
    QCOMPARE(r.accountName, QStringLiteral("jsmith"));
    // Both dates are month first although the console's picture is day first; 25 February plus 7
    // days is 03/04/2015.
    QCOMPARE(r.today, QStringLiteral("02/25/2015"));
    QCOMPARE(r.due, QStringLiteral("03/04/2015"));
    // The field between the due date and the calendar mode is passed as a null string.
    QCOMPARE(r.empty, QString());
    QCOMPARE(r.calendarMode, 3);
    QCOMPARE(r.progId, QStringLiteral("VORASTOR.CLSMAIN"));
    QCOMPARE(r.description, QStringLiteral("Owner's PIN"));
    QCOMPARE(r.accountNumber, QStringLiteral("E-1002"));
    QCOMPARE(r.alertReminderPath, QStringLiteral("/srv/zuvo/reminders"));
    QCOMPARE(site.ports.messageBox.shown.size(), 0);
    QCOMPARE(site.host->lines, QStringList());
}

void TestReminders::dueDate_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("due");
    QTest::newRow("into the next month") << QDate(2015, 2, 25) << "7"
                                         << "03/04/2015";
    QTest::newRow("into the next year") << QDate(2015, 12, 30) << "3"
                                        << "01/02/2016";
    // 2016 is a leap year, so 28 February plus 2 days is 1 March; the blanks around the count are
    // ignored.
    QTest::newRow("over a leap day") << QDate(2016, 2, 28) << " 2 "
                                     << "03/01/2016";
    // Zero days makes the due date today's date.
    QTest::newRow("none") << QDate(2015, 6, 1) << "0"
                          << "06/01/2015";
}

void TestReminders::dueDate() {
    QFETCH(QDate, today);
    QFETCH(QString, days);
    QFETCH(QString, due);
    ReminderSite site;
    // Only the date part counts: even at 23:59, the due date lands the given number of calendar
    // days later.
    site.ports.clock.at = QDateTime(today, QTime(23, 59));
    site.state->console.flags.text[8] = days;
    QVERIFY(alerts::CreateReminder(site.state->store, QStringLiteral("BANK")));
    QCOMPARE(site.host->reminders.size(), 1);
    QCOMPARE(site.host->reminders[0].due, due);
}

// No step tells the user anything or writes a log line; a failure before RemCreate that leaves it
// nothing to call, or RemCreate's own, means no reminder.
void TestReminders::failuresArePassedOver_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("days");
    QTest::addColumn<bool>("made");
    // A missing component leaves nothing to call, so no reminder is made.
    QTest::newRow("component missing") << "component"
                                       << "7" << false;
    // Failures of setDTFormat and DetUser are passed over, and the reminder is still made.
    QTest::newRow("date format") << "setDTFormat"
                                 << "7" << true;
    QTest::newRow("DetUser") << "DetUser"
                             << "7" << true;
    QTest::newRow("RemCreate") << "RemCreate"
                               << "7" << false;
    // A day count that is not a number stops the reminder before RemCreate. failing stays empty,
    // so no host call is made to fail.
    QTest::newRow("ReminderDays not a number") << ""
                                               << "a week" << false;
    QTest::newRow("ReminderDays empty") << ""
                                        << "" << false;
}

void TestReminders::failuresArePassedOver() {
    QFETCH(QString, failing);
    QFETCH(QString, days);
    QFETCH(bool, made);
    ReminderSite site;
    site.state->console.flags.text[8] = days;
    // The missing case removes the console's program identifier from the registry; every other
    // case makes the named host call throw.
    if (failing == QStringLiteral("component"))
        site.registry.setMissing(QString::fromLatin1(automation::HostProgId));
    else
        site.host->failOn = [failing](const QString& call) {
            if (call == failing)
                throw Failure(QStringLiteral("zuvolib"), 5, QStringLiteral("Invalid procedure call"));
        };
    // The return value reports whether a reminder was made, and the host's record must agree with
    // it.
    QCOMPARE(alerts::CreateReminder(site.state->store, QStringLiteral("BANK")), made);
    QCOMPARE(site.host->reminders.size(), made ? 1 : 0);
    // No failure reaches the user or the log.
    QCOMPARE(site.ports.messageBox.shown.size(), 0);
    QCOMPARE(site.host->lines, QStringList());
}

QTEST_GUILESS_MAIN(TestReminders)
#include "tst_reminders.moc"
