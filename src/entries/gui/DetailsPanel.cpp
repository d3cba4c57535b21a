/*
 * Builds and fills the entry details frame. It holds a header drawn twice to give a shadow, the
 * category line and picture, four read-only field boxes and a notes box with their captions, copy
 * pictures, and an equipment button that starts hidden. showView loads a DetailsView into these
 * widgets, while setValueColour, setClipboard and setPixelsPerInch set the colour, clipboard and
 * pixel density separately. The panel filters events from its copy pictures and field boxes: a
 * left click on a copy picture becomes copyRequested, and Enter in a field box moves focus to the
 * next box. MaskedFields masks the four field boxes, and hiding the panel masks them again.
 */
#include "entries/gui/DetailsPanel.h"

#include "categories/gui/CategoryPictures.h"
#include "entries/MainWindowNames.h"
#include "entries/gui/MaskedFields.h"
#include "entries/gui/SecretBoxes.h"
#include "platform/SecretClipboard.h"
#include "widgets/DesignFonts.h"
#include "widgets/Pictures.h"
#include "widgets/Twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

namespace vk::entries {

namespace n = names::frmMain;

namespace {

QFont arial(double points, bool bold, bool italic = false) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// The TypeWriter hint asks for a fixed-pitch font if Courier New is not available.
QFont courier() {
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSizeF(9);
    return f;
}

// The text colour and the white background are set in all three colour groups, so the boxes look
// the same when the window is inactive or a box is disabled. This is why HiddenColour, which is
// white, hides the text in every group.
void setTextColour(QWidget* box, const QColor& colour) {
    QPalette p = box->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Text, colour);
        p.setColor(group, QPalette::Base, Qt::white);
    }
    box->setPalette(p);
}

} // namespace

// For example, the caption "<b>PIN</b>" is escaped to "&lt;b&gt;PIN&lt;/b&gt;" and shown with its
// tags as typed. Text that Qt does not take for markup is returned unchanged.
QString plainToolTip(const QString& text) {
    // A tooltip that looks like markup would be drawn as rich text (and could fetch a picture).
    return Qt::mightBeRichText(text) ? text.toHtmlEscaped() : text;
}

DetailsPanel::DetailsPanel(QWidget* parent) : QFrame(parent) {
    widgets::useDesignFonts();
    setObjectName(n::Picture5);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, QColor(0xc9, 0xd6, 0xe3));
    setPalette(bg);

    m_header = new QLabel(QStringLiteral("Identification"), this);
    m_header->setObjectName(n::Label3);
    m_header->setFont(arial(14.25, true, true));
    m_header->setTextFormat(Qt::PlainText);
    m_headerShadow = new QLabel(QStringLiteral("Identification"), this);
    m_headerShadow->setObjectName(n::Label13);
    m_headerShadow->setFont(arial(14.25, true, true));
    m_headerShadow->setTextFormat(Qt::PlainText);
    QPalette white = m_headerShadow->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_headerShadow->setPalette(white);

    m_category = new QLabel(QStringLiteral("NONE"), this);
    m_category->setObjectName(n::Label10);
    m_category->setFont(arial(6.75, true));
    m_category->setTextFormat(Qt::PlainText);
    m_category->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_picture = new QLabel(this);
    m_picture->setObjectName(n::Picture6);
    m_picture->setScaledContents(true);
    m_picture->setPixmap(widgets::picture(
        categories::categoryPictureName(categories::CategoryPicture::Generic), QSize(96, 48)));

    // There are five captions and five copy pictures, one for each value box including the notes.
    // The event filter installed on each copy picture is what turns a click on it into a copy.
    for (int i = 0; i < 5; ++i) {
        auto* caption = new QLabel(this);
        caption->setObjectName(n::Captions[static_cast<std::size_t>(i)]);
        caption->setFont(arial(8.25, true));
        caption->setTextFormat(Qt::PlainText);
        m_captions[static_cast<std::size_t>(i)] = caption;

        auto* copy = new QLabel(this);
        copy->setObjectName(n::CopyPictures[static_cast<std::size_t>(i)]);
        copy->setToolTip(QStringLiteral("Copy this field to your clipboard."));
        copy->setScaledContents(true);
        copy->setPixmap(widgets::picture(QStringLiteral("copy-field"), QSize(32, 32)));
        copy->setCursor(Qt::PointingHandCursor);
        copy->installEventFilter(this);
        m_copy[static_cast<std::size_t>(i)] = copy;
    }
    // Only the four field boxes are filtered, for Enter; the notes box is not filtered.
    for (int i = 0; i < 4; ++i) {
        auto* box = new QLineEdit(this);
        box->setObjectName(n::Values[static_cast<std::size_t>(i)]);
        box->setReadOnly(true);
        box->setFont(courier());
        box->installEventFilter(this);
        m_fields[static_cast<std::size_t>(i)] = box;
    }
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(n::Text5);
    m_notes->setReadOnly(true);
    m_notes->setFont(courier());
    m_notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_notes->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    m_equipment = new QPushButton(this);
    m_equipment->setObjectName(n::Command49);
    m_equipment->setToolTip(QStringLiteral("Click to view equipment details."));
    m_equipment->setIcon(widgets::icon(QStringLiteral("equipment-details")));
    m_equipment->hide();

    // The four boxes are passed in the order of m_fields, matched with the reveal button names in
    // RevealButtons.
    m_masks = new MaskedFields({m_fields[0], m_fields[1], m_fields[2], m_fields[3]}, n::RevealButtons, this);
    // Anywhere in the main window while the details show.
    auto* revealAll = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    revealAll->setObjectName(QStringLiteral("keyRevealAll"));
    // WindowShortcut makes Ctrl+H work wherever the focus is in the panel's window, not only
    // inside the panel.
    revealAll->setContext(Qt::WindowShortcut);
    connect(revealAll, &QShortcut::activated, m_masks, &MaskedFields::toggleAll);

    // The white header sits over the black one.
    m_headerShadow->raise();
    // Gives all five boxes their black-on-white palette from the start, matching the initial value
    // of m_colour.
    setValueColour(NormalColour);
}

// Values 0 to 3 go to the field boxes and values[4] goes to the notes. Each caption also becomes
// the tooltip of its box, passed through plainToolTip.
void DetailsPanel::showView(const DetailsView& view) {
    m_header->setText(view.header);
    m_headerShadow->setText(view.header);
    m_category->setText(view.categoryLine);
    for (int i = 0; i < 4; ++i)
        m_fields[static_cast<std::size_t>(i)]->setText(view.values[static_cast<std::size_t>(i)]);
    m_notes->setPlainText(view.values[4]);
    m_masks->setSecret(view.secret);
    for (int i = 0; i < 5; ++i) {
        const QString& caption = view.captions[static_cast<std::size_t>(i)];
        m_captions[static_cast<std::size_t>(i)]->setText(caption);
        if (i < 4)
            m_fields[static_cast<std::size_t>(i)]->setToolTip(plainToolTip(caption));
        else
            m_notes->setToolTip(plainToolTip(caption));
    }
    m_picture->setPixmap(widgets::picture(categories::categoryPictureName(view.picture), QSize(96, 48)));
}

// Replaces any earlier guard, so repeated calls leave exactly one guard watching the five boxes;
// on the first call m_guard is null and deleting it does nothing. The lambdas hold the clipboard
// by reference, so the clipboard must outlive this panel or the next setClipboard call.
void DetailsPanel::setClipboard(platform::SecretClipboard& clipboard) {
    delete m_guard;
    m_guard = new SecretBoxGuard([&clipboard](const QString& text) { clipboard.copy(text); },
                                 [&clipboard] { clipboard.dropSelection(); }, this);
    for (QLineEdit* box : m_fields)
        m_guard->watch(box);
    m_guard->watch(m_notes);
}

void DetailsPanel::setEquipmentButton(bool shown) {
    // The width of field 1 is taken from the current width of field 2, so field 2 must already
    // have its final width. For example, at 144 ppi the 500 twips are 50 pixels, so with field 2
    // at 300 pixels field 1 becomes 250, and goes back to 300 when the button is hidden. Field 1's
    // height is left unchanged.
    const int fieldTwo = m_fields[1]->width();
    const int narrower = shown ? widgets::twipsToPixels(EquipmentNarrowingTwips, m_ppiX) : 0;
    m_equipment->setVisible(shown);
    QLineEdit* first = m_fields[0];
    first->resize(std::max(0, fieldTwo - narrower), first->height());
}

void DetailsPanel::setValueColour(const QColor& colour) {
    m_colour = colour;
    for (QLineEdit* box : m_fields)
        setTextColour(box, colour);
    setTextColour(m_notes, colour);
}

QColor DetailsPanel::valueColour() const {
    return m_colour;
}

// Any index outside 0 to 3, including negative ones, reads the notes.
QString DetailsPanel::value(int i) const {
    if (i >= 0 && i < 4)
        return m_fields[static_cast<std::size_t>(i)]->text();
    return m_notes->toPlainText();
}

void DetailsPanel::hideEvent(QHideEvent* event) {
    // Setting the same secret again masks every revealed box, just as showView does for a new
    // view.
    m_masks->setSecret(m_masks->secret());
    QFrame::hideEvent(event);
}

bool DetailsPanel::eventFilter(QObject* watched, QEvent* event) {
    // A left-button release on one of the five copy pictures emits that picture's index and is
    // consumed. A release on any other watched object falls through.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (int i = 0; i < 5; ++i)
            if (watched == m_copy[static_cast<std::size_t>(i)]) {
                emit copyRequested(i);
                return true;
            }
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter are consumed in a field box, so the box never handles them itself.
        // Other keys, and keys in other watched objects, go on to QFrame.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            for (int i = 0; i < 4; ++i) {
                if (watched != m_fields[static_cast<std::size_t>(i)])
                    continue;
                // Enter moves on to the next box (the notes after field 4) and goes no further.
                if (i < 3)
                    m_fields[static_cast<std::size_t>(i) + 1]->setFocus();
                else
                    m_notes->setFocus();
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace vk::entries
