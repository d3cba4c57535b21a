#pragma once

#include "store/Repair.h"
#include "store/StoreContext.h"

#include <chrono>
#include <exception>

namespace vk::store {

class Engine;

// How long a compaction waits for other workstations to let go of a file before it fails.
inline constexpr std::chrono::milliseconds CompactionLockWait{1000};

// Compacts folder/fileName in place, under the engine's exclusive lock and its rollback journal: every
// row committed by anyone is kept, and a crash leaves the file as it was or compacted. Fails (throws)
// when the file is missing, does not carry the password, or another connection holds it for longer
// than CompactionLockWait.
void CompactFile(Engine& engine, const QString& folder, const QString& fileName);

// A site's data on a server: VACUUM (ANALYZE) of the site's tables, outside any transaction. The
// server keeps every committed row itself; it fails when a table stays locked past CompactionLockWait.
void CompactServerSite(Engine& engine, const QString& connection);

// The console's repair (the data location may be a server): the three databases of the add-in; 1 when all
// succeeded, 0 otherwise. Silent.
qint16 RRP(StoreContext& ctx);

// The administration screen's repair button: the active path box's text and whether the screen is in
// site mode (its folder buttons disabled). Each file is checked first: a sound one is compacted, a
// damaged one rebuilt from the rows that can still be read (listed in rescued, the damaged file kept).
// Logs the repair, reports a failure (VK210, no retry) and returns whether all three were done; the
// screen shows the success.
bool RepairDatabases(StoreContext& ctx, const QString& activeBoxText, bool siteMode,
                     QList<FileRescue>* rescued = nullptr, QStringList* findings = nullptr);

// Logs what the rebuilds of a repair that ran elsewhere (a thread of its own) saved and lost, then its
// outcome as RepairDatabases does: "Repaired Databases.", or the failure reported as VK210.
// What a server's check found (findings) is logged too.
bool reportRepair(StoreContext& ctx, const QList<FileRescue>& rebuilt, const std::exception_ptr& failure,
                  const QStringList& findings = {});

} // namespace vk::store
