#pragma once

// List1: the view of the entry list's model, with the filter box in a band at its top (inside its
// frame, so the list keeps the place and the whole lines the window's layout gives it). Callers that
// name rows the way an item list does (by row, by text, the chosen one) use the item calls below; an
// item is a row's value, not a widget of its own.

#include <QListView>
#include <QVariant>

class QLineEdit;

namespace vk::entries {

class EntryListModel;

// One row of the list as its callers read it.
class EntryListItem {
public:
    EntryListItem() = default;
    EntryListItem(int row, qint64 key, QString text) : m_row(row), m_key(key), m_text(std::move(text)) {}

    int row() const { return m_row; }
    QString text() const { return m_text; }
    // Qt::DisplayRole: the description; Qt::UserRole: the key of the entry.
    QVariant data(int role) const;
    explicit operator bool() const { return m_row >= 0; }
    const EntryListItem* operator->() const { return this; }

private:
    int m_row = -1;
    qint64 m_key = 0;
    QString m_text;
};

class EntryListView final : public QListView {
    Q_OBJECT

public:
    EntryListView(EntryListModel& model, QWidget* parent = nullptr);

    QLineEdit* filterBox() const { return m_filterBox; }
    // The height of one line, in pixels.
    int lineHeight() const;

    int count() const;
    int currentRow() const;
    // -1 chooses nothing.
    void setCurrentRow(int row);
    EntryListItem item(int row) const;
    EntryListItem currentItem() const;
    void setCurrentItem(const EntryListItem& item);
    void setCurrentItem(std::nullptr_t);
    QList<EntryListItem> findItems(const QString& text, Qt::MatchFlags flags) const;

    // The first row shown at the top, and the list scrolled so that row is at the top as far as it can
    // be, the chosen row still in sight.
    int topRow() const;
    void setTopRow(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeFilterBox();

    EntryListModel& m_model;
    QLineEdit* m_filterBox;
};

} // namespace vk::entries
