#include "ItemWindow.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace gearwright {

namespace {
QLabel* value(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
} // namespace

ItemWindow::ItemWindow(const QString& id, const QString& description) {
    setObjectName(QStringLiteral("gearwrightItem"));
    setWindowTitle(QStringLiteral("Gearwright - Equipment %1").arg(id));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Equipment ID:"), value(id, "equipmentId", this));
    form->addRow(QStringLiteral("Description:"), value(description, "equipmentDescription", this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons->button(QDialogButtonBox::Close), &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

} // namespace gearwright
