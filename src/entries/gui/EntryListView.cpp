/*
 * Implements the list view over the entry model and its item-style calls: rows map straight to the
 * model's shown entries, and each EntryListItem copies a row's number, key and description out of
 * the model. The filter box is a child QLineEdit set in a band that the viewport margins keep
 * free, placed again on every resize.
 */
#include "entries/gui/EntryListView.h"

#include "entries/gui/EntryListModel.h"

#include <QLineEdit>
#include <QScrollBar>

namespace vk::entries {

QVariant EntryListItem::data(int role) const {
    if (role == Qt::DisplayRole)
        return m_text;
    // The key comes back under the model's KeyRole.
    if (role == EntryListModel::KeyRole)
        return m_key;
    return {};
}

EntryListView::EntryListView(EntryListModel& model, QWidget* parent) : QListView(parent), m_model(model) {
    setModel(&m_model);
    m_filterBox = new QLineEdit(this);
    m_filterBox->setClearButtonEnabled(true);
}

int EntryListView::lineHeight() const {
    // The two pixels add spacing; the delegate and the filter band both use this same height.
    return QFontMetrics(font()).height() + 2;
}

int EntryListView::count() const {
    return m_model.shownCount();
}

int EntryListView::currentRow() const {
    return currentIndex().row();
}

void EntryListView::setCurrentRow(int row) {
    // An out-of-range row clears both the current index and the selection, so -1 chooses nothing.
    if (row < 0 || row >= count()) {
        setCurrentIndex(QModelIndex());
        clearSelection();
        return;
    }
    setCurrentIndex(m_model.index(row));
}

EntryListItem EntryListView::item(int row) const {
    if (row < 0 || row >= count())
        return {};
    const ListedEntry& e = m_model.entryAt(row);
    return {row, e.key, e.description};
}

EntryListItem EntryListView::currentItem() const {
    return item(currentRow());
}

void EntryListView::setCurrentItem(const EntryListItem& item) {
    setCurrentRow(item.row());
}

void EntryListView::setCurrentItem(std::nullptr_t) {
    setCurrentRow(-1);
}

QList<EntryListItem> EntryListView::findItems(const QString& text, Qt::MatchFlags flags) const {
    QList<EntryListItem> found;
    // An empty model has no index 0 to start the search from; a hit count of -1 gathers every
    // match.
    if (count() == 0)
        return found;
    for (const QModelIndex& index : m_model.match(m_model.index(0), Qt::DisplayRole, text, -1, flags))
        found.append(item(index.row()));
    return found;
}

int EntryListView::topRow() const {
    // Lines scroll one item at a time: the scroll bar's value is the top row.
    return verticalScrollBar()->value();
}

void EntryListView::setTopRow(int row) {
    // After a refill the lines are laid out later; the scroll bar's range must be known first.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(row);
    // Scrolling to the current row after setting the top keeps the chosen line in sight, even if
    // that moves the top row set just before.
    if (currentIndex().isValid())
        scrollTo(currentIndex(), QAbstractItemView::EnsureVisible);
}

void EntryListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    placeFilterBox();
}

void EntryListView::placeFilterBox() {
    // The band is two lines high, so the lines under it stay whole.
    const int band = 2 * lineHeight();
    setViewportMargins(0, band, 0, 0);
    const QRect inside = contentsRect();
    // The box sits one pixel inside the band on each side; with lineHeight 16 the band is 32
    // pixels and the box 30 high.
    m_filterBox->setGeometry(inside.left() + 1, inside.top() + 1, inside.width() - 2, band - 2);
}

} // namespace vk::entries
