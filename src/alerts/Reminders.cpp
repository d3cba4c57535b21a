/*
 * Decides whether a reminder may be made and, if so, hands it to the console's host component.
 * reminderRefusal tests an empty selection first, then the global switch, then the role rule, so
 * an empty selection is refused silently before any flag is read. CreateReminder creates the host,
 * sets its date format and user, then calls RemCreate. Each step runs under skipFailure, and the
 * result is true only when RemCreate returns normally.
 */
#include "alerts/Reminders.h"

#include "admin/RoleRules.h"
#include "alerts/AlertStore.h"
#include "automation/ComponentRegistry.h"
#include "platform/DatePicture.h"
#include "platform/Logging.h"

#include <QDateTime>
#include <memory>

namespace vk::alerts {

namespace {

// Formats midnight of the given day as month, day, four-digit year; the fifth day of the third
// month becomes 03/05 followed by the year.
QString monthFirst(const QDate& date) {
    return platform::formatDatePicture(QStringLiteral("MM/dd/yyyy"), QDateTime(date, QTime(0, 0)));
}

} // namespace

ReminderRefusal reminderRefusal(const automation::HostContext& console, const QString& selectedText) {
    if (selectedText.trimmed().isEmpty())
        return ReminderRefusal::NothingSelected;
    // Any nonzero flag value counts as disabled, whatever the role.
    if (console.flags.remindersDisabled() != 0)
        return ReminderRefusal::Disabled;
    // Both the role and the read-only allowance come from the console; the rule combining them
    // lives in RoleRules.
    if (!admin::mayCreateReminders(console.user.userRole(), console.flags.readOnlyReminders()))
        return ReminderRefusal::NotAllowed;
    return ReminderRefusal::None;
}

bool CreateReminder(store::StoreContext& ctx, const QString& description) {
    // Each step's failure is passed over, as the console expects; it still leaves a trace, so that a
    // reminder that never arrived can be explained.
    const automation::HostContext& console = ctx.console;
    std::unique_ptr<automation::HostComponent> host;
    platform::skipFailure("reminder: console component", [&] { host = ctx.components.createHost(); });
    // Without a host none of the later steps can run, so nothing is reported as created.
    if (!host)
        return false;
    platform::skipFailure("reminder: date format", [&] { host->setDTFormat(console.flags.dateFormat()); });
    platform::skipFailure("reminder: DetUser", [&] {
        host->DetUser(console.user.accountName(), console.user.emailAddress(), console.user.accountTitle(),
                      console.user.accountNumber());
    });
    bool created = false;
    platform::skipFailure("reminder: RemCreate", [&] {
        // The due date is today plus the day count reminderDays derives from the console's
        // setting; if it yields 7 and today is the 1st, the due date is the 8th.
        const QDate today = ctx.clock.now().date();
        const QDate due = today.addDays(reminderDays(console.flags.reminderDays()));
        host->RemCreate(console.paths.hostUserDbFolder(), console.user.accountName(), monthFirst(today),
                        monthFirst(due), QString(), console.flags.calendarMode(), AlertProgId,
                        description.trimmed(), console.user.accountNumber(),
                        console.paths.alertReminderPath());
        // Set only after RemCreate returns, so a failure inside it leaves created false and the
        // function returns false.
        created = true;
    });
    return created;
}

} // namespace vk::alerts
