#pragma once

// frmAdmin: the system administrator's screen. The two database folders with their dialogs, the fourteen
// option boxes, the state of the equipment link, and the buttons of the other administration tools.
// Every opening shows what is stored; nothing is written until a save passes its checks.

#include "admin/AdminOptions.h"
#include "platform/Ports.h"
#include "store/Locations.h"

#include <QDialog>
#include <QPixmap>
#include <QSize>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace vk::platform {
class SecretClipboard;
}

namespace vk::admin {

// The size of a window that wants the size wanted on that screen: no larger than the screen leaves room
// for, once the window system's frame and title bar are added (FrameAllowance: the frame's width on
// either side, and the frame and title bar together in height).
inline constexpr QSize FrameAllowance{8, 48};
QSize fittedSize(const QSize& wanted, const platform::ScreenMetrics& screen);

struct AdminScreenSetup {
    store::StoreContext& store;
    platform::Ports ports;
    platform::SecretClipboard& clipboard;
    AdminOptions& options;
    bool& bypassConfirm;
    store::Locations& locations;
    // EquipmentFolder is set: the equipment add-in is linked.
    bool equipmentLinked = false;
    QPixmap logo;
    // The tools other parts of the program provide; unset, their buttons say they are not there yet.
    std::function<void(QWidget& owner)> openAlertConditions;
    std::function<void(QWidget& owner)> openReportingOptions;
    // After a restore, a repair or entries made public: the main window shows the data anew.
    std::function<void()> dataChanged;
};

class AdminScreen : public QDialog {
    Q_OBJECT

public:
    explicit AdminScreen(AdminScreenSetup setup, QWidget* parent = nullptr);

    // Reads the locations and the options and shows them (done once on construction).
    void load();
    // Command1: the checks, then the save; closes the screen when it succeeded.
    void save();
    // Command8 and Command9: the folder dialogs.
    void chooseActiveFolder();
    void chooseBackupFolder();
    // Command5: compaction and repair of the three databases.
    void repair();
    // Command7, Command3, Command12, Command10.
    void openBackup();
    void openCleanup();
    void openAlertConditions();
    void openReportingOptions();

    // The options as the boxes show them now.
    AdminOptions editedOptions() const;

private:
    void build();
    // Takes the size its content wants, no more than the screen holds; the content scrolls in it.
    void fitToScreen();

    AdminScreenSetup m_setup;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QPushButton* m_folder1 = nullptr;
    QPushButton* m_folder2 = nullptr;
    QCheckBox* m_linked = nullptr;
    QLabel* m_linkStatus = nullptr;
    QLabel* m_linkText = nullptr;
    QList<QPair<QString, QCheckBox*>> m_boxes;
    QSpinBox* m_lockMinutes = nullptr; // spnLockMinutes
};

} // namespace vk::admin
