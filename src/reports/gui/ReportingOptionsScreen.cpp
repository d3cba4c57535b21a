/*
 * Builds the reporting options dialog: the header choice, a printer-dialog check box and a list of
 * the template's replacement tags. It works on references to the run's options and picture path
 * held in its setup. The radio handlers and the view button update that path and the header
 * buttons, and save hands the fields to SaveReportOptions before accepting. Loading and showing
 * the options happens after the signals are connected, so the radio handlers run for the loaded
 * state.
 */
#include "reports/gui/ReportingOptionsScreen.h"

#include "reports/ReportTemplate.h"
#include "reports/gui/ImageViewer.h"
#include "store/Engine.h"
#include "widgets/Buttons.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vk::reports {

namespace {

// Both letter cases are listed so that dialogs matching case-sensitively still show either. The
// chosen name is checked again by isPictureName.
const QString PictureFilter = QStringLiteral("IMAGE FILES (*.BMP *.JPG *.GIF *.bmp *.jpg *.gif)");

// The three picture types a header may be, whatever the letter case of the name.
bool isPictureName(const QString& name) {
    // The last four characters, upper-cased, must be a known ending. "logo.Jpg" gives ".JPG" and
    // passes, while "logo.jpeg" gives "JPEG" and fails. A name under four characters is compared
    // whole and never matches.
    const QString ending = name.right(4).toUpper();
    return ending == QStringLiteral(".BMP") || ending == QStringLiteral(".JPG") ||
           ending == QStringLiteral(".GIF");
}

// The screen's buttons take Enter when they have the focus, as a dialog's buttons do by default.
QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QString& tooltip) {
    return widgets::button(parent, name, text, tooltip, {}, widgets::AutoDefault::On);
}

} // namespace

ReportingOptionsScreen::ReportingOptionsScreen(ReportingOptionsSetup setup, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_s(std::move(setup)) {
    setObjectName(QStringLiteral("frmReports"));
    setWindowTitle(QStringLiteral("Reporting Options"));
    setModal(true);

    auto* header = new QGroupBox(QStringLiteral(" Report Header "), this);
    m_standard = new QRadioButton(QStringLiteral("Use standard header on all printouts."), header);
    m_standard->setObjectName(QStringLiteral("Option1"));
    m_standard->setToolTip(QStringLiteral("Select this option to use the standard header on printouts."));
    m_own = new QRadioButton(QStringLiteral("Use your own defined header on all printouts."), header);
    m_own->setObjectName(QStringLiteral("Option2"));
    m_own->setToolTip(QStringLiteral("Select this option to use your own header on printouts."));
    m_path = new QLineEdit(header);
    m_path->setObjectName(QStringLiteral("Text1"));
    m_path->setReadOnly(true);
    m_path->setToolTip(QStringLiteral("Displays the path to your selected image file."));
    m_choose = button(header, QStringLiteral("Command1"), QStringLiteral("..."),
                      QStringLiteral("Click to select your header image file."));
    m_view = button(header, QStringLiteral("Command2"), QStringLiteral("View"),
                    QStringLiteral("Click to view your selected header image."));

    m_standardPicture = new QLabel(header);
    m_standardPicture->setObjectName(QStringLiteral("Image1"));
    m_standardPicture->setToolTip(QStringLiteral("Standard header image."));
    m_standardPicture->setCursor(Qt::PointingHandCursor);
    // A missing or unreadable picture leaves the pixmap null and the label empty, though a click
    // on it still opens the viewer. A loaded picture is scaled to fit 160×48 keeping its shape, so
    // 640×96 becomes 160×24.
    m_standardPixmap = QPixmap(store::joinPath(m_s.store.folders.programFolder, StandardHeaderPicture));
    if (!m_standardPixmap.isNull())
        m_standardPicture->setPixmap(
            m_standardPixmap.scaled(QSize(160, 48), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // A QLabel has no click signal, so the filter turns a left-button release on it into
    // viewStandardPicture.
    m_standardPicture->installEventFilter(this);

    auto* headerLayout = new QGridLayout(header);
    headerLayout->addWidget(m_standard, 0, 0, 1, 3);
    // The picture spans the first two rows in the last column, beside both radio buttons. The path
    // box takes two columns, and column 0 takes the stretch.
    headerLayout->addWidget(m_standardPicture, 0, 3, 2, 1, Qt::AlignRight | Qt::AlignTop);
    headerLayout->addWidget(m_own, 1, 0, 1, 3);
    headerLayout->addWidget(m_path, 2, 0, 1, 2);
    headerLayout->addWidget(m_choose, 2, 2);
    headerLayout->addWidget(m_view, 2, 3);
    headerLayout->setColumnStretch(0, 1);

    auto* printing = new QGroupBox(QStringLiteral(" Printing "), this);
    m_printDialog = new QCheckBox(
        QStringLiteral("Choose the printer in the printer dialog for every printout."), printing);
    m_printDialog->setObjectName(QStringLiteral("Check1"));
    m_printDialog->setToolTip(
        QStringLiteral("Clear this box to send printouts straight to the default printer, "
                       "without the printer dialog."));
    auto* printingLayout = new QVBoxLayout(printing);
    printingLayout->addWidget(m_printDialog);

    auto* tags = new QGroupBox(QStringLiteral(" Replacement Tags "), this);
    m_legend = new QListWidget(tags);
    m_legend->setObjectName(QStringLiteral("List1"));
    m_legend->setToolTip(QStringLiteral("Available replacement tags."));
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    fixed.setPointSizeF(9.75);
    m_legend->setFont(fixed);
    m_legend->setMinimumHeight(200);
    auto* tagsLayout = new QVBoxLayout(tags);
    tagsLayout->addWidget(m_legend);

    auto* saveButton = button(this, QStringLiteral("Command16"), QStringLiteral("&Save"),
                              QStringLiteral("Click to save the reporting options."));
    auto* cancelButton = button(this, QStringLiteral("Command15"), QStringLiteral("&Cancel"),
                                QStringLiteral("Click to close the reporting options menu."));
    // Turning autoDefault off again means Enter on a focused Save or Cancel does not press it,
    // unlike the header's buttons.
    saveButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveButton);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(printing);
    layout->addWidget(tags, 1);
    layout->addLayout(buttons);
    resize(520, 500);

    // toggled fires for the button turned off as well as the one turned on. Reacting only to the
    // one turned on runs one handler per switch.
    connect(m_standard, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            standardChosen();
    });
    connect(m_own, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ownChosen();
    });
    connect(m_choose, &QPushButton::clicked, this, &ReportingOptionsScreen::choosePicture);
    connect(m_view, &QPushButton::clicked, this, &ReportingOptionsScreen::viewChosenPicture);
    connect(saveButton, &QPushButton::clicked, this, &ReportingOptionsScreen::save);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Every opening shows what the database holds now.
    LoadReportOptions(m_s.store, m_s.options);
    showOptions();
    fillPlaceholderLegend();
}

// setChecked on a button that is already checked emits no toggled, so the handler is also called
// directly. When the check does change, the handler runs twice, repeating the same assignments.
void ReportingOptionsScreen::showOptions() {
    m_path->setText(m_s.options.imagePath);
    m_printDialog->setChecked(m_s.options.printDialog);
    if (m_s.options.ownHeader) {
        m_own->setChecked(true);
        ownChosen();
    } else {
        m_standard->setChecked(true);
        standardChosen();
    }
}

void ReportingOptionsScreen::fillPlaceholderLegend() {
    m_legend->clear();
    m_legend->addItems(legendLines());
}

void ReportingOptionsScreen::standardChosen() {
    // Only the run's path is cleared. The box keeps its text, so switching back to the own header
    // restores that path through ownChosen.
    m_s.imagePath.clear();
    m_choose->setEnabled(false);
    m_view->setEnabled(false);
}

void ReportingOptionsScreen::ownChosen() {
    m_s.imagePath = m_path->text();
    m_choose->setEnabled(true);
    m_view->setEnabled(true);
}

// The dialog opens in the active folder. An accepted name goes into the box only; the run's
// picture path follows at the next view, switch to the own header, or save.
void ReportingOptionsScreen::choosePicture() {
    const QString chosen = m_s.ports.files.openFile(this, QStringLiteral("Select image file:"),
                                                    m_s.store.folders.activePath, PictureFilter);
    if (chosen.trimmed().isEmpty())
        return;
    if (!isPictureName(chosen)) {
        m_s.ports.messageBox.show(QStringLiteral("Invalid image format selected."),
                                  QStringLiteral("Invalid Selection"), platform::Icon::Error);
        return;
    }
    // The path as chosen: a picture on a mounted share is read through the mount at print time.
    m_path->setText(chosen);
}

void ReportingOptionsScreen::runViewer(const std::function<bool(ImageViewer&)>& load) {
    // The viewer is built on the run's picture path, so callers set that path first. The load
    // callback runs before the viewer is shown modally through the ports.
    ImageViewer viewer(m_s.ports, m_s.role, m_s.imagePath, this);
    load(viewer);
    m_s.ports.modal.run(viewer);
}

void ReportingOptionsScreen::viewChosenPicture() {
    // A blank box does nothing, so the viewer never opens on an empty path from here.
    if (m_path->text().trimmed().isEmpty())
        return;
    m_s.imagePath = m_path->text();
    runViewer([this](ImageViewer& viewer) { return viewer.showFile(m_s.imagePath); });
}

void ReportingOptionsScreen::viewStandardPicture() {
    // The pixmap loaded at construction is handed over, so the file is not read again.
    runViewer([this](ImageViewer& viewer) {
        viewer.showPicture(m_standardPixmap);
        return true;
    });
}

void ReportingOptionsScreen::save() {
    const bool own = m_own->isChecked();
    // The own header needs a path. With a blank box, the message is shown, the focus moves to
    // Command1 and the dialog stays open.
    if (own && m_path->text().trimmed().isEmpty()) {
        m_s.ports.messageBox.show(
            QStringLiteral("Your selected header image is blank. Please select an image."),
            QStringLiteral("Missing Field"), platform::Icon::Exclamation);
        m_choose->setFocus();
        return;
    }
    // When SaveReportOptions returns false, the dialog stays open with what was entered.
    if (!SaveReportOptions(m_s.store, ReportOptions{own, m_path->text(), m_printDialog->isChecked()},
                           m_s.options))
        return;
    m_s.imagePath = m_s.options.imagePath;
    if (!m_s.bypassConfirm)
        m_s.ports.messageBox.show(QStringLiteral("Reporting options successfully saved."),
                                  QStringLiteral("Success"), platform::Icon::Information);
    accept();
}

bool ReportingOptionsScreen::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on the standard picture is consumed. Every other event goes on to
    // QDialog's own filter.
    if (watched == m_standardPicture && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        viewStandardPicture();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vk::reports
