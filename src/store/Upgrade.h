#pragma once

// The one-time upgrade of databases delivered with earlier releases: the Alerts table in the data
// database and the CNFBYP and V24 keys in the security database. The key V24 marks the upgrade done.

#include "store/StoreContext.h"

#include <functional>

namespace vk::store {

// What the upgrade needs from the screens; each may be empty.
struct UpgradeHooks {
    // Shows the "Upgrading system... Please wait." window and lets it paint.
    std::function<void()> showUpgradeWindow;
    // Hides it again (also after a failed attempt).
    std::function<void()> hideUpgradeWindow;
    // Reloads the database locations and then the administrative options, so CNFBYP takes effect.
    std::function<void()> reloadLocations;
};

// Creates Alerts (three text fields of 255 characters that allow the empty text) and inserts
// CNFBYP = "NO" and V24 = "YES". Throws on failure. A step already done by an earlier, interrupted run
// (the table, a key) is not repeated, so an interrupted upgrade can finish.
void AddAlertsTable(StoreContext& ctx);

// Adds the secret fields' table to the data file when it lacks it. Throws on failure.
void AddCategorySecretsTable(StoreContext& ctx);

// Runs the upgrade when V24 is missing from vkKeys (code VK232), with the secret fields' table; a file
// already marked gets only that table when it lacks it. Returns false when the attempts failed.
bool UpgradeSchema(StoreContext& ctx, const UpgradeHooks& hooks);

} // namespace vk::store
