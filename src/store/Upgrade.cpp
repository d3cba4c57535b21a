#include "store/Upgrade.h"

#include "store/Engine.h"
#include "store/Retry.h"
#include "store/Schema.h"

#include <QScopeGuard>

namespace vk::store {

namespace {

bool hasKey(Database& db, const QString& key) {
    Recordset rs = db.openRecordset(QStringLiteral("SELECT * from vkKeys where Key = ") + quoted(key));
    const bool found = !rs.eof();
    rs.close();
    return found;
}

} // namespace

void AddAlertsTable(StoreContext& ctx) {
    Database data = openDataDb(ctx);
    // Without this test an upgrade stopped between the table and the keys would fail at the table on
    // every later start and never finish.
    if (!data.hasTable(QStringLiteral("Alerts")))
        data.createTable(QStringLiteral("Alerts"), {{QStringLiteral("AlertUser"), 255, true},
                                                    {QStringLiteral("AlertType"), 255, true},
                                                    {QStringLiteral("AlertPr"), 255, true}});
    data.close();

    Database security = openSecurityDb(ctx);
    if (!hasKey(security, QStringLiteral("CNFBYP")))
        security.execute(QStringLiteral("Insert into vkKeys ([Key], [KeyValue]) values ('CNFBYP','NO')"));
    if (!hasKey(security, QStringLiteral("V24")))
        security.execute(QStringLiteral("Insert into vkKeys ([Key], [KeyValue]) values ('V24','YES')"));
    security.close();
}

void AddCategorySecretsTable(StoreContext& ctx) {
    // Where the site's data lives: its folder's file or its schema on a server.
    Database data = openDataDb(ctx);
    if (!data.hasTable(CategorySecretsTable))
        createCategorySecretsTable(data);
    data.close();
}

bool UpgradeSchema(StoreContext& ctx, const UpgradeHooks& hooks) {
    bool upgraded = false;
    const bool ok = attempt(ctx, Code::VK232, [&] {
        {
            Database db = openSecurityDb(ctx);
            const bool marked = hasKey(db, QStringLiteral("V24"));
            db.close();
            if (marked) {
                // The secret fields' table came after the mark: a file upgraded before it gets it now.
                AddCategorySecretsTable(ctx);
                return;
            }
        }
        if (hooks.showUpgradeWindow)
            hooks.showUpgradeWindow();
        // Hidden however the attempt ends.
        const auto window = qScopeGuard([&hooks] {
            if (hooks.hideUpgradeWindow)
                hooks.hideUpgradeWindow();
        });
        AddAlertsTable(ctx);
        AddCategorySecretsTable(ctx);
        upgraded = true;
    });
    if (upgraded && hooks.reloadLocations)
        hooks.reloadLocations();
    return ok;
}

} // namespace vk::store
