/*
 * Builds a modal, fixed-size dialog with two columns. On the left, a scan lists the private
 * entries of accounts that no longer exist, and those listed can be deleted. On the right, the
 * private entries of every account are listed, and selected ones can be made public. Every store
 * call runs inside a BusyScope on m_store.busy. The lists are the only state the actions use: each
 * row carries the owner (and, on the right, key and change data) in item data roles, which
 * deleteListed and makeSelectedPublic read back. So a list must be filled before its action can do
 * anything.
 */
#include "admin/gui/CleanupScreen.h"

#include "widgets/DesignFonts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk::admin {

CleanupScreen::CleanupScreen(store::StoreContext& store, platform::MessageBox& messageBox,
                             std::function<void()> changed, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint), m_store(store),
      m_messageBox(messageBox), m_changed(std::move(changed)) {
    widgets::useDesignFonts();
    setObjectName(QStringLiteral("frmCleanup"));
    setWindowTitle(QStringLiteral("System Cleanup"));
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    // The orphans on the left, the private entries by owner on the right: side by side the screen stays
    // low enough for a small screen.
    auto* columns = new QHBoxLayout;
    auto* orphansColumn = new QVBoxLayout;
    columns->addLayout(orphansColumn, 1);
    outer->addLayout(columns);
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
    orphansColumn->addWidget(explanation);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setToolTip(QStringLiteral("System cleanup status."));
    m_list->setMinimumSize(400, 200);
    orphansColumn->addWidget(m_list);

    // Auto-default is off for every button, so Enter in the dialog does not fire Scan, Delete or
    // Make Public by accident.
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
    // Stays disabled until a scan lists at least one orphan.
    m_delete->setEnabled(false);
    auto* close = button(QStringLiteral("Command2"), QStringLiteral("&Close"),
                         QStringLiteral("Click to the system cleanup screen."));
    auto* row = new QHBoxLayout;
    row->addWidget(m_scan);
    row->addWidget(m_delete);
    row->addStretch();
    orphansColumn->addLayout(row);

    auto* privateGroup = new QGroupBox(QStringLiteral(" Private Entries by Owner "), this);
    auto* privateLayout = new QVBoxLayout(privateGroup);
    auto* privateText = new QLabel(
        QStringLiteral("Entries that were made private are listed here by owner, without their values. "
                       "Select entries and click Make Public to show them to every account again."),
        privateGroup);
    privateText->setWordWrap(true);
    privateLayout->addWidget(privateText);
    m_private = new QListWidget(privateGroup);
    m_private->setObjectName(QStringLiteral("List2"));
    m_private->setToolTip(QStringLiteral("Private entries by owner."));
    // Extended selection lets Shift and Ctrl pick several rows for one Make Public.
    m_private->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_private->setMinimumSize(400, 200);
    privateLayout->addWidget(m_private);
    auto* listPrivateButton = button(QStringLiteral("Command9"), QStringLiteral("&List Private Entries"),
                                     QStringLiteral("Click to list the private entries of every account."));
    m_makePublic = button(QStringLiteral("Command10"), QStringLiteral("&Make Public"),
                          QStringLiteral("Make the selected private entries public."));
    // Enabled only while at least one row is selected; the handler below keeps it in step with the
    // selection.
    m_makePublic->setEnabled(false);
    auto* privateRow = new QHBoxLayout;
    privateRow->addWidget(listPrivateButton);
    privateRow->addWidget(m_makePublic);
    privateRow->addStretch();
    privateLayout->addLayout(privateRow);
    columns->addWidget(privateGroup, 1);

    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(close);
    outer->addLayout(closeRow);
    // The dialog takes the layout's size hint and cannot be resized.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(listPrivateButton, &QPushButton::clicked, this, &CleanupScreen::listPrivate);
    connect(m_makePublic, &QPushButton::clicked, this, &CleanupScreen::makeSelectedPublic);
    connect(m_private, &QListWidget::itemSelectionChanged, this,
            [this] { m_makePublic->setEnabled(!m_private->selectedItems().isEmpty()); });

    connect(m_scan, &QPushButton::clicked, this, &CleanupScreen::scan);
    connect(m_delete, &QPushButton::clicked, this, &CleanupScreen::deleteListed);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void CleanupScreen::scan() {
    // List and Delete are reset first, so a scan that fails leaves an empty list and nothing to
    // delete.
    m_list->clear();
    m_delete->setEnabled(false);
    QList<Orphan> orphans;
    // The lambda runs at once, so the busy scope covers only the store call and ends before the
    // list is filled.
    const ScanOutcome outcome = [&] {
        platform::BusyScope busy(m_store.busy);
        return ScanOrphans(m_store, orphans);
    }();
    // Disabled whatever the outcome; deleteListed still calls scan() directly to refresh the list.
    m_scan->setEnabled(false);
    if (outcome != ScanOutcome::Scanned)
        return;
    for (const Orphan& o : orphans) {
        auto* item = new QListWidgetItem(orphanLine(o), m_list);
        // Only the owner is stored with the row; deleteListed recovers the entry's key from the
        // row's text.
        item->setData(Qt::UserRole, o.owner);
    }
    if (orphans.isEmpty())
        m_list->addItem(QStringLiteral("System is clean."));
    else
        m_delete->setEnabled(true);
}

void CleanupScreen::deleteListed() {
    QList<Orphan> orphans;
    // Lines whose text yields no key are skipped. If none yields one, no question is asked.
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
        // On failure the list stays as it was and no rescan runs. The busy scope ends before
        // scan(), which opens its own.
        if (!DeleteOrphans(m_store, orphans))
            return;
    }
    scan();
}

void CleanupScreen::listPrivate() {
    m_private->clear();
    QList<PrivateEntry> found;
    {
        platform::BusyScope busy(m_store.busy);
        if (!ListPrivateEntries(m_store, found))
            return;
    }
    for (const PrivateEntry& e : found) {
        auto* item = new QListWidgetItem(privateEntryLine(e), m_private);
        // Three roles: key, owner and change data. makeSelectedPublic reads them back in this
        // order into a braced PrivateEntry, so they must follow that struct's member order.
        item->setData(Qt::UserRole, e.key);
        item->setData(Qt::UserRole + 1, e.owner);
        item->setData(Qt::UserRole + 2, e.changed);
    }
    if (found.isEmpty()) {
        auto* none = new QListWidgetItem(QStringLiteral("There are no private entries."), m_private);
        // Enabled but not selectable, so this placeholder can never enable Make Public or reach
        // makeSelectedPublic.
        none->setFlags(Qt::ItemIsEnabled);
    }
}

void CleanupScreen::makeSelectedPublic() {
    QList<PrivateEntry> chosen;
    QStringList owners;
    for (const QListWidgetItem* item : m_private->selectedItems()) {
        chosen.append({item->data(Qt::UserRole).toLongLong(), item->data(Qt::UserRole + 1).toString(),
                       item->data(Qt::UserRole + 2).toString()});
        // Owners are collected once each, by exact text. For example, entries of ann, bob and ann
        // give "3 selected private entries of ann, bob".
        if (!owners.contains(chosen.last().owner))
            owners << chosen.last().owner;
    }
    if (chosen.isEmpty())
        return;
    const platform::Answer answer = m_messageBox.show(
        QStringLiteral("Make the %1 selected private entries of %2 public?\r\n\r\nEvery account will "
                       "see them and their values again.")
            .arg(chosen.size())
            .arg(owners.join(QStringLiteral(", "))),
        QStringLiteral("System Cleanup"), platform::Icon::Question, platform::Buttons::YesNo,
        platform::Answer::No);
    if (answer != platform::Answer::Yes)
        return;
    bool ok = false;
    {
        platform::BusyScope busy(m_store.busy);
        ok = MakeEntriesPublic(m_store, chosen);
    }
    // The callback runs only when the store change succeeded. The list is reloaded either way, so
    // it shows what the store now holds.
    if (ok && m_changed)
        m_changed();
    listPrivate();
}

} // namespace vk::admin
