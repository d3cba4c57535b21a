#pragma once

// frmBackup: the backup of the data database to the backup folder, and its restore, for the two folders
// the administration screen hands over.

#include "admin/BackupRestore.h"
#include "platform/Ports.h"

#include <QDialog>
#include <QPixmap>
#include <functional>

class QLabel;
class QRadioButton;

namespace vk::platform {
class SecretClipboard;
}

namespace vk::admin {

struct BackupScreenSetup {
    store::StoreContext& store;
    platform::Ports ports;
    platform::SecretClipboard& clipboard;
    QString activeFolder;
    QString backupFolder;
    QPixmap logo;
    // After a restore, before its success message: the main window shows the restored data.
    std::function<void()> restored;
};

class BackupScreen : public QDialog {
    Q_OBJECT

public:
    explicit BackupScreen(BackupScreenSetup setup, QWidget* parent = nullptr);

    // Command1: the chosen activity; the screen closes afterwards.
    void perform();
    // A click on either folder label: its whole text in the data zoom window.
    void zoomFolder(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BackupScreenSetup m_setup;
    QRadioButton* m_backup = nullptr;
    QRadioButton* m_restore = nullptr;
    QLabel* m_active = nullptr;
    QLabel* m_backupLabel = nullptr;
};

} // namespace vk::admin
