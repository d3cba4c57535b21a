#include "admin/gui/CleanupScreen.h"

#include "entries/gui/DesignFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk::admin {

CleanupScreen::CleanupScreen(store::StoreContext& store, platform::MessageBox& messageBox, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint), m_store(store),
      m_messageBox(messageBox) {
    entries::useDesignFonts();
    setObjectName(QStringLiteral("frmCleanup"));
    setWindowTitle(QStringLiteral("System Cleanup"));
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    auto* explanation = new QLabel(
        QStringLiteral(
            "Since administrators cannot view or modify any private information, this utility will scan "
            "the database for any private entries created by accounts that no longer exist. Any "
            "'orphan' entries will be displayed below. Click the Delete key to remove them."),
        this);
    QFont bold = explanation->font();
    bold.setBold(true);
    explanation->setFont(bold);
    explanation->setWordWrap(true);
    outer->addWidget(explanation);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setToolTip(QStringLiteral("System cleanup status."));
    m_list->setMinimumSize(440, 200);
    outer->addWidget(m_list);

    auto button = [this](const QString& name, const QString& caption, const QString& tooltip) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setToolTip(tooltip);
        b->setAutoDefault(false);
        return b;
    };
    m_scan = button(QStringLiteral("Command1"), QStringLiteral("&Scan"),
                    QStringLiteral("Click to perform system cleanup check."));
    m_delete = button(QStringLiteral("Command8"), QStringLiteral("&Delete"),
                      QStringLiteral("Delete all of the displayed orphan items."));
    m_delete->setEnabled(false);
    auto* close = button(QStringLiteral("Command2"), QStringLiteral("&Close"),
                         QStringLiteral("Click to the system cleanup screen."));
    auto* row = new QHBoxLayout;
    row->addWidget(m_scan);
    row->addWidget(m_delete);
    row->addStretch();
    row->addWidget(close);
    outer->addLayout(row);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_scan, &QPushButton::clicked, this, &CleanupScreen::scan);
    connect(m_delete, &QPushButton::clicked, this, &CleanupScreen::deleteListed);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void CleanupScreen::scan() {
    m_list->clear();
    m_delete->setEnabled(false);
    QList<Orphan> orphans;
    const ScanOutcome outcome = [&] {
        platform::BusyScope busy(m_store.busy);
        return ScanOrphans(m_store, orphans);
    }();
    m_scan->setEnabled(false);
    if (outcome != ScanOutcome::Scanned)
        return;
    for (const Orphan& o : orphans) {
        auto* item = new QListWidgetItem(orphanLine(o), m_list);
        item->setData(Qt::UserRole, o.owner);
    }
    if (orphans.isEmpty())
        m_list->addItem(QStringLiteral("System is clean."));
    else
        m_delete->setEnabled(true);
}

void CleanupScreen::deleteListed() {
    QList<Orphan> orphans;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        if (const auto key = keyOfLine(item->text()))
            orphans.append({*key, item->data(Qt::UserRole).toString()});
    }
    if (orphans.isEmpty())
        return;
    const platform::Answer answer = m_messageBox.show(
        QStringLiteral(
            "Delete the %1 orphan entries listed, with their attachment links?\r\n\r\nThis cannot be "
            "undone.")
            .arg(orphans.size()),
        QStringLiteral("System Cleanup"), platform::Icon::Question, platform::Buttons::YesNo,
        platform::Answer::No);
    if (answer != platform::Answer::Yes)
        return;
    {
        platform::BusyScope busy(m_store.busy);
        if (!DeleteOrphans(m_store, orphans))
            return;
    }
    scan();
}

} // namespace vk::admin
