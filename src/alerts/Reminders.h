#pragma once

// Reminders: the signed-in account asks the console to remind it of an entry. The console keeps and
// presents the reminder; the add-in stores nothing about it.

#include "automation/HostContext.h"
#include "store/StoreContext.h"

#include <QString>

namespace vk::alerts {

enum class ReminderRefusal {
    None,
    NothingSelected, // no entry chosen: the button does nothing
    Disabled,        // the console turned reminders off for everyone
    NotAllowed,      // a read-only account, unless the console lets read-only accounts make them
};

// Whether a reminder of the selected list text may be made, in the order the rules are tested.
ReminderRefusal reminderRefusal(const automation::HostContext& console, const QString& selectedText);

// Hands the reminder of description (trimmed) to the console component: DetUser, then RemCreate with
// today and today plus ReminderDays, both month first. Each step's failure is passed over, as the
// console reports nothing back; returns whether RemCreate returned normally.
bool CreateReminder(store::StoreContext& ctx, const QString& description);

} // namespace vk::alerts
