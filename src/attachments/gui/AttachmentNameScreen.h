#pragma once

// frmAttachName: asks for the description of a file being attached, refuses what the list cannot hold
// and names already listed, and hands the accepted description back.

#include "platform/Ports.h"

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPushButton;

namespace vk::attachments {

class AttachmentNameScreen : public QDialog {
    Q_OBJECT

public:
    // existing: the names of the attachments screen's list.
    AttachmentNameScreen(platform::MessageBox& messageBox, QStringList existing, QWidget* parent = nullptr);

    // The accepted description in stored form; empty until Save accepts one, and after Cancel.
    const QString& description() const { return m_description; }

    void save();
    void cancel();

    QLineEdit* text() const { return m_text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    platform::MessageBox& m_messageBox;
    QStringList m_existing;
    QString m_description;
    QLineEdit* m_text = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace vk::attachments
