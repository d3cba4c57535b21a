#pragma once

// frmEquipLink: the entries tied to one piece of equipment (field 1 holds its ID), each shown read-only
// with its captions, copy buttons, the discreet and hide display modes, and its attachments. It is what
// clsMain.eqView opens; closing it ends the process.

#include "equipment/EquipmentStore.h"
#include "platform/Ports.h"
#include "platform/SecretClipboard.h"
#include "store/StoreContext.h"

#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vk::equipment {

class AssociatedView : public QWidget {
    Q_OBJECT

public:
    AssociatedView(store::StoreContext& ctx, platform::Ports ports, platform::SecretClipboard& clipboard,
                   QWidget* parent = nullptr);

    // Lists the entries of the equipment ID the account may see, shows the screen and the first entry.
    void showFor(const QString& id);
    // Shows the list's selected entry, read by the key its item carries.
    void showSelected();
    // The text of a value box (0..3 fields, 4 notes) on the clipboard.
    void copyField(int index);
    // The selected entry's attachments, to look at and open only.
    void openAttachments();
    // Closes the view and ends the process.
    void closeView();

    QListWidget* list() const { return m_list; }
    // The key of the entry on display (Label11); empty when none is.
    QString shownKey() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void setDetailsShown(bool shown);
    void applyDisplayMode();
    void discreetChanged();
    void hideChanged();

    store::StoreContext& m_ctx;
    platform::Ports m_ports;
    platform::SecretClipboard& m_clipboard;
    int m_guard = 0;
    bool m_ending = false;

    QListWidget* m_list = nullptr;          // List1
    QLabel* m_count = nullptr;              // Label35
    QLabel* m_id = nullptr;                 // Label2
    QWidget* m_details = nullptr;           // Picture5
    QLabel* m_empty = nullptr;              // Picture7
    QLabel* m_busy = nullptr;               // Picture9
    QLabel* m_header = nullptr;             // Label3
    QLabel* m_headerShadow = nullptr;       // Label13
    QLabel* m_category = nullptr;           // Label10
    QLabel* m_picture = nullptr;            // Picture6
    QLabel* m_key = nullptr;                // Label11
    std::array<QLabel*, 5> m_captions{};    // Label4..Label8
    std::array<QLineEdit*, 4> m_fields{};   // Text1..Text4
    QPlainTextEdit* m_notes = nullptr;      // Text5
    std::array<QPushButton*, 5> m_copies{}; // Picture10..Picture14
    QCheckBox* m_discreet = nullptr;        // Check1
    QCheckBox* m_hide = nullptr;            // Check2
    QPushButton* m_attachments = nullptr;   // Command13
    QPushButton* m_close = nullptr;         // Command2
};

// What clsMain.eqView opens: the view of the equipment ID over the data of the site the console set (or
// the folder the paths database names), made once and shown again for each later call.
void ShowAssociatedPasswords(std::unique_ptr<AssociatedView>& view, store::StoreContext& ctx,
                             platform::Ports ports, platform::SecretClipboard& clipboard, const QString& id);

} // namespace vk::equipment
