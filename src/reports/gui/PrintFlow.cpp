#include "reports/gui/PrintFlow.h"

#include "platform/Failure.h"
#include "platform/Logging.h"
#include "reports/gui/PrintConfirmScreen.h"
#include "reports/gui/PrintDevice.h"
#include "store/FileWrites.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QTextDocument>
#include <QUrl>

namespace vk::reports {

namespace {

const QString NoPrinterText =
    QStringLiteral("No printer is installed.\r\nSave the printout as a PDF file instead?\r\n\r\n"
                   "The file will hold the entry's passwords in plain text: keep it where only you can "
                   "read it, and delete it once it is no longer needed.");

Failure fileFailure(const QString& what, const QString& detail) {
    return Failure(QStringLiteral("Vorakeep"), 75, what + QStringLiteral(": ") + detail);
}

} // namespace

std::unique_ptr<QTextDocument> pageDocument(const QString& html, const QString& programFolder) {
    auto page = std::make_unique<QTextDocument>();
    const QUrl folder = QUrl::fromLocalFile(programFolder + QLatin1Char('/'));
    page->setBaseUrl(folder);
    // Printing lays out a copy of the document, which resolves its pictures against the document's own
    // address rather than the base: both must name the program's folder.
    page->setMetaInformation(QTextDocument::DocumentUrl, folder.toString());
    page->setHtml(html);
    return page;
}

QByteArray pagePdf(QTextDocument& page) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Vorakeep entry"));
        writer.setCreator(QStringLiteral("Vorakeep"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        page.print(&writer);
    }
    buffer.close();
    return buffer.data();
}

void writeOwnerOnly(const QString& path, const QByteArray& bytes) {
    // Owner-only even where it replaces a file that others could read.
    store::FileWriteOptions ownerOnly;
    ownerOnly.mode = 0600;
    const store::FileWrite written = store::writeWholeFile(path, bytes, ownerOnly);
    if (!written)
        throw fileFailure(path, written.reason);
}

PrintFlow::PrintFlow(PrintWiring wiring, PrintDevice& device, QObject* parent)
    : QObject(parent), m_w(std::move(wiring)), m_device(&device) {
    setObjectName(QStringLiteral("printFlow"));
}

void PrintFlow::printRequested() {
    if (m_running || m_w.chosenText().trimmed().isEmpty())
        return;
    PrintConfirmScreen confirm([this] { return !m_w.chosenText().trimmed().isEmpty(); }, m_w.window);
    if (m_w.modal.run(confirm) != QDialog::Accepted)
        return;
    // The reporting options may send printouts straight to the default printer.
    printShownEntry(m_w.options.printDialog);
}

bool PrintFlow::printShownEntry(bool withDialog) {
    if (m_running || !m_w.selected.valid())
        return false;
    // The print button is held disabled and the flow marked as running until this returns, however.
    m_running = true;
    const QPointer<QAbstractButton> button(m_w.button);
    const bool wasEnabled = button ? button->isEnabled() : true;
    if (button)
        button->setEnabled(false);
    const auto running = qScopeGuard([this, button, wasEnabled] {
        if (button)
            button->setEnabled(wasEnabled);
        m_running = false;
    });
    std::optional<QString> html;
    {
        platform::BusyScope busy(m_w.store.busy);
        html = BuildReport(m_w.store, m_w.selected, m_w.options, m_w.product);
    }
    if (!html)
        return false;
    try {
        std::unique_ptr<QTextDocument> page = pageDocument(*html, m_w.store.folders.programFolder);
        html->fill(QLatin1Char(' '));
        html.reset();
        if (!m_device->printerInstalled())
            return saveAsPdf(*page);
        const PrintResult result = m_device->print(*page, withDialog, m_w.window);
        // The printer dialog and the printing system give their own feedback; nothing more is said here.
        if (result == PrintResult::Failed)
            qCDebug(platform::lcSwallowed) << "print: the printer reported an error";
        return result == PrintResult::Printed;
    } catch (...) {
        reportConversionFailure(m_w.store, std::current_exception());
        return false;
    }
}

bool PrintFlow::saveAsPdf(QTextDocument& page) {
    platform::MessageBox& box = m_w.store.messageBox;
    if (box.show(NoPrinterText, QStringLiteral("No Printer"), platform::Icon::Question,
                 platform::Buttons::YesNo, platform::Answer::No) != platform::Answer::Yes)
        return false;
    QString path;
    for (;;) {
        path = m_w.files.saveFile(m_w.window, QStringLiteral("Save printout as PDF:"), QDir::homePath(),
                                  QStringLiteral("PDF files (*.pdf)"));
        if (path.trimmed().isEmpty())
            return false;
        if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            break; // the dialog asked already about the name it returned
        path += QStringLiteral(".pdf");
        // The dialog judged the name as typed: the name with its ending is asked about here.
        const QFileInfo target(path);
        if (!target.exists() && !target.isSymLink())
            break;
        if (box.show(QDir::toNativeSeparators(path) +
                         QStringLiteral(" already exists.\r\nDo you want to replace it?"),
                     QStringLiteral("Replace File"), platform::Icon::Exclamation, platform::Buttons::YesNo,
                     platform::Answer::No) == platform::Answer::Yes)
            break;
        // No: the dialog again, for another name (or a cancel).
    }
    try {
        platform::BusyScope busy(m_w.store.busy);
        writeOwnerOnly(path, pagePdf(page));
    } catch (const Failure& f) {
        box.show(QStringLiteral("The PDF file could not be written.\r\n(") + f.text() + QLatin1Char(')'),
                 QStringLiteral("Print"), platform::Icon::Error);
        return false;
    }
    box.show(
        QStringLiteral("The printout was saved to ") + QDir::toNativeSeparators(path) +
            QStringLiteral(".\r\nIt holds the entry's passwords in plain text: only your account may read "
                           "the file. Delete it once it is no longer needed."),
        QStringLiteral("Saved as PDF"), platform::Icon::Information);
    return true;
}

} // namespace vk::reports
