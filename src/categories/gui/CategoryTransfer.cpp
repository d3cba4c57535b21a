/*
 * Shows a dialog that moves every entry of one category into another. The constructor builds two
 * non-editable combo boxes, fills both through FillTransferLists and leaves them unselected.
 * transfer() checks the two choices and counts the source category's entries under the busy
 * pointer. It then asks a Yes/No question, moves the entries through TransferCategoryEntries and
 * closes with accept(). Store failures leave the dialog open, and eventFilter lets Return or Enter
 * walk the focus from FROM to TO to the Transfer button.
 */
#include "categories/gui/CategoryTransfer.h"

#include "categories/Categories.h"
#include "categories/CategoryStore.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk::categories {

namespace n = names::frmXFer;

// The singular is used only for a count of exactly 1: transferQuestion(3, "A", "B") gives "Move 3
// entries from the category A to the category B?". The three strings are substituted in one arg
// call, so a category name that itself contains "%1" is left as typed.
QString transferQuestion(int count, const QString& from, const QString& to) {
    return QStringLiteral("Move %1 %2 from the category %3 to the category %4?")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("entry") : QStringLiteral("entries"), from, to);
}

// CustomizeWindowHint with only the title and close hints gives a title bar with a close button
// and no minimize or maximize buttons.
CategoryTransfer::CategoryTransfer(store::StoreContext& ctx, const QPixmap& logo, bool bypassConfirm,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_bypassConfirm(bypassConfirm) {
    setObjectName(n::Window);
    setWindowTitle(QStringLiteral("Category Transfer"));
    auto* outer = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setObjectName(n::Picture1);
    picture->setPixmap(logo);
    outer->addWidget(picture);
    // Each combo is non-editable, so currentText is either a listed name or empty. Each one
    // reports its keys to this dialog's eventFilter.
    const auto combo = [this](QLatin1StringView name, const QString& tooltip) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(false);
        c->setToolTip(tooltip);
        c->setMinimumWidth(300);
        c->installEventFilter(this);
        return c;
    };
    outer->addWidget(new QLabel(QStringLiteral("Select the category you want to move entries FROM:"), this));
    m_from = combo(n::Combo1, QStringLiteral("FROM category."));
    outer->addWidget(m_from);
    outer->addWidget(new QLabel(QStringLiteral("Select the category for the items to be moved TO:"), this));
    m_to = combo(n::Combo2, QStringLiteral("TO category."));
    outer->addWidget(m_to);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_go = screenButton(this, n::Command2, {}, QStringLiteral("Transfer"),
                        QStringLiteral("Click to perform transfer."));
    auto* close = screenButton(this, n::Command5, QStringLiteral("exit"), QStringLiteral("Close"),
                               QStringLiteral("Click to close transfer screen."));
    buttons->addWidget(m_go);
    buttons->addWidget(close);
    outer->addLayout(buttons);
    // The dialog takes the layout's size hint and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_go, &QPushButton::clicked, this, &CategoryTransfer::transfer);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // The lists are filled once, when the dialog is built; a transfer closes the dialog, so they
    // are never refilled.
    QStringList fromItems;
    QStringList toItems;
    FillTransferLists(m_ctx, fromItems, toItems);
    m_from->addItems(fromItems);
    m_to->addItems(toItems);
    // Index -1 leaves both boxes blank, so the user must pick each category; transfer() sends the
    // focus to whichever box is still blank.
    m_from->setCurrentIndex(-1);
    m_to->setCurrentIndex(-1);
}

void CategoryTransfer::transfer() {
    const QString from = m_from->currentText();
    const QString to = m_to->currentText();
    if (from.trimmed().isEmpty()) {
        m_from->setFocus();
        return;
    }
    if (to.trimmed().isEmpty()) {
        m_to->setFocus();
        return;
    }
    // The trimmed names are compared, so " A" and "A" count as the same category and are refused.
    if (from.trimmed() == to.trimmed()) {
        m_ctx.messageBox.show(
            QStringLiteral("Selected categories must be different before performing transfer."),
            QStringLiteral("Invalid Selections"), platform::Icon::Error);
        m_to->setFocus();
        return;
    }
    std::optional<int> count;
    {
        // The busy pointer is limited to the count and ends before the question box appears.
        const platform::BusyScope busy(m_ctx.busy);
        count = CountCategoryEntries(m_ctx, from);
    }
    // An empty optional means the count failed.
    if (!count)
        return; // reported; the screen stays open
    // Moving entries cannot be undone by category: it is done only on a deliberate Yes.
    if (m_ctx.messageBox.show(transferQuestion(*count, from.trimmed(), to.trimmed()),
                              QStringLiteral("Confirmation"), platform::Icon::Question,
                              platform::Buttons::YesNo, platform::Answer::No) != platform::Answer::Yes)
        return;
    {
        const platform::BusyScope busy(m_ctx.busy);
        // The busy scope also covers the move. A failure returns before m_transferred is set.
        if (!TransferCategoryEntries(m_ctx, from, to))
            return; // reported; the screen stays open
    }
    // bypassConfirm suppresses only the success box; the Yes/No question is always asked.
    if (!m_bypassConfirm)
        m_ctx.messageBox.show(QStringLiteral("Transfer successfully completed."), QStringLiteral("Success"),
                              platform::Icon::Information);
    // This is set before accept(), so a caller that reads transferred() after exec() returns sees
    // it.
    m_transferred = true;
    accept();
}

// Only the two combos install this filter. Enter is consumed, so it neither opens the combo nor
// presses a dialog button.
bool CategoryTransfer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_from) {
                m_to->setFocus();
                return true;
            }
            if (watched == m_to) {
                m_go->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vk::categories
