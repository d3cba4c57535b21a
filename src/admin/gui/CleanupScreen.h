#pragma once

// frmCleanup: the scan for private entries of accounts that no longer exist, their list, and their
// deletion after a question.

#include "admin/Cleanup.h"
#include "platform/Ports.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace vk::admin {

class CleanupScreen : public QDialog {
    Q_OBJECT

public:
    CleanupScreen(store::StoreContext& store, platform::MessageBox& messageBox, QWidget* parent = nullptr);

    // Command1: the scan; its button stays disabled afterwards until the screen is opened again.
    void scan();
    // Command8: after the question, every listed orphan is deleted and the scan runs again.
    void deleteListed();

private:
    store::StoreContext& m_store;
    platform::MessageBox& m_messageBox;
    QListWidget* m_list = nullptr;
    QPushButton* m_scan = nullptr;
    QPushButton* m_delete = nullptr;
};

} // namespace vk::admin
