#pragma once

// The reporting options: whether printouts carry the standard header picture or the company's own, and
// the own picture's file. Two rows of vkKeys in the security database, loaded for every account at start
// and saved from the reporting options screen.

#include "store/StoreContext.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace vk::reports {

struct ReportOptions {
    bool ownHeader = false;
    QString imagePath; // empty when none is chosen
    // Printing shows the printer dialog; off, the page goes straight to the default printer. A third row,
    // repDialog, that older files lack: a missing row is the dialog.
    bool printDialog = true;
    bool operator==(const ReportOptions&) const = default;
};

// repHeader as read: own header when the value, read as a number (leading blanks skipped, the longest
// numeric start taken), is 1; standard for any other number and for Null.
bool readsAsOwnHeader(const QVariant& stored);
// repImage as read: trimmed; Null is empty. The letter case is kept: paths are case-sensitive here.
QString readImagePath(const QVariant& stored);

// repDialog as read: only a value that is the number 0 turns the printer dialog off; a missing row, Null
// and any other value keep it.
bool readsAsPrintDialog(const std::optional<QVariant>& stored);

// Reads both rows into options (code VK228). A missing row fails the load; options then keeps what it had.
// The printer dialog's row may be missing.
bool LoadReportOptions(store::StoreContext& ctx, ReportOptions& options);

// Writes both rows (code VK207): "1" and the trimmed path for the own header, "0" and a single blank for
// the standard one. The path goes in exactly as given (an apostrophe included). On success options holds
// what was saved; after a failure it keeps what it had. The printer dialog's row is written with them.
bool SaveReportOptions(store::StoreContext& ctx, const ReportOptions& chosen, ReportOptions& options);

} // namespace vk::reports
