#pragma once

// What each role may do, from the role the console gives and the administrator's switches. The console's
// role is compared as text: "0" read-only, "1" regular, "2" system administrator; any other text is none
// of them and is only touched by the rules that name "not an administrator" or every role. Pure functions
// of plain values, so that every screen asks the same question the same way.

#include "store/AdminOptions.h"

#include <QString>

namespace vk::admin {

using AdminOptions = store::AdminOptions;

// The system administrator: role exactly "2".
bool isAdministrator(const QString& role);

// Add a new entry; also add attachments and save the attachment list (RegAddCopy).
bool mayAdd(const QString& role, const AdminOptions& options);
// Edit an existing entry (RegEdit).
bool mayEdit(const QString& role, const AdminOptions& options);
// Delete an entry or an attachment (RegDelete).
bool mayDelete(const QString& role, const AdminOptions& options);
// Print an entry: ROPrint for read-only accounts, and AdminPrint, which overrides it, for everyone.
bool mayPrint(const QString& role, const AdminOptions& options);
// See the last-change line of the details view (UpdateShow).
bool seesLastChange(const QString& role, const AdminOptions& options);
// Open the category editor from the entry editor (NewCat).
bool mayOpenCategoryEditor(const QString& role, const AdminOptions& options);
// Open the category breakdown by clicking the entry count (ViewCat).
bool maySeeChart(const QString& role, const AdminOptions& options);
// Transfer the entries of one category to another from the breakdown (CatTrans).
bool mayTransfer(const QString& role, const AdminOptions& options);
// Follow the maker's web link on the About screen (Links).
bool mayFollowLinks(const QString& role, const AdminOptions& options);
// Whether the add-in is closed to this account (SysClose).
bool isShutOut(const QString& role, const AdminOptions& options);
// Open the report picture with the desktop's viewer.
bool mayLaunchImages(const QString& role);
// Create a reminder; readOnlyReminders is the console's flag that lets read-only accounts do so.
bool mayCreateReminders(const QString& role, quint8 readOnlyReminders);

} // namespace vk::admin
