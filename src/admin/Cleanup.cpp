#include "admin/Cleanup.h"

#include "automation/ComponentRegistry.h"
#include "automation/Components.h"
#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/Retry.h"
#include "store/Schema.h"

namespace vk::admin {

namespace {
const QChar Dot(0x00B7);
const QString System = QStringLiteral("SYSTEM");
} // namespace

QString accountIdentity(const QString& name) {
    return name.trimmed().toUpper();
}

bool isOrphan(const QString& availability, const QString& owner, const QSet<QString>& knownAccounts) {
    if (availability != QStringLiteral("1") || owner == System)
        return false;
    const QString identity = accountIdentity(owner);
    return !identity.isEmpty() && !knownAccounts.contains(identity);
}

QString orphanLine(const Orphan& orphan) {
    return QStringLiteral(" ") + Dot + QString::number(orphan.key) + Dot + QStringLiteral(" : ") +
           orphan.owner;
}

std::optional<qint64> keyOfLine(const QString& line) {
    const qsizetype first = line.indexOf(Dot);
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
        orphans.clear();
        noAccounts = false;
        QSet<QString> known;
        {
            store::Database users(
                ctx.engine, store::joinPath(ctx.console.paths.hostUserDbFolder(), store::HostUserDbFile));
            store::Recordset rs = users.openRecordset(QStringLiteral("SELECT empName from EMPS"));
            for (; !rs.eof(); rs.moveNext())
                known.insert(accountIdentity(rs.field(0).toString()));
            rs.close();
            users.close();
        }
        known.remove(QString());
        if (known.isEmpty()) {
            noAccounts = true;
            return;
        }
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
    if (noAccounts) {
        ctx.messageBox.show(
            QStringLiteral("The list of accounts is empty, so every private entry would look like "
                           "an orphan.\r\n\r\nThe system cleanup has not been performed."),
            QStringLiteral("System Cleanup"), platform::Icon::Error);
        return ScanOutcome::NoAccounts;
    }
    return ScanOutcome::Scanned;
}

bool DeleteOrphans(store::StoreContext& ctx, const QList<Orphan>& orphans) {
    const bool ok = store::attempt(ctx, store::Code::VK208, [&] {
        store::Database db = store::openDataDb(ctx);
        store::Transaction tx(db);
        for (const Orphan& o : orphans) {
            const QString key = store::quoted(QString::number(o.key));
            db.execute(QStringLiteral("Delete * from PDF where pNum = ") + key);
            db.execute(QStringLiteral("Delete * from eAttach where eID = ") + key);
        }
        tx.commit();
        db.close();
    });
    if (ok)
        for (const Orphan& o : orphans)
            store::logEvent(ctx, QStringLiteral("System cleanup deleted entry %1 of the removed account %2.")
                                     .arg(QString::number(o.key), o.owner));
    return ok;
}

} // namespace vk::admin
