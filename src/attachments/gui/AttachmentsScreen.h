#pragma once

// frmAttach: the attachments of one entry as a flat list of files, to open, and for accounts whose role
// and options allow it, to add, remove and save as a whole. Nothing reaches the database before Save.

#include "attachments/AttachmentStore.h"
#include "platform/Ports.h"
#include "store/StoreContext.h"

#include <QDialog>
#include <QPixmap>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vk::attachments {

class AttachmentsScreen : public QDialog {
    Q_OBJECT

public:
    // key: the entry whose attachments are shown (the one the user sees named).
    AttachmentsScreen(store::StoreContext& ctx, platform::Ports ports, qint64 key, QWidget* parent = nullptr);

    // Reads the entry's attachments into the list (the working copy); false after a reported failure.
    bool load();
    // Enables Add, Delete and Save by the role's rights.
    void applyRights(const Rights& rights);
    // Only looking and opening: Add, Delete and Save are hidden.
    void makeViewOnly();
    void setLogo(const QPixmap& logo);

    // The working copy, in list order.
    QList<Attachment> listed() const;
    // Whether a save succeeded, and whether it left the entry with attachments.
    bool saved() const { return m_saved; }
    bool savedAny() const { return m_savedAny; }

    void add();
    void removeSelected();
    void openSelected();
    void save();
    // Whether the working copy differs from what was read or last saved.
    bool changed() const { return listed() != m_stored; }

    QTreeWidget* tree() const { return m_tree; }

    // Close, Esc and the window's close button: changes the user may save are not dropped unasked.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void append(const Attachment& a);
    void open(const QString& path);

    store::StoreContext& m_ctx;
    platform::Ports m_ports;
    qint64 m_key;
    QList<Attachment> m_stored;
    bool m_saved = false;
    bool m_savedAny = false;
    QLabel* m_logo = nullptr;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace vk::attachments
