/*
 * Finds and handles private entries whose owner is no longer one of the console's accounts.
 * Account names come from the host user database and are compared by identity (trimmed,
 * upper-cased); each entry's availability and owner are decoded with the console component, and
 * rows sealed under another key are skipped, never listed or changed. The scans (ScanOrphans,
 * ListPrivateEntries) only read. DeleteOrphans and MakeEntriesPublic take their lists and check
 * every entry again inside one transaction, so what changed since the scan is left alone. Each
 * logs per entry only after the whole run succeeded.
 */
#include "admin/Cleanup.h"

#include "automation/ComponentRegistry.h"
#include "automation/Components.h"
#include "entries/EntryRecord.h"
#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/Retry.h"
#include "store/Schema.h"

#include <algorithm>

namespace vk::admin {

namespace {
// The middle dot that brackets the key in a list line, so keyOfLine can find the key again between
// the first two of them.
const QChar Dot(0x00B7);
// An owner stored exactly as this text is never an orphan; it is compared as stored, not by
// identity.
const QString System = QStringLiteral("SYSTEM");
// The identities of the console's accounts, the empty name left out.
QSet<QString> readKnownAccounts(store::StoreContext& ctx) {
    QSet<QString> known;
    store::Database users = store::openHostUserDb(ctx);
    store::Recordset rs = users.openRecordset(QStringLiteral("SELECT empName from EMPS"));
    for (; !rs.eof(); rs.moveNext())
        known.insert(accountIdentity(rs.field(0).toString()));
    rs.close();
    users.close();
    // A blank account name would make every ownerless entry look known by chance; it is dropped
    // here, and callers add the empty identity themselves after checking that real accounts exist.
    known.remove(QString());
    return known;
}

} // namespace

QString accountIdentity(const QString& name) {
    return name.trimmed().toUpper();
}

bool isOrphan(const QString& availability, const QString& owner, const QSet<QString>& knownAccounts) {
    // Only an entry whose decoded availability is exactly "1" can be an orphan; any other value,
    // including a blank one, is not.
    if (availability != QStringLiteral("1") || owner == System)
        return false;
    const QString identity = accountIdentity(owner);
    // An empty identity (an owner of only spaces, say) is never an orphan, whatever knownAccounts
    // holds.
    return !identity.isEmpty() && !knownAccounts.contains(identity);
}

QString orphanLine(const Orphan& orphan) {
    // For key 17 and owner JSMITH this gives " ·17· : JSMITH"; the owner goes out as stored, not
    // as its identity.
    return QStringLiteral(" ") + Dot + QString::number(orphan.key) + Dot + QStringLiteral(" : ") +
           orphan.owner;
}

std::optional<qint64> keyOfLine(const QString& line) {
    const qsizetype first = line.indexOf(Dot);
    // For " ·17· : JSMITH", first is 1 and second is 4, so the key is mid(2, 2), "17". A line with
    // fewer than two dots, or with non-digits between them, gives nullopt.
    const qsizetype second = first < 0 ? -1 : line.indexOf(Dot, first + 1);
    if (second < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 key = line.mid(first + 1, second - first - 1).toLongLong(&ok);
    return ok ? std::optional<qint64>(key) : std::nullopt;
}

ScanOutcome ScanOrphans(store::StoreContext& ctx, QList<Orphan>& orphans) {
    bool noAccounts = false;
    const bool ok = store::attempt(ctx, store::Code::VK209, [&] {
        // Both outputs are reset at the start of the body, so the list holds only this run's finds
        // and nothing the caller passed in.
        orphans.clear();
        noAccounts = false;
        QSet<QString> known = readKnownAccounts(ctx);
        if (known.isEmpty()) {
            noAccounts = true;
            return;
        }
        // Added only after the emptiness check, so a list of blank names still counts as no
        // accounts, while an ownerless entry is treated as known.
        known.insert(QString());
        auto host = store::consoleComponent(ctx);
        store::Database db = store::openDataDb(ctx);
        store::Recordset rs = db.openRecordset(QStringLiteral("Select pNum, sAvl, dtLB from PDF"));
        for (; !rs.eof(); rs.moveNext()) {
            QString availability;
            QString owner;
            try {
                availability = host->dcode(rs.field(1).toString());
                owner = host->dcode(rs.field(2).toString());
            } catch (const Failure& f) {
                // A value sealed under another key says nothing about its owner: never listed.
                if (automation::isUnreadableCode(f.number()))
                    continue;
                // Any other failure ends the scan and is left to store::attempt, which decides
                // what ok becomes.
                throw;
            }
            if (isOrphan(availability, owner, known))
                orphans.append({rs.field(0).toInteger(), owner});
        }
        rs.close();
        db.close();
    });
    if (!ok)
        return ScanOutcome::Failed;
    // The refusal is reported here, outside the body, and orphans stays empty.
    if (noAccounts) {
        ctx.messageBox.show(
            QStringLiteral("The list of accounts is empty, so every private entry would look like "
                           "an orphan.\r\n\r\nThe system cleanup has not been performed."),
            QStringLiteral("System Cleanup"), platform::Icon::Error);
        return ScanOutcome::NoAccounts;
    }
    return ScanOutcome::Scanned;
}

bool DeleteOrphans(store::StoreContext& ctx, const QList<Orphan>& orphans, QList<Orphan>* deleted) {
    QList<Orphan> removed;
    const bool ok = store::attempt(ctx, store::Code::VK208, [&] {
        removed.clear();
        store::Database db = store::openDataDb(ctx);
        store::Transaction tx(db);
        // What the scan saw may no longer hold: an account may be back, an entry public again or gone.
        // Both are read again under the write lock, and only what is still an orphan is deleted.
        QSet<QString> known = readKnownAccounts(ctx);
        // Returning before commit deletes nothing and leaves removed empty.
        if (known.isEmpty())
            return; // no account to compare with: every private entry would look orphaned
        known.insert(QString());
        auto host = store::consoleComponent(ctx);
        for (const Orphan& o : orphans) {
            // The key goes into each statement through store::quoted, and the same text selects,
            // deletes the entry and deletes its attachments.
            const QString key = store::quoted(QString::number(o.key));
            QString availability;
            QString owner;
            {
                store::Recordset rs =
                    db.openRecordset(QStringLiteral("Select sAvl, dtLB from PDF where pNum = ") + key);
                // The entry is gone since the scan; it is skipped and not counted as deleted.
                if (rs.eof())
                    continue;
                try {
                    availability = host->dcode(rs.field(0).toString());
                    owner = host->dcode(rs.field(1).toString());
                } catch (const Failure& f) {
                    if (automation::isUnreadableCode(f.number()))
                        continue;
                    throw;
                }
            }
            if (!isOrphan(availability, owner, known))
                continue;
            db.execute(QStringLiteral("Delete * from PDF where pNum = ") + key);
            // Attachment rows name their entry by its key in eID, so they go with it, inside the
            // same transaction.
            db.execute(QStringLiteral("Delete * from eAttach where eID = ") + key);
            removed.append({o.key, owner});
        }
        tx.commit();
        db.close();
    });
    // Logging waits until the transaction committed, so a rolled-back run logs nothing.
    if (ok)
        for (const Orphan& o : removed)
            store::logEvent(ctx, QStringLiteral("System cleanup deleted entry %1 of the removed account %2.")
                                     .arg(QString::number(o.key), o.owner));
    if (deleted)
        *deleted = ok ? removed : QList<Orphan>();
    return ok;
}

QString privateEntryLine(const PrivateEntry& entry) {
    QString line = orphanLine({entry.key, entry.owner});
    // With a stamp the line becomes " ·17· : JSMITH  (stamp)"; without one it is the plain orphan
    // line.
    if (!entry.changed.isEmpty())
        line += QStringLiteral("  (") + entry.changed + QLatin1Char(')');
    return line;
}

bool ListPrivateEntries(store::StoreContext& ctx, QList<PrivateEntry>& found) {
    return store::attempt(ctx, store::Code::VK209, [&] {
        found.clear();
        auto host = store::consoleComponent(ctx);
        store::Database db = store::openDataDb(ctx);
        store::Recordset rs = db.openRecordset(QStringLiteral("Select pNum, sAvl, dtLB, dtLU from PDF"));
        for (; !rs.eof(); rs.moveNext()) {
            PrivateEntry entry{rs.field(0).toInteger(), {}, {}};
            try {
                // Public entries are skipped before the owner is decoded; an unreadable
                // availability drops the row.
                if (entries::isPublic(host->dcode(rs.field(1).toString())))
                    continue;
                entry.owner = host->dcode(rs.field(2).toString());
            } catch (const Failure& f) {
                if (automation::isUnreadableCode(f.number()))
                    continue;
                throw;
            }
            // The date only helps to tell entries apart; an entry without a readable one is listed too.
            if (const store::Value changed = rs.field(3); !changed.isNull())
                try {
                    entry.changed = host->dcode(changed.toString());
                } catch (const Failure& f) {
                    if (!automation::isUnreadableCode(f.number()))
                        throw;
                }
            found.append(entry);
        }
        rs.close();
        db.close();
        // Owners that differ only in case or surrounding spaces sort together, and within one
        // owner the entries go by ascending key.
        std::stable_sort(found.begin(), found.end(), [](const PrivateEntry& a, const PrivateEntry& b) {
            const QString ia = accountIdentity(a.owner);
            const QString ib = accountIdentity(b.owner);
            return ia != ib ? ia < ib : a.key < b.key;
        });
    });
}

bool MakeEntriesPublic(store::StoreContext& ctx, const QList<PrivateEntry>& entries,
                       QList<PrivateEntry>* changed) {
    QList<PrivateEntry> made;
    const bool ok = store::attempt(ctx, store::Code::VK208, [&] {
        made.clear();
        store::Database db = store::openDataDb(ctx);
        store::Transaction tx(db);
        auto host = store::consoleComponent(ctx);
        for (const PrivateEntry& e : entries) {
            const QString key = store::quoted(QString::number(e.key));
            QString owner;
            {
                // The braces end the recordset before the row is updated.
                store::Recordset rs =
                    db.openRecordset(QStringLiteral("Select sAvl, dtLB from PDF where pNum = ") + key);
                if (rs.eof())
                    continue; // deleted meanwhile
                try {
                    if (entries::isPublic(host->dcode(rs.field(0).toString())))
                        continue; // public again already
                    owner = host->dcode(rs.field(1).toString());
                } catch (const Failure& f) {
                    if (automation::isUnreadableCode(f.number()))
                        continue;
                    throw;
                }
            }
            // The new availability is encoded with ecode, as the stored values are read with
            // dcode, and quoted into the statement.
            db.execute(QStringLiteral("Update PDF set sAvl = ") +
                       store::quoted(host->ecode(entries::availabilityText(false))) +
                       QStringLiteral(" where pNum = ") + key);
            // The owner is the one read under the lock; the stamp is taken from the caller's list.
            made.append({e.key, owner, e.changed});
        }
        tx.commit();
        db.close();
    });
    if (ok)
        for (const PrivateEntry& e : made)
            store::logEvent(ctx, QStringLiteral("System cleanup made the private entry %1 of %2 public.")
                                     .arg(QString::number(e.key), e.owner));
    // As in DeleteOrphans, a failed run hands back an empty list.
    if (changed)
        *changed = ok ? made : QList<PrivateEntry>();
    return ok;
}

} // namespace vk::admin
