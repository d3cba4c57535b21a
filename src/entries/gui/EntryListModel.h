#pragma once

// The entries of List1 as a model: one row per listed entry, in the order the listing gives (the
// listing is sorted once, where it is read). A filter text narrows the rows to the descriptions that
// contain it, without reading anything again.

#include "entries/EntryStore.h"

#include <QAbstractListModel>
#include <QList>
#include <optional>
#include <vector>

namespace vk::entries {

class EntryListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    // The role that carries the key of a row's entry.
    static constexpr int KeyRole = Qt::UserRole;

    explicit EntryListModel(QObject* parent = nullptr);

    // Replaces the entries; the filter text stays and applies to them.
    void setEntries(QList<ListedEntry> entries);
    // Shows only the entries whose description contains the text, compared without regard to letter
    // case (accents as typed); an empty text shows every entry.
    void setFilterText(const QString& text);
    const QString& filterText() const { return m_filter; }
    bool filtering() const { return !m_filter.isEmpty(); }

    // Rows shown, and entries held whether shown or not.
    int shownCount() const;
    int totalCount() const { return static_cast<int>(m_all.size()); }
    const ListedEntry& entryAt(int row) const;
    // The shown row of the entry with that key, or -1.
    int rowOfKey(qint64 key) const;
    // The first shown row whose description equals the text, or -1.
    int rowOfText(const QString& text, Qt::CaseSensitivity textCase) const;
    // Whether an entry with that key, or else that description, is held but hidden by the filter.
    bool hiddenByFilter(std::optional<qint64> key, const QString& text, Qt::CaseSensitivity textCase) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int sourceRow(int row) const { return filtering() ? m_shown[static_cast<std::size_t>(row)] : row; }
    void applyFilter(bool narrowing);

    QList<ListedEntry> m_all;
    QString m_filter;
    std::vector<int> m_shown; // rows of m_all shown while filtering
};

} // namespace vk::entries
