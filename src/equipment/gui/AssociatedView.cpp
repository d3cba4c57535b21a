/*
 * Builds and runs the window that lists the entries tied to one equipment ID and shows the
 * selected one read-only. ShowAssociatedPasswords loads the store locations and retry bound, makes
 * the view once and calls showFor. showFor fills the list from ListAssociatedEntries, each item
 * carrying its entry key under KeyRole, then brings the window forward and shows the first row.
 * showSelected reads the entry by that key through ReadAssociatedEntry and fills the details
 * panel. The copy buttons, the attachments button and the display-mode boxes act on what the panel
 * holds, with m_key keeping the key of the entry on display; closing the window ends the process.
 */
#include "equipment/gui/AssociatedView.h"

#include "attachments/AttachmentStore.h"
#include "attachments/gui/AttachmentsScreen.h"
#include "categories/gui/CategoryPictures.h"
#include "store/Locations.h"
#include "store/Retry.h"
#include "widgets/LogoBand.h"
#include "widgets/Pictures.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace vk::equipment {

namespace {

// Each list item stores its entry key under this role and showSelected reads it back with
// toLongLong, so the key never depends on the description the item displays.
constexpr int KeyRole = Qt::UserRole + 1;
// The text colours applyDisplayMode chooses from: hide is tested before discreet, so hidden text
// is painted white and discreet text a light grey.
const QColor NormalColour(0, 0, 0);
const QColor DiscreetColour(224, 224, 224);
const QColor HiddenColour(255, 255, 255);

// Every label in the view is made here, so all of them show stored text as plain text.
QLabel* label(QWidget* parent, const char* name, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    // Stored text is shown as typed: never as markup, never fetching what a tag names.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The icon is drawn 12 pixels smaller than the button in each direction, e.g. a 28x24 copy button
// gets a 16x12 icon and a 48x40 button a 36x28 one.
QPushButton* button(QWidget* parent, const QString& name, const QString& picture, const QString& tooltip,
                    QSize size) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setIcon(widgets::icon(picture));
    b->setToolTip(tooltip);
    b->setAutoDefault(false);
    b->setIconSize(size - QSize(12, 12));
    b->setFixedSize(size);
    return b;
}

// Only the Text role of the palette is changed, so the box keeps its background and other colours.
void paintText(QWidget* box, const QColor& colour) {
    QPalette p = box->palette();
    p.setColor(QPalette::Text, colour);
    box->setPalette(p);
}

} // namespace

// ctx and clipboard are held as references and must outlive the view; ports is kept by value.
AssociatedView::AssociatedView(store::StoreContext& ctx, platform::Ports ports,
                               platform::SecretClipboard& clipboard, QWidget* parent)
    // A fixed window without control box and without a task-bar button.
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_ctx(ctx), m_ports(ports),
      m_clipboard(clipboard) {
    setObjectName(QStringLiteral("frmEquipLink"));
    setWindowTitle(QStringLiteral("Associated Passwords"));
    build();
}

// Runs once from the constructor; the details panel and the empty picture both end hidden, and
// showFor decides which of them appears.
void AssociatedView::build() {
    auto* listCaption = label(this, "Label15", QStringLiteral("Associated Passwords:"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setToolTip(QStringLiteral("Password Entry listing."));
    m_list->setFixedWidth(240);
    m_count = label(this, "Label35", QStringLiteral("0"));
    m_count->setToolTip(QStringLiteral("Displays the number of associated passwords."));
    m_id = label(this, "Label2");
    QFont big = m_id->font();
    big.setPointSize(14);
    big.setBold(true);
    m_id->setFont(big);
    auto* detailsCaption = label(this, "Label1", QStringLiteral("Details:"));

    // The details panel, and the picture that takes its place when no entry is tied to the equipment.
    m_details = new QWidget(this);
    m_details->setObjectName(QStringLiteral("Picture5"));
    m_empty = label(this, "Picture7");
    m_empty->setPixmap(widgets::picture(QStringLiteral("empty"), QSize(96, 96)));
    m_empty->setAlignment(Qt::AlignCenter);
    m_busy = label(this, "Picture9");
    m_busy->setPixmap(widgets::picture(QStringLiteral("busy"), QSize(24, 24)));
    m_busy->setToolTip(QStringLiteral("Decrypting message."));
    m_busy->hide();

    // A shadowed title: the same text twice, white over black, a little apart.
    auto* title = new QWidget(m_details);
    m_headerShadow = label(title, "Label13");
    m_header = label(title, "Label3");
    QFont head = m_header->font();
    head.setPointSize(12);
    head.setBold(true);
    for (QLabel* l : {m_header, m_headerShadow})
        l->setFont(head);
    QPalette white = m_header->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_header->setPalette(white);
    QPalette black = m_headerShadow->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    m_headerShadow->setPalette(black);
    // StackAll keeps both labels visible in one cell; the shadow's 2-pixel top-left margin shifts
    // its text down and right, and raise puts the white header on top.
    auto* stack = new QStackedLayout(title);
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(m_header);
    stack->addWidget(m_headerShadow);
    m_headerShadow->setContentsMargins(2, 2, 0, 0);
    m_header->raise();
    title->setMinimumHeight(28);
    title->setAutoFillBackground(true);
    QPalette band = title->palette();
    band.setColor(QPalette::Window, widgets::bandColour());
    title->setPalette(band);

    m_category = label(m_details, "Label10");
    QFont small = m_category->font();
    // The category text is 85% of the default size, e.g. 10 pt becomes 8.5 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_category->setFont(small);
    m_picture = label(m_details, "Picture6");
    m_key = label(m_details, "Label11");
    m_key->hide();

    auto* grid = new QGridLayout;
    const QString copyTip = QStringLiteral("Copy this field to your clipboard.");
    // Row i puts caption i at grid row 2i across both columns and its box at row 2i+1 with the
    // copy button beside it; indexes 0 to 3 get line edits, and index 4's box is the notes editor,
    // placed at row 9 (2*4+1) after the loop.
    for (int i = 0; i < 5; ++i) {
        const auto at = static_cast<std::size_t>(i);
        m_captions[at] = label(m_details, QStringLiteral("Label%1").arg(4 + i).toLatin1().constData());
        m_copies[at] = button(m_details, QStringLiteral("Picture%1").arg(10 + i),
                              QStringLiteral("copy-field"), copyTip, QSize(28, 24));
        // Each button captures its own index, so copyField knows which box to read.
        connect(m_copies[at], &QPushButton::clicked, this, [this, i] { copyField(i); });
        grid->addWidget(m_captions[at], 2 * i, 0, 1, 2);
        if (i < 4) {
            m_fields[at] = new QLineEdit(m_details);
            m_fields[at]->setObjectName(QStringLiteral("Text%1").arg(i + 1));
            m_fields[at]->setReadOnly(true);
            grid->addWidget(m_fields[at], 2 * i + 1, 0);
            // Enter moves on to the next box.
            connect(m_fields[at], &QLineEdit::returnPressed, this, [this, i, at] {
                // Fields 0 to 2 pass focus to the next line edit and field 3 to the notes; m_notes
                // is read only when Enter is pressed, after build has created it further down.
                if (i < 3)
                    m_fields[at + 1]->setFocus();
                else
                    m_notes->setFocus();
            });
        }
        grid->addWidget(m_copies[at], 2 * i + 1, 1, Qt::AlignTop);
    }
    m_notes = new QPlainTextEdit(m_details);
    m_notes->setObjectName(QStringLiteral("Text5"));
    m_notes->setReadOnly(true);
    m_notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_notes->setFixedHeight(70);
    grid->addWidget(m_notes, 9, 0);

    auto* categoryRow = new QHBoxLayout;
    categoryRow->addWidget(m_category, 1);
    categoryRow->addWidget(m_picture);
    auto* detailsLayout = new QVBoxLayout(m_details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->addWidget(title);
    detailsLayout->addLayout(categoryRow);
    detailsLayout->addLayout(grid);

    m_discreet = new QCheckBox(QStringLiteral("&Display information discreetly."), this);
    m_discreet->setObjectName(QStringLiteral("Check1"));
    m_discreet->setToolTip(QStringLiteral("Select to discreetly view information."));
    m_hide = new QCheckBox(QStringLiteral("&Hide information."), this);
    m_hide->setObjectName(QStringLiteral("Check2"));
    m_hide->setToolTip(QStringLiteral("Select to hide information."));
    // Each handler unchecks the other box when its own is checked, and m_guard keeps that change
    // from running the other handler.
    connect(m_discreet, &QCheckBox::stateChanged, this, &AssociatedView::discreetChanged);
    connect(m_hide, &QCheckBox::stateChanged, this, &AssociatedView::hideChanged);

    m_attachments = button(this, QStringLiteral("Command13"), QStringLiteral("attachments-none"),
                           QStringLiteral("View attachments."), QSize(48, 40));
    m_close = button(this, QStringLiteral("Command2"), QStringLiteral("exit"),
                     QStringLiteral("Close associated passwords screen."), QSize(48, 40));
    connect(m_attachments, &QPushButton::clicked, this, &AssociatedView::openAttachments);
    connect(m_close, &QPushButton::clicked, this, &AssociatedView::closeView);
    // A row change reloads the details; showFor blocks this signal while filling the list and
    // while selecting row 0, then calls showSelected itself.
    connect(m_list, &QListWidget::currentRowChanged, this, &AssociatedView::showSelected);

    auto* left = new QVBoxLayout;
    left->addWidget(listCaption);
    left->addWidget(m_list, 1);
    left->addWidget(m_count);
    auto* right = new QVBoxLayout;
    auto* idRow = new QHBoxLayout;
    idRow->addWidget(detailsCaption);
    idRow->addStretch();
    idRow->addWidget(m_busy);
    idRow->addWidget(m_id);
    right->addLayout(idRow);
    right->addWidget(m_details);
    right->addWidget(m_empty, 1);
    auto* checks = new QVBoxLayout;
    checks->addWidget(m_discreet);
    checks->addWidget(m_hide);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(checks);
    bottom->addStretch();
    bottom->addWidget(m_attachments);
    bottom->addWidget(m_close);
    right->addLayout(bottom);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);
    setFixedSize(680, 470);

    // Neither panel shows until showFor has a listing.
    m_details->hide();
    m_empty->hide();
}

// Runs again for each later request: the list is rebuilt from scratch and the discreet box reset
// from the stored option.
void AssociatedView::showFor(const QString& id) {
    AssociatedListing listing;
    ListAssociatedEntries(m_ctx, id, listing); // a failure was reported; what was found is shown
    {
        // Blocked so clearing and refilling do not call showSelected for each row change.
        const QSignalBlocker quiet(m_list);
        m_list->clear();
        for (const entries::ListedEntry& e : listing.entries) {
            auto* item = new QListWidgetItem(e.description, m_list);
            item->setData(KeyRole, e.key);
        }
    }
    // When this changes the box, discreetChanged runs, unchecking hide if discreet is now on, and
    // repaints the boxes.
    m_discreet->setChecked(listing.discreet);
    m_id->setText(id.trimmed().toUpper());
    m_count->setText(QString::number(m_list->count()));
    const bool any = m_list->count() > 0;
    setDetailsShown(any);
    m_attachments->setVisible(any);
    // Centred: the view has no owner window in the process eqView starts.
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && !isVisible())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // Brought in front of the console's windows.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Changing a window flag hides the widget, so show follows each change; setting and then
    // clearing stays-on-top brings the window in front once without keeping it there.
    show();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
    raise();
    activateWindow();
    if (any) {
        m_list->setFocus();
        {
            // Row 0 is set with signals blocked and showSelected is called directly, so the first
            // entry is read exactly once.
            const QSignalBlocker quiet(m_list);
            m_list->setCurrentRow(0);
        }
        showSelected();
    }
}

void AssociatedView::showSelected() {
    const QListWidgetItem* item = m_list->currentItem();
    // Items with blank text are not read.
    if (!item || item->text().trimmed().isEmpty())
        return;
    m_busy->show();
    // repaint draws the busy picture at once, before the read below holds up the event loop.
    m_busy->repaint();
    // The panel is hidden and the value boxes and key are cleared first, so a failed read leaves
    // none of the earlier entry's values or key on screen.
    m_details->hide();
    for (QLineEdit* f : m_fields)
        f->clear();
    m_notes->clear();
    m_key->clear();

    AssociatedEntry entry;
    // The captions on screen go in first because ReadAssociatedEntry keeps them when the entry's
    // category has no definition, so the earlier captions stay.
    for (std::size_t i = 0; i < 5; ++i) {
        QString caption = m_captions[i]->text();
        entry.captions[i] = caption;
    }
    // A false return means a failure that was reported. found is false when the account may not
    // see the entry, the row is gone or it does not decode. In either case the panel stays hidden.
    const bool ok = ReadAssociatedEntry(m_ctx, item->data(KeyRole).toLongLong(), entry);
    if (ok && entry.found) {
        m_header->setText(entry.header);
        m_headerShadow->setText(entry.header);
        for (std::size_t i = 0; i < 4; ++i)
            m_fields[i]->setText(entry.values[i]);
        m_notes->setPlainText(entry.values[4]);
        m_category->setText(entry.category);
        m_picture->setPixmap(widgets::picture(categories::categoryPictureName(entry.picture), QSize(32, 32)));
        m_key->setText(QString::number(entry.key));
        for (std::size_t i = 0; i < 5; ++i)
            m_captions[i]->setText(entry.captions[i]);
        m_attachments->setIcon(widgets::icon(entry.hasAttachments ? QStringLiteral("attachments")
                                                                  : QStringLiteral("attachments-none")));
        for (std::size_t i = 0; i < 4; ++i)
            m_fields[i]->setToolTip(entry.captions[i]);
        m_notes->setToolTip(entry.captions[4]);
    }
    // Only a successful read of an existing entry brings the panel back.
    setDetailsShown(m_list->count() > 0 && ok && entry.found);
    if (m_list->count() > 0)
        m_list->setFocus();
    m_busy->hide();
}

QString AssociatedView::shownKey() const {
    return m_key->text();
}

// The empty picture is only for a listing with no entries; e.g. three entries whose selected one
// cannot be read show neither the panel nor the picture.
void AssociatedView::setDetailsShown(bool shown) {
    m_details->setVisible(shown);
    m_empty->setVisible(!shown && m_list->count() == 0);
}

void AssociatedView::copyField(int index) {
    // Indexes 0 to 3 read that line edit and 4 reads the notes; the text is handed to m_clipboard.
    const QString value =
        index < 4 ? m_fields[static_cast<std::size_t>(index)]->text() : m_notes->toPlainText();
    m_clipboard.copy(value);
}

void AssociatedView::openAttachments() {
    const QListWidgetItem* item = m_list->currentItem();
    // A displayed key is needed as well; it is empty after a failed read because showSelected
    // clears it first.
    if (!item || item->text().trimmed().isEmpty() || m_key->text().isEmpty())
        return;
    // The entry on display, by its own key: the main window's selection is not touched.
    attachments::AttachmentsScreen screen(m_ctx, m_ports, m_key->text().toLongLong(), this);
    // The screen is a stack object run modally through ports.modal and destroyed when that run
    // returns.
    screen.load();
    screen.makeViewOnly();
    m_ports.modal.run(screen);
}

void AssociatedView::closeView() {
    close();
}

// Every close, the close button's included, ends the process with code 0; m_ending keeps end from
// being called a second time if another close event arrives.
void AssociatedView::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (m_ending)
        return;
    m_ending = true;
    m_ports.process.end(0);
}

void AssociatedView::applyDisplayMode() {
    const QColor colour =
        m_hide->isChecked() ? HiddenColour : (m_discreet->isChecked() ? DiscreetColour : NormalColour);
    for (QLineEdit* f : m_fields)
        paintText(f, colour);
    paintText(m_notes, colour);
}

void AssociatedView::discreetChanged() {
    // m_guard is nonzero while either handler runs, so the setChecked on the other box returns at
    // once and the boxes are repainted once, by the handler the user started.
    if (m_guard != 0)
        return;
    m_guard = 1;
    if (m_discreet->isChecked())
        m_hide->setChecked(false);
    applyDisplayMode();
    m_guard = 0;
}

// Works the same as discreetChanged: checking hide unchecks discreet.
void AssociatedView::hideChanged() {
    if (m_guard != 0)
        return;
    m_guard = 2;
    if (m_hide->isChecked())
        m_discreet->setChecked(false);
    applyDisplayMode();
    m_guard = 0;
}

void ShowAssociatedPasswords(std::unique_ptr<AssociatedView>& view, store::StoreContext& ctx,
                             platform::Ports ports, platform::SecretClipboard& clipboard, const QString& id) {
    // This process may never have run its start-up: the folders and the retry bound are read here.
    store::LoadDatabaseLocations(ctx);
    store::readRetryLimit(ctx);
    // The caller owns view and must keep it alive: the first call creates the window and later
    // calls reuse it.
    if (!view)
        view = std::make_unique<AssociatedView>(ctx, ports, clipboard);
    view->showFor(id);
}

} // namespace vk::equipment
