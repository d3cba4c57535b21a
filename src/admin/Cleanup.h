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

// Deletes the listed entries that are still orphans, with their attachment rows, in one transaction
// (code VK208): the accounts and each entry's availability and owner are read again inside it, so an
// entry whose account came back since the scan stays. Logs each deleted key with its former owner.
// Returns whether the deletion ran; deleted, when given, gets the entries it deleted.
bool DeleteOrphans(store::StoreContext& ctx, const QList<Orphan>& orphans, QList<Orphan>* deleted = nullptr);

// A private entry as the administrator may see it: whose it is and when it last changed, nothing of its
// values.
struct PrivateEntry {
    qint64 key = 0;
    QString owner;   // as stored
    QString changed; // the last-change stamp as stored
};

// The line of a private entry in the clean-up screen's list: " ·17· : JSMITH  (03/14/2015 02:05:09 pm)".
QString privateEntryLine(const PrivateEntry& entry);

// Every private entry of the data database, by owner and then key (code VK209). Rows that do not decode
// are left out.
bool ListPrivateEntries(store::StoreContext& ctx, QList<PrivateEntry>& found);

// Makes the given entries public again in one transaction (code VK208), each only when it is still
// private under the write lock, and logs each one with its owner. Returns whether the change ran;
// changed, when given, gets the entries it made public.
bool MakeEntriesPublic(store::StoreContext& ctx, const QList<PrivateEntry>& entries,
                       QList<PrivateEntry>* changed = nullptr);

} // namespace vk::admin
