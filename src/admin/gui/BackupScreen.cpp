/*
 * Lets the administrator back up the active database or restore it from the backup folder, both
 * folders fixed by the screen that opens this one. The constructor builds two radio choices, two
 * clickable folder labels and Perform and Close; perform runs the chosen activity while the busy
 * indicator is held and then closes the dialog. Clicks on a folder label reach eventFilter, which
 * opens the label's full text in a zoom window.
 */
#include "admin/gui/BackupScreen.h"

#include "entries/gui/DataZoomScreen.h"
#include "widgets/DesignFonts.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vk::admin {

// The layout's SetFixedSize makes the dialog exactly its content's size hint, so it cannot be
// resized.
BackupScreen::BackupScreen(BackupScreenSetup setup, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint), m_setup(std::move(setup)) {
    widgets::useDesignFonts();
    setObjectName(QStringLiteral("frmBackup"));
    setWindowTitle(QStringLiteral("Backup / Restore Menu"));
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    header->addStretch();
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    if (!m_setup.logo.isNull())
        picture->setPixmap(m_setup.logo.scaledToHeight(40, Qt::SmoothTransformation));
    header->addWidget(picture);
    outer->addLayout(header);

    auto* activity = new QGroupBox(QStringLiteral(" Select an Activity "), this);
    auto* choices = new QVBoxLayout(activity);
    m_backup = new QRadioButton(QStringLiteral("BACKUP the active database."), activity);
    m_backup->setObjectName(QStringLiteral("Option1"));
    m_backup->setToolTip(QStringLiteral("Select to backup your database."));
    // Backup is preselected, so Perform never runs with neither choice made.
    m_backup->setChecked(true);
    m_restore = new QRadioButton(QStringLiteral("RESTORE database from backup location."), activity);
    m_restore->setObjectName(QStringLiteral("Option2"));
    m_restore->setToolTip(QStringLiteral("Select to restore a backup database."));
    choices->addWidget(m_backup);
    choices->addWidget(m_restore);
    outer->addWidget(activity);

    // Each folder label is limited to 420 pixels wide so a long path cannot widen the dialog; the
    // event filter installed here shows its full text on a click.
    auto folderLabel = [this](const QString& name, const QString& text, const QString& tooltip) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setToolTip(tooltip);
        l->setMaximumWidth(420);
        l->setFrameShape(QFrame::StyledPanel);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        return l;
    };
    outer->addWidget(new QLabel(QStringLiteral("Active Database Location:"), this));
    m_active = folderLabel(QStringLiteral("Label4"), m_setup.activeFolder,
                           QStringLiteral("Active Database location."));
    outer->addWidget(m_active);
    outer->addWidget(new QLabel(QStringLiteral("Backup Database Location:"), this));
    m_backupLabel = folderLabel(QStringLiteral("Label5"), m_setup.backupFolder,
                                QStringLiteral("Backup database location."));
    outer->addWidget(m_backupLabel);

    auto* buttons = new QHBoxLayout;
    auto* perform = new QPushButton(QStringLiteral("&Perform"), this);
    perform->setObjectName(QStringLiteral("Command1"));
    perform->setToolTip(QStringLiteral("Click to perform selected activity."));
    // With no auto-default button, Enter does not start a backup or restore by itself.
    perform->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("Command15"));
    close->setToolTip(QStringLiteral("Click to close the backup / restore screen."));
    close->setAutoDefault(false);
    buttons->addWidget(perform);
    buttons->addStretch();
    buttons->addWidget(close);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(perform, &QPushButton::clicked, this, &BackupScreen::perform);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Computes the backup file pair from both folders, then backs up or restores and closes the dialog
// whatever the outcome; it shows no message of its own after a backup.
void BackupScreen::perform() {
    const BackupFiles files = backupFilesFor(m_setup.activeFolder, m_setup.backupFolder);
    platform::MessageBox& box = m_setup.ports.messageBox;
    if (m_backup->isChecked()) {
        platform::BusyScope busy(m_setup.store.busy);
        BackupDatabase(m_setup.store, files);
    } else {
        // The inner block ends the busy scope before the success message, so the busy indicator is
        // gone while the message waits for the user.
        bool done = false;
        {
            platform::BusyScope busy(m_setup.store.busy);
            done = RestoreDatabase(m_setup.store, files);
            // The restored callback runs only after a restore that returned true, and only if the
            // caller set it.
            if (done && m_setup.restored)
                m_setup.restored();
        }
        if (done)
            box.show(QStringLiteral("Restoration has been completed."), QStringLiteral("Success"),
                     platform::Icon::Information);
    }
    accept();
}

void BackupScreen::zoomFolder(const QString& text) {
    entries::DataZoomScreen zoom(m_setup.ports.screen.metrics(), m_setup.clipboard, m_setup.ports.messageBox,
                                 {}, this);
    zoom.setText(text);
    m_setup.ports.modal.run(zoom);
}

bool BackupScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && (watched == m_active || watched == m_backupLabel)) {
        // The label's text is the full folder path, shown in the zoom screen where it can be read
        // whole; returning true keeps the release from being handled further.
        zoomFolder(static_cast<QLabel*>(watched)->text());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vk::admin
