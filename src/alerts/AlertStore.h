#pragma once

// Raising alerts: when an entry is added, edited or deleted, every alert condition stored for that kind
// of change becomes one alert handed to the console component, which delivers it to the named account.

#include "store/StoreContext.h"

#include <QString>

namespace vk::alerts {

// The kind of change, as the callers number it.
enum class AlertAction : quint8 { Added = 0, Edited = 1, Deleted = 2 };

// What this add-in calls itself towards the console, and the class through which the console reaches it.
inline const QString AlertSender = QStringLiteral("VORAKEEP");
inline const QString AlertProgId = QStringLiteral("VORASTOR.CLSMAIN");

// The priority number of a condition's AlertPr, compared trimmed and upper-cased: URGENT 1, HIGH 2,
// MEDIUM 3, anything else (LOW, empty, missing) 4.
qint16 alertPriority(const QString& alertPr);

// ReminderDays read as a whole number of days: blanks around it allowed, a fraction rounded to the
// nearest, halves to the even neighbour. Throws vk::Failure when the text is not a number (the empty
// text included) or lies beyond a 16-bit integer.
int reminderDays(const QString& text);

// Hands one alert per condition of Alerts whose AlertType is the action's to the console component's
// CAlert, in the order the rows come (code VK704). description is the entry's description; a
// QuoteSubstitute in it is shown as the apostrophe it stands for, so that the message and the item
// that the console later hands back to M_ExecAlert name the entry as the list does. A deletion passes
// no item, as no entry is left to open. The message and its time stamp are made once per call; a retry
// does not send again the alerts that an earlier attempt of the same call handed over. After the last
// failed attempt a log line is written and nothing is shown: the change the alert reports has been
// stored, and the caller goes on either way.
void RaiseAlert(store::StoreContext& ctx, AlertAction action, const QString& description);

} // namespace vk::alerts
