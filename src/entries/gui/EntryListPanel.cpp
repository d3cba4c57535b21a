/*
 * Builds the entry list panel: a model holding the listed entries, a view showing them one
 * fixed-height line each, and a filter box inside the view that narrows the rows shown. A change
 * of the view's current row becomes an itemChosen signal unless m_quiet is set. A change of the
 * filter text runs applyFilter, which finds the chosen entry again by key in the narrowed model.
 * While the filter hides that entry, m_hiddenChoice remembers it so it is chosen again once shown.
 * Key presses from both the view and the box pass through eventFilter, where Delete and Escape are
 * taken.
 */
#include "entries/gui/EntryListPanel.h"

#include "entries/MainWindowNames.h"
#include "entries/gui/EntryListModel.h"
#include "widgets/DesignFonts.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace vk::entries {

namespace {

// Every line has the same height, so the list can be sized to whole lines.
class LineDelegate final : public QStyledItemDelegate {
public:
    LineDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}
    // Keeps the width the base delegate works out but forces every row to m_height, the view's
    // lineHeight() (font height plus 2 pixels).
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

} // namespace

EntryListPanel::EntryListPanel(QWidget* parent) : QFrame(parent) {
    widgets::useDesignFonts();
    setObjectName(names::frmMain::Picture4);
    setFrameShape(QFrame::NoFrame);
    m_model = new EntryListModel(this);
    m_list = new EntryListView(*m_model, this);
    m_list->setObjectName(names::frmMain::List1);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(8.25);
    m_list->setFont(f);
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // lineHeight() reads the view's font, so the delegate must be made after the Arial 8.25 font
    // above is set, or the rows would take the height of the old font.
    m_list->setItemDelegate(new LineDelegate(lineHeight(), m_list));
    // The panel sees the view's key presses first, so Delete becomes deletePressed instead of
    // reaching the view.
    m_list->installEventFilter(this);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // m_quiet is true only while applyFilter puts back an entry that stayed shown, so
                // that re-selection is not reported as a new choice.
                if (current.isValid() && !m_quiet) {
                    m_hiddenChoice.reset(); // a new choice replaces the one the filter hid
                    const ListedEntry& e = m_model->entryAt(current.row());
                    emit itemChosen(e.key, e.description);
                }
            });

    QLineEdit* box = filterBox();
    box->setObjectName(FilterBoxName);
    box->setFont(f);
    box->setPlaceholderText(QStringLiteral("Filter by description (Ctrl+F)"));
    box->setToolTip(QStringLiteral("Shows only the entries whose description contains this text."));
    box->installEventFilter(this);
    // Every text change, including the clear that Escape does, goes through applyFilter;
    // clearFilter blocks this signal and sets the model's filter itself.
    connect(box, &QLineEdit::textChanged, this, &EntryListPanel::applyFilter);
    // Anywhere in the window: the filter box takes the keys.
    auto* focusFilter = new QShortcut(QKeySequence::Find, this);
    connect(focusFilter, &QShortcut::activated, this, [box] {
        box->setFocus(Qt::ShortcutFocusReason);
        box->selectAll();
    });
}

void EntryListPanel::setItems(QList<ListedEntry> entries) {
    // The new entries need not hold the entry the filter hid, so that choice is dropped.
    m_hiddenChoice.reset();
    // The top row is read before the model is refilled and put back after; for example, top row 40
    // with only 30 new lines ends at the scroll bar's maximum.
    const int top = m_list->topRow();
    m_model->setEntries(std::move(entries));
    m_list->setTopRow(top);
}

QStringList EntryListPanel::items() const {
    QStringList out;
    out.reserve(count());
    for (int row = 0; row < count(); ++row)
        out.append(m_model->entryAt(row).description);
    return out;
}

int EntryListPanel::count() const {
    return m_model->shownCount();
}

int EntryListPanel::totalCount() const {
    return m_model->totalCount();
}

bool EntryListPanel::filtering() const {
    return m_model->filtering();
}

void EntryListPanel::clearFilter() {
    {
        // With the box's signals blocked, applyFilter does not run: the chosen and hidden state
        // stay as they are and no filterChanged is sent, so choose() sends it itself.
        const QSignalBlocker quiet(filterBox());
        filterBox()->clear();
    }
    m_model->setFilterText(QString());
}

QString EntryListPanel::currentText() const {
    return m_list->currentItem().text();
}

std::optional<qint64> EntryListPanel::currentKey() const {
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return m_model->entryAt(current.row()).key;
}

void EntryListPanel::choose(std::optional<qint64> key, const QString& text, Qt::CaseSensitivity textCase) {
    // The row lookups below only find rows the model shows (applyFilter treats a negative rowOfKey
    // as hidden), so a hidden entry must be uncovered first.
    if (m_model->hiddenByFilter(key, text, textCase)) {
        clearFilter();
        emit filterChanged();
    }
    // The key is tried first because equal descriptions can name different entries; the text is
    // the fallback when there is no key or that key is not listed.
    int row = key ? m_model->rowOfKey(*key) : -1;
    if (row < 0)
        row = m_model->rowOfText(text, textCase);
    // Moving the current row fires currentRowChanged, so a change of row is reported as
    // itemChosen; with -1 the present choice stays.
    if (row >= 0)
        m_list->setCurrentRow(row);
}

int EntryListPanel::lineHeight() const {
    return m_list->lineHeight();
}

void EntryListPanel::applyFilter(const QString& text) {
    // The entry to keep is the one chosen and shown now, else the one an earlier filter hid. For
    // example, choose key 7, type a filter that hides it (m_hiddenChoice becomes 7), then erase
    // the filter: shown is empty, chosen is 7, row 7 is found and chosen again with a report.
    const std::optional<qint64> shown = currentKey();
    const std::optional<qint64> chosen = shown ? shown : m_hiddenChoice;
    m_model->setFilterText(text);
    // Cleared before deciding, so it holds a key only when this filter hides the chosen entry.
    m_hiddenChoice.reset();
    if (chosen) {
        const int row = m_model->rowOfKey(*chosen);
        if (row < 0) {
            m_hiddenChoice = chosen; // hidden for now: chosen again once the filter shows it
        } else if (shown) {
            // Still shown: it stays chosen and is not chosen again (nothing is read).
            m_quiet = true;
            m_list->setCurrentRow(row);
            m_quiet = false;
        } else {
            // Shown again after a filter hid it: chosen again, so its details come back.
            m_list->setCurrentRow(row);
        }
    }
    emit filterChanged();
}

bool EntryListPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true keeps the view from acting on Delete itself.
        if (watched == m_list && key == Qt::Key_Delete) {
            emit deletePressed(currentText());
            return true;
        }
        if (watched == filterBox() && key == Qt::Key_Escape) {
            // clear() fires textChanged, so unlike clearFilter this runs applyFilter and ends in
            // filterChanged.
            filterBox()->clear();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace vk::entries
