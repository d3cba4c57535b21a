#pragma once

// frmEquipList: the equipment add-in's items, to choose one for field 1 of an equipment entry, and the
// actions around it: choosing an ID for the editor, and asking the add-in to show an item.

#include "equipment/EquipmentStore.h"
#include "platform/Ports.h"
#include "store/StoreContext.h"

#include <QDialog>
#include <QPixmap>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vk::equipment {

class EquipmentPicker : public QDialog {
    Q_OBJECT

public:
    EquipmentPicker(store::StoreContext& ctx, platform::MessageBox& messageBox, QWidget* parent = nullptr);

    // Fills the list from the equipment database in folder (a failure is reported; the list keeps what
    // it held and the count is not updated).
    void fill(const QString& equipmentFolder);
    void setLogo(const QPixmap& logo);

    // The chosen ID (trimmed, upper-cased), empty until an item is chosen.
    const QString& chosenId() const { return m_chosen; }
    // The ID of the selected item, whole, whatever its text holds.
    QString selectedId() const;

    void choose();
    void showDetails();

    QListWidget* list() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    store::StoreContext& m_ctx;
    platform::MessageBox& m_messageBox;
    QString m_chosen;
    QLabel* m_logo = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_details = nullptr;
    QPushButton* m_close = nullptr;
};

// Where an equipment ID for ShowEquipmentDetails comes from: field 1 of an entry (the editor's or the
// details view's), or the picker's list.
enum class IdSource { Field, Picker };

// Asks the equipment add-in to show the item; says so when it is not installed or has no such item.
void ShowEquipmentDetails(store::StoreContext& ctx, platform::MessageBox& messageBox, const QString& id,
                          IdSource source);

// The "Invalid Link" message: the equipment add-in is needed.
void ShowInvalidLink(platform::MessageBox& messageBox);

// The entry editor's select-equipment action: the picker over the add-in's items; the chosen ID goes into
// field1. Without the add-in the user is told and nothing opens.
void SelectEquipment(store::StoreContext& ctx, platform::Ports ports, const QString& equipmentFolder,
                     QLineEdit& field1, const QPixmap& logo, QWidget* parent);

} // namespace vk::equipment
