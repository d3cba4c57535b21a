#pragma once

// The rules of the administration screen's two folders: what its folder dialogs turn a chosen file into,
// which folder a save will make active, and whether that folder holds the databases.

#include "store/StoreContext.h"

#include <QString>
#include <optional>

namespace vk::admin {

// The file names as the screen's texts write them; the dialogs' answers are compared with them without
// regard to letter case.
inline const QString DataDbCheckName = QStringLiteral("ZVKDFSC.MDB");
inline const QString SecurityDbCheckName = QStringLiteral("ZQVKSEC.MDB");
inline const QString BackupCheckName = QStringLiteral("ZVKDFSC.BAK");

enum class FolderChoice { Cancelled, WrongFile, Chosen };

struct ChosenFolder {
    FolderChoice choice = FolderChoice::Cancelled;
    QString folder;
};

// The active-folder dialog's answer: empty or "*.MDB" is a cancel; a name that does not end in
// ZVKDFSC.MDB (any letter case) is refused; otherwise the folder keeps its closing "/" and its letter case.
ChosenFolder activeFolderFromFile(const QString& fileName);
// The backup-folder dialog's answer, against ZVKDFSC.BAK; the folder loses its closing "/".
ChosenFolder backupFolderFromFile(const QString& fileName);

// Where the dialogs start: the program folder for "$APP" or a server's connection string, the box's text
// otherwise.
QString dialogStartFolder(const store::StoreContext& ctx, const QString& boxText);

// The folder a save makes active: the site when one is set, the program folder for "$APP", the text
// otherwise.
QString folderToActivate(const store::StoreContext& ctx, const QString& activeText);

// Where a save makes the data active: the site's own location when a site is set (its folder, or the server
// it names), the program folder for "$APP", the text otherwise (a folder or a server's connection string).
QString locationToActivate(const store::StoreContext& ctx, const QString& activeText);

// Why the server a connection string names cannot serve as the active data location (empty when it
// can): it cannot be reached (the message names the server, never a password), or the site's schema there
// lacks a table or column of the data or the security database.
QString serverLocationProblem(store::StoreContext& ctx, const QString& connection);

// The path under which the program opens the database fileName (store::DataDbFile, ...) in folder. The
// save's check and every open find a database through it, so a folder that passes the check opens.
QString databaseFile(const QString& folder, const QString& fileName);

// Whether folder holds the database fileName where databaseFile finds it, as a regular file. Never
// creates anything.
bool holdsDatabase(const QString& folder, const QString& fileName);

// A file of folder whose name differs from fileName in letter case only ("ZVKDFSC.MDB" beside no
// "zvkdfsc.mdb"): the program does not open it, and the refusal says so. Empty when there is none.
QString caseVariantOf(const QString& folder, const QString& fileName);

// The folders the backup screen works with, as the path boxes stand now: "$APP" becomes the program
// folder; the active text is trimmed.
QString backupScreenActiveFolder(const store::StoreContext& ctx, const QString& activeText);
QString backupScreenBackupFolder(const store::StoreContext& ctx, const QString& backupText);

} // namespace vk::admin
