/*
 * Provides what the category screens share: buttons, the caption box that refuses the "|"
 * separator, a click watcher, and the widget side of refreshing category lists.
 * RefreshCategoryLists copies each shown combo into a Choice and the editor count into an int, and
 * passes pointers to them as RefreshTargets to the store-level refresh. It then writes the results
 * back into the widgets, with combo signals blocked so no change handlers run.
 */
#include "categories/gui/CategoryScreens.h"

#include "categories/Categories.h"
#include "widgets/Buttons.h"
#include "widgets/CharacterLimit.h"
#include "widgets/Pictures.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>

namespace vk::categories {

QPushButton* screenButton(QWidget* parent, QLatin1StringView name, const QString& picture,
                          const QString& text, const QString& tooltip) {
    // The picture is passed last, after name, text and tooltip.
    return widgets::button(parent, name, text, tooltip, picture);
}

SeparatorFreeBox::SeparatorFreeBox(int maxLength, QWidget* parent) : QLineEdit(parent) {
    // The length limit and the refused "|" come from the CharacterLimit attached to this box.
    new widgets::CharacterLimit(this, maxLength, QStringLiteral("|"));
}

// Parenting the watcher to the watched widget deletes it with that widget.
ClickWatcher::ClickWatcher(QWidget* watched) : QObject(watched) {
    watched->installEventFilter(this);
}

// Only a left-button release emits clicked. The event is never consumed, so the widget still gets
// it.
bool ClickWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        emit clicked();
    return QObject::eventFilter(watched, event);
}

namespace {

// Copies every item text and the current index, which is -1 when the combo has no current item.
Choice choiceOf(const QComboBox& combo) {
    Choice c;
    for (int i = 0; i < combo.count(); ++i)
        c.items.append(combo.itemText(i));
    c.current = combo.currentIndex();
    return c;
}

// Puts the refilled items into the combo and sets its text back, as a text set by code: neither the
// filter's handler (its entry list stays as it is) nor the entry editor's runs.
void putBack(QComboBox& combo, const Choice& c) {
    const QSignalBlocker quiet(combo);
    combo.clear();
    combo.addItems(c.items);
    combo.setCurrentIndex(c.current);
}

} // namespace

void RefreshCategoryLists(store::StoreContext& ctx, const CategoryLists& lists) {
    QStringList editorItems;
    // The count starts from the label's text; text that is not a number reads as 0.
    int editorCount = lists.editorCount ? lists.editorCount->text().toInt() : 0;
    Choice filter = lists.filter ? choiceOf(*lists.filter) : Choice{};
    Choice entryEditor = lists.entryEditor ? choiceOf(*lists.entryEditor) : Choice{};
    RefreshTargets targets;
    // Widgets that are not shown leave their target null.
    if (lists.editorList) {
        targets.editorItems = &editorItems;
        targets.editorCount = &editorCount;
    }
    if (lists.filter)
        targets.filter = &filter;
    if (lists.entryEditor)
        targets.entryEditor = &entryEditor;
    // The qualified name calls the store-level overload taking RefreshTargets, not this function.
    categories::RefreshCategoryLists(ctx, targets);
    if (lists.editorList) {
        // The list is cleared before refilling, so its current row changes and any handler on
        // currentRowChanged runs.
        lists.editorList->clear();
        lists.editorList->addItems(editorItems);
    }
    if (lists.editorCount)
        lists.editorCount->setText(QString::number(editorCount));
    if (lists.filter)
        putBack(*lists.filter, filter);
    if (lists.entryEditor)
        putBack(*lists.entryEditor, entryEditor);
}

} // namespace vk::categories
