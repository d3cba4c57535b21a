#pragma once

// A site whose data database has the Alerts table and whose console lists a few accounts, among them
// names with letters outside ASCII and with an apostrophe; with helpers to store and read conditions.

#include "SiteFixture.h"
#include "alerts/AlertConditions.h"
#include "store/Engine.h"
#include "store/Schema.h"
#include "store/Upgrade.h"

#include <QStringList>
#include <algorithm>

namespace vk::test {

class AlertConditionSite : public SiteFixture {
public:
    AlertConditionSite() {
        store::AddAlertsTable(state->store);
        QList<store::ConsoleAccount> accounts;
        for (const char* name : {"jsmith", "MARY", "Jürgen", "O'Brien", "ADMIN"})
            accounts.append(
                {QString::fromUtf8(name), QStringLiteral("pw"), QStringLiteral("1"), {}, {}, {}, {}, {}, {}});
        store::createHostUserDb(engine, folder(), accounts);
        state->console.paths.item[5] = folder();
        ports.messageBox.shown.clear();
    }

    // Rows written as "TYPE|user|PRIORITY", values stored exactly as given.
    void store(const QStringList& rows) {
        store::Database db(engine, file(store::DataDbFile));
        for (const QString& row : rows) {
            const QStringList v = row.split(QLatin1Char('|'));
            db.execute(
                QStringLiteral("Insert into Alerts (AlertType, AlertUser, AlertPr) values (%1, %2, %3)")
                    .arg(store::quoted(v.value(0)), store::quoted(v.value(1)), store::quoted(v.value(2))));
        }
        db.close();
    }

    // Every stored row as "TYPE|user|PRIORITY", exactly as stored, sorted.
    QStringList stored() {
        QStringList rows;
        store::Database db(engine, file(store::DataDbFile));
        store::Recordset rs = db.openRecordset(QStringLiteral("Select * from Alerts"));
        for (; !rs.eof(); rs.moveNext())
            rows << QStringList{rs.field(QStringLiteral("AlertType")).toString(),
                                rs.field(QStringLiteral("AlertUser")).toString(),
                                rs.field(QStringLiteral("AlertPr")).toString()}
                        .join(QLatin1Char('|'));
        rs.close();
        db.close();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    static alerts::AlertCondition condition(const QString& row) {
        const QStringList v = row.split(QLatin1Char('|'));
        return {v.value(0), v.value(1), v.value(2)};
    }
};

inline QStringList sorted(QStringList rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace vk::test
