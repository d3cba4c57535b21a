/*
 * A modal dialog that adds or edits one entry. The constructor builds the widgets, fills the
 * category choice with nothing chosen, and then either clears the form or shows the stored entry.
 * Choosing a category sets the captions, tooltips, picture, masks and equipment buttons, and
 * refits the dialog to the screen. Save checks its input, then inserts or updates through the
 * store; an update is measured against the row as read, so a change made on another workstation
 * comes back as a conflict. The user resolves that by reloading, with the typed values kept beside
 * the form, or by editing on against the version stored now.
 */
#include "entries/gui/EntryEditor.h"

#include "alerts/AlertStore.h"
#include "categories/Categories.h"
#include "categories/gui/CategoryPictures.h"
#include "entries/gui/DetailsPanel.h"
#include "entries/gui/MaskedFields.h"
#include "generator/gui/GeneratorDialog.h"
#include "generator/gui/StrengthMeter.h"
#include "platform/DatePicture.h"
#include "widgets/CharacterLimit.h"
#include "widgets/DesignFonts.h"
#include "widgets/Pictures.h"
#include "widgets/Twips.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace vk::entries {

namespace n = names::frmEntry;

namespace {

// Field 1 is this wide, or narrower beside the two equipment buttons.
constexpr double FieldTwips = 6495;
constexpr double EquipmentFieldTwips = 5460;
// The category choice's drop-down list.
constexpr int DropDownHeight = 400;
constexpr int DropDownWidth = 380;

// Builds the fractional point sizes the form uses: 8.25 bold for captions and 8.25 regular for the
// discreet check box.
QFont arial(double points, bool bold = false) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Each caption gets its object name from n, so it can be found with findChild by that name.
QLabel* namedLabel(QWidget* parent, QLatin1StringView name, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(arial(8.25, true));
    l->setTextFormat(Qt::PlainText); // the captions are stored text
    return l;
}

// The pixmap is made at the label's fixed size, and scaledContents stretches any pixmap to fill
// the label.
QLabel* namedPicture(QWidget* parent, QLatin1StringView name, const QString& picture, QSize size) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFixedSize(size);
    l->setScaledContents(true);
    l->setPixmap(widgets::picture(picture, size));
    return l;
}

// The fields' scroll area asks for the whole of its content, up to the height the screen leaves it, and
// scrolls beyond that.
class FittingScroll final : public QScrollArea {
public:
    explicit FittingScroll(QWidget* parent) : QScrollArea(parent) {}
    // The most height the content may take before it scrolls. It is unbounded until fitScreen sets
    // it, so until then the whole content is asked for.
    int maxHeight = QWIDGETSIZE_MAX;

    // Asks for the content's own hint, never below its minimum. Above maxHeight, the height is
    // capped and a vertical bar's width is added, so the bar does not cover the fields. Example:
    // content 700 high with maxHeight 500 gives a hint 500 high, widened by the bar.
    QSize sizeHint() const override {
        if (!widget())
            return QScrollArea::sizeHint();
        QSize s = widget()->sizeHint().expandedTo(widget()->minimumSizeHint());
        if (s.height() > maxHeight) {
            // A maxHeight below zero, from a screen lower than the bottom row plus the allowances,
            // gives height 0 rather than a negative size.
            s.setHeight(std::max(0, maxHeight));
            s.rwidth() += verticalScrollBar()->sizeHint().width();
        }
        // The frame lies on both sides of each axis, hence twice its width.
        const int frame = 2 * frameWidth();
        return s + QSize(frame, frame);
    }
    // With the dialog's layout at SetFixedSize, an equal minimum keeps the scroll area from being
    // squeezed below what sizeHint asks.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// What a window manager's title bar and borders add to a dialog's height, beyond what Qt lays out.
constexpr int WindowFrameAllowance = 40;
// The notes box's height, and the least it is given on a low screen.
constexpr int NotesHeight = 90;
constexpr int MinimumNotesHeight = 48;

// Not auto-default, so no button becomes the one QDialog presses on Enter just because it has
// focus.
QPushButton* namedButton(QWidget* parent, QLatin1StringView name, const QString& picture,
                         const QString& tooltip) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setIcon(widgets::icon(picture));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(tooltip);
    b->setAutoDefault(false);
    return b;
}

} // namespace

EditorLineEdit::EditorLineEdit(int limit, QWidget* parent) : QLineEdit(parent), m_limit(limit) {
    new widgets::CharacterLimit(this, limit);
}

void EditorLineEdit::setShownText(const QString& text) {
    setText(text);
}

// The selection runs from 0 for the trimmed text's length: for "abc  " the three letters are
// selected and the two trailing blanks are not. The focused signal lets the editor point the
// strength meter at this box.
void EditorLineEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    setSelection(0, static_cast<int>(text().trimmed().size()));
    emit focused();
}

// Enter, Ctrl+G and Ctrl+H are accepted here and turned into signals, so they never pass on to the
// dialog. The modifiers must be Ctrl alone: Ctrl+Shift+G reaches QLineEdit as usual.
void EditorLineEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit enterPressed();
        return;
    }
    if (event->key() == Qt::Key_G && event->modifiers() == Qt::ControlModifier) {
        event->accept();
        emit generateAsked();
        return;
    }
    if (event->key() == Qt::Key_H && event->modifiers() == Qt::ControlModifier) {
        event->accept();
        emit revealAllAsked();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// CustomizeWindowHint with only WindowTitleHint gives a title bar with no close button, so Close
// and Save are the ways out. The widgets are built first, because both prepare methods fill and
// show into them.
EntryEditor::EntryEditor(store::StoreContext& ctx, EditorSetup setup, EditorHooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_ctx(ctx),
      m_setup(std::move(setup)), m_hooks(std::move(hooks)) {
    widgets::useDesignFonts();
    setObjectName(n::Window);
    build();
    if (m_setup.mode == EditorSetup::Mode::Edit)
        prepareEdit();
    else
        prepareAdd();
}

void EntryEditor::build() {
    auto* outer = new QVBoxLayout(this);
    // The dialog takes its layout's hint and the user cannot resize it. fitScreen changes the size
    // by changing the scroll area's hint.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // Everything above Save and Close scrolls when the screen is too low for it.
    m_scroll = new FittingScroll(this);
    m_scroll->setObjectName(n::Fields1);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // Only vertical scrolling: FittingScroll widens its hint by the bar instead of letting the
    // content scroll sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    auto* body = new QVBoxLayout(m_content);
    body->setContentsMargins(0, 0, 0, 0);

    // Title strip: the main window's logo, and the banner of the mode at the right.
    auto* strip = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(n::Picture1);
    m_title->setFixedSize(270, 57);
    m_title->setScaledContents(true);
    strip->addWidget(m_title);
    strip->addStretch();
    // Both banners share the strip, and each prepare method shows one and hides the other.
    m_addBanner = namedPicture(this, n::Picture10, QStringLiteral("add"), QSize(48, 48));
    m_editBanner = namedPicture(this, n::Picture9, QStringLiteral("edit"), QSize(48, 48));
    strip->addWidget(m_addBanner);
    strip->addWidget(m_editBanner);
    body->addLayout(strip);

    // Category row.
    auto* categoryRow = new QHBoxLayout;
    categoryRow->addWidget(namedLabel(this, n::Label6, QStringLiteral("Category:")));
    m_category = new QComboBox(this);
    m_category->setObjectName(n::Combo1);
    // Only listed categories can be chosen. Save refuses an entry with none chosen.
    m_category->setEditable(false);
    m_category->setToolTip(QStringLiteral("Category selection."));
    m_category->setMinimumWidth(250);
    m_category->view()->setMinimumWidth(DropDownWidth);
    // The rows shown are DropDownHeight divided by a row's height, the font height plus 4. A
    // 16-pixel font gives 400 / 20 = 20 rows, and at least one row is shown even for a very large
    // font.
    m_category->setMaxVisibleItems(
        std::max(1, DropDownHeight / (QFontMetrics(m_category->font()).height() + 4)));
    // Watched for F2, which eventFilter turns into openCategoryEditor.
    m_category->installEventFilter(this);
    categoryRow->addWidget(m_category);
    m_categoryEditor = namedButton(this, n::Command6, QStringLiteral("edit"),
                                   QStringLiteral("Click to open category editor."));
    categoryRow->addWidget(m_categoryEditor);
    categoryRow->addStretch();
    m_picture = namedPicture(this, n::Picture8, QStringLiteral("category-generic"), QSize(48, 48));
    m_picture->setToolTip(QStringLiteral("Category image."));
    categoryRow->addWidget(m_picture);
    body->addLayout(categoryRow);

    // The field panel.
    m_panel = new QFrame(this);
    m_panel->setObjectName(n::Picture7);
    m_panel->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(m_panel);
    // Converted with the dialog's logical horizontal DPI, so the width follows the display's
    // scaling.
    const int fieldWidth = widgets::twipsToPixels(FieldTwips, logicalDpiX());

    m_descriptionCaption = namedLabel(m_panel, n::Label1, QStringLiteral("Description:"));
    m_description = new EditorLineEdit(FieldLimit, m_panel);
    m_description->setObjectName(n::Text2);
    QFont courier(QStringLiteral("Courier New"));
    courier.setPointSizeF(9);
    m_description->setFont(courier);
    m_description->setFixedWidth(fieldWidth);
    grid->addWidget(m_descriptionCaption, 0, 0);
    grid->addWidget(m_description, 1, 0, 1, 3);
    // Enter in the description moves to field 1: focusAfter(-1) gives index 0.
    connect(m_description, &EditorLineEdit::enterPressed, this, [this] { focusAfter(-1); });

    m_strength = new generator::StrengthMeter(n::StrengthBar, n::StrengthText, m_panel);
    m_strength->setToolTip(QStringLiteral("How hard the value of the field last focused is to guess."));
    // Captions go in rows 2, 4, 6, 8 and 10, and line boxes in rows 3, 5, 7 and 9. The fifth
    // caption heads the notes, which are built after the loop in row 11, so the loop stops before
    // making a fifth box.
    for (int i = 0; i < 5; ++i) {
        const auto at = static_cast<std::size_t>(i);
        m_captions[at] = namedLabel(m_panel, n::Captions[at]);
        grid->addWidget(m_captions[at], 2 + 2 * i, 0);
        if (i == 4)
            break;
        auto* box = new EditorLineEdit(FieldLimit, m_panel);
        box->setObjectName(n::Fields[at]);
        box->setFixedWidth(fieldWidth);
        m_fields[at] = box;
        connect(box, &EditorLineEdit::enterPressed, this, [this, i] { focusAfter(i); });
        // Out of the Tab order, so that Tab still goes from field to field; Ctrl+G is the key.
        auto* generate = namedButton(m_panel, n::Generate[at], QStringLiteral("generate"),
                                     QStringLiteral("Click to generate a password for this field (Ctrl+G)."));
        generate->setFocusPolicy(Qt::NoFocus);
        generate->setIconSize(QSize(16, 16));
        // As high as the box and two pixels wider, so the button lines up with its field.
        generate->setFixedSize(box->sizeHint().height() + 2, box->sizeHint().height());
        m_generate[at] = generate;
        connect(generate, &QPushButton::clicked, this, [this, i] { generateInto(i); });
        connect(box, &EditorLineEdit::generateAsked, this, [this, i] { generateInto(i); });
        connect(box, &EditorLineEdit::focused, this, [this, i] { showStrength(i); });
        // Typing in the box the meter follows updates it; typing in any other box does not move
        // the meter.
        connect(box, &QLineEdit::textChanged, this, [this, i] {
            if (m_strengthField == i)
                showStrength(i);
        });
        // Field 1's row also holds the equipment buttons, hidden until the equipment category is
        // chosen. The box is watched for F2 to pick an ID.
        if (i == 0) {
            auto* row = new QHBoxLayout;
            row->setSpacing(2);
            row->addWidget(box);
            row->addWidget(generate);
            m_pickEquipment = namedButton(m_panel, n::Command49, QStringLiteral("search"),
                                          QStringLiteral("Click to select equipment ID."));
            m_viewEquipment = namedButton(m_panel, n::Command1, QStringLiteral("equipment-details"),
                                          QStringLiteral("Click to view equipment details."));
            row->addWidget(m_pickEquipment);
            row->addWidget(m_viewEquipment);
            row->addStretch();
            m_pickEquipment->hide();
            m_viewEquipment->hide();
            grid->addLayout(row, 3, 0, 1, 3);
            box->installEventFilter(this);
        } else {
            auto* row = new QHBoxLayout;
            row->setSpacing(2);
            row->addWidget(box);
            row->addWidget(generate);
            row->addStretch();
            grid->addLayout(row, 3 + 2 * i, 0, 1, 3);
        }
    }
    // The category's secret fields are masked here as in the details view; the generator and the strength
    // bar read the boxes, which hold the values whatever they show.
    m_masks = new MaskedFields({m_fields[0], m_fields[1], m_fields[2], m_fields[3]}, n::Reveal, this);
    // The dialog's shortcut and the boxes' own Ctrl+H signal both lead to toggleAll, so the key
    // works whether the shortcut or the focused box receives it.
    auto* revealAll = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(revealAll, &QShortcut::activated, m_masks, &MaskedFields::toggleAll);
    for (EditorLineEdit* box : {m_description, m_fields[0], m_fields[1], m_fields[2], m_fields[3]})
        connect(box, &EditorLineEdit::revealAllAsked, m_masks, &MaskedFields::toggleAll);
    m_captions[4]->setText(QStringLiteral("Notes:"));
    m_notes = new QPlainTextEdit(m_panel);
    m_notes->installEventFilter(this); // Ctrl+H
    m_notes->setObjectName(n::Fields[4]);
    m_notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_notes->setFixedWidth(fieldWidth);
    m_notes->setFixedHeight(NotesHeight);
    // Tab leaves the notes instead of typing a tab character.
    m_notes->setTabChangesFocus(true);
    grid->addWidget(m_notes, 11, 0, 1, 3);

    auto* availability = new QGroupBox(QStringLiteral(" Availability "), m_panel);
    availability->setObjectName(n::Frame1);
    auto* options = new QHBoxLayout(availability);
    m_public = new QRadioButton(QStringLiteral("Public"), availability);
    m_public->setObjectName(n::Option1);
    m_public->setToolTip(QStringLiteral("Public - Everyone can see this entry."));
    m_private = new QRadioButton(QStringLiteral("Private"), availability);
    m_private->setObjectName(n::Option2);
    m_private->setToolTip(QStringLiteral("Private - Only you can see this entry."));
    options->addWidget(m_public);
    options->addWidget(m_private);
    // The strength takes the room beside the availability frame: the editor grows no taller.
    auto* availabilityRow = new QHBoxLayout;
    availabilityRow->addWidget(availability);
    availabilityRow->addWidget(m_strength, 1);
    grid->addLayout(availabilityRow, 12, 0, 1, 3);

    // Beside the panel, after a reload: the values typed before it, never saved, to copy from.
    auto* typedBox = new QGroupBox(QStringLiteral(" Your values, not saved "), this);
    auto* typedLayout = new QVBoxLayout(typedBox);
    m_typed = new QPlainTextEdit(typedBox);
    m_typed->setObjectName(n::TypedValues);
    m_typed->setReadOnly(true);
    m_typed->setFixedWidth(fieldWidth * 2 / 3);
    typedLayout->addWidget(m_typed);
    typedBox->hide();
    m_typedBox = typedBox;
    auto* panelRow = new QHBoxLayout;
    panelRow->addWidget(m_panel);
    panelRow->addWidget(typedBox);
    body->addLayout(panelRow);
    m_scroll->setWidget(m_content);
    outer->addWidget(m_scroll);

    // Bottom row.
    m_bottom = new QWidget(this);
    auto* bottom = new QHBoxLayout(m_bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    m_discreet = new QCheckBox(QStringLiteral("&Display information discreetly."), this);
    m_discreet->setObjectName(n::Check1);
    m_discreet->setFont(arial(8.25));
    connect(m_discreet, &QCheckBox::toggled, this, &EntryEditor::setDiscreet);
    bottom->addWidget(m_discreet);
    bottom->addStretch();
    auto* saveButton = new QPushButton(QStringLiteral("Save"), this);
    saveButton->setObjectName(n::Command21);
    saveButton->setToolTip(QStringLiteral("Save entry."));
    saveButton->setAutoDefault(false);
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(n::Command2);
    closeButton->setToolTip(QStringLiteral("Close entry form."));
    closeButton->setAutoDefault(false);
    bottom->addWidget(saveButton);
    bottom->addWidget(closeButton);
    outer->addWidget(m_bottom);
    // Gives the dialog a first size before it is shown; showEvent fits it again.
    fitScreen();

    // The quick-fill buttons lie outside the layout, below what the dialog shows; their mnemonics make
    // Alt+1 to Alt+6.
    for (int i = 0; i < 6; ++i) {
        // The ampersand makes the digit the mnemonic: button i answers Alt+(i+1) and calls
        // quickFill with 1 to 6. NoFocus keeps focus where it was when a mnemonic clicks the
        // button.
        auto* b = new QPushButton(QStringLiteral("&") + QString::number(i + 1), this);
        b->setObjectName(n::QuickFill[static_cast<std::size_t>(i)]);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(10 + 30 * i, 5000, 25, 25);
        connect(b, &QPushButton::clicked, this, [this, i] { quickFill(i + 1); });
    }

    // Connected after everything is built. The prepare methods add items with signals blocked, so
    // only a real choice, or showEntry's, runs categoryChosen.
    connect(m_category, &QComboBox::currentIndexChanged, this, &EntryEditor::categoryChosen);
    connect(m_categoryEditor, &QPushButton::clicked, this, &EntryEditor::openCategoryEditor);
    connect(m_pickEquipment, &QPushButton::clicked, this, &EntryEditor::selectEquipment);
    connect(m_viewEquipment, &QPushButton::clicked, this, &EntryEditor::viewEquipment);
    connect(saveButton, &QPushButton::clicked, this, &EntryEditor::save);
    connect(closeButton, &QPushButton::clicked, this, &EntryEditor::reject);
}

// A new entry starts with no category chosen, blank captions and Public availability. Index -1 is
// set under the blocker, so no handler runs.
void EntryEditor::prepareAdd() {
    QStringList items;
    categories::FillCategoryList(m_ctx, categories::EntryEditorTarget, items);
    {
        const QSignalBlocker quiet(m_category);
        m_category->addItems(items);
        m_category->setCurrentIndex(-1);
    }
    // The captions wait for a category.
    m_descriptionCaption->clear();
    for (QLabel* c : m_captions)
        c->clear();
    m_notes->clear();
    m_public->setChecked(true);
    m_title->setPixmap(m_setup.logo);
    m_addBanner->show();
    m_editBanner->hide();
    setWindowTitle(QStringLiteral("Add Entry"));
    m_discreet->setChecked(m_setup.discreet);
    m_categoryEditor->setEnabled(m_setup.categoryEditorEnabled);
}

// Without an entry in the setup, a default EditableEntry is shown instead.
void EntryEditor::prepareEdit() {
    QStringList items;
    categories::FillCategoryList(m_ctx, categories::EntryEditorTarget, items);
    {
        const QSignalBlocker quiet(m_category);
        m_category->addItems(items);
        m_category->setCurrentIndex(-1);
    }
    showEntry(m_setup.entry.value_or(EditableEntry{}));
    m_title->setPixmap(m_setup.logo);
    m_editBanner->show();
    m_addBanner->hide();
    setWindowTitle(QStringLiteral("Edit Entry"));
    m_discreet->setChecked(m_setup.discreet);
    m_categoryEditor->setEnabled(m_setup.categoryEditorEnabled);
}

void EntryEditor::showEntry(const EditableEntry& entry) {
    // The stored values, whole and untrimmed: what the user does not touch is saved as it was.
    m_description->setShownText(entry.description);
    for (int i = 0; i < 4; ++i)
        m_fields[static_cast<std::size_t>(i)]->setShownText(entry.fields[static_cast<std::size_t>(i)]);
    m_notes->setPlainText(entry.notes);
    if (isPublic(entry.availability))
        m_public->setChecked(true);
    else
        m_private->setChecked(true);
    // Choosing the category runs its handler: captions, picture, equipment buttons, focus.
    const int index = m_category->findText(entry.category, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A category not in the choice changes neither the choice nor the captions, and no handler
    // runs.
    if (index >= 0)
        m_category->setCurrentIndex(index);
    // Trimmed and upper-cased, so " Router " and "router" both give "ROUTER". UpdateEntry gets it
    // to tell whether the description changed beyond case and blanks, which decides whether the
    // duplicate test runs.
    m_startingDescription = entry.description.trimmed().toUpper();
}

// The room comes from the setup, or else from the dialog's screen's available area. With neither,
// the dialog keeps its natural size.
void EntryEditor::fitScreen() {
    QSize room = m_setup.screenRoom;
    if (room.isEmpty() && screen())
        room = screen()->availableGeometry().size();
    if (room.isEmpty())
        return;
    // Measured as shown: the style's polish can change what the fields need.
    ensurePolished();
    const QMargins margins = layout()->contentsMargins();
    auto* scroll = static_cast<FittingScroll*>(m_scroll);
    // The content may have the room's height less the frame allowance, the outer margins, the
    // spacing above the bottom row and the bottom row itself. Example: 768 − 40 − 22 − 6 − 30 =
    // 670.
    scroll->maxHeight = room.height() - WindowFrameAllowance - margins.top() - margins.bottom() -
                        layout()->spacing() - m_bottom->sizeHint().height();
    // On a low screen the notes give up some of their height first (they scroll on their own); what is
    // still missing, the fields' area scrolls.
    const int full = m_content->sizeHint().height() - m_notes->height() + NotesHeight;
    // The notes lose as much height as is missing, within 48 to 90. With full 700 and maxHeight
    // 670 the notes get 60. With full 760 the shortage is 90, so the notes get 48 and the last 42
    // pixels scroll. With full 600 the notes keep 90.
    const int notes = std::clamp(NotesHeight - (full - scroll->maxHeight), MinimumNotesHeight, NotesHeight);
    if (notes != m_notes->height())
        m_notes->setFixedHeight(notes);
    // Activating the layouts from the content outwards carries the new heights into the fixed-size
    // dialog at once, rather than at a later pass of the event loop.
    m_content->layout()->activate();
    m_scroll->updateGeometry();
    layout()->activate();
}

void EntryEditor::showEvent(QShowEvent* event) {
    fitScreen();
    QDialog::showEvent(event);
    // Once shown, the fields may measure a little differently: fit again when that has settled.
    QMetaObject::invokeMethod(this, &EntryEditor::fitScreen, Qt::QueuedConnection);
}

void EntryEditor::refreshCategoryChoice() {
    // A category deleted on another workstation leaves the choice; the others stay as they are.
    QStringList items;
    // If the category list cannot be read, the choice is left as it is.
    if (!categories::FillCategoryList(m_ctx, categories::EntryEditorTarget, items))
        return;
    const QString current = m_category->currentText();
    const QSignalBlocker quiet(m_category);
    m_category->clear();
    m_category->addItems(items);
    // findText gives -1 for a category no longer listed, leaving nothing chosen; save then asks
    // for a category. Signals are blocked, so the captions stay and no handler runs.
    m_category->setCurrentIndex(m_category->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void EntryEditor::categoryChosen() {
    // Blank text, as index -1 gives, changes nothing.
    const QString category = m_category->currentText();
    if (category.trimmed().isEmpty())
        return;
    // Only the preset equipment category shows the pick and view buttons, and it narrows field 1
    // to make room for them.
    const bool equipment = category == categories::PresetEquipment;
    m_pickEquipment->setVisible(equipment);
    m_viewEquipment->setVisible(equipment);
    m_fields[0]->setFixedWidth(
        widgets::twipsToPixels(equipment ? EquipmentFieldTwips : FieldTwips, logicalDpiX()));
    m_picture->setPixmap(widgets::picture(
        categories::categoryPictureName(categories::pictureForName(category)), m_picture->size()));

    std::optional<CategoryCaptions> captions;
    if (!ReadCategoryCaptions(m_ctx, category, captions))
        return; // reported; the captions and the focus stay
    // With no captions for the category, the captions, tooltips and masks keep what they had.
    if (captions) {
        m_descriptionCaption->setText(captions->description);
        m_description->setToolTip(plainToolTip(captions->description));
        for (int i = 0; i < 5; ++i) {
            const auto at = static_cast<std::size_t>(i);
            m_captions[at]->setText(captions->fields[at]);
            if (i < 4)
                m_fields[at]->setToolTip(plainToolTip(captions->fields[at]));
            else
                m_notes->setToolTip(plainToolTip(captions->fields[at]));
        }
        // Which of the four boxes are masked follows the chosen category.
        m_masks->setSecret(captions->secret);
    }
    m_description->setFocus();
    fitScreen(); // captions and buttons may need other room
}

void EntryEditor::setDiscreet(bool on) {
    // Only the Text colour changes; the values stay as they are. The typed-values box is coloured
    // with the others.
    const QColor colour = on ? DiscreetColour : NormalColour;
    QList<QWidget*> boxes{m_description, m_notes, m_typed};
    for (EditorLineEdit* f : m_fields)
        boxes.append(f);
    for (QWidget* box : boxes) {
        QPalette p = box->palette();
        p.setColor(QPalette::Text, colour);
        box->setPalette(p);
    }
}

void EntryEditor::focusAfter(int boxIndex) {
    // Description (-1), then field 1 to 4, then the notes.
    const int next = boxIndex + 1;
    // Field 4 (index 3) gives next 4, so Enter there moves to the notes.
    if (next < 4)
        m_fields[static_cast<std::size_t>(next)]->setFocus();
    else
        m_notes->setFocus();
}

void EntryEditor::quickFill(int number) {
    // The stamp is the console's date format followed by the time, formatted at the store's clock
    // time. A number outside 1 to 6 inserts nothing and leaves focus where it was.
    const automation::UserInfo& user = m_ctx.console.user;
    const QString stamp = platform::formatDatePicture(
        m_ctx.console.flags.dateFormat() + QStringLiteral(" hh:mm:ss am/pm"), m_ctx.clock.now());
    QString text;
    switch (number) {
    case 1:
        text = user.accountName() + QStringLiteral(", ") + stamp;
        break;
    case 2:
        text = user.accountName();
        break;
    case 3:
        text = stamp;
        break;
    case 4:
        text = user.accountNumber();
        break;
    case 5:
        text = user.emailAddress();
        break;
    case 6:
        text = user.accountTitle();
        break;
    default:
        return;
    }
    m_notes->setFocus();
    // Typed at the caret as plain text, replacing a selection.
    m_notes->insertPlainText(QStringLiteral("--") + text);
}

void EntryEditor::openCategoryEditor() {
    // The button's state is checked here because F2 reaches this method through eventFilter even
    // while the button is disabled. The hook is given the category choice itself.
    if (!m_categoryEditor->isEnabled())
        return;
    if (m_hooks.categoryEditor)
        m_hooks.categoryEditor(*m_category);
}

void EntryEditor::selectEquipment() {
    // An ID is chosen for an entry of a category only.
    if (m_category->currentText().trimmed().isEmpty() || !m_hooks.selectEquipment)
        return;
    // The hook is given field 1's box itself.
    m_hooks.selectEquipment(*m_fields[0]);
}

void EntryEditor::viewEquipment() {
    // The hook gets field 1's text whatever category is chosen.
    if (m_hooks.viewEquipment)
        m_hooks.viewEquipment(m_fields[0]->text());
}

bool EntryEditor::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+H in the notes is claimed at ShortcutOverride. Accepting it there keeps the dialog's
    // Ctrl+H shortcut from also firing, and lets the KeyPress arrive here.
    if (watched == m_notes &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_H && key->modifiers() == Qt::ControlModifier) {
            // Taken as a key of the notes, so that it reaches here whatever the box makes of it.
            event->accept();
            // A single press brings both events, and only the KeyPress toggles, so one press
            // toggles the masks once.
            if (event->type() == QEvent::KeyPress)
                m_masks->toggleAll();
            return true;
        }
    }
    // F2 acts only on the category choice and field 1; on any other widget it passes to the base
    // filter.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
        if (watched == m_category) {
            openCategoryEditor(); // does nothing while its button is disabled
            return true;
        }
        if (watched == m_fields[0]) {
            selectEquipment(); // whatever the category, also while its button is hidden
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EntryEditor::generateInto(int i) {
    // The generator runs through the runModal hook and is given the box's typing limit. A
    // cancelled dialog or an empty value leaves the box untouched.
    if (i < 0 || i >= 4 || !m_hooks.runModal)
        return;
    EditorLineEdit* box = m_fields[static_cast<std::size_t>(i)];
    generator::GeneratorDialog dialog(box->typingLimit(), this);
    if (m_hooks.runModal(dialog) != QDialog::Accepted || dialog.value().isEmpty())
        return;
    box->setText(dialog.value());
    box->setFocus();
    showStrength(i);
}

void EntryEditor::showStrength(int i) {
    // Records the field followed, so that textChanged on that box keeps the meter current.
    m_strengthField = i;
    m_strength->showStrengthOf(m_fields[static_cast<std::size_t>(i)]->text());
}

EntryValues EntryEditor::values() const {
    // Copies: the boxes keep what the user typed; the store puts QuoteSubstitute for apostrophes.
    EntryValues v;
    v.description = m_description->text();
    for (int i = 0; i < 4; ++i)
        v.fields[static_cast<std::size_t>(i)] = m_fields[static_cast<std::size_t>(i)]->text();
    v.notes = m_notes->toPlainText();
    v.category = m_category->currentText();
    // An entry counts as private only when the Private option is checked.
    v.isPrivate = m_private->isChecked();
    return v;
}

void EntryEditor::save() {
    auto& box = m_ctx.messageBox;
    // The checks run in order: category, description, then equipment availability, then the
    // private take-over. The first one that fails stops the save, and focus goes to the field
    // concerned.
    if (m_category->currentText().trimmed().isEmpty()) {
        box.show(QStringLiteral("You must select a category before saving."),
                 QStringLiteral("Missing Selection"), platform::Icon::Error);
        m_category->setFocus();
        return;
    }
    if (m_description->text().trimmed().isEmpty()) {
        box.show(QStringLiteral("You must enter a description before saving."),
                 QStringLiteral("Missing Entry"), platform::Icon::Error);
        m_description->setFocus();
        return;
    }
    // An equipment entry may not be private. On Yes, the default, Public is checked before the
    // values are read, so it is saved as public and the take-over question is never asked.
    if (m_category->currentText() == categories::PresetEquipment && m_private->isChecked()) {
        const platform::Answer answer =
            box.show(QStringLiteral("Equipment Items can only be PUBLIC items.\r\nWould you like to continue "
                                    "saving this entry as a PUBLIC item?"),
                     QStringLiteral("Confirm"), platform::Icon::Question, platform::Buttons::YesNo,
                     platform::Answer::Yes);
        if (answer != platform::Answer::Yes)
            return;
        m_public->setChecked(true);
    }
    if (!privateTakeOverAgreed())
        return;

    // Taken before the save, so the refresh hook can reselect the entry by this trimmed
    // description.
    const QString reselect = m_description->text().trimmed();
    const EntryValues v = values();
    // Hidden while the store works, and shown again on each outcome that keeps the editor open.
    m_panel->hide();

    // The duplicate test runs inside the save's own transaction (an edit that keeps its description,
    // but for letter case and blanks, skips it), so no other workstation can take the description in
    // between.
    SaveResult result = SaveResult::Failed;
    std::optional<qint64> savedKey;
    const bool inserting = m_setup.mode == EditorSetup::Mode::Add;
    EditConflict conflict;
    if (inserting) {
        // The key is filled in by InsertEntry, and savedKey is set from it only when the row was
        // saved.
        qint64 key = 0;
        result = InsertEntry(m_ctx, v, &key);
        if (result == SaveResult::Saved)
            savedKey = key;
    } else {
        // The entry the user sees named: the key carried by the list item. The row must still be as it
        // was read, or another workstation's change would be overwritten unseen.
        result = UpdateEntry(m_ctx, m_setup.key, v, m_startingDescription,
                             m_setup.entry ? &m_setup.entry->stored : nullptr, &conflict);
        savedKey = m_setup.key;
    }

    if (result == SaveResult::Conflict) {
        m_panel->show();
        resolveConflict(conflict);
        if (m_hooks.refresh)
            m_hooks.refresh(reselect, conflict.deleted ? std::nullopt : savedKey);
        return;
    }

    if (result == SaveResult::Duplicate) {
        m_panel->show();
        QString name = m_descriptionCaption->text();
        // The caption loses its last character, the colon: "Name:" gives "This Name value is
        // already being used."
        name.chop(1);
        box.show(QStringLiteral("This ") + name +
                     QStringLiteral(" value is already being used.\r\nPlease enter a new ") + name +
                     QStringLiteral("."),
                 QStringLiteral("Duplicate Identity"), platform::Icon::Error);
        m_description->setFocus();
        return;
    }

    if (result == SaveResult::Saved) {
        alerts::RaiseAlert(m_ctx, inserting ? alerts::AlertAction::Added : alerts::AlertAction::Edited,
                           categories::toStored(v.description));
        // The dialog closes before the success message appears. The bypassConfirm setting from the
        // setup suppresses that message altogether.
        accept();
        if (!m_setup.bypassConfirm)
            box.show(inserting ? QStringLiteral("Entry successfully saved.")
                               : QStringLiteral("Entry updated saved."),
                     QStringLiteral("Success"), platform::Icon::Information);
    } else {
        // The failure was reported; the editor stays open with the values as typed.
        m_panel->show();
        refreshCategoryChoice();
    }
    // Only a saved row passes its key; a failure passes the description alone.
    if (m_hooks.refresh)
        m_hooks.refresh(reselect, result == SaveResult::Saved ? savedKey : std::nullopt);
}

} // namespace vk::entries

namespace vk::entries {

bool EntryEditor::privateTakeOverAgreed() {
    // Asks only when an edit turns an entry that was public and last held by another account into
    // a private one. Every other case saves without asking.
    if (m_setup.mode != EditorSetup::Mode::Edit || !m_setup.entry || !m_private->isChecked())
        return true;
    const EditableEntry& entry = *m_setup.entry;
    const QString& account = m_ctx.console.user.accountName();
    if (!isPublic(entry.availability) || entry.owner == account)
        return true;
    // Saved as private, the entry becomes this account's alone: nobody else sees it in a list again.
    const QString owner = entry.owner.isEmpty() ? QStringLiteral("another account") : entry.owner;
    // No is the default, so Enter alone keeps the entry public.
    return m_ctx.messageBox.show(
               QStringLiteral("This entry is public and was last changed by %1. Saved as private, it "
                              "disappears from the list of every other account, %1 included, and only you "
                              "will see it.\r\nDo you want to save it as private?")
                   .arg(owner),
               QStringLiteral("Make Entry Private?"), platform::Icon::Question, platform::Buttons::YesNo,
               platform::Answer::No) == platform::Answer::Yes;
}

void EntryEditor::resolveConflict(const EditConflict& conflict) {
    auto& box = m_ctx.messageBox;
    const QString title = QStringLiteral("Entry Changed");
    // A deleted row leaves nothing to reload, so the message only keeps the user's values in the
    // editor.
    if (conflict.deleted) {
        box.show(QStringLiteral("This entry was deleted on another workstation after you opened it. Your "
                                "changes were not saved; they stay in the editor so that you can copy them."),
                 title, platform::Icon::Exclamation);
        return;
    }
    const QString who = conflict.account.isEmpty() ? QStringLiteral("Another account") : conflict.account;
    const QString when = conflict.date.isEmpty() ? QString() : QStringLiteral(" on ") + conflict.date;
    // Reloading is the default: the other change is kept, and what was typed stays in view.
    const platform::Answer answer = box.show(
        who + QStringLiteral(" changed this entry") + when +
            QStringLiteral(", after you opened it. Your changes were not saved.\r\n\r\nYes: reload the entry "
                           "as it is now; the values you typed stay shown beside it.\r\nNo: keep editing "
                           "your values; saving again then replaces that change."),
        title, platform::Icon::Question, platform::Buttons::YesNo, platform::Answer::Yes);
    if (answer == platform::Answer::Yes) {
        // Reloading replaces the base row and the starting description through showEntry.
        reload();
        return;
    }
    // Keep editing: the next save is measured against the version stored now, so that it replaces that
    // change only when the user saves again, and any later change is caught again.
    std::optional<EditableEntry> fresh;
    // If the reread fails, the base stays the old row, so the next save reports the conflict
    // again.
    if (!ReadEntryForEdit(m_ctx, m_setup.key, fresh))
        return;
    if (!fresh) {
        box.show(QStringLiteral("This entry is no longer there for you: it was deleted or made private on "
                                "another workstation. Your changes stay in the editor so that you can copy "
                                "them."),
                 title, platform::Icon::Exclamation);
        return;
    }
    // The next save is measured against this version and its description, and the typed values
    // stay in the boxes.
    m_setup.entry = fresh;
    m_startingDescription = fresh->description.trimmed().toUpper();
}

bool EntryEditor::reload() {
    std::optional<EditableEntry> fresh;
    // On failure the read reports it, and the editor keeps what was typed.
    if (!ReadEntryForEdit(m_ctx, m_setup.key, fresh))
        return false; // reported; the editor keeps what was typed
    if (!fresh) {
        m_ctx.messageBox.show(
            QStringLiteral("This entry is no longer there for you: it was deleted or made private on another "
                           "workstation. Your changes stay in the editor so that you can copy them."),
            QStringLiteral("Entry Changed"), platform::Icon::Exclamation);
        return false;
    }
    // Read before showEntry replaces the boxes' contents with the stored values.
    const EntryValues typed = values();
    // A caption "Password:" with the value "x1" gives "Password: x1". An empty caption uses the
    // fallback, such as "Field 2:".
    const auto line = [](const QLabel* caption, const QString& fallback, const QString& value) {
        const QString name = caption->text().isEmpty() ? fallback : caption->text();
        return name + QLatin1Char(' ') + value;
    };
    QStringList lines{line(m_descriptionCaption, QStringLiteral("Description:"), typed.description)};
    for (int i = 0; i < 4; ++i)
        lines << line(m_captions[static_cast<std::size_t>(i)], QStringLiteral("Field %1:").arg(i + 1),
                      typed.fields[static_cast<std::size_t>(i)]);
    lines << line(m_captions[4], QStringLiteral("Notes:"), typed.notes);
    lines << QStringLiteral("Category: ") + typed.category;
    lines << (typed.isPrivate ? QStringLiteral("Private") : QStringLiteral("Public"));
    // The reloaded row becomes the base the next save is compared with.
    m_setup.entry = fresh;
    showEntry(*fresh);
    m_typed->setPlainText(lines.join(QLatin1Char('\n')));
    m_typedBox->show();
    // Recolours with the current check state, so the typed values follow the discreet setting.
    setDiscreet(m_discreet->isChecked());
    // The typed-values box, now shown, widens the dialog, so it is fitted again.
    fitScreen();
    return true;
}

} // namespace vk::entries
