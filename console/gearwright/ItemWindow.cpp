/*
 * Builds a read-only top-level window for one equipment item. A form shows its ID, description and
 * site as selectable labels. Below it, the site's full item list appears with the matching row
 * made current, then a Close button.
 */
#include "ItemWindow.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace gearwright {

namespace {
// The object name lets a label be found with findChild. Mouse selection allows copying the text
// but not editing it.
QLabel* value(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
} // namespace

ItemWindow::ItemWindow(const QString& id, const QString& description, const QString& site,
                       const QList<QPair<QString, QString>>& siteItems) {
    setObjectName(QStringLiteral("gearwrightItem"));
    setWindowTitle(QStringLiteral("Gearwright - Equipment %1").arg(id));
    // The caller keeps no pointer, so closing the window is what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Equipment ID:"), value(id, "equipmentId", this));
    form->addRow(QStringLiteral("Description:"), value(description, "equipmentDescription", this));
    form->addRow(QStringLiteral("Site:"), value(site, "equipmentSite", this));
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("siteEquipment"));
    for (const auto& [itemId, itemDescription] : siteItems) {
        // For example, the ID " P1 " with description "Pump" reads "P1 - Pump".
        auto* item = new QListWidgetItem(itemId.trimmed() + QStringLiteral(" - ") + itemDescription, list);
        // id arrives trimmed; with duplicate IDs, the last matching row ends up current.
        if (itemId.trimmed() == id)
            list->setCurrentItem(item);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons->button(QDialogButtonBox::Close), &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Equipment of this site:"), this));
    layout->addWidget(list);
    layout->addWidget(buttons);
    resize(380, 300);
}

} // namespace gearwright
