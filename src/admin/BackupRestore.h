#pragma once

// The one backup generation of the data database: a consistent copy of the active file into the backup
// folder, and the way back, which asks first, checks the backup and keeps the file it replaces.

#include "store/StoreContext.h"

#include <QDateTime>
#include <QString>

namespace vk::admin {

struct BackupFiles {
    QString active; // the active folder's zvkdfsc.mdb, or the server's connection string of a server site
    QString backup; // the backup folder's zvkdfsc.bak
};

// The two files for the folders the backup screen shows: a folder loses one closing "/" and is trimmed.
// An active location that names a server (store::isServerLocation) is kept as it is, trimmed.
BackupFiles backupFilesFor(const QString& activeFolder, const QString& backupFolder);

// Copies the active file to the backup file while holding the database's write lock, so no workstation
// commits in between, into a temporary file renamed into place: the earlier backup stays whole until
// the new one is complete. Logs and reports success and failure; returns whether the backup was made.
// A server site's data is written, under the site's write lock, into a data database file of exactly the
// shape a folder site's has (its data tables and rows, the entries' keys kept), readable by its owner
// only, so that either kind of site can restore it and any workstation can open it.
bool BackupDatabase(store::StoreContext& ctx, const BackupFiles& files);

// Replaces the active file by the backup after the administrator agreed (No is the default): the backup
// must pass unusableDataDb; the active file is first copied beside itself under a dated name of its own;
// the replacement is one rename. Logs it and reports failures; returns whether it ran (the caller shows
// the restored data, then the success). On a server site the backup, checked the same way, replaces the
// rows of the site's data tables in one transaction that first writes the server's data as it stood to
// a file of its own beside the backup (the dated name); a failure leaves the server's rows as they were.
bool RestoreDatabase(store::StoreContext& ctx, const BackupFiles& files);

// Why a database file cannot serve as this site's data database (empty when it can): it is a symbolic
// link, does not open with the password, lacks a table or column of the delivered data database, fails
// the engine's quick check, or holds an entry that does not decode with this site's key (every site
// shares the password, so only the entries tell another site's file apart).
QString unusableDataDb(store::StoreContext& ctx, const QString& path);

// The name of the copy kept beside the active file before a restore, for the moment now (a restore
// takes the next free one of "-2", "-3", ... when it is taken).
QString safetyCopyName(const QString& activeFile, const QDateTime& now);

// Removes what a backup, a restore or a rebuild killed half-way left in the program's, the active and the
// backup folder (only the program's own temporary names, only files no copy is still writing; see
// store::removeLeftovers) and logs each file removed. Returns their paths.
QStringList RemoveLeftovers(store::StoreContext& ctx);

} // namespace vk::admin
