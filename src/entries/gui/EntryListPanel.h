#pragma once

// Picture4: the frame of the entry list List1. The list is sorted by itself and shows one description
// per line and carries the key of its entry; it reports a chosen item and the Delete key, and leaves the
// rules to its controller.

#include "entries/EntryStore.h"

#include <QFrame>
#include <QStringList>
#include <optional>

class QListWidget;

namespace vk::entries {

class EntryListPanel : public QFrame {
    Q_OBJECT

public:
    explicit EntryListPanel(QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    // Replaces the items; the list keeps them in ascending order.
    void setItems(const QList<ListedEntry>& entries);
    QStringList items() const;
    int count() const;
    QString currentText() const;
    // The key of the chosen item's entry; nothing when no item is chosen.
    std::optional<qint64> currentKey() const;
    // Chooses the item of the entry with that key (equal descriptions name different entries), else the
    // first item showing the text; chooses nothing when neither is listed.
    void choose(std::optional<qint64> key, const QString& text, Qt::CaseSensitivity textCase);
    // The height of one line, in pixels: the list shows whole lines only.
    int lineHeight() const;

signals:
    // An item became the chosen one (by mouse, arrow keys or code).
    void itemChosen(qint64 key, const QString& text);
    // The Delete key was pressed in the list.
    void deletePressed(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* m_list;
};

} // namespace vk::entries
