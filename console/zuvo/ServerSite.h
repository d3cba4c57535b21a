#pragma once

// A site whose data lives on a database server: the site folder keeps the console's files, the key and
// the paths database, whose data location names the server; the add-in's tables lie in the site's
// schema there.

#include <QString>

namespace vk::store {
class Engine;
}

namespace zuvo {

// Makes the site's tables on the server (its schema, as the connection's search path names it) and points
// the site's paths database at it. Throws CommandError when the schema holds a site's tables already.
void placeDataOnServer(vk::store::Engine& engine, const QString& folder, const QString& connection);

// Takes back what placeDataOnServer made on the server after a later step failed. Never throws.
void dropServerTables(vk::store::Engine& engine, const QString& connection) noexcept;

// Copies a folder site's data and options to the server in one transaction, checks that every table
// holds as many rows as the site's files and that every value of the entries decodes with the site's key,
// and only then makes the server the site's data location. The site's files are left as they were.
// Returns a summary line; throws CommandError (nothing changed) on any failure.
QString migrateSite(vk::store::Engine& engine, const QString& folder, const QString& connection);

} // namespace zuvo
