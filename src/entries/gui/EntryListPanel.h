#pragma once

// Picture4: the frame of the entry list List1. The list shows the entries in the order the listing
// gives (sorted once, where it is read), one description per line, each line carrying the key of its
// entry; a filter box at its top narrows the lines to the descriptions containing its text. It reports
// a chosen item, the Delete key and the filter's changes, and leaves the rules to its controller.

#include "entries/EntryStore.h"
#include "entries/gui/EntryListView.h"

#include <QFrame>
#include <QStringList>
#include <optional>

class QLineEdit;

namespace vk::entries {

class EntryListModel;

// The filter box's name: a control of our own, beside the system's.
inline constexpr char FilterBoxName[] = "FilterBox";

class EntryListPanel : public QFrame {
    Q_OBJECT

public:
    explicit EntryListPanel(QWidget* parent = nullptr);

    EntryListView* list() const { return m_list; }
    QLineEdit* filterBox() const { return m_list->filterBox(); }
    // Replaces the entries, kept in the order given; the filter text stays and applies to them. The list
    // keeps its scroll position as far as the new entries allow; nothing is chosen.
    void setItems(QList<ListedEntry> entries);
    // The descriptions shown.
    QStringList items() const;
    // Lines shown, and entries listed whether the filter shows them or not.
    int count() const;
    int totalCount() const;
    bool filtering() const;
    // Empties the filter box (the list shows every entry again); says nothing.
    void clearFilter();
    QString currentText() const;
    // The key of the chosen item's entry; nothing when no item is chosen.
    std::optional<qint64> currentKey() const;
    // Chooses the item of the entry with that key (equal descriptions name different entries), else the
    // first item showing the text; chooses nothing when neither is listed. An entry hidden by the filter
    // is shown again by emptying the filter box.
    void choose(std::optional<qint64> key, const QString& text, Qt::CaseSensitivity textCase);
    // The height of one line, in pixels: the list shows whole lines only.
    int lineHeight() const;

signals:
    // An item became the chosen one (by mouse, arrow keys or code).
    void itemChosen(qint64 key, const QString& text);
    // The Delete key was pressed in the list.
    void deletePressed(const QString& text);
    // The filter box's text changed what the list shows (the chosen item stays chosen while shown).
    void filterChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter(const QString& text);

    EntryListModel* m_model;
    EntryListView* m_list;
    bool m_quiet = false;                 // a choice kept by code, not made: it is not reported
    std::optional<qint64> m_hiddenChoice; // the chosen entry while the filter hides it
};

} // namespace vk::entries
