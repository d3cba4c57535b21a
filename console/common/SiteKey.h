#pragma once

// The key of a site and the check value that ties it to the site.
//
// A site keeps its key in "zuvo.key" and, in its system database "z_sdat.mdb", a check value of that key:
// a keyed BLAKE2b hash over a fixed text, which tells whether a key is the site's own without revealing
// anything about it. The check lies in the site's database rather than beside the key, so a key file
// copied from another site (even together with a file of its own) never passes.

#include "ConsoleKey.h"

#include <QString>
#include <memory>

namespace vk::store {
class Engine;
}

namespace zuvo {

// The table of z_sdat.mdb that keeps the check value: one row, column kcValue.
inline const QString KeyCheckTable = QStringLiteral("zKeyCheck");

// The check value of a key: 64 lower-case hexadecimal digits.
QString keyCheckOf(const ConsoleKey& key);

// What a site's system database says about the check value of its key.
struct StoredKeyCheck {
    enum State {
        NoTable, // a site made before sites kept a check value
        Missing, // the table is there but holds no value
        Present,
    } state = NoTable;
    QString value;
};
StoredKeyCheck readKeyCheck(vk::store::Engine& engine, const QString& siteFolder);

// Records the check value of key in the site's system database, replacing whatever row was there.
void writeKeyCheck(vk::store::Engine& engine, const QString& siteFolder, const ConsoleKey& key);

// Gives a new site its key: creates "zuvo.key" (never over an existing one) and records its check
// value. The site's system database must exist.
void createSiteKey(vk::store::Engine& engine, const QString& siteFolder);

// The key of the site in siteFolder, checked against the site's check value before it is handed out.
// Throws vk::Failure and hands out nothing:
// - KeyUnavailable: no folder given, or the key file or the system database cannot be read;
// - KeyMismatch: the key file does not hold exactly one key, or its key is not the one the check value
//   was made from (a key of another site, an altered or truncated file);
// - KeyUnchecked: the site keeps no check value (`zuvo site seal` records one).
// A checked key is read once per process and shared, until the key file or the system database is
// replaced or written to; then it is read and checked again.
std::shared_ptr<const ConsoleKey> loadSiteKey(vk::store::Engine& engine, const QString& siteFolder);

} // namespace zuvo
