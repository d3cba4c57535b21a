#pragma once

// What the category screens share: their buttons, the caption boxes that discard the separator, and the
// refresh of every category list after a category is created or deleted.

#include "store/StoreContext.h"

#include <QLatin1StringView>
#include <QLineEdit>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace vk::categories {

// A picture button with its tooltip; Enter never presses it unless it is made the default.
QPushButton* screenButton(QWidget* parent, QLatin1StringView name, const QString& picture,
                          const QString& text, const QString& tooltip);

// A one-line box of at most maxLength characters that never holds the separator "|", typed or pasted:
// stored names and captions must not contain it.
class SeparatorFreeBox : public QLineEdit {
    Q_OBJECT
public:
    explicit SeparatorFreeBox(int maxLength, QWidget* parent = nullptr);
};

// Reports a left click released on a widget (the main window's entry count, which opens the chart).
class ClickWatcher : public QObject {
    Q_OBJECT
public:
    explicit ClickWatcher(QWidget* watched);

signals:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The lists a creation or deletion refreshes, any of them null when it is not shown.
struct CategoryLists {
    QListWidget* editorList = nullptr; // the category editor's list
    QLabel* editorCount = nullptr;     // and its count
    QComboBox* filter = nullptr;       // the main window's filter: its entry list is not reloaded
    QComboBox* entryEditor = nullptr;  // the entry editor's category choice
};

// Refills every list and sets the main window's filter and the entry editor's choice back to the text
// they showed, where it still exists.
void RefreshCategoryLists(store::StoreContext& ctx, const CategoryLists& lists);

} // namespace vk::categories
