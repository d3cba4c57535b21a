#pragma once

#include "store/StoreContext.h"

namespace vk::store {

inline const QString AppToken = QStringLiteral("$APP");

// A folder without its one trailing "/" (the root folder becomes the empty text).
QString programFolderOf(const QString& folder);

// Where the data and the backup lie, as loaded: the folders to use, and the texts as stored (which the
// administration screen shows, "$APP" kept). In site mode both are the site and cannot be changed.
struct Locations {
    QString activePath;
    QString backupPath;
    QString activeText;
    QString backupText;
    bool siteMode = false;
    // The active location's server when its data lives on one (activeText then holds it too).
    QString dataServer;
    bool activeIsAppToken() const;
    bool backupIsAppToken() const;
};

// Reads the locations and makes them the context's active and backup folders. Never reports: an
// unreadable paths database makes both folders the program folder.
Locations LoadDatabaseLocations(StoreContext& ctx);

// The server a site folder's own paths database names as the site's data location; empty for a site whose
// data lies in its folder's files, or a folder without a paths database. Throws when the paths database
// is there but cannot be read.
QString siteDataServer(Engine& engine, const QString& siteFolder);

QString CLOC(const StoreContext& ctx);
// SitePath when set, else the ActivePT folder of the paths database, or "ERROR" after 50 failed attempts.
QString DLOC(StoreContext& ctx);
QString ELOC(StoreContext& ctx);
// DLOC without the SitePath test.
QString ReadActiveFolder(StoreContext& ctx);

} // namespace vk::store
