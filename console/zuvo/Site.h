#pragma once

// A console site: one folder with the console's databases, key, company file and log folder, the add-in's
// databases and the equipment database.

#include "store/Schema.h"

#include <QString>
#include <optional>

namespace vk::store {
class Engine;
}

namespace zuvo {

// The accounts of a new site (passwords are the demo passwords of console/README.md).
const QList<vk::store::ConsoleAccount>& siteAccounts();
// The equipment items of a new site: ID, description.
const QList<QPair<QString, QString>>& siteEquipment();

// True when the folder already holds any file of a site.
bool holdsSite(const QString& folder);

// Makes a site in folder (created when missing), its data in the folder's files, or on the database
// server a connection string names (the folder then keeps the console's files, the key and the paths
// database). Throws CommandError when the folder or the server's schema holds a site already; on any other
// failure removes what it made and throws. Writes the site folder setting.
void createSite(vk::store::Engine& engine, const QString& folder, bool demo, const QString& server = {});

// Records the check value of the key of a site that keeps none (made before sites kept one, or lost it).
// The key must open the entries already stored in the site's data file, so a wrong key is never made
// the site's. Refuses (CommandError) a site whose check value belongs to another key. Returns what it did.
QString sealSite(vk::store::Engine& engine, const QString& folder);

// An account of the site's user database.
struct Account {
    QString name, password, role, title, number, email;
    QString employeeClass, workPhone, cellPhone; // read when the table has such columns
};

// The account of that name: the exact name, else the one account whose name matches without regard
// to letter case. Throws CommandError for an unknown account or a folder without a user database.
Account findAccount(vk::store::Engine& engine, const QString& folder, const QString& name);

// The folder as an absolute, clean path without a trailing slash.
QString siteFolderOf(const QString& folder);

} // namespace zuvo
