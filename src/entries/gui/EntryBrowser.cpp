#include "entries/gui/EntryBrowser.h"

#include "categories/Categories.h"
#include "entries/gui/DetailsPanel.h"
#include "entries/gui/EntryListPanel.h"
#include "store/Retry.h"
#include "widgets/Pictures.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

namespace vk::entries {

EntryBrowser::EntryBrowser(store::StoreContext& store, SelectedEntry& selected, BrowserWidgets widgets,
                           QObject* parent)
    : QObject(parent), m_store(store), m_selected(selected), m_w(widgets) {
    // The last-change line shows stored text: never as markup.
    for (QLabel* l : {m_w.changeDate, m_w.changeAccount})
        if (l)
            l->setTextFormat(Qt::PlainText);
    // activated: a choice by the user, also of the item already shown.
    connect(m_w.filter, &QComboBox::activated, this, &EntryBrowser::filterChosen);
    connect(m_w.list, &EntryListPanel::itemChosen, this, &EntryBrowser::itemChosen);
    connect(m_w.list, &EntryListPanel::deletePressed, this, &EntryBrowser::deletePressed);
    connect(m_w.list, &EntryListPanel::filterChanged, this, &EntryBrowser::listFiltered);
}

bool EntryBrowser::refillFilter() {
    QStringList items;
    const bool ok = categories::FillCategoryList(m_store, categories::FilterTarget, items);
    {
        const QSignalBlocker quiet(m_w.filter);
        m_w.filter->clear();
        m_w.filter->addItems(items);
    }
    chooseFilter(categories::AllCategories);
    return ok;
}

void EntryBrowser::chooseFilter(const QString& text) {
    const int index = m_w.filter->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return;
    {
        const QSignalBlocker quiet(m_w.filter);
        m_w.filter->setCurrentIndex(index);
    }
    filterChosen();
}

void EntryBrowser::filterChosen() {
    // The list stays as it is while categories are being edited.
    if (m_categoryEditorShown)
        return;
    const QString category = m_w.filter->currentText();
    // The filter box narrows one category's entries: another category starts without it.
    if (category != m_listedCategory)
        m_w.list->clearFilter();
    m_listedCategory = category;
    EntryListing listing;
    const bool ok = FillEntryList(m_store, category, listing, m_selected);
    // After a failure the list is empty and nothing is selected: no half-read list, no stale details.
    m_w.list->setItems(std::move(listing.entries));
    m_w.changeDate->clear();
    m_w.changeAccount->clear();
    if (ok)
        showCount();
    if (!ok || m_w.list->count() == 0) {
        m_w.details->hide();
        m_w.emptyPanel->show();
        m_w.privateMarker->hide();
    }
    if (ok)
        noticeUnreadable(listing.unreadable);
    if (m_backupShown)
        return;
    // During start-up the window is still hidden: nothing is chosen then.
    if (!m_w.window->isVisible())
        return;
    m_w.list->list()->setFocus();
    selectFirst();
}

void EntryBrowser::showCount() {
    const QString total = QString::number(m_w.list->totalCount());
    m_w.count->setText(m_w.list->filtering() ? QStringLiteral("%1 of %2").arg(m_w.list->count()).arg(total)
                                             : total);
    // The place the layout gives the count is narrow: "N of M" may need more.
    m_w.count->setMinimumWidth(m_w.count->fontMetrics().horizontalAdvance(m_w.count->text()));
}

void EntryBrowser::listFiltered() {
    showCount();
    if (m_w.list->currentKey())
        return;
    // The entry shown is no longer listed: its details go with it until another is chosen.
    m_w.details->hide();
    m_w.emptyPanel->show();
    m_w.privateMarker->hide();
    m_w.changeDate->clear();
    m_w.changeAccount->clear();
}

void EntryBrowser::showAllCategories() {
    m_w.filter->setFocus();
    if (m_w.filter->currentText() == categories::AllCategories)
        return;
    chooseFilter(categories::AllCategories);
}

void EntryBrowser::itemChosen(qint64 key, const QString& text) {
    if (text.trimmed().isEmpty())
        return;
    showDetails(key);
}

void EntryBrowser::deletePressed(const QString& text) {
    if (!m_w.remove || !m_w.remove->isEnabled() || text.trimmed().isEmpty())
        return;
    emit deleteRequested(text);
}

void EntryBrowser::showDetails(qint64 key) {
    // The busy picture must be on the screen before the values are decoded.
    m_w.busy->show();
    m_w.busy->repaint();
    m_w.details->hide();

    const bool ok = ShowEntryDetails(m_store, key, m_view, m_selected);
    m_w.details->showView(m_view);
    m_w.changeDate->setText(m_view.lastChangeDate);
    m_w.changeAccount->setText(m_view.lastChangeAccount);
    // After a failure the panel stays hidden and the busy picture stays until a display succeeds.
    if (!ok)
        return;

    m_w.details->setEquipmentButton(m_view.equipmentButton);
    if (m_w.list->count() > 0) {
        m_w.details->show();
        m_w.emptyPanel->hide();
    }
    if (m_w.attachments)
        m_w.attachments->setIcon(widgets::icon(m_view.hasAttachments ? QStringLiteral("attachments")
                                                                     : QStringLiteral("attachments-none")));
    m_w.privateMarker->setVisible(m_view.privateMarker);
    m_w.busy->hide();
}

void EntryBrowser::noticeUnreadable(int count) {
    if (count == m_unreadableNoticed)
        return;
    m_unreadableNoticed = count;
    if (count == 0)
        return;
    const QString notice = unreadableNotice(count);
    store::logEvent(m_store, QStringLiteral("WARNING: ") + notice);
    m_store.messageBox.show(notice, QStringLiteral("Unreadable Entries"), platform::Icon::Exclamation);
}

void EntryBrowser::selectFirst() {
    if (m_w.list->count() > 0)
        m_w.list->list()->setCurrentRow(0);
}

} // namespace vk::entries
