/*
 * Reads and writes the reporting options in vkKeys of the security database. Loading reads
 * repHeader and repImage, which must exist, and repDialog, which may not, into a local copy. It
 * copies that out only when every read succeeds. Saving normalises the choice, writes all three
 * rows in one transaction and copies it out only when store::attempt reports success.
 */
#include "reports/ReportOptions.h"

#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/Retry.h"
#include "store/Schema.h"

namespace vk::reports {

namespace {

// Key texts of the three vkKeys rows, quoted into every query with store::quoted.
const QString HeaderKey = QStringLiteral("repHeader");
const QString ImageKey = QStringLiteral("repImage");
const QString DialogKey = QStringLiteral("repDialog");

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

// The first row's KeyValue for key, nothing when there is no row.
std::optional<QVariant> readOptionalKey(store::Database& db, const QString& key) {
    store::Recordset rs =
        db.openRecordset(QStringLiteral("Select KeyValue from vkKeys where Key = ") + store::quoted(key));
    if (rs.eof())
        return std::nullopt;
    QVariant value = rs.field(QStringLiteral("KeyValue")).variant();
    rs.close();
    return value;
}

} // namespace

// Null, invalid or absent means the dialog. Otherwise the trimmed text must parse as a number
// equal to zero to turn it off: " 0 " and "0.0" give false, while "1", "" and "no" give true.
bool readsAsPrintDialog(const std::optional<QVariant>& stored) {
    if (!stored || stored->isNull() || !stored->isValid())
        return true;
    bool number = false;
    const double value = stored->toString().trimmed().toDouble(&number);
    return !number || value != 0.0;
}

bool readsAsOwnHeader(const QVariant& stored) {
    if (stored.isNull() || !stored.isValid())
        return false;
    // "1" is the own header; "0" and "2" are both standard.
    return store::leadingNumber(stored.toString()) == 1.0;
}

QString readImagePath(const QVariant& stored) {
    if (stored.isNull() || !stored.isValid())
        return {};
    return stored.toString().trimmed();
}

bool LoadReportOptions(store::StoreContext& ctx, ReportOptions& options) {
    // Every read goes into read first, so a throw from readKey leaves options as it was.
    return store::attempt(ctx, store::Code::VK228, [&] {
        store::Database db = store::openSecurityDb(ctx);
        ReportOptions read;
        read.ownHeader = readsAsOwnHeader(readKey(db, HeaderKey));
        read.imagePath = readImagePath(readKey(db, ImageKey));
        read.printDialog = readsAsPrintDialog(readOptionalKey(db, DialogKey));
        db.close();
        options = read;
    });
}

bool SaveReportOptions(store::StoreContext& ctx, const ReportOptions& chosen, ReportOptions& options) {
    ReportOptions saved;
    saved.ownHeader = chosen.ownHeader;
    // A standard header saves no path, so after a save options never keeps an old one.
    saved.imagePath = chosen.ownHeader ? chosen.imagePath.trimmed() : QString();
    saved.printDialog = chosen.printDialog;
    const bool ok = store::attempt(ctx, store::Code::VK207, [&] {
        store::Database db = store::openSecurityDb(ctx);
        store::Transaction transaction(db);
        const QString update = QStringLiteral("Update vkKeys SET KeyValue = %1 where Key = %2");
        db.execute(update.arg(store::quoted(saved.ownHeader ? QStringLiteral("1") : QStringLiteral("0")),
                              store::quoted(HeaderKey)));
        // The standard header stores a single blank, which readImagePath trims back to the empty
        // path on the next load.
        db.execute(update.arg(store::quoted(saved.ownHeader ? saved.imagePath : QStringLiteral(" ")),
                              store::quoted(ImageKey)));
        // A file from before the printer dialog's row has none: replaced as a whole, it is there after.
        db.execute(QStringLiteral("Delete * from vkKeys where Key = ") + store::quoted(DialogKey));
        // However many repDialog rows there were before, none included, exactly one remains.
        db.execute(QStringLiteral("Insert into vkKeys ([Key], [KeyValue]) values (%1, %2)")
                       .arg(store::quoted(DialogKey),
                            store::quoted(saved.printDialog ? QStringLiteral("1") : QStringLiteral("0"))));
        // The commit comes only after all four statements have run.
        transaction.commit();
        db.close();
    });
    if (ok)
        options = saved;
    return ok;
}

} // namespace vk::reports
