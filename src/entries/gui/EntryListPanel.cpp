#include "entries/gui/EntryListPanel.h"

#include "entries/MainWindowNames.h"
#include "entries/gui/DesignFonts.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QStyledItemDelegate>

namespace vk::entries {

namespace {

// Every line has the same height, so the list can be sized to whole lines.
class LineDelegate final : public QStyledItemDelegate {
public:
    LineDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

} // namespace

EntryListPanel::EntryListPanel(QWidget* parent) : QFrame(parent) {
    useDesignFonts();
    setObjectName(names::frmMain::Picture4);
    setFrameShape(QFrame::NoFrame);
    m_list = new QListWidget(this);
    m_list->setObjectName(names::frmMain::List1);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(8.25);
    m_list->setFont(f);
    m_list->setSortingEnabled(true);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setItemDelegate(new LineDelegate(lineHeight(), m_list));
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            emit itemChosen(m_list->item(row)->data(Qt::UserRole).toLongLong(), m_list->item(row)->text());
    });
}

void EntryListPanel::setItems(const QList<ListedEntry>& entries) {
    m_list->clear();
    for (const ListedEntry& e : entries) {
        auto* item = new QListWidgetItem(e.description);
        item->setData(Qt::UserRole, e.key);
        m_list->addItem(item);
    }
}

QStringList EntryListPanel::items() const {
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out.append(m_list->item(i)->text());
    return out;
}

int EntryListPanel::count() const {
    return m_list->count();
}

QString EntryListPanel::currentText() const {
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->text() : QString();
}

std::optional<qint64> EntryListPanel::currentKey() const {
    const QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return std::nullopt;
    return item->data(Qt::UserRole).toLongLong();
}

void EntryListPanel::choose(std::optional<qint64> key, const QString& text, Qt::CaseSensitivity textCase) {
    QListWidgetItem* chosen = nullptr;
    for (int i = 0; i < m_list->count() && key && !chosen; ++i)
        if (m_list->item(i)->data(Qt::UserRole).toLongLong() == *key)
            chosen = m_list->item(i);
    for (int i = 0; i < m_list->count() && !chosen; ++i)
        if (m_list->item(i)->text().compare(text, textCase) == 0)
            chosen = m_list->item(i);
    if (chosen)
        m_list->setCurrentItem(chosen);
}

int EntryListPanel::lineHeight() const {
    return QFontMetrics(m_list->font()).height() + 2;
}

bool EntryListPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        emit deletePressed(currentText());
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace vk::entries
