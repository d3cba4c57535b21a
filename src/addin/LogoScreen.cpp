/*
 * Holds the add-in's logo in a frameless tool window and hands it to the clipboard on request.
 * logo() paints the 96-by-96 picture on each call, and the label shows it at natural size with no
 * margins. copyToClipboard shows the window off screen, copies the label's pixmap and hides the
 * window again.
 */
#include "addin/LogoScreen.h"

#include "addin/ScreenNames.h"
#include "platform/Logging.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vk::addin {

namespace {

// Negative, so the window sits above the top of the screen: at 15 twips per pixel it is placed at
// y = -266.
constexpr int LogoTopTwips = -4000;

} // namespace

LogoScreen::LogoScreen(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(names::frmLogo::Window);
    // Showing the window for a copy does not take the focus from whatever window is active.
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_picture = new QLabel(this);
    m_picture->setObjectName(names::frmLogo::picLogo);
    m_picture->setPixmap(QPixmap::fromImage(logo()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picture);
}

QImage LogoScreen::logo() {
    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x3a, 0x5f));
    p.drawRoundedRect(QRectF(2, 2, 92, 92), 14, 14);
    // A key: ring, shaft and two bits.
    p.setBrush(QColor(0xf2, 0xc1, 0x4e));
    QPainterPath ring;
    ring.addEllipse(QPointF(32, 48), 16, 16);
    ring.addEllipse(QPointF(32, 48), 7, 7);
    // Odd-even filling makes the smaller circle a hole, so the key's ring is drawn as a band.
    ring.setFillRule(Qt::OddEvenFill);
    p.drawPath(ring);
    p.drawRect(QRectF(46, 44, 36, 8));
    p.drawRect(QRectF(70, 52, 6, 12));
    p.drawRect(QRectF(60, 52, 5, 9));
    return image;
}

void LogoScreen::copyToClipboard(const platform::Ports& ports) {
    platform::skipFailure("coLogPic: show the logo", [&] {
        const int twipsPerPixel = ports.screen.metrics().twipsPerPixelY();
        // A screen that reports no twips per pixel falls back to 15.
        move(x(), LogoTopTwips / (twipsPerPixel > 0 ? twipsPerPixel : 15));
        show();
    });
    platform::skipFailure("coLogPic: copy the logo",
                          [&] { ports.clipboard.setImage(m_picture->pixmap().toImage()); });
    platform::skipFailure("coLogPic: hide the logo", [&] { hide(); });
}

} // namespace vk::addin
