#pragma once

// The print button's flow: the warning, the page built in memory from the template, and the print through
// the printers, with or without the printer dialog. No window ever shows the page, no file holds it, and
// the flow waits in no event loop of its own: the page is complete before any dialog opens, so a change of
// the chosen entry meanwhile cannot reach it. Where no printer is installed the page can go to a PDF file
// that only its owner may read.

#include "entries/EntryRecord.h"
#include "platform/Ports.h"
#include "reports/ReportBuild.h"
#include "reports/ReportOptions.h"
#include "store/StoreContext.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QAbstractButton;
class QTextDocument;
class QWidget;

namespace vk::reports {

class PrintDevice;

struct PrintWiring {
    store::StoreContext& store;
    const entries::SelectedEntry& selected;
    const ReportOptions& options;
    platform::ModalRunner& modal;
    platform::FileDialogs& files;
    QWidget* window = nullptr;           // owns the dialogs
    QAbstractButton* button = nullptr;   // the print button: disabled while a print runs
    std::function<QString()> chosenText; // the entry list's selected text
    ProductTexts product;
};

// The page as a document, its relative references (the standard header picture) resolved against the
// program's folder.
std::unique_ptr<QTextDocument> pageDocument(const QString& html, const QString& programFolder);

// The page as PDF, in memory.
QByteArray pagePdf(QTextDocument& page);

// Writes bytes to path through a file only its owner may read, renamed into place, so that no moment
// exposes the content to others. Throws vk::Failure.
void writeOwnerOnly(const QString& path, const QByteArray& bytes);

class PrintFlow : public QObject {
    Q_OBJECT

public:
    PrintFlow(PrintWiring wiring, PrintDevice& device, QObject* parent = nullptr);

    // Where printouts go from now on (the system's printers unless a test says otherwise).
    void setDevice(PrintDevice& device) { m_device = &device; }
    bool running() const { return m_running; }

    // The print button: with an entry chosen, the warning; on Enter the print with the printer dialog.
    void printRequested();
    // Builds the page of the shown entry and prints it; with no printer installed, offers a PDF file.
    // False when nothing was printed or saved.
    bool printShownEntry(bool withDialog);

private:
    bool saveAsPdf(QTextDocument& page);

    PrintWiring m_w;
    PrintDevice* m_device;
    bool m_running = false;
};

} // namespace vk::reports
