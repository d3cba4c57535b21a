/*
 * Asks for the name of a new category and creates it. save() passes the typed text to AddCategory
 * and turns each AddResult into an error box or into success. On success it records the created
 * name in the run state, refreshes the category lists and closes the dialog. The name box's key
 * filter saves on Return or Enter and swallows a typed apostrophe.
 */
#include "categories/gui/NewCategory.h"

#include "categories/CategoryStore.h"
#include "categories/gui/CategoryEditor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk::categories {

namespace n = names::frmCatAdd;

NewCategory::NewCategory(store::StoreContext& ctx, CategoryRunState& run, CategoryLists lists,
                         bool bypassConfirm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_run(run), m_lists(lists), m_bypassConfirm(bypassConfirm) {
    setObjectName(n::Window);
    setWindowTitle(QStringLiteral("New Category"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("Enter the name of the new Category:"), this));
    m_name = new SeparatorFreeBox(50, this);
    m_name->setObjectName(n::Text2);
    m_name->setToolTip(QStringLiteral("Enter new category name here."));
    m_name->setMinimumWidth(300);
    // Routes the name box's keys through eventFilter below.
    m_name->installEventFilter(this);
    outer->addWidget(m_name);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* save = screenButton(this, n::Command21, QStringLiteral("add"), QStringLiteral("Save"),
                              QStringLiteral("Save entry."));
    auto* cancel = screenButton(this, n::Command1, QStringLiteral("exit"), QStringLiteral("Cancel"),
                                QStringLiteral("Cancel."));
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(save, &QPushButton::clicked, this, &NewCategory::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void NewCategory::save() {
    const QString typed = m_name->text();
    QString created;
    // Creation refreshes the lists and so may take a moment: the busy pointer, no event processing.
    const platform::BusyScope busy(m_ctx.busy);
    // AddCategory decides every outcome, trimming and the checks included. It writes the
    // category's stored name into created only when the result is Created.
    switch (AddCategory(m_ctx, typed, &created)) {
    // A blank name is refused silently: no box, only the focus back in the name box.
    case AddResult::Blank:
        break;
    case AddResult::InvalidCharacter:
        m_ctx.messageBox.show(QStringLiteral("You cannot use single apostrophe's within the category name."),
                              QStringLiteral("Invalid Character"), platform::Icon::Error);
        break;
    case AddResult::Duplicate:
        m_ctx.messageBox.show(QStringLiteral("This category already exists! Please enter a new category."),
                              QStringLiteral("Duplicate Category"), platform::Icon::Error);
        break;
    case AddResult::Failed:
        // The failure was reported; the screen stays open with the typed name.
        break;
    // The steps run in order: the name is kept for the caller, the lists are refreshed, and the
    // dialog closes before any success box is shown.
    case AddResult::Created:
        m_run.lastCreatedCategory = created;
        RefreshCategoryLists(m_ctx, m_lists);
        accept();
        if (!m_bypassConfirm)
            m_ctx.messageBox.show(QStringLiteral("Category successfully created."), QStringLiteral("Success"),
                                  platform::Icon::Information);
        return;
    }
    // Every outcome except Created ends here, with the typed text left in place for correction.
    m_name->setFocus();
}

// Only the name box is filtered. Return or Enter calls save() and is consumed, so no dialog button
// also reacts to it.
bool NewCategory::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_name && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            save();
            return true;
        }
        // A typed apostrophe has no effect; a pasted one is refused on save.
        if (key->text() == QStringLiteral("'"))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vk::categories
