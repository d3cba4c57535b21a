#pragma once

// The administrator's switches: the rows of vkKeys in the security database, loaded into
// AddinState::options and BypassConfirm, and saved together with the database locations.

#include "store/AdminOptions.h"
#include "store/StoreContext.h"

#include <QList>
#include <QString>

namespace vk::admin {

// The administrator's fourteen switches and the idle minutes; the value lies in the store, where every
// layer can reach it.
using AdminOptions = store::AdminOptions;
using store::DefaultLockMinutes;
using store::MaxLockMinutes;
inline const QString LockMinutesKey = QStringLiteral("LockMins");

// One switch: its key in vkKeys, its member of AdminOptions, and the texts stored for on and off.
struct OptionKey {
    QString key;
    bool AdminOptions::*member;
    QString on;
    QString off;
};

// The fourteen keys in the order they are loaded (CNFBYP last).
const QList<OptionKey>& loadOrder();
// The thirteen keys saved after CNFBYP, in the order they are saved.
const QList<OptionKey>& saveOrder();

// The idle minutes a stored text means: a whole number from 0 to MaxLockMinutes, otherwise the default.
int lockMinutesFrom(const QString& stored);

// Fills options and bypassConfirm (code VK231). A value counts as on only when it is
// exactly the "on" text ("1", or "YES" for CNFBYP); a missing row or any other value is off. After a
// failure the options read so far keep their new values, the others their old ones.
bool LoadAdminOptions(store::StoreContext& ctx, AdminOptions& options, bool& bypassConfirm);

// Writes the fourteen keys to the security database of the folder that will be active, then the
// database locations (code VK227), each in one transaction; then logs the change and shows the success
// message unless BypassConfirm is now set. Returns true when the administration screen may close. A key
// whose row is missing is not created. A failure leaves the paths database, and the context's folders,
// as they were.
//
// With SitePath set both folders become SitePath and the paths database is not written. Otherwise a
// path text whose trimmed, upper-cased form is "$APP" stores "$APP" and means the program folder; any
// other text is stored and used exactly as typed (letter case kept: folders are case-sensitive here).
// current and bypassConfirm are the add-in's values; both take the new values once everything is written.
bool SaveAdminOptions(store::StoreContext& ctx, const QString& activeText, const QString& backupText,
                      const AdminOptions& options, AdminOptions& current, bool& bypassConfirm);

} // namespace vk::admin
