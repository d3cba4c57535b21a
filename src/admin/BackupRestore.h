#pragma once

// The one backup generation of the data database: a consistent copy of the active file into the backup
// folder, and the way back, which asks first, checks the backup and keeps the file it replaces.

#include "store/StoreContext.h"

#include <QDateTime>
#include <QString>

namespace vk::admin {

struct BackupFiles {
    QString active; // the active folder's zvkdfsc.mdb
    QString backup; // the backup folder's zvkdfsc.bak
};

// The two files for the folders the backup screen shows: a folder loses one closing "/" and is trimmed.
BackupFiles backupFilesFor(const QString& activeFolder, const QString& backupFolder);

// Copies the active file to the backup file while holding the database's write lock, so no workstation
// commits in between, into a temporary file renamed into place: the earlier backup stays whole until
// the new one is complete. Logs and reports success and failure; returns whether the backup was made.
bool BackupDatabase(store::StoreContext& ctx, const BackupFiles& files);

// Replaces the active file by the backup after the administrator agreed (No is the default): the backup
// must open with the site's key and hold the entries table; the active file is first copied beside
// itself under a dated name; the replacement is one rename. Logs it and reports failures; returns
// whether it ran (the caller shows the restored data, then the success).
bool RestoreDatabase(store::StoreContext& ctx, const BackupFiles& files);

// Why a database file cannot serve as the data database (empty when it can): it does not open with the
// key, has no entries table, or fails the engine's quick check.
QString unusableDataDb(store::StoreContext& ctx, const QString& path);

// The name of the copy kept beside the active file before a restore, for the moment now.
QString safetyCopyName(const QString& activeFile, const QDateTime& now);

} // namespace vk::admin
