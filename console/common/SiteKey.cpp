/*
 * Binds a site's key file to a check value kept in the site's system database, so that a replaced
 * or altered key file is refused before it encodes anything. createSiteKey writes a new key file
 * and then stores its check value. loadSiteKey reads the key file, compares its keyed hash with
 * the stored value, and only then hands the key out. A key that passed is cached per site folder,
 * together with the identities of the key file and the database, so later loads of unchanged files
 * skip the reading and the check. The cache is process-wide and guarded by one mutex.
 */
#include "SiteKey.h"

#include "ConsoleFiles.h"
#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QFile>
#include <QHash>
#include <array>
#include <mutex>
#include <sodium.h>

namespace zuvo {

namespace {

using vk::store::joinPath;

// The text the check value is made of; a new way of making it gets a new text.
constexpr unsigned char CheckContext[] = "zuvo site key check 1";

vk::Failure failure(FailureNumber number, const QString& text) {
    return vk::Failure(FailureSource, number, text);
}

vk::Failure mismatch(const QString& keyFile, const QString& site, const QString& why) {
    return failure(KeyMismatch, QStringLiteral("The key file '%1' does not belong to the site in '%2': %3. "
                                               "Nothing was encoded or decoded with it.")
                                    .arg(keyFile, site, why));
}

vk::Failure unchecked(const QString& keyFile, const QString& site, const QString& what) {
    return failure(KeyUnchecked, QStringLiteral("%1, so the key file '%2' cannot be trusted and is not used. "
                                                "If it is the site's own key, record its check value with: "
                                                "zuvo site seal '%3'")
                                     .arg(what, keyFile, site));
}

// The key file's identity is its own (lstat): a link put in its place is another file, never the key
// it points to.
bool identityOf(const QString& path, FileIdentity* identity, bool followLink = true) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    // With followLink false, lstat describes a link itself, so a link in the key's place never
    // matches a cached identity.
    if ((followLink ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        return false;
    *identity = FileIdentity::of(st);
    return true;
}

// A key that passed the check, with the two files it was checked on.
struct CheckedKey {
    // Taken from fstat of the opened key file, which is a regular file, so it matches what lstat
    // later reports for the same file.
    FileIdentity keyFile;
    // Taken before the check value was read, so a change to the database after that point shows up
    // as a different identity.
    FileIdentity database;
    std::shared_ptr<const ConsoleKey> key;
};

std::mutex& cacheLock() {
    static std::mutex lock;
    return lock;
}

// Keyed by the folder text exactly as passed. Two spellings of the same folder are two entries and
// are each checked once.
QHash<QString, CheckedKey>& cache() {
    static QHash<QString, CheckedKey> keys;
    return keys;
}

} // namespace

// The context text is hashed with the console key as the hash key, which keeps the stored value
// apart from any other hash of the same key. The size excludes the terminating zero byte of the
// array.
QString keyCheckOf(const ConsoleKey& key) {
    std::array<unsigned char, crypto_generichash_BYTES> check{};
    // A keyed hash is a pseudo-random function of the key: equal for the same key, and it tells nothing
    // about the key itself.
    crypto_generichash(check.data(), check.size(), CheckContext, sizeof CheckContext - 1, key.data(),
                       ConsoleKey::Size);
    std::array<char, 2 * crypto_generichash_BYTES + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), check.data(), check.size());
    // 32 hash bytes become 64 lower-case hex characters, the width of the kcValue column.
    return QString::fromLatin1(hex.data());
}

StoredKeyCheck readKeyCheck(vk::store::Engine& engine, const QString& siteFolder) {
    vk::store::Database db(engine, joinPath(siteFolder, vk::store::HostSystemDbFile));
    StoredKeyCheck stored;
    // Without the table the state keeps its default. With the table but no row, or only a blank
    // value, it is Missing. Only the first row is read.
    if (db.hasTable(KeyCheckTable)) {
        stored.state = StoredKeyCheck::Missing;
        auto rs = db.openRecordset(QStringLiteral("Select kcValue from %1").arg(KeyCheckTable));
        if (!rs.eof()) {
            stored.value = rs.field(0).toString().trimmed();
            if (!stored.value.isEmpty())
                stored.state = StoredKeyCheck::Present;
        }
        rs.close();
    }
    db.close();
    return stored;
}

void writeKeyCheck(vk::store::Engine& engine, const QString& siteFolder, const ConsoleKey& key) {
    vk::store::Database db(engine, joinPath(siteFolder, vk::store::HostSystemDbFile));
    // One transaction: a failure part way leaves the table as it was (closing rolls back).
    db.execute(QStringLiteral("BEGIN"));
    if (!db.hasTable(KeyCheckTable))
        db.createTable(KeyCheckTable, {{QStringLiteral("kcValue"), 64, false}});
    // All rows are removed first, so the table holds exactly one value after the commit.
    db.execute(QStringLiteral("Delete * from %1").arg(KeyCheckTable));
    db.execute(QStringLiteral("Insert into %1 (kcValue) values (%2)")
                   .arg(KeyCheckTable, vk::store::quoted(keyCheckOf(key))));
    db.execute(QStringLiteral("COMMIT"));
    db.close();
}

void createSiteKey(vk::store::Engine& engine, const QString& siteFolder) {
    // createKeyFile throws when the file exists, so an existing site's key is never replaced here.
    // If writeKeyCheck then fails, the new key file stays behind without a check value, and
    // loadSiteKey refuses it as unchecked.
    const auto key = createKeyFile(joinPath(siteFolder, KeyFileName));
    writeKeyCheck(engine, siteFolder, *key);
}

std::shared_ptr<const ConsoleKey> loadSiteKey(vk::store::Engine& engine, const QString& siteFolder) {
    if (siteFolder.trimmed().isEmpty())
        throw failure(
            KeyUnavailable,
            QStringLiteral("The console component was not told which site it serves, so it has no key"));
    const QString keyPath = joinPath(siteFolder, KeyFileName);
    const QString dbPath = joinPath(siteFolder, vk::store::HostSystemDbFile);

    FileIdentity keyNow, dbNow;
    // The fast path needs both files to exist. If either stat fails, the full path below reads the
    // files and reports the failure.
    if (identityOf(keyPath, &keyNow, false) && identityOf(dbPath, &dbNow)) {
        // The lock is held only for the lookup, never during file or database access.
        const std::lock_guard guard(cacheLock());
        const auto it = cache().constFind(siteFolder);
        if (it != cache().constEnd() && it->keyFile == keyNow && it->database == dbNow)
            return it->key;
    }

    // Throws for a link, a non-regular file, or a file that cannot be opened.
    const KeyFileContents file = readKeyFile(keyPath);
    // The database's identity before its check value is read: a change in between makes the next load
    // check again.
    if (!identityOf(dbPath, &dbNow))
        throw failure(KeyUnavailable, QStringLiteral("The site in '%1' has no system database %2, so its key "
                                                     "cannot be checked and is not used")
                                          .arg(siteFolder, vk::store::HostSystemDbFile));
    // A null key means a file of the wrong size. A 31-byte file is reported as 31 bytes against a
    // 32-byte key.
    if (!file.key)
        throw mismatch(keyPath, siteFolder,
                       QStringLiteral("it holds %1 bytes, and a key is %2 bytes")
                           .arg(file.identity.size)
                           .arg(ConsoleKey::Size));

    const StoredKeyCheck stored = readKeyCheck(engine, siteFolder);
    switch (stored.state) {
    case StoredKeyCheck::NoTable:
        throw unchecked(keyPath, siteFolder,
                        QStringLiteral("The site in '%1' keeps no check value of its key").arg(siteFolder));
    case StoredKeyCheck::Missing:
        throw unchecked(keyPath, siteFolder,
                        QStringLiteral("The check value of the key of the site in '%1' is missing from %2")
                            .arg(siteFolder, vk::store::HostSystemDbFile));
    case StoredKeyCheck::Present:
        break;
    }
    // Both sides are lower-case hex, so a check value stored in upper case still matches.
    if (keyCheckOf(*file.key) != stored.value.toLower())
        throw mismatch(keyPath, siteFolder,
                       QStringLiteral("it is not the key the site's check value was made of"));

    const std::lock_guard guard(cacheLock());
    // Replaces any earlier entry for this folder, so the cache holds only the identities of the
    // key file and database last checked.
    cache().insert(siteFolder, CheckedKey{file.identity, dbNow, file.key});
    return file.key;
}

} // namespace zuvo
