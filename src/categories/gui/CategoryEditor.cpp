/*
 * Runs the category editor dialog: a list of categories beside six caption boxes and four secret
 * checkboxes. Choosing a row loads that category's captions and secret flags through
 * readDefinition. Edit switches to editing through setEditing, which locks the list and the other
 * buttons. Save writes through SaveCategoryDefinition, and Cancel leaves editing and reloads the
 * stored values. New opens the new category screen, which reports the created name through the
 * shared CategoryRunState. Delete refuses preset and in-use categories and refreshes every list
 * after a deletion. Keyboard handling lives in keyPressEvent and eventFilter, so Escape, Delete
 * and Enter work without mouse clicks.
 */
#include "categories/gui/CategoryEditor.h"

#include "categories/Categories.h"
#include "categories/gui/NewCategory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk::categories {

namespace n = names::frmEditor;

namespace {

// Indexed like m_fields and names::Fields: entry i labels Field (i + 1).
const std::array<QString, 6> FieldLabels{
    QStringLiteral("Field (1):"), QStringLiteral("Field (2):"),
    QStringLiteral("Field (3):"), QStringLiteral("Field (4):"),
    QStringLiteral("Field (5):"), QStringLiteral("Field (6): (Multi-Line Field)")};

} // namespace

CategoryEditor::CategoryEditor(store::StoreContext& ctx, platform::ModalRunner& modal, CategoryRunState& run,
                               CategoryEditorSetup setup, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_modal(modal), m_run(run), m_setup(std::move(setup)) {
    setObjectName(n::Window);
    setWindowTitle(QStringLiteral("Category Editor"));
    build();
    // Opening: the list, the logo, and the entry editor's category when one is chosen.
    RefreshCategoryLists(m_ctx, {m_list, m_count, nullptr, nullptr});
    // The editor's own list is filled first, so select below can find the entry editor's category.
    m_logo->setPixmap(m_setup.logo);
    // Only a non-blank entry editor text is looked up; select needs an exact, case-sensitive match
    // and leaves the selection unchanged otherwise.
    if (m_setup.entryEditor && !m_setup.entryEditor->currentText().trimmed().isEmpty())
        select(m_setup.entryEditor->currentText());
    // The dialog takes the size its layout asks for and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void CategoryEditor::build() {
    auto* outer = new QVBoxLayout(this);
    m_logo = new QLabel(this);
    m_logo->setObjectName(n::Picture1);
    outer->addWidget(m_logo);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Category Listing:"), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(n::List1);
    m_list->setToolTip(QStringLiteral("Category listing."));
    // The list keeps the order in which RefreshCategoryLists adds the names.
    m_list->setSortingEnabled(false);
    m_list->setMinimumWidth(220);
    // The filter catches the Delete key on the list (see eventFilter).
    m_list->installEventFilter(this);
    left->addWidget(m_list);
    m_count = new QLabel(QStringLiteral("0"), this);
    m_count->setObjectName(n::Label35);
    left->addWidget(m_count);
    body->addLayout(left);

    auto* group = new QGroupBox(QStringLiteral("User-Defined Fields:"), this);
    auto* grid = new QGridLayout(group);
    // Each field takes two grid rows, label above box. Example: Field (3), i = 2, puts its label
    // in row 4 and its box in row 5.
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        // At most 50 characters, never holding the "|" separator.
        auto* box = new SeparatorFreeBox(50, group);
        box->setObjectName(n::Fields[i]);
        box->setToolTip(QStringLiteral("User-defined field."));
        box->setReadOnly(true);
        box->setMinimumWidth(260);
        // The filter handles Enter moving between fields and selecting a field's text on focus.
        box->installEventFilter(this);
        m_fields[i] = box;
        grid->addWidget(new QLabel(FieldLabels[i], group), static_cast<int>(i) * 2, 0);
        grid->addWidget(box, static_cast<int>(i) * 2 + 1, 0);
        // Only Field (2) to Field (5) get a secret box: i = 1 to 4 maps to m_secrets[0] to
        // m_secrets[3], and Field (1) and Field (6) get none.
        if (i >= 1 && i <= m_secrets.size()) {
            auto* secret = new QCheckBox(QStringLiteral("Secret"), group);
            secret->setObjectName(n::Secrets[i - 1]);
            secret->setToolTip(
                QStringLiteral("Show this field's values masked, with a button to reveal them."));
            // The secret boxes can only be changed while editing; setEditing enables them.
            secret->setEnabled(false);
            m_secrets[i - 1] = secret;
            grid->addWidget(secret, static_cast<int>(i) * 2 + 1, 1);
        }
    }
    body->addWidget(group);
    outer->addLayout(body);

    auto* buttons = new QHBoxLayout;
    m_new = screenButton(this, n::Command10, QStringLiteral("add"), QStringLiteral("New"),
                         QStringLiteral("Create a new category."));
    m_edit = screenButton(this, n::Command11, QStringLiteral("edit"), QStringLiteral("Edit"),
                          QStringLiteral("Edit the selected category."));
    m_delete = screenButton(this, n::Command8, QStringLiteral("delete"), QStringLiteral("Delete"),
                            QStringLiteral("Delete the selected category."));
    m_save = screenButton(this, n::Command21, {}, QStringLiteral("Save"),
                          QStringLiteral("Save field information."));
    m_cancel = screenButton(this, n::Command1, {}, QStringLiteral("Cancel"), QStringLiteral("Cancel."));
    m_close = screenButton(this, n::Command2, QStringLiteral("exit"), QStringLiteral("Close"),
                           QStringLiteral("Close category editor."));
    for (QPushButton* b : {m_new, m_edit, m_delete, m_save, m_cancel, m_close})
        buttons->addWidget(b);
    outer->addLayout(buttons);
    // Save and Cancel start disabled, because the dialog opens outside edit mode.
    m_save->setEnabled(false);
    m_cancel->setEnabled(false);

    // currentRowChanged also fires when code sets the row or refills the list, so loading a
    // definition does not depend on a user click.
    connect(m_list, &QListWidget::currentRowChanged, this, &CategoryEditor::categoryChosen);
    connect(m_new, &QPushButton::clicked, this, &CategoryEditor::newCategory);
    connect(m_edit, &QPushButton::clicked, this, &CategoryEditor::edit);
    connect(m_delete, &QPushButton::clicked, this, &CategoryEditor::deleteCategory);
    connect(m_save, &QPushButton::clicked, this, &CategoryEditor::save);
    connect(m_cancel, &QPushButton::clicked, this, &CategoryEditor::cancel);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

// Gives an empty string when no row is current, which the callers treat as no category chosen.
QString CategoryEditor::listText() const {
    return m_list->currentItem() ? m_list->currentItem()->text() : QString();
}

// Unlike the refresh at opening, this set includes the main window's filter and the entry editor,
// so creations and deletions reach them too.
CategoryLists CategoryEditor::lists() const {
    return {m_list, m_count, m_setup.filter, m_setup.entryEditor};
}

void CategoryEditor::select(const QString& name) {
    // Only the first exact, case-sensitive match is selected; a name with no match changes
    // nothing.
    const auto found = m_list->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!found.isEmpty())
        m_list->setCurrentItem(found.first());
}

// Blank rows are skipped, so the boxes keep the previous category's captions.
void CategoryEditor::categoryChosen() {
    if (!listText().trimmed().isEmpty())
        readDefinition();
}

// When the read fails or gives no captions, the boxes and checkboxes keep their current values.
void CategoryEditor::readDefinition() {
    std::optional<CaptionSet> captions;
    SecretFields secret{};
    if (!ReadCategoryDefinition(m_ctx, listText(), captions, &secret) || !captions)
        return;
    // CaptionSet index i holds the caption of Field (i + 1).
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->setText((*captions)[i]);
    for (std::size_t i = 0; i < m_secrets.size(); ++i)
        m_secrets[i]->setChecked(secret[i]);
}

// Every control that could change the selected category is disabled while editing, so listText()
// stays the category being edited.
void CategoryEditor::setEditing(bool on) {
    m_editing = on;
    for (QPushButton* b : {m_new, m_edit, m_delete, m_close})
        b->setEnabled(!on);
    m_save->setEnabled(on);
    m_cancel->setEnabled(on);
    m_list->setEnabled(!on);
    // The equipment preset keeps its first two captions read-only even in edit mode. Example: for
    // it, Field (1) and Field (2) stay locked and Field (3) to Field (6) become editable.
    const bool equipment = listText() == PresetEquipment;
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->setReadOnly(!on || (equipment && i < 2));
    for (QCheckBox* secret : m_secrets)
        secret->setEnabled(on);
}

void CategoryEditor::edit() {
    if (listText().trimmed().isEmpty())
        return;
    // Mode "0" marks edit mode, the only mode in which save writes.
    m_mode = QStringLiteral("0");
    setEditing(true);
    // Focus goes to the first editable field: Field (3) for the equipment preset, Field (1)
    // otherwise.
    m_fields[listText() == PresetEquipment ? 2 : 0]->setFocus();
}

void CategoryEditor::save() {
    // A Field (1) holding only spaces counts as empty. The check runs before the mode test, so the
    // error shows in either mode.
    if (m_fields[0]->text().trimmed().isEmpty()) {
        m_ctx.messageBox.show(QStringLiteral("Some data must be entered into Field (1) before saving."),
                              QStringLiteral("Missing Field"), platform::Icon::Error);
        return;
    }
    // Outside edit mode save writes nothing, even after Field (1) passed.
    if (m_mode != QStringLiteral("0"))
        return;
    CaptionSet captions;
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        captions[i] = m_fields[i]->text();
    SecretFields secret{};
    for (std::size_t i = 0; i < m_secrets.size(); ++i)
        secret[i] = m_secrets[i]->isChecked();
    // The list is disabled while editing, so its current row is still the category being edited.
    const QString name = listText();
    switch (SaveCategoryDefinition(m_ctx, name, captions, secret)) {
    case SaveResult::Failed:
        // Reported; edit mode goes on with the typed values.
        return;
    case SaveResult::Missing:
        // Deleted meanwhile: nothing was stored. Every list stops naming it.
        setEditing(false);
        RefreshCategoryLists(m_ctx, lists());
        // Selecting row 0 also loads its definition through categoryChosen.
        if (m_list->count() > 0)
            m_list->setCurrentRow(0);
        m_ctx.messageBox.show(QStringLiteral("The category ") + name +
                                  QStringLiteral(" no longer exists: another workstation has deleted it. "
                                                 "The field captions were not saved."),
                              QStringLiteral("Category Not Found"), platform::Icon::Error);
        return;
    case SaveResult::Saved:
        break;
    }
    // Cancel leaves edit mode and reloads the stored values, so the boxes now show what was saved.
    cancel();
    select(name);
    // The success message shows only when confirmations are not bypassed.
    if (!m_setup.bypassConfirm)
        m_ctx.messageBox.show(QStringLiteral("Category values successfully updated."),
                              QStringLiteral("Success"), platform::Icon::Information);
}

// Typed but unsaved values are thrown away by reading the stored definition again.
void CategoryEditor::cancel() {
    setEditing(false);
    readDefinition();
}

void CategoryEditor::newCategory() {
    m_mode = QStringLiteral("1");
    // Cleared first, so a name left from an earlier creation is not selected when the screen
    // closes without creating one.
    m_run.lastCreatedCategory.clear();
    // The screen gets every list, including the filter and the entry editor, so a created category
    // appears in all of them.
    NewCategory screen(m_ctx, m_run, lists(), m_setup.bypassConfirm, this);
    m_modal.run(screen);
    if (!m_run.lastCreatedCategory.trimmed().isEmpty())
        select(m_run.lastCreatedCategory);
}

void CategoryEditor::deleteCategory() {
    const QString text = listText();
    if (text.trimmed().isEmpty())
        return;
    // Preset categories are refused before any confirmation is asked.
    if (isPreset(text)) {
        m_ctx.messageBox.show(QStringLiteral("You cannot delete this category."),
                              QStringLiteral("Preset Category"), platform::Icon::Error);
        return;
    }
    // No is the default answer, so pressing Enter at the prompt does not delete.
    if (m_ctx.messageBox.show(QStringLiteral("Are you sure you want to delete the ") + text +
                                  QStringLiteral(" category?"),
                              QStringLiteral("Confirmation"), platform::Icon::Exclamation,
                              platform::Buttons::YesNo, platform::Answer::No) == platform::Answer::Yes) {
        // The busy scope covers the deletion, the refresh and any message shown inside this block.
        const platform::BusyScope busy(m_ctx.busy);
        switch (DeleteCategory(m_ctx, text)) {
        case DeleteResult::InUse:
            m_ctx.messageBox.show(
                QStringLiteral(
                    "There are entries currently assigned to this category. You must reassign those "
                    "entries to a different category before this category may be deleted."),
                QStringLiteral("Entries Found"), platform::Icon::Error);
            break;
        case DeleteResult::Deleted:
            RefreshCategoryLists(m_ctx, lists());
            if (!m_setup.bypassConfirm)
                m_ctx.messageBox.show(QStringLiteral("Category successfully deleted."),
                                      QStringLiteral("Success"), platform::Icon::Information);
            break;
        case DeleteResult::Failed:
            break;
        }
    }
    // Whatever the outcome, including answering No, focus returns to the list and row 0 becomes
    // current, which loads its definition.
    m_list->setFocus();
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

// On the first show in a run, row 0 is selected even when the constructor already chose the entry
// editor's category. Later openings keep the constructor's choice.
void CategoryEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_run.editorActivated && m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_run.editorActivated = true;
}

// Escape is handled here so it never reaches QDialog's default reject.
void CategoryEditor::keyPressEvent(QKeyEvent* event) {
    // Esc presses Cancel while editing, Close otherwise.
    if (event->key() == Qt::Key_Escape) {
        (m_editing ? m_cancel : m_close)->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CategoryEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Delete on the list acts only when the Delete button is enabled, meaning not while
        // editing, and a category is chosen.
        if (watched == m_list && key == Qt::Key_Delete && !listText().trimmed().isEmpty() &&
            m_delete->isEnabled()) {
            deleteCategory();
            return true;
        }
        // Enter moves from Field (1) to (5) to the next field; Field (6) keeps it.
        for (std::size_t i = 0; i + 1 < m_fields.size(); ++i)
            if (watched == m_fields[i] && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                // The key is consumed so the dialog's default button is not pressed.
                m_fields[i + 1]->setFocus();
                return true;
            }
    }
    // Focus selects the text from its start for the trimmed length. Example: "abc  " selects the
    // three letters and leaves the trailing spaces unselected.
    if (event->type() == QEvent::FocusIn)
        for (QLineEdit* box : m_fields)
            if (watched == box)
                box->setSelection(0, static_cast<int>(box->text().trimmed().size()));
    // Focus events and unhandled keys are passed on, so the boxes still receive them.
    return QDialog::eventFilter(watched, event);
}

} // namespace vk::categories
