/*
 * Implements the printer interface over Qt's printing. A printer counts as installed when the
 * system lists any printer name.
 */
#include "reports/gui/PrintDevice.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

namespace vk::reports {

bool SystemPrinters::printerInstalled() const {
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

PrintResult SystemPrinters::print(QTextDocument& page, bool withDialog, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Vorakeep entry"));
    if (withDialog) {
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        if (dialog.exec() != QDialog::Accepted)
            return PrintResult::Cancelled;
    }
    page.print(&printer);
    // A cancelled dialog has already returned, so only an error state left after printing counts
    // as Failed.
    return printer.printerState() == QPrinter::Error ? PrintResult::Failed : PrintResult::Printed;
}

} // namespace vk::reports
