#pragma once

#include "addin/AddinState.h"

namespace vk::store {

inline const QString AppToken = QStringLiteral("$APP");

// A folder without its one trailing "/" (the root folder becomes the empty text).
QString programFolderOf(const QString& folder);

// ActivePath, BackupPath, the administration screen's path boxes and the administrator button.
// Never reports: an unreadable paths database makes both folders the program folder.
void LoadDatabaseLocations(addin::AddinState& state);

QString CLOC(const addin::AddinState& state);
// SitePath when set, else the ActivePT folder of the paths database, or "ERROR" after 50 failed attempts.
QString DLOC(addin::AddinState& state);
QString ELOC(addin::AddinState& state);
// DLOC without the SitePath test.
QString ReadActiveFolder(addin::AddinState& state);

} // namespace vk::store
