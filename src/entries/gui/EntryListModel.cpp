/*
 * Keeps every listed entry in m_all and, while a filter text is set, the m_all indexes of the
 * matching rows in m_shown. Each lookup goes through sourceRow, so a shown row maps to m_all
 * through m_shown when filtering and one to one otherwise. setEntries and setFilterText wrap
 * applyFilter in a model reset, so attached views read every row again after each change.
 */
#include "entries/gui/EntryListModel.h"

#include <QStringMatcher>

namespace vk::entries {

EntryListModel::EntryListModel(QObject* parent) : QAbstractListModel(parent) {}

void EntryListModel::setEntries(QList<ListedEntry> entries) {
    beginResetModel();
    m_all = std::move(entries);
    // A full scan is needed here: the old m_shown indexes belong to the previous list.
    applyFilter(false);
    endResetModel();
}

void EntryListModel::setFilterText(const QString& text) {
    if (text == m_filter)
        return;
    // A text that contains the previous one can only narrow what is shown: look among those rows only.
    const bool narrowing = filtering() && text.contains(m_filter, Qt::CaseInsensitive);
    beginResetModel();
    m_filter = text;
    applyFilter(narrowing);
    endResetModel();
}

void EntryListModel::applyFilter(bool narrowing) {
    if (!filtering()) {
        m_shown.clear();
        // Ending the filter also releases the memory of the index list.
        m_shown.shrink_to_fit();
        return;
    }
    std::vector<int> shown;
    // One matcher for every row: its table is built once.
    const QStringMatcher matcher(m_filter, Qt::CaseInsensitive);
    const auto keep = [&](int row) {
        if (matcher.indexIn(m_all[row].description) >= 0)
            shown.push_back(row);
    };
    // Example: filter "ab" showed rows {2, 5}; typing "abc" tests only rows 2 and 5, keeping their
    // order.
    if (narrowing) {
        for (int row : m_shown)
            keep(row);
    } else {
        for (int row = 0; row < m_all.size(); ++row)
            keep(row);
    }
    m_shown = std::move(shown);
}

int EntryListModel::shownCount() const {
    return filtering() ? static_cast<int>(m_shown.size()) : totalCount();
}

const ListedEntry& EntryListModel::entryAt(int row) const {
    return m_all[sourceRow(row)];
}

// A linear scan of the shown rows; an entry hidden by the filter gives -1 like an absent one.
int EntryListModel::rowOfKey(qint64 key) const {
    for (int row = 0; row < shownCount(); ++row)
        if (entryAt(row).key == key)
            return row;
    return -1;
}

int EntryListModel::rowOfText(const QString& text, Qt::CaseSensitivity textCase) const {
    for (int row = 0; row < shownCount(); ++row)
        if (entryAt(row).description.compare(text, textCase) == 0)
            return row;
    return -1;
}

bool EntryListModel::hiddenByFilter(std::optional<qint64> key, const QString& text,
                                    Qt::CaseSensitivity textCase) const {
    // False when not filtering or the entry is already visible; only then does a scan of every
    // held entry, by key or by text, tell whether the filter hides it.
    if (!filtering() || (key && rowOfKey(*key) >= 0) || rowOfText(text, textCase) >= 0)
        return false;
    for (const ListedEntry& e : m_all)
        if ((key && e.key == *key) || e.description.compare(text, textCase) == 0)
            return true;
    return false;
}

int EntryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownCount();
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
    // Keeps an index beyond the shown rows away from sourceRow.
    if (!index.isValid() || index.row() >= shownCount())
        return {};
    const ListedEntry& e = entryAt(index.row());
    if (role == Qt::DisplayRole)
        return e.description;
    if (role == KeyRole)
        return e.key;
    return {};
}

Qt::ItemFlags EntryListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

} // namespace vk::entries
