#pragma once

// The band at the top of the small dialogs: the main window's band colour with its logo at the right,
// and the dialog's body below it.

#include "platform/Ports.h"

#include <QColor>
#include <QLatin1StringView>
#include <QMargins>
#include <optional>

class QFrame;
class QPixmap;
class QVBoxLayout;
class QWidget;

namespace vk::widgets {

// The colour of the main window's title band, which the small windows carry too.
QColor bandColour();

struct LogoBand {
    QLatin1StringView logoName;      // the logo picture's name
    QLatin1StringView bandName = {}; // the band's own name, where the screen gives it one
    int logoHeight = 40;             // the logo is scaled down to at most this many pixels high
    int minimumHeight = 0;
    // The logo's distance from the band's edges, in pixels; the style's layout margins when not given.
    std::optional<QMargins> margins;
};

// The band for parent, with logo (which may be null) at its right.
QFrame* logoBand(QWidget* parent, const QPixmap& logo, const LogoBand& look);

// margins as they stand, or with large fonts moved by the given twips: down, and towards the right edge.
QMargins movedWithLargeFonts(QMargins margins, const platform::ScreenMetrics& screen, int downTwips,
                             int rightTwips);

// Lays dialog out as band over a body with the dialog's margins, at a fixed size, and returns the body
// for the dialog's controls.
QVBoxLayout* bandOverBody(QWidget* dialog, QWidget* band);

} // namespace vk::widgets
