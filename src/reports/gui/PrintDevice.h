#pragma once

// Where a printout goes: the printers of the system, through Qt's printing. The print flow talks to this
// interface so that tests can stand in for the printers without touching a real one.

#include <QString>

class QTextDocument;
class QWidget;

namespace vk::reports {

enum class PrintResult { Printed, Cancelled, Failed };

class PrintDevice {
public:
    virtual ~PrintDevice() = default;
    // Whether a printer is installed at all.
    virtual bool printerInstalled() const = 0;
    // Prints page: through the printer dialog (the user may cancel), or straight to the default printer.
    virtual PrintResult print(QTextDocument& page, bool withDialog, QWidget* parent) = 0;
};

// The system's printers through QPrinter and QPrintDialog.
class SystemPrinters final : public PrintDevice {
public:
    bool printerInstalled() const override;
    PrintResult print(QTextDocument& page, bool withDialog, QWidget* parent) override;
};

} // namespace vk::reports
