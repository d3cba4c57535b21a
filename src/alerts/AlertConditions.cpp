#include "alerts/AlertConditions.h"

#include "store/Engine.h"
#include "store/Retry.h"
#include "store/Schema.h"

namespace vk::alerts {

namespace {

struct StoredCondition {
    qint64 row;
    AlertCondition condition;
};

// Every row with its row number, so that a row found by a comparison made here can be removed exactly.
QList<StoredCondition> readConditions(store::Database& db) {
    QList<StoredCondition> rows;
    store::Recordset rs =
        db.openRecordset(QStringLiteral("Select rowid as vkRow, AlertType, AlertUser, AlertPr from Alerts"));
    for (; !rs.eof(); rs.moveNext())
        rows.append({rs.field(QStringLiteral("vkRow")).toInteger(),
                     {rs.field(QStringLiteral("AlertType")).toString().trimmed(),
                      rs.field(QStringLiteral("AlertUser")).toString().trimmed(),
                      rs.field(QStringLiteral("AlertPr")).toString().trimmed()}});
    rs.close();
    return rows;
}

void deleteRow(store::Database& db, qint64 row) {
    db.execute(QStringLiteral("Delete * from Alerts where rowid = ") + store::quoted(QString::number(row)));
}

} // namespace

bool sameName(const QString& a, const QString& b) {
    return a.trimmed().toCaseFolded() == b.trimmed().toCaseFolded();
}

std::optional<QList<AlertCondition>> LoadAlertList(store::StoreContext& ctx) {
    QList<AlertCondition> list;
    const bool ok = store::attempt(ctx, store::Code::VK233, [&] {
        list.clear();
        store::Database db = store::openDataDb(ctx);
        for (const StoredCondition& s : readConditions(db))
            list.append(s.condition);
        db.close();
    });
    if (!ok)
        return std::nullopt;
    return list;
}

std::optional<QStringList> LoadAlertUsers(store::StoreContext& ctx) {
    QStringList names;
    const bool ok = store::attempt(ctx, store::Code::VK235, [&] {
        names.clear();
        store::Database db = store::openHostUserDb(ctx);
        store::Recordset rs = db.openRecordset(QStringLiteral("SELECT empName from EMPS"));
        for (; !rs.eof(); rs.moveNext()) {
            const QString name = rs.field(QStringLiteral("empName")).toString().trimmed();
            // A blank name is no account anyone could be told as.
            if (!name.isEmpty())
                names.append(name);
        }
        rs.close();
        db.close();
    });
    if (!ok)
        return std::nullopt;
    return names;
}

bool DeleteAlert(store::StoreContext& ctx, const AlertCondition& condition) {
    return store::attempt(ctx, store::Code::VK234, [&] {
        store::Database db = store::openDataDb(ctx);
        store::Transaction tx(db);
        for (const StoredCondition& s : readConditions(db))
            if (sameName(s.condition.user, condition.user) && sameName(s.condition.type, condition.type) &&
                sameName(s.condition.priority, condition.priority))
                deleteRow(db, s.row);
        tx.commit();
        db.close();
    });
}

SaveOutcome SaveAlertCondition(store::StoreContext& ctx, const AlertCondition& chosen,
                               const std::optional<AlertCondition>& previous) {
    const QString user = chosen.user.trimmed();
    const QString type = chosen.type.trimmed();
    const QString priority = chosen.priority.trimmed();
    // An edit that keeps its account and type (in whatever letter case they were listed) only changes
    // the priority: its own row is no duplicate.
    const bool keepsIdentity = previous && sameName(previous->user, user) && sameName(previous->type, type);
    bool exists = false;
    const bool ok = store::attempt(ctx, store::Code::VK236, [&] {
        exists = false;
        store::Database db = store::openDataDb(ctx);
        // The test and the write under one write lock: no other workstation adds the same condition
        // in between, and an edit never loses its old row without the new one.
        store::Transaction tx(db);
        const QList<StoredCondition> rows = readConditions(db);
        if (!keepsIdentity) {
            for (const StoredCondition& s : rows)
                if (sameName(s.condition.user, user) && sameName(s.condition.type, type)) {
                    exists = true;
                    return;
                }
        }
        if (previous)
            for (const StoredCondition& s : rows)
                if (sameName(s.condition.user, previous->user) && sameName(s.condition.type, previous->type))
                    deleteRow(db, s.row);
        db.execute(QStringLiteral("Insert into Alerts (AlertUser, AlertType, AlertPr) values (%1,%2,%3)")
                       .arg(store::quoted(user), store::quoted(type), store::quoted(priority)));
        tx.commit();
        db.close();
    });
    if (!ok)
        return SaveOutcome::Failed;
    return exists ? SaveOutcome::Exists : SaveOutcome::Saved;
}

} // namespace vk::alerts
