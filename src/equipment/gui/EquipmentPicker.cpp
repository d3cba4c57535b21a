/*
 * Shows the equipment add-in's items in a modal list for choosing one, and asks the add-in to show
 * an item. SelectEquipment checks the folder, fills an EquipmentPicker under a busy indicator,
 * runs it modally and writes the chosen ID into field 1. Each list item keeps its whole ID under
 * IdRole, so choose and showDetails read the ID from there and never parse the item's text.
 * ShowEquipmentDetails turns ViewEquipment's result into the message the user sees.
 */
#include "equipment/gui/EquipmentPicker.h"

#include "widgets/Pictures.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk::equipment {

namespace {

// The item's ID beside its text: an ID may itself hold " : ".
constexpr int IdRole = Qt::UserRole + 1;

} // namespace

EquipmentPicker::EquipmentPicker(store::StoreContext& ctx, platform::MessageBox& messageBox, QWidget* parent)
    // A fixed dialog without control box.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_ctx(ctx),
      m_messageBox(messageBox) {
    setObjectName(QStringLiteral("frmEquipList"));
    setWindowTitle(QStringLiteral("Equipment Listing"));
    setModal(true);

    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("Picture3"));
    auto* caption = new QLabel(QStringLiteral("Double-Click Equipment ID to select:"), this);
    caption->setObjectName(QStringLiteral("Label4"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setToolTip(QStringLiteral("Equipment Listing."));
    // With sorting on, the list orders the items itself, whatever order they are added in.
    m_list->setSortingEnabled(true);
    // The filter takes Enter and Return on the list to choose the current item.
    m_list->installEventFilter(this);
    m_count = new QLabel(QStringLiteral("0"), this);
    m_count->setObjectName(QStringLiteral("Label35"));
    m_count->setToolTip(QStringLiteral("Displays the number of items."));
    m_details = new QPushButton(this);
    m_details->setObjectName(QStringLiteral("Command8"));
    m_details->setIcon(widgets::icon(QStringLiteral("equipment-details")));
    m_details->setToolTip(QStringLiteral("Click to view details about the selected item."));
    m_details->setAutoDefault(false);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("Command2"));
    m_close->setIcon(widgets::icon(QStringLiteral("exit")));
    m_close->setToolTip(QStringLiteral("Close equipment listing."));
    m_close->setAutoDefault(false);
    for (QPushButton* b : {m_details, m_close}) {
        b->setIconSize(QSize(24, 24));
        b->setMinimumSize(48, 36);
    }

    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(m_logo);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_count);
    bottom->addStretch();
    bottom->addWidget(m_details);
    bottom->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(caption);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);
    setFixedSize(420, 360);

    connect(m_list, &QListWidget::itemDoubleClicked, this, &EquipmentPicker::choose);
    connect(m_details, &QPushButton::clicked, this, &EquipmentPicker::showDetails);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

// A blank folder or a failed fill leaves the list and count as they were; otherwise the list is
// rebuilt and the count set, e.g. 12 items show "12".
void EquipmentPicker::fill(const QString& equipmentFolder) {
    if (equipmentFolder.trimmed().isEmpty())
        return;
    QList<EquipmentItem> items;
    if (!FillEquipmentList(m_ctx, equipmentFolder, items))
        return;
    m_list->clear();
    for (const EquipmentItem& e : items) {
        auto* item = new QListWidgetItem(e.text(), m_list);
        item->setData(IdRole, e.id);
    }
    m_count->setText(QString::number(m_list->count()));
}

void EquipmentPicker::setLogo(const QPixmap& logo) {
    // Scaled to 40 pixels high with the width in proportion, e.g. a 200x80 logo becomes 100x40.
    if (!logo.isNull())
        m_logo->setPixmap(logo.scaledToHeight(40, Qt::SmoothTransformation));
}

QString EquipmentPicker::selectedId() const {
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(IdRole).toString() : QString();
}

// Blank items are ignored. m_chosen is the trimmed, upper-cased ID, and accept ends the modal run
// so SelectEquipment can read it.
void EquipmentPicker::choose() {
    const QListWidgetItem* item = m_list->currentItem();
    if (!item || item->text().trimmed().isEmpty())
        return;
    m_chosen = selectedId().trimmed().toUpper();
    accept();
}

void EquipmentPicker::showDetails() {
    ShowEquipmentDetails(m_ctx, m_messageBox, selectedId(), IdSource::Picker);
}

void EquipmentPicker::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The list always opens on its first item.
    if (m_list->count() > 0) {
        m_list->setCurrentRow(0);
        m_list->setFocus();
    }
}

bool EquipmentPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true keeps the list from handling the key itself.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowInvalidLink(platform::MessageBox& messageBox) {
    messageBox.show(
        QStringLiteral("To select or assign equipment to an item, you must\r\nhave the GEARWRIGHT "
                       "add-in installed."),
        QStringLiteral("Invalid Link"), platform::Icon::Error);
}

void ShowEquipmentDetails(store::StoreContext& ctx, platform::MessageBox& messageBox, const QString& id,
                          IdSource source) {
    // Shown and Blank need no message. The Missing text depends on the source: an ID typed into a
    // field may never have existed, whereas one from the picker's list did.
    switch (ViewEquipment(ctx, id, source == IdSource::Field)) {
    case ViewResult::Shown:
    case ViewResult::Blank:
        return;
    case ViewResult::NotInstalled:
        ShowInvalidLink(messageBox);
        return;
    case ViewResult::Missing:
        messageBox.show(source == IdSource::Field
                            ? QStringLiteral("Information for this item does not exist or has been removed.")
                            : QStringLiteral("Information for this item has been removed."),
                        QStringLiteral("Missing Information"), platform::Icon::Error);
        return;
    }
}

void SelectEquipment(store::StoreContext& ctx, platform::Ports ports, const QString& equipmentFolder,
                     QLineEdit& field1, const QPixmap& logo, QWidget* parent) {
    // A blank folder gets the Invalid Link message and no picker is made.
    if (equipmentFolder.trimmed().isEmpty()) {
        ShowInvalidLink(ports.messageBox);
        return;
    }
    EquipmentPicker picker(ctx, ports.messageBox, parent);
    {
        // The busy indicator covers only the fill and ends before the dialog runs.
        platform::BusyScope busy(ports.busy);
        picker.fill(equipmentFolder);
    }
    picker.setLogo(logo);
    ports.modal.run(picker);
    // After a cancel or close chosenId is empty and field1 is left as it was.
    if (!picker.chosenId().isEmpty())
        field1.setText(picker.chosenId());
}

} // namespace vk::equipment
