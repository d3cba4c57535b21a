/*
 * Shows a small frameless window that stays on top, with white bold italic text on black, while an
 * upgrade runs. The constructor sizes the window to its label and margins, fixes that size, and
 * centres it using the screen metrics it is given.
 */
#include "addin/VersionUpdateScreen.h"

#include "addin/ScreenNames.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vk::addin {

VersionUpdateScreen::VersionUpdateScreen(const platform::ScreenMetrics& screen, QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(names::frmVersionUpdate::Window);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);

    auto* text = new QLabel(QStringLiteral("Upgrading system... Please wait."), this);
    text->setObjectName(names::frmVersionUpdate::Label1);
    QFont f = text->font();
    f.setBold(true);
    f.setItalic(true);
    text->setFont(f);
    text->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 14, 24, 14);
    layout->addWidget(text);

    // adjustSize takes the size from the label and the layout's margins; setFixedSize then stops
    // it from ever being resized.
    adjustSize();
    setFixedSize(size());
    // The window is centred and clamped at 0: on a 1024-pixel-wide screen a 300-pixel window goes
    // to x = 362, and a window wider than the screen stays at x = 0.
    move(std::max(0, (screen.widthPixels - width()) / 2), std::max(0, (screen.heightPixels - height()) / 2));
}

} // namespace vk::addin
