#pragma once

// frmCleanup: the scan for private entries of accounts that no longer exist, their list, and their
// deletion after a question; and the private entries of every account by owner, which the
// administrator may make public again (an entry made private by mistake is otherwise lost to everyone
// but its new owner).

#include "admin/Cleanup.h"
#include "platform/Ports.h"

#include <QDialog>
#include <functional>

class QListWidget;
class QPushButton;

namespace vk::admin {

class CleanupScreen : public QDialog {
    Q_OBJECT

public:
    // changed runs after entries were made public, so the main window can show them.
    CleanupScreen(store::StoreContext& store, platform::MessageBox& messageBox,
                  std::function<void()> changed = {}, QWidget* parent = nullptr);

    // Command1: the scan; its button stays disabled afterwards until the screen is opened again.
    void scan();
    // Command8: after the question, every listed orphan is deleted and the scan runs again.
    void deleteListed();
    // Command9: lists the private entries by owner; Command10 makes the selected ones public after a
    // question (No is the default).
    void listPrivate();
    void makeSelectedPublic();

private:
    store::StoreContext& m_store;
    platform::MessageBox& m_messageBox;
    QListWidget* m_list = nullptr;
    QPushButton* m_scan = nullptr;
    QPushButton* m_delete = nullptr;
    std::function<void()> m_changed;
    QListWidget* m_private = nullptr;
    QPushButton* m_makePublic = nullptr;
};

} // namespace vk::admin
