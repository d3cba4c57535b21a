#include "GuiSite.h"
#include "addin/MainWindow.h"
#include "entries/MainWindowNames.h"
#include "reports/ReportTemplate.h"
#include "reports/gui/ImageViewer.h"
#include "reports/gui/PrintDevice.h"
#include "reports/gui/PrintFlow.h"
#include "reports/gui/ReportingOptionsScreen.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>
#include <sys/stat.h>

using namespace vk;
using platform::Answer;

namespace n = entries::names::frmMain;

namespace {

// Printers that take the page's text instead of paper, and note how the print went.
class RecordingPrinters final : public reports::PrintDevice {
public:
    bool printerInstalled() const override { return installed; }
    reports::PrintResult print(QTextDocument& page, bool withDialog, QWidget*) override {
        pages.append(page.toPlainText());
        dialogs.append(withDialog);
        buttonEnabledMeanwhile = button && button->isEnabled();
        return result;
    }
    bool installed = true;
    reports::PrintResult result = reports::PrintResult::Printed;
    QStringList pages;
    QList<bool> dialogs;
    QPushButton* button = nullptr;
    bool buttonEnabledMeanwhile = true;
};

// Files in a folder, hidden ones included.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The main window of a site with the usual entries, the shipped template and picture in the program
// folder, BANK LOGIN chosen, and recording printers in place of the system's.
struct PrintSite : test::MainOnSite {
    explicit PrintSite(const std::function<void(test::GuiSite&)>& prepare = {})
        : MainOnSite([prepare](test::GuiSite& s) {
              for (const QString& name : {QStringLiteral("tblpnt.htm"), QStringLiteral("vkm.jpg")})
                  if (!QFile::copy(QStringLiteral(VK_REPORT_DIR "/") + name, s.file(name)))
                      qFatal("cannot copy %s", qPrintable(name));
              if (prepare)
                  prepare(s);
          }) {
        flow = window->findChild<reports::PrintFlow*>(QStringLiteral("printFlow"));
        if (!flow)
            qFatal("no print flow");
        flow->setDevice(printers);
        printers.button = printButton();
        select(QStringLiteral("BANK LOGIN"));
    }
    QPushButton* printButton() { return window->button(n::Command4); }
    test::ScriptedMessageBox& box() { return site.ports.messageBox; }
    // Queues what happens in the warning: a key pressed on it.
    void answerWarning(Qt::Key key) {
        site.ports.modal.callbacks.append([key](QDialog& d) { QTest::keyClick(&d, key); });
    }

    reports::PrintFlow* flow = nullptr;
    RecordingPrinters printers;
};

// pdftotext's reading of a PDF file (poppler-utils, installed by scripts/setup.sh).
QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestPrint : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void printButtonRule_data();
    void printButtonRule();
    void warningEscapeAndEnter();
    void nothingChosen();
    void printedPageHoldsTheEntry();
    void markupPrintsAsText();
    void printToPdf();
    void pdfReplacesAReadableFile();
    void pdfEndingAddedAsksBeforeReplacing_data();
    void pdfEndingAddedAsksBeforeReplacing();
    void printDialogOption_data();
    void printDialogOption();
    void pdfHeaderPicture_data();
    void pdfHeaderPicture();
    void pdfDeclined_data();
    void pdfDeclined();
    void failedPrintLeavesNothing();
    void reportingOptionsLoadAndSave();
    void reportingOptionsChoosePicture_data();
    void reportingOptionsChoosePicture();
    void reportingOptionsBlankAndCancel();
    void imageViewer();
    void imageViewerActions_data();
    void imageViewerActions();

private:
    QTemporaryDir m_temp;
};

// A temporary folder of the test's own, so that any file the print leaves behind there shows.
void TestPrint::initTestCase() {
    QVERIFY(m_temp.isValid());
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    QCOMPARE(QDir::tempPath(), QDir(m_temp.path()).canonicalPath());
}

// The print button's state after start-up, by role and the two print options.
void TestPrint::printButtonRule_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("roPrint");
    QTest::addColumn<QString>("adminPrint");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("admin, both off") << "2"
                                     << "0"
                                     << "0" << true;
    QTest::newRow("admin, admin only") << "2"
                                       << "0"
                                       << "1" << true;
    QTest::newRow("regular, both off") << "1"
                                       << "0"
                                       << "0" << true;
    QTest::newRow("regular, admin only") << "1"
                                         << "0"
                                         << "1" << false;
    QTest::newRow("regular, read-only on") << "1"
                                           << "1"
                                           << "0" << true;
    QTest::newRow("read-only, both off") << "0"
                                         << "0"
                                         << "0" << false;
    QTest::newRow("read-only, read-only on") << "0"
                                             << "1"
                                             << "0" << true;
    QTest::newRow("read-only, both on") << "0"
                                        << "1"
                                        << "1" << false;
    QTest::newRow("other role, both off") << "7"
                                          << "0"
                                          << "0" << true;
    QTest::newRow("other role, admin only") << "7"
                                            << "1"
                                            << "1" << false;
}

void TestPrint::printButtonRule() {
    QFETCH(QString, role);
    QFETCH(QString, roPrint);
    QFETCH(QString, adminPrint);
    QFETCH(bool, enabled);
    PrintSite s([&](test::GuiSite& site) {
        site.st().console.user.item[14] = role;
        site.setOption(QStringLiteral("ROPrint"), roPrint);
        site.setOption(QStringLiteral("AdminPrint"), adminPrint);
    });
    QCOMPARE(s.printButton()->isEnabled(), enabled);
}

// Esc on the warning prints nothing; Enter prints through the printer dialog, with the button disabled
// while the print runs and enabled again after it.
void TestPrint::warningEscapeAndEnter() {
    PrintSite s;
    s.answerWarning(Qt::Key_Escape);
    QTest::mouseClick(s.printButton(), Qt::LeftButton);
    QCOMPARE(s.site.ports.modal.ran, QStringList{QStringLiteral("frmPrintConfirm")});
    QVERIFY(s.printers.pages.isEmpty());

    s.site.ports.modal.callbacks.append([](QDialog& d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("CAUTION!"));
        auto* go = d.findChild<QPushButton*>(QStringLiteral("Command20"));
        QVERIFY(go && go->isDefault());
        QTest::keyClick(&d, Qt::Key_Return);
    });
    QTest::mouseClick(s.printButton(), Qt::LeftButton);
    QCOMPARE(s.printers.pages.size(), 1);
    QCOMPARE(s.printers.dialogs, QList<bool>{true});
    QVERIFY(!s.printers.buttonEnabledMeanwhile);
    QVERIFY(s.printButton()->isEnabled());
    QVERIFY(!s.flow->running());
    QVERIFY(s.box().shown.isEmpty());
}

// Without a chosen entry the button shows nothing; an entry unchosen while the warning is up keeps the
// warning open.
void TestPrint::nothingChosen() {
    PrintSite s;
    s.site.ports.modal.callbacks.append([&s](QDialog& d) {
        s.list()->setCurrentItem(nullptr);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Command20")), Qt::LeftButton);
        QVERIFY(d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    });
    QTest::mouseClick(s.printButton(), Qt::LeftButton);
    QVERIFY(s.printers.pages.isEmpty());

    s.site.ports.modal.ran.clear();
    QTest::mouseClick(s.printButton(), Qt::LeftButton);
    QVERIFY(s.site.ports.modal.ran.isEmpty());
    QVERIFY(s.printers.pages.isEmpty());
}

void TestPrint::printedPageHoldsTheEntry() {
    PrintSite s;
    s.answerWarning(Qt::Key_Return);
    QTest::mouseClick(s.printButton(), Qt::LeftButton);
    QCOMPARE(s.printers.pages.size(), 1);
    const QString page = s.printers.pages.first();
    for (const QString& expected :
         {QStringLiteral("BANK LOGIN"), QStringLiteral("WEB SITE"), QStringLiteral("www.bank.example"),
          QStringLiteral("s3cret"), QStringLiteral("Main account."), QStringLiteral("Public"),
          QStringLiteral("Printed by jsmith"), QStringLiteral("company 1")})
        QVERIFY2(page.contains(expected), qPrintable(expected + QStringLiteral(" in ") + page));
    QVERIFY(!page.contains(QStringLiteral("_F")));
}

// A password with markup characters prints exactly as stored; a stored script is text on the page.
void TestPrint::markupPrintsAsText() {
    const QString password = QStringLiteral("a<b&c>\"d'");
    const QString script = QStringLiteral("<script>alert('x')</script><b>bold</b>");
    PrintSite s([&](test::GuiSite& site) {
        site.add({QStringLiteral("Markup"),
                  QStringLiteral("WEB SITE"),
                  {script, QStringLiteral("u"), password, {}},
                  {}});
    });
    s.select(QStringLiteral("MARKUP"));
    s.answerWarning(Qt::Key_Return);
    QTest::mouseClick(s.printButton(), Qt::LeftButton);
    QCOMPARE(s.printers.pages.size(), 1);
    QVERIFY2(s.printers.pages.first().contains(password), qPrintable(s.printers.pages.first()));
    QVERIFY(s.printers.pages.first().contains(script));
}

// With no printer installed the page goes to a PDF file the user names, readable by its owner only; the
// program folder and the temporary folder hold nothing new afterwards.
void TestPrint::printToPdf() {
    PrintSite s;
    s.printers.installed = false;
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("bank"));
    const QStringList programBefore = filesIn(s.site.folder());
    s.answerWarning(Qt::Key_Return);
    s.box().answers = {Answer::Yes, Answer::Ok};
    s.site.ports.files.answers = {pdf};
    QTest::mouseClick(s.printButton(), Qt::LeftButton);

    QCOMPARE(s.box().shown.size(), 2);
    QCOMPARE(s.box().shown.at(0).title, QStringLiteral("No Printer"));
    QVERIFY(s.box().shown.at(0).text.contains(QStringLiteral("plain text")));
    QCOMPARE(s.box().shown.at(1).title, QStringLiteral("Saved as PDF"));
    QVERIFY(s.box().shown.at(1).text.contains(QStringLiteral("plain text")));
    QVERIFY(s.printers.pages.isEmpty());

    const QString file = pdf + QStringLiteral(".pdf");
    QCOMPARE(filesIn(out.path()), QStringList{QStringLiteral("bank.pdf")});
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    const QString text = pdfText(file);
    for (const QString& expected : {QStringLiteral("BANK LOGIN"), QStringLiteral("www.bank.example"),
                                    QStringLiteral("s3cret"), QStringLiteral("jsmith@bank.example")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text));

    QCOMPARE(filesIn(s.site.folder()), programBefore);
    QCOMPARE(filesIn(m_temp.path()), QStringList());
    QCOMPARE(filesIn(qEnvironmentVariable("XDG_RUNTIME_DIR")).filter(QStringLiteral("htm")), QStringList());
}

// A file chosen to be replaced that others could read is replaced by one only its owner may read.
void TestPrint::pdfReplacesAReadableFile() {
    PrintSite s;
    s.printers.installed = false;
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("Entry.PDF"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                               QFileDevice::ReadOther));
    s.answerWarning(Qt::Key_Return);
    s.box().answers = {Answer::Yes, Answer::Ok};
    s.site.ports.files.answers = {path};
    QTest::mouseClick(s.printButton(), Qt::LeftButton);
    QCOMPARE(filesIn(out.path()), QStringList{QStringLiteral("Entry.PDF")});
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    QVERIFY(pdfText(path).contains(QStringLiteral("s3cret")));
}

// A name typed without ".pdf" gets the ending after the dialog has judged the name: an existing file of
// the full name is replaced only when the user says so; No goes back to the dialog.
void TestPrint::pdfEndingAddedAsksBeforeReplacing_data() {
    QTest::addColumn<QList<Answer>>("answers");  // to the replace question(s), then the saved message
    QTest::addColumn<QStringList>("names");      // returned by the file dialog, in turn
    QTest::addColumn<bool>("replaced");          // Entry.pdf holds the printout afterwards
    QTest::addColumn<QString>("writtenInstead"); // another file written, or empty
    QTest::newRow("yes replaces") << QList<Answer>{Answer::Yes, Answer::Ok} << QStringList{"Entry"} << true
                                  << QString();
    QTest::newRow("no, then the dialog cancelled")
        << QList<Answer>{Answer::No} << QStringList{"Entry"} << false << QString();
    QTest::newRow("no is the default") << QList<Answer>{} << QStringList{"Entry"} << false << QString();
    QTest::newRow("no, then another name")
        << QList<Answer>{Answer::No, Answer::Ok} << QStringList{"Entry", "Other"} << false << "Other.pdf";
}
void TestPrint::pdfEndingAddedAsksBeforeReplacing() {
    QFETCH(QList<Answer>, answers);
    QFETCH(QStringList, names);
    QFETCH(bool, replaced);
    QFETCH(QString, writtenInstead);
    PrintSite s;
    s.printers.installed = false;
    QTemporaryDir out;
    const QString existing = out.filePath(QStringLiteral("Entry.pdf"));
    QFile old(existing);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("only copy");
    old.close();
    s.answerWarning(Qt::Key_Return);
    s.box().answers = QList<Answer>{Answer::Yes} + answers; // Yes to the PDF offer first
    for (const QString& name : names)
        s.site.ports.files.answers << out.filePath(name);
    QTest::mouseClick(s.printButton(), Qt::LeftButton);

    QCOMPARE(s.box().shown.size() > 1, true);
    QCOMPARE(s.box().shown.at(1).title, QStringLiteral("Replace File"));
    QVERIFY(s.box().shown.at(1).text.contains(existing));
    QCOMPARE(s.box().shown.at(1).buttons, platform::Buttons::YesNo);
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QByteArray now = old.readAll();
    old.close();
    QCOMPARE(now == "only copy", !replaced);
    QStringList expected{QStringLiteral("Entry.pdf")};
    if (!writtenInstead.isEmpty())
        expected << writtenInstead;
    QCOMPARE(filesIn(out.path()), expected);
    if (!writtenInstead.isEmpty())
        QVERIFY(pdfText(out.filePath(writtenInstead)).contains(QStringLiteral("s3cret")));
}

// Printing without the printer dialog is a reporting option: stored with the others, shown and saved by
// the reporting options screen, and followed by the print button. A file without its row keeps the dialog.
void TestPrint::printDialogOption_data() {
    QTest::addColumn<QString>("stored"); // "-": no row
    QTest::addColumn<bool>("dialog");
    QTest::newRow("no row, as older files") << "-" << true;
    QTest::newRow("dialog") << "1" << true;
    QTest::newRow("straight to the printer") << "0" << false;
    QTest::newRow("anything else keeps the dialog") << "NO" << true;
}
void TestPrint::printDialogOption() {
    QFETCH(QString, stored);
    QFETCH(bool, dialog);
    PrintSite s([&](test::GuiSite& site) {
        if (stored == QLatin1String("-"))
            return;
        store::Database db(site.engine, store::joinPath(site.folder(), store::SecurityDbFile));
        db.execute(QStringLiteral("Insert into vkKeys ([Key], [KeyValue]) values ('repDialog', %1)")
                       .arg(store::quoted(stored)));
        db.close();
    });
    QCOMPARE(s.site.st().reportOptions.printDialog, dialog);
    s.answerWarning(Qt::Key_Return);
    QTest::mouseClick(s.printButton(), Qt::LeftButton);
    QCOMPARE(s.printers.dialogs, QList<bool>{dialog});

    // The screen shows the stored choice and saves the other one.
    addin::AddinState& st = s.site.st();
    st.bypassConfirm = true;
    reports::ReportingOptionsScreen screen(
        reports::ReportingOptionsSetup{st.store, st.ports, st.reportOptions, st.reportImagePath,
                                       st.bypassConfirm, st.console.user.userRole()});
    QCOMPARE(screen.printDialogBox()->isChecked(), dialog);
    QTest::mouseClick(screen.printDialogBox(), Qt::LeftButton);
    QTest::mouseClick(test::child<QPushButton>(screen, QStringLiteral("Command16")), Qt::LeftButton);
    QCOMPARE(screen.result(), int(QDialog::Accepted));
    QCOMPARE(st.reportOptions.printDialog, !dialog);
    reports::ReportOptions read;
    QVERIFY(reports::LoadReportOptions(st.store, read));
    QCOMPARE(read.printDialog, !dialog);
    QVERIFY(reports::SaveReportOptions(st.store, read, read)); // saved again: the one row is replaced
    QVERIFY(reports::LoadReportOptions(st.store, read));
    QCOMPARE(read.printDialog, !dialog);
    s.answerWarning(Qt::Key_Return);
    QTest::mouseClick(s.printButton(), Qt::LeftButton);
    QCOMPARE(s.printers.dialogs, (QList<bool>{dialog, !dialog}));
}

// The header picture reaches the PDF: the standard one from the program folder, or the own one from its
// path (an apostrophe and blanks in it included); a missing picture leaves the rest of the page intact.
void TestPrint::pdfHeaderPicture_data() {
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("pictureName"); // in a temporary folder; empty: none is made
    QTest::addColumn<int>("width");           // of the picture in the PDF; 0: none of ours
    QTest::newRow("standard") << false << "" << QImage(QStringLiteral(VK_REPORT_DIR "/vkm.jpg")).width();
    QTest::newRow("own") << true << "o'brien head.JPG" << 333;
    QTest::newRow("own, missing") << true << "" << 0;
}

void TestPrint::pdfHeaderPicture() {
    QFETCH(bool, own);
    QFETCH(QString, pictureName);
    QFETCH(int, width);
    QTemporaryDir pictures;
    QString picture = pictures.filePath(QStringLiteral("gone.jpg"));
    if (!pictureName.isEmpty()) {
        picture = pictures.filePath(pictureName);
        QImage image(333, 77, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(picture, "JPG"));
    }
    PrintSite s;
    s.site.st().reportOptions = reports::ReportOptions{own, own ? picture : QString()};
    s.printers.installed = false;
    QTemporaryDir out;
    s.answerWarning(Qt::Key_Return);
    s.box().answers = {Answer::Yes, Answer::Ok};
    s.site.ports.files.answers = {out.filePath(QStringLiteral("entry.pdf"))};
    QTest::mouseClick(s.printButton(), Qt::LeftButton);
    QFile pdf(out.filePath(QStringLiteral("entry.pdf")));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    for (int w : {333, QImage(QStringLiteral(VK_REPORT_DIR "/vkm.jpg")).width()})
        QCOMPARE(bytes.contains("/Width " + QByteArray::number(w) + '\n'), w == width);
    QVERIFY(pdfText(pdf.fileName()).contains(QStringLiteral("s3cret")));
}

// Declining the PDF, cancelling its file dialog or naming an unwritable place leaves no file.
void TestPrint::pdfDeclined_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("name"); // relative to a temporary folder; empty: the dialog is cancelled
    QTest::addColumn<QString>("lastTitle");
    QTest::newRow("declined") << false << "x.pdf"
                              << "No Printer";
    QTest::newRow("dialog cancelled") << true << ""
                                      << "No Printer";
    QTest::newRow("folder missing") << true << "missing/x.pdf"
                                    << "Print";
}

void TestPrint::pdfDeclined() {
    QFETCH(bool, accept);
    QFETCH(QString, name);
    QFETCH(QString, lastTitle);
    PrintSite s;
    s.printers.installed = false;
    QTemporaryDir out;
    s.answerWarning(Qt::Key_Return);
    s.box().answers = {accept ? Answer::Yes : Answer::No};
    s.site.ports.files.answers = {name.isEmpty() ? QString() : out.filePath(name)};
    QTest::mouseClick(s.printButton(), Qt::LeftButton);
    QCOMPARE(s.box().shown.last().title, lastTitle);
    QCOMPARE(filesIn(out.path()), QStringList());
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QCOMPARE(filesIn(m_temp.path()), QStringList());
    QVERIFY(s.printButton()->isEnabled());
}

// A template that cannot be read: VK204, nothing printed, nothing left behind, the button back.
void TestPrint::failedPrintLeavesNothing() {
    PrintSite s;
    QVERIFY(QFile::remove(s.site.file(QStringLiteral("tblpnt.htm"))));
    const QStringList before = filesIn(s.site.folder());
    s.answerWarning(Qt::Key_Return);
    QTest::mouseClick(s.printButton(), Qt::LeftButton);
    QCOMPARE(s.box().shown.size(), 1);
    QCOMPARE(s.box().shown.first().title, QStringLiteral("VK204 : Conversion Error"));
    QVERIFY(s.printers.pages.isEmpty());
    QCOMPARE(filesIn(s.site.folder()), before);
    QCOMPARE(filesIn(m_temp.path()), QStringList());
    QVERIFY(s.printButton()->isEnabled());
    QCOMPARE(s.site.ports.busy.depth, 0);
}

namespace {

// The reporting options screen on a site, as the administration screen opens it.
struct OptionsSite {
    test::GuiSite site;
    OptionsSite() {
        QFile::copy(QStringLiteral(VK_REPORT_DIR "/vkm.jpg"), site.file(QStringLiteral("vkm.jpg")));
    }
    std::unique_ptr<reports::ReportingOptionsScreen> open() {
        addin::AddinState& st = site.st();
        return std::make_unique<reports::ReportingOptionsScreen>(
            reports::ReportingOptionsSetup{st.store, st.ports, st.reportOptions, st.reportImagePath,
                                           st.bypassConfirm, st.console.user.userRole()});
    }
    QPushButton* button(reports::ReportingOptionsScreen& screen, const QString& name) {
        return test::child<QPushButton>(screen, name);
    }
};

} // namespace

// Opening shows what is stored; a save stores the choice, says so unless confirmations are bypassed,
// closes the screen and becomes the run's options.
void TestPrint::reportingOptionsLoadAndSave() {
    OptionsSite o;
    o.site.setOption(QStringLiteral("repHeader"), QStringLiteral("1"));
    o.site.setOption(QStringLiteral("repImage"), QStringLiteral("/srv/Logos/Head.jpg"));
    auto screen = o.open();
    QCOMPARE(screen->windowTitle(), QStringLiteral("Reporting Options"));
    QVERIFY(screen->ownOption()->isChecked());
    QCOMPARE(screen->pathBox()->text(), QStringLiteral("/srv/Logos/Head.jpg"));
    QVERIFY(o.button(*screen, QStringLiteral("Command1"))->isEnabled());
    QVERIFY(o.button(*screen, QStringLiteral("Command2"))->isEnabled());
    QCOMPARE(o.site.st().reportOptions,
             (reports::ReportOptions{true, QStringLiteral("/srv/Logos/Head.jpg")}));
    QStringList legend;
    for (int i = 0; i < screen->legend()->count(); ++i)
        legend << screen->legend()->item(i)->text();
    QCOMPARE(legend, reports::legendLines());

    // An apostrophe in the path is stored as it is.
    o.site.ports.files.answers = {QStringLiteral("/home/o'neil/Logo.GIF")};
    QTest::mouseClick(o.button(*screen, QStringLiteral("Command1")), Qt::LeftButton);
    QTest::mouseClick(o.button(*screen, QStringLiteral("Command16")), Qt::LeftButton);
    QCOMPARE(screen->result(), int(QDialog::Accepted));
    QCOMPARE(o.site.ports.messageBox.shown.size(), 1);
    QCOMPARE(o.site.ports.messageBox.shown.first().text,
             QStringLiteral("Reporting options successfully saved."));
    QCOMPARE(o.site.ports.messageBox.shown.first().title, QStringLiteral("Success"));
    const reports::ReportOptions saved{true, QStringLiteral("/home/o'neil/Logo.GIF")};
    QCOMPARE(o.site.st().reportOptions, saved);
    QCOMPARE(o.site.st().reportImagePath, saved.imagePath);
    reports::ReportOptions read;
    QVERIFY(reports::LoadReportOptions(o.site.st().store, read));
    QCOMPARE(read, saved);

    // The standard header, with confirmations bypassed: no message, the path goes.
    o.site.ports.messageBox.shown.clear();
    o.site.st().bypassConfirm = true;
    auto again = o.open();
    QTest::mouseClick(again->standardOption(), Qt::LeftButton);
    QVERIFY(!o.button(*again, QStringLiteral("Command1"))->isEnabled());
    QVERIFY(o.site.st().reportImagePath.isEmpty());
    QTest::mouseClick(o.button(*again, QStringLiteral("Command16")), Qt::LeftButton);
    QCOMPARE(again->result(), int(QDialog::Accepted));
    QVERIFY(o.site.ports.messageBox.shown.isEmpty());
    QCOMPARE(o.site.st().reportOptions, reports::ReportOptions{});
    QVERIFY(reports::LoadReportOptions(o.site.st().store, read));
    QCOMPARE(read, reports::ReportOptions{});
}

// The picture's type is judged by its name's ending without regard to letter case; a cancel changes
// nothing.
void TestPrint::reportingOptionsChoosePicture_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("jpg") << "/srv/a.jpg"
                         << "/srv/a.jpg"
                         << "";
    QTest::newRow("JPG") << "/srv/B.JPG"
                         << "/srv/B.JPG"
                         << "";
    QTest::newRow("Gif") << "/srv/c.Gif"
                         << "/srv/c.Gif"
                         << "";
    QTest::newRow("bmp") << "/srv/d.bmp"
                         << "/srv/d.bmp"
                         << "";
    QTest::newRow("png") << "/srv/e.PNG"
                         << "/old.jpg"
                         << "Invalid image format selected.";
    QTest::newRow("jpeg") << "/srv/f.jpeg"
                          << "/old.jpg"
                          << "Invalid image format selected.";
    QTest::newRow("cancelled") << ""
                               << "/old.jpg"
                               << "";
}

void TestPrint::reportingOptionsChoosePicture() {
    QFETCH(QString, chosen);
    QFETCH(QString, path);
    QFETCH(QString, message);
    OptionsSite o;
    o.site.setOption(QStringLiteral("repHeader"), QStringLiteral("1"));
    o.site.setOption(QStringLiteral("repImage"), QStringLiteral("/old.jpg"));
    auto screen = o.open();
    o.site.ports.files.answers = {chosen};
    screen->choosePicture();
    QCOMPARE(screen->pathBox()->text(), path);
    if (message.isEmpty()) {
        QVERIFY(o.site.ports.messageBox.shown.isEmpty());
    } else {
        QCOMPARE(o.site.ports.messageBox.shown.size(), 1);
        QCOMPARE(o.site.ports.messageBox.shown.first().text, message);
        QCOMPARE(o.site.ports.messageBox.shown.first().title, QStringLiteral("Invalid Selection"));
    }
}

// An own header without a picture is refused; Esc closes and keeps the run's options.
void TestPrint::reportingOptionsBlankAndCancel() {
    OptionsSite o;
    auto screen = o.open();
    screen->show();
    QVERIFY(screen->standardOption()->isChecked());
    QTest::mouseClick(screen->ownOption(), Qt::LeftButton);
    QTest::mouseClick(o.button(*screen, QStringLiteral("Command16")), Qt::LeftButton);
    QCOMPARE(o.site.ports.messageBox.shown.size(), 1);
    QCOMPARE(o.site.ports.messageBox.shown.first().title, QStringLiteral("Missing Field"));
    QCOMPARE(screen->result(), int(QDialog::Rejected));
    QVERIFY(screen->isVisible());

    o.site.ports.files.answers = {QStringLiteral("/srv/new.jpg")};
    screen->choosePicture();
    QTest::keyClick(screen.get(), Qt::Key_Escape);
    QVERIFY(!screen->isVisible());
    QCOMPARE(o.site.st().reportOptions, reports::ReportOptions{});
    QVERIFY(o.site.hasKey(QStringLiteral("repHeader")));
    reports::ReportOptions read;
    QVERIFY(reports::LoadReportOptions(o.site.st().store, read));
    QCOMPARE(read, reports::ReportOptions{});
}

// The viewer from the reporting options: the chosen picture at its own size, the window sized for it.
void TestPrint::imageViewer() {
    OptionsSite o;
    const QString picture = o.site.file(QStringLiteral("vkm.jpg"));
    o.site.setOption(QStringLiteral("repHeader"), QStringLiteral("1"));
    o.site.setOption(QStringLiteral("repImage"), picture);
    auto screen = o.open();
    QSize shown;
    QSize window;
    o.site.ports.modal.callbacks.append([&](QDialog& d) {
        auto& viewer = dynamic_cast<reports::ImageViewer&>(d);
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Image Zoom"));
        shown = viewer.image()->pixmap().size();
        window = viewer.size();
        // Stretching fills the window but for the design's margins (80 and 700 twips: 5 and 46 pixels).
        viewer.action(QStringLiteral("mnuStretch"))->trigger();
        QVERIFY(viewer.stretched());
        QVERIFY(!viewer.action(QStringLiteral("mnuNormal"))->isChecked());
        // Chosen again, it stays the chosen size.
        viewer.action(QStringLiteral("mnuStretch"))->trigger();
        QVERIFY(viewer.stretched());
        QCOMPARE(viewer.image()->size(), QSize(viewer.width() - 5, viewer.height() - 46));
        viewer.resize(900, 400);
        QCOMPARE(viewer.image()->size(), QSize(900 - 8, 400 - 53));
        viewer.action(QStringLiteral("mnuNormal"))->trigger();
        QVERIFY(!viewer.stretched());
        QVERIFY(viewer.action(QStringLiteral("mnuNormal"))->isChecked());
        QCOMPARE(viewer.image()->size(), QPixmap(picture).size());
        viewer.resize(900, 10);
        QCOMPARE(viewer.height(), 701 / 15);
    });
    QTest::mouseClick(o.button(*screen, QStringLiteral("Command2")), Qt::LeftButton);
    QCOMPARE(o.site.ports.modal.ran, QStringList{QStringLiteral("frmBigLogo")});
    QCOMPARE(o.site.st().reportImagePath, picture);
    const QSize natural = QPixmap(picture).size();
    QVERIFY(!natural.isEmpty());
    QCOMPARE(shown, natural);
    QCOMPARE(window.width(), std::max(natural.width() + 100 / 15, 2800 / 15));
    QVERIFY(window.height() >= natural.height() + 420 / 15);

    // A small picture gets the design's smallest window.
    platform::Ports ports = o.site.st().ports;
    QString none;
    reports::ImageViewer small(ports, QStringLiteral("2"), none);
    QPixmap dot(10, 10);
    dot.fill(Qt::red);
    small.showPicture(dot);
    QCOMPARE(small.size(), QSize(2800 / 15, 1650 / 15));
}

// The menus: copy and clear the clipboard, launch and refresh from the run's picture path, by role.
void TestPrint::imageViewerActions_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("pathSet");
    QTest::addColumn<QString>("launchTitle"); // empty: the file is handed to the desktop
    QTest::newRow("administrator, path") << "2" << true << "";
    QTest::newRow("regular, no path") << "1" << false << "No Image";
    QTest::newRow("read-only, path") << "0" << true << "Invalid Access.";
    QTest::newRow("read-only, no path") << "0" << false << "Invalid Access.";
}

void TestPrint::imageViewerActions() {
    QFETCH(QString, role);
    QFETCH(bool, pathSet);
    QFETCH(QString, launchTitle);
    test::GuiSite site;
    const QString file = QStringLiteral(VK_REPORT_DIR "/vkm.jpg");
    QString path = pathSet ? file : QString();
    reports::ImageViewer viewer(site.st().ports, role, path);
    QPixmap dot(12, 8);
    dot.fill(Qt::blue);
    viewer.showPicture(dot);

    viewer.action(QStringLiteral("mnuCopy"))->trigger();
    QCOMPARE(site.ports.clipboard.image().size(), QSize(12, 8));
    QCOMPARE(site.ports.messageBox.shown.last().title, QStringLiteral("Copy to Clipboard"));
    viewer.action(QStringLiteral("mnuClear"))->trigger();
    QVERIFY(site.ports.clipboard.image().isNull());
    QCOMPARE(site.ports.messageBox.shown.last().text, QStringLiteral("Clipboard has been cleared."));

    site.ports.messageBox.shown.clear();
    viewer.action(QStringLiteral("mnuLaunch"))->trigger();
    if (launchTitle.isEmpty()) {
        QVERIFY(site.ports.messageBox.shown.isEmpty());
        QCOMPARE(site.ports.shell.opened, QStringList{file});
    } else {
        QCOMPARE(site.ports.messageBox.shown.size(), 1);
        QCOMPARE(site.ports.messageBox.shown.first().title, launchTitle);
        QVERIFY(site.ports.shell.opened.isEmpty());
    }

    viewer.action(QStringLiteral("mnuRefresh"))->trigger();
    QCOMPARE(viewer.image()->pixmap().size(), pathSet ? QPixmap(file).size() : QSize(12, 8));
}

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
