#include "reports/ReportOptions.h"

#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/Retry.h"
#include "store/Schema.h"

namespace vk::reports {

namespace {

const QString HeaderKey = QStringLiteral("repHeader");
const QString ImageKey = QStringLiteral("repImage");

// The first row's KeyValue for key; a missing row is a failure, as the field of an empty record set is.
QVariant readKey(store::Database& db, const QString& key) {
    store::Recordset rs =
        db.openRecordset(QStringLiteral("Select KeyValue from vkKeys where Key = ") + store::quoted(key));
    if (rs.eof())
        throw Failure(QStringLiteral("Vorakeep"), 3021, QStringLiteral("No current record (%1)").arg(key));
    QVariant value = rs.field(QStringLiteral("KeyValue")).variant();
    rs.close();
    return value;
}

} // namespace

bool readsAsOwnHeader(const QVariant& stored) {
    if (stored.isNull() || !stored.isValid())
        return false;
    return store::leadingNumber(stored.toString()) == 1.0;
}

QString readImagePath(const QVariant& stored) {
    if (stored.isNull() || !stored.isValid())
        return {};
    return stored.toString().trimmed();
}

bool LoadReportOptions(store::StoreContext& ctx, ReportOptions& options) {
    return store::attempt(ctx, store::Code::VK228, [&] {
        store::Database db = store::openSecurityDb(ctx);
        ReportOptions read;
        read.ownHeader = readsAsOwnHeader(readKey(db, HeaderKey));
        read.imagePath = readImagePath(readKey(db, ImageKey));
        db.close();
        options = read;
    });
}

bool SaveReportOptions(store::StoreContext& ctx, const ReportOptions& chosen, ReportOptions& options) {
    ReportOptions saved;
    saved.ownHeader = chosen.ownHeader;
    saved.imagePath = chosen.ownHeader ? chosen.imagePath.trimmed() : QString();
    const bool ok = store::attempt(ctx, store::Code::VK207, [&] {
        store::Database db = store::openSecurityDb(ctx);
        store::Transaction transaction(db);
        const QString update = QStringLiteral("Update vkKeys SET KeyValue = %1 where Key = %2");
        db.execute(update.arg(store::quoted(saved.ownHeader ? QStringLiteral("1") : QStringLiteral("0")),
                              store::quoted(HeaderKey)));
        db.execute(update.arg(store::quoted(saved.ownHeader ? saved.imagePath : QStringLiteral(" ")),
                              store::quoted(ImageKey)));
        transaction.commit();
        db.close();
    });
    if (ok)
        options = saved;
    return ok;
}

} // namespace vk::reports
