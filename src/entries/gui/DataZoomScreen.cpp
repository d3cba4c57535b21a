/*
 * Shows one read-only text in a resizable modal dialog, with its character count, a copy button
 * and a close button, placed at fixed twip positions rather than by Qt layouts. The caller sets
 * the text with setText before showing the dialog, and showCount refreshes the count label when
 * the dialog is shown and each time it is activated. applyLayout converts the outer window size to
 * twips, asks dataZoomLayout for the places that move, and places each widget in pixels through px
 * and py. It runs once from the constructor and again on every resize. Copies made from inside the
 * text box go through the same clipboard as the copy button.
 */
#include "entries/gui/DataZoomScreen.h"

#include "entries/ClipScreenNames.h"
#include "entries/EntryClip.h"
#include "entries/gui/SecretBoxes.h"
#include "widgets/DesignFonts.h"
#include "widgets/LogoBand.h"
#include "widgets/Pictures.h"
#include "widgets/Twips.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vk::entries {

namespace n = names::frmDataZoom;

namespace {

// The designed size, in twips, and the fixed places of what the layout does not move.
constexpr int DesignWidth = 7200;
// 7200 by 5400 twips is 5 by 3.75 inches, which is 480 by 360 pixels at 96 dpi.
constexpr int DesignHeight = 5400;
// The text box ends H - 1210, just above the length line at H - 1150: the strip is a thin band.
constexpr int StripHeight = 90;
constexpr int TextLeft = 120;
constexpr int TextTop = 150;
constexpr int LengthLeft = 120;
constexpr int CountGap = 60;
constexpr int ButtonWidth = 580;
constexpr int ButtonHeight = 480;

} // namespace

// The metrics are copied into m_screen, so px, py and applyLayout keep using the values given
// here.
DataZoomScreen::DataZoomScreen(const platform::ScreenMetrics& screen, platform::SecretClipboard& clipboard,
                               platform::MessageBox& messageBox, const QPixmap& strip, QWidget* parent)
    // A fixed border that can be maximised, not minimised.
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_screen(screen), m_clipboard(clipboard), m_messageBox(messageBox) {
    widgets::useDesignFonts();
    setObjectName(n::Window);
    setWindowTitle(QStringLiteral("Data Zoom"));
    setModal(true);

    // The strip is filled with the band colour, so it still shows as a band when no picture is
    // given.
    m_strip = new QLabel(this);
    m_strip->setObjectName(n::Picture1);
    m_strip->setAutoFillBackground(true);
    QPalette band = m_strip->palette();
    band.setColor(QPalette::Window, widgets::bandColour());
    m_strip->setPalette(band);
    if (!strip.isNull())
        m_strip->setPixmap(strip);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(n::Text1);
    m_text->setReadOnly(true);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(9);
    m_text->setFont(arial);
    m_text->setToolTip(QStringLiteral("Data contents."));
    // A copy of part of the value is as secret as the copy button's.
    auto* guard = new SecretBoxGuard([this](const QString& t) { m_clipboard.copy(t); },
                                     [this] { m_clipboard.dropSelection(); }, this);
    guard->watch(m_text);

    m_lengthCaption = new QLabel(QStringLiteral("Data Length:"), this);
    m_lengthCaption->setObjectName(n::Label1);
    m_count = new QLabel(QStringLiteral("0 characters."), this);
    m_count->setObjectName(n::Label2);

    m_copy = new QPushButton(this);
    m_copy->setObjectName(n::Command1);
    m_copy->setIcon(widgets::icon(QStringLiteral("copy")));
    m_copy->setToolTip(QStringLiteral("Click to copy information to your clipboard."));
    m_copy->setAutoDefault(false);
    m_close = new QPushButton(this);
    m_close->setObjectName(n::cmdCancel);
    m_close->setIcon(widgets::icon(QStringLiteral("exit")));
    m_close->setToolTip(QStringLiteral("Close the zoom window."));
    m_close->setAutoDefault(false);
    // The buttons get their fixed size here; applyLayout only moves them.
    for (QPushButton* b : {m_copy, m_close})
        b->resize(px(ButtonWidth), py(ButtonHeight));

    connect(m_copy, &QPushButton::clicked, this, &DataZoomScreen::copyText);
    // Esc is the dialog's own reject, as the close button.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    // Places the children now rather than waiting for a later resize event.
    resize(px(DesignWidth), py(DesignHeight));
    applyLayout();
}

void DataZoomScreen::setText(const QString& text) {
    m_text->setPlainText(text);
}

QString DataZoomScreen::text() const {
    return m_text->toPlainText();
}

// Reads the box when clicked, so it copies exactly what setText put there. The message is shown
// after the copy even when the text is empty.
void DataZoomScreen::copyText() {
    m_clipboard.copy(text());
    m_messageBox.show(QStringLiteral("Information has been copied to your clipboard."),
                      QStringLiteral("Copy to Clipboard"), platform::Icon::Information);
}

// Refreshing the count on activation means that text set while the dialog exists shows its new
// length the next time the window becomes active.
bool DataZoomScreen::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        showCount();
    return QDialog::event(event);
}

void DataZoomScreen::showEvent(QShowEvent* event) {
    // Shown without a desktop to activate it (offscreen), the count is still right.
    showCount();
    QDialog::showEvent(event);
}

void DataZoomScreen::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    applyLayout();
}

// adjustSize lets the label widen to fit the new text; its left edge, which applyLayout sets,
// stays where it is.
void DataZoomScreen::showCount() {
    m_count->setText(zoomCountText(text()));
    m_count->adjustSize();
}

void DataZoomScreen::applyLayout() {
    // The rules are in outer measures; the widgets are placed in the client area.
    const QRect outer = frameGeometry();
    // Pixels times twips per pixel gives the size in twips; for example, 480 pixels at 15 twips
    // per pixel is 7200, the design width.
    const int w = outer.width() * m_screen.twipsPerPixelX();
    const int h = outer.height() * m_screen.twipsPerPixelY();
    const DataZoomLayout l = dataZoomLayout(w, h);
    // The strip starts 100 twips to the left of the client area and is stripWidth wide, so its
    // left end is cut off.
    m_strip->setGeometry(-px(100), 0, px(l.stripWidth), py(StripHeight));
    // Clamping turns any negative width or height from the layout into zero.
    m_text->setGeometry(px(TextLeft), py(TextTop), std::max(0, px(l.textWidth)),
                        std::max(0, py(l.textHeight)));
    m_close->move(px(l.close.x()), py(l.close.y()));
    m_copy->move(px(l.copy.x()), py(l.copy.y()));
    m_lengthCaption->adjustSize();
    m_lengthCaption->move(px(LengthLeft), py(l.lengthTop));
    m_count->adjustSize();
    // geometry().right() is the caption's last pixel column, hence the +1. For example, a caption
    // at x 8 that is 70 pixels wide ends at 77, so at 96 dpi the count starts at 78 + 4 = 82,
    // because 60 twips is 4 pixels.
    m_count->move(m_lengthCaption->geometry().right() + 1 + px(CountGap), py(l.lengthTop));
}

// Uses the horizontal DPI while py uses the vertical one, so each axis stays correct on screens
// whose two DPIs differ.
int DataZoomScreen::px(int twips) const {
    return widgets::twipsToPixels(twips, m_screen.logicalDpiX);
}

int DataZoomScreen::py(int twips) const {
    return widgets::twipsToPixels(twips, m_screen.logicalDpiY);
}

} // namespace vk::entries
