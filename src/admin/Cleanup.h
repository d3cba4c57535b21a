#pragma once

// The system clean-up: private entries whose owner is no longer one of the console's accounts, which
// nobody can see any more, found and deleted.

#include "store/StoreContext.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace vk::admin {

struct Orphan {
    qint64 key = 0;
    QString owner; // as stored
};

// An account name as the clean-up compares it: trimmed and upper-cased (letters beyond ASCII included).
QString accountIdentity(const QString& name);

// Whether an entry of that decoded availability and owner is an orphan, given the identities of the
// known accounts (the empty name is always known, so an entry without an owner never is one).
bool isOrphan(const QString& availability, const QString& owner, const QSet<QString>& knownAccounts);

// The list line of an orphan: " ·17· : JSMITH"; and the key read back from such a line.
QString orphanLine(const Orphan& orphan);
std::optional<qint64> keyOfLine(const QString& line);

enum class ScanOutcome { Scanned, NoAccounts, Failed };

// Reads the console's accounts and the entries (code VK209) and returns the orphans in table order.
// With no account to compare with, every private entry would look orphaned: the scan refuses
// (NoAccounts) and lists nothing.
ScanOutcome ScanOrphans(store::StoreContext& ctx, QList<Orphan>& orphans);

// Deletes the orphans and their attachment rows in one transaction (code VK208) and logs each deleted
// key with its former owner. Returns whether the deletion was made.
bool DeleteOrphans(store::StoreContext& ctx, const QList<Orphan>& orphans);

} // namespace vk::admin
