#pragma once

#include "store/StoreContext.h"

namespace vk::store {

class Engine;

// Compacts folder/fileName through folder/tempName and puts the compacted copy in the original's place
// atomically: at every moment a complete database stands under the original name. Throws on failure.
void CompactFile(Engine& engine, const QString& folder, const QString& fileName, const QString& tempName);

// The console's repair: the three databases of the add-in; 1 when all succeeded, 0 otherwise. Silent.
qint16 RRP(StoreContext& ctx);

// The administration screen's repair button: the active path box's text and whether the screen is in
// site mode (its folder buttons disabled). Logs and reports; returns whether all three were compacted.
bool RepairDatabases(StoreContext& ctx, const QString& activeBoxText, bool siteMode);

} // namespace vk::store
