#pragma once

// Alert conditions: who is told about which kind of entry change, and with what priority. A condition is
// one row of Alerts in the data database, known by its three values (the table has no key). Account
// names are the console's, as its user list writes them; they are compared trimmed and with full case
// folding (the engine folds ASCII letters only, so "JÜRGEN" would not find "Jürgen" in SQL).

#include "store/StoreContext.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vk::alerts {

struct AlertCondition {
    QString type;     // AlertType: ADDED, EDITED or DELETED
    QString user;     // AlertUser: the account to notify
    QString priority; // AlertPr: URGENT, HIGH, MEDIUM or LOW
};

// The choices the editor offers.
inline const QStringList AlertTypes{QStringLiteral("ADDED"), QStringLiteral("DELETED"),
                                    QStringLiteral("EDITED")};
inline const QStringList AlertPriorities{QStringLiteral("URGENT"), QStringLiteral("HIGH"),
                                         QStringLiteral("MEDIUM"), QStringLiteral("LOW")};

// Whether two names are the same account, type or priority: trimmed, letter case folded in every script.
bool sameName(const QString& a, const QString& b);

// Every condition in the order the table returns them, each value trimmed (code VK233). Nothing when
// the table could not be read; the failure has been reported.
std::optional<QList<AlertCondition>> LoadAlertList(store::StoreContext& ctx);

// The console's account names, trimmed, in the order its user list holds them (code VK235). Nothing
// when the list could not be read; the failure has been reported.
std::optional<QStringList> LoadAlertUsers(store::StoreContext& ctx);

// Removes every row with the condition's account, type and priority (code VK234). Returns whether the
// deletion went through.
bool DeleteAlert(store::StoreContext& ctx, const AlertCondition& condition);

enum class SaveOutcome { Saved, Exists, Failed };

// Writes a condition (code VK236). Without previous it is added; with it, the rows of the previous
// account and type are replaced by the new one in one transaction. Either way a condition for the chosen
// account and type that is already stored refuses the save (Exists), unless an edit keeps the account
// and type it had (a change of priority only). Nothing is written on Exists or Failed.
SaveOutcome SaveAlertCondition(store::StoreContext& ctx, const AlertCondition& chosen,
                               const std::optional<AlertCondition>& previous);

} // namespace vk::alerts
