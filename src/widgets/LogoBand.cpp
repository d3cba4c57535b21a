/*
 * Builds the small dialogs' title band: a frame filled with bandColour, holding a logo label that
 * a stretch pushes to the right, with an optional name, minimum height and fixed margins.
 * movedWithLargeFonts shifts such margins when large fonts are in use, and bandOverBody stacks the
 * finished band flush over a margined body layout, which it returns for the dialog's controls.
 */
#include "widgets/LogoBand.h"

#include "widgets/Twips.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>

namespace vk::widgets {

QColor bandColour() {
    return {0x1f, 0x3a, 0x5f};
}

QFrame* logoBand(QWidget* parent, const QPixmap& logo, const LogoBand& look) {
    auto* band = new QFrame(parent);
    if (!look.bandName.isEmpty())
        band->setObjectName(look.bandName);
    // Without this the frame would not paint its palette's Window colour behind the logo.
    band->setAutoFillBackground(true);
    QPalette colours = band->palette();
    colours.setColor(QPalette::Window, bandColour());
    band->setPalette(colours);
    if (look.minimumHeight > 0)
        band->setMinimumHeight(look.minimumHeight);
    auto* picture = new QLabel(band);
    picture->setObjectName(look.logoName);
    if (!logo.isNull())
        picture->setPixmap(logo.scaledToHeight(std::min(look.logoHeight, std::max(1, logo.height())),
                                               Qt::SmoothTransformation));
    picture->adjustSize();
    auto* row = new QHBoxLayout(band);
    row->addStretch();
    row->addWidget(picture);
    if (look.margins)
        row->setContentsMargins(*look.margins);
    return band;
}

QMargins movedWithLargeFonts(QMargins margins, const platform::ScreenMetrics& screen, int downTwips,
                             int rightTwips) {
    if (!screen.largeFonts())
        return margins;
    // The top margin grows by the down offset; the right margin shrinks by the right offset but
    // never below zero, which moves the logo towards the right edge.
    return {margins.left(), margins.top() + twipsToPixels(downTwips, screen.logicalDpiY),
            std::max(0, margins.right() - twipsToPixels(rightTwips, screen.logicalDpiX)), margins.bottom()};
}

QVBoxLayout* bandOverBody(QWidget* dialog, QWidget* band) {
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 12);
    auto* outer = new QVBoxLayout(dialog);
    // The band touches the dialog's edges with no gap below it; only the body's margins hold the
    // controls off the edges.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(band);
    outer->addLayout(body);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it and it
    // follows its contents.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    return body;
}

} // namespace vk::widgets
