/*
 * Raises alerts for one entry change. Each Alerts row whose type matches the action becomes one
 * CAlert call on a freshly created console host component. This happens inside store::attempt. The
 * list `sent` outlives failed attempts, so a retry skips as many equal alerts as were already
 * handed over. Alerts count as equal when recipient and priority match. alertPriority and
 * reminderDays turn stored text into the numbers CAlert takes.
 */
#include "alerts/AlertStore.h"

#include "automation/ComponentRegistry.h"
#include "categories/Categories.h"
#include "platform/DatePicture.h"
#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/Retry.h"
#include "store/Schema.h"

#include <QList>
#include <cmath>
#include <limits>

namespace vk::alerts {

namespace {

struct Kind {
    QString type;     // AlertType of its conditions
    QString sentence; // the message's first line
    QString verb;
};

// Deleted, and any value outside the enum, fall through to the deleted kind.
const Kind& kindOf(AlertAction action) {
    static const QString lead =
        QStringLiteral("This is a system-invoked alert to inform you that the following item has been ");
    static const Kind added{QStringLiteral("ADDED"), lead + QStringLiteral("added:"),
                            QStringLiteral("Added by ")};
    static const Kind edited{QStringLiteral("EDITED"), lead + QStringLiteral("edited:"),
                             QStringLiteral("Edited by ")};
    static const Kind deleted{QStringLiteral("DELETED"), lead + QStringLiteral("deleted:"),
                              QStringLiteral("Deleted by ")};
    switch (action) {
    case AlertAction::Added:
        return added;
    case AlertAction::Edited:
        return edited;
    case AlertAction::Deleted:
        break;
    }
    return deleted;
}

// An alert as the console receives it from one condition; the rest of the call is the same for all.
struct Sent {
    QString recipient;
    qint16 priority;
    // The defaulted comparison matches recipient and priority; removeOne below relies on it.
    bool operator==(const Sent&) const = default;
};

} // namespace

// Example: "  high " becomes "HIGH" and gives 2; "", "LOW" or "none" give 4.
qint16 alertPriority(const QString& alertPr) {
    const QString p = alertPr.trimmed().toUpper();
    if (p == QStringLiteral("URGENT"))
        return 1;
    if (p == QStringLiteral("HIGH"))
        return 2;
    if (p == QStringLiteral("MEDIUM"))
        return 3;
    return 4;
}

// Example: " 2.5 " parses to 2.5 and rounds to 2, since nearbyint in the default mode rounds
// halves to even. "40000" exceeds the 16-bit range and throws Overflow (6); "abc" throws Type
// mismatch (13).
int reminderDays(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        throw Failure(QStringLiteral("Vorakeep"), 13, QStringLiteral("Type mismatch"));
    const double rounded = std::nearbyint(value);
    if (rounded > std::numeric_limits<qint16>::max() || rounded < std::numeric_limits<qint16>::min())
        throw Failure(QStringLiteral("Vorakeep"), 6, QStringLiteral("Overflow"));
    return static_cast<int>(rounded);
}

void RaiseAlert(store::StoreContext& ctx, AlertAction action, const QString& description) {
    const Kind& kind = kindOf(action);
    const automation::HostContext& console = ctx.console;
    const QString item = categories::fromStored(description);
    // One reading of the clock for the whole call: a retry builds the same message and due date.
    const QDateTime now = ctx.clock.now();
    // The date uses the console's date format; the time is always 12-hour with AM/PM.
    const QString stamp = platform::formatDatePicture(console.flags.dateFormat(), now) + QLatin1Char(' ') +
                          platform::formatDatePicture(QStringLiteral("hh:mm:ss AM/PM"), now);
    const QString message = kind.sentence + QStringLiteral("\r\n\r\n") + item + QStringLiteral("\r\n") +
                            kind.verb + console.user.accountName() + QStringLiteral(" on: ") + stamp;
    const QString handedBack = action == AlertAction::Deleted ? QString() : item;

    // What earlier attempts of this call handed over: a retry passes over as many equal alerts.
    QList<Sent> sent;
    store::attempt(ctx, store::Code::VK704, [&] {
        auto host = ctx.components.createHost();
        host->setDTFormat(console.flags.dateFormat());
        store::Database db = store::openDataDb(ctx);
        // Each attempt starts from a fresh copy of everything sent so far. Example: rows ANN/2,
        // ANN/2, BOB/4; the first attempt sends ANN/2 and then fails. The retry skips one ANN/2
        // and sends the second ANN/2 and BOB/4.
        QList<Sent> already = sent;
        store::Recordset rs = db.openRecordset(QStringLiteral("Select * from Alerts where AlertType = ") +
                                               store::quoted(kind.type));
        for (; !rs.eof(); rs.moveNext()) {
            // The recipient is upper-cased, so conditions whose account names differ only in ASCII
            // letter case count as one alert when matching sends.
            const Sent alert{rs.field(QStringLiteral("AlertUser")).toString().trimmed().toUpper(),
                             alertPriority(rs.field(QStringLiteral("AlertPr")).toString())};
            if (already.removeOne(alert))
                continue;
            // Read for each alert, as a condition may be the first: no condition, no reading.
            const QDate due = now.date().addDays(reminderDays(console.flags.reminderDays()));
            host->CAlert(
                console.paths.alertReminderPath(), console.paths.hostUserDbFolder(),
                console.user.accountNumber(), console.user.accountName(), AlertSender, alert.recipient,
                platform::formatDatePicture(QStringLiteral("MM/dd/yyyy"), QDateTime(due, QTime(0, 0))),
                alert.priority, message, AlertProgId, handedBack);
            sent.append(alert);
        }
        rs.close();
        db.close();
        // The component is released at the end of each attempt; a retry creates a new one.
        host.reset();
    });
}

} // namespace vk::alerts
