#pragma once

// The band at the top of the alert screens: the main window's band colour with its logo at the right.
// With large fonts the logo moves down and to the right by the given twips.

#include "platform/Ports.h"
#include "widgets/Twips.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <algorithm>

namespace vk::widgets {

inline QFrame* headerStrip(QWidget* parent, const QString& pictureName, const QPixmap& logo,
                           const platform::ScreenMetrics& screen, int largeDownTwips, int largeRightTwips) {
    auto* strip = new QFrame(parent);
    strip->setAutoFillBackground(true);
    QPalette band = strip->palette();
    band.setColor(QPalette::Window, QColor(0x1f, 0x3a, 0x5f));
    strip->setPalette(band);
    strip->setMinimumHeight(24);
    auto* picture = new QLabel(strip);
    picture->setObjectName(pictureName);
    if (!logo.isNull())
        picture->setPixmap(
            logo.scaledToHeight(std::min(40, std::max(1, logo.height())), Qt::SmoothTransformation));
    picture->adjustSize();
    auto* row = new QHBoxLayout(strip);
    row->addStretch();
    row->addWidget(picture);
    constexpr int Margin = 16;
    if (screen.largeFonts())
        row->setContentsMargins(0, 4 + twipsToPixels(largeDownTwips, screen.logicalDpiY),
                                std::max(0, Margin - twipsToPixels(largeRightTwips, screen.logicalDpiX)), 4);
    else
        row->setContentsMargins(0, 4, Margin, 4);
    return strip;
}

} // namespace vk::widgets
