#pragma once

// The main window's layout rules: from the window's sizes and the current places of its controls to
// the places and sizes of every control the rules move, all in twips. Pure: the screen reads its
// controls into a LayoutInput, runs LayoutMainWindow and copies the result back (converting with
// widgets::twipsToPixels). The screen hides the work area (Picture1) while it applies the result.

#include "entries/MainWindowNames.h"

#include <QMap>
#include <QString>

namespace vk::entries {

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool operator==(const Rect&) const = default;
};

// Every control is placed in its parent's coordinates (see parentOf):
//   the window (frmMain): Shape1 (the title band), Picture3, Label12, Combo1, Command61, Picture1, the
//     twelve buttons, Picture15 and Picture16 (the two sources of the attachments button's pictures);
//   Picture1 (the work area): Label2, Label1, Picture4, Picture5, Picture7, Label35, Check1, Check2,
//     Picture9, Picture17, Label43, Label29, Label42;
//   Picture4: List1;   Picture7: Picture8;
//   Picture5 (details): Label3, Label13 (header), Label10, Picture6, Label4..Label8, Text1..Text5,
//     Picture10..Picture14 (copy pictures), Command49.
// The names are those of names::frmMain. A name that is not one of these controls is a fault of the
// caller: std::logic_error.
QString parentOf(QStringView control);

// Where each control stands at design time, for a window of 13785 x 8940 twips.
QMap<QString, Rect> designGeometry();

struct LayoutInput {
    int outerWidth = 13785;  // W
    int outerHeight = 8940;  // H
    int innerWidth = 13665;  // SW, the client area
    int innerHeight = 8475;  // SH
    bool largeFonts = false; // 12 twips per pixel
    // The entry list shows whole lines only: its height is its frame plus a whole number of lines.
    int listLineHeight = 195;
    int listFrame = 60;
    // The controls as they stand now; the rules keep what they do not move. Only the window's controls:
    // another name makes LayoutMainWindow fail (std::logic_error).
    QMap<QString, Rect> current = designGeometry();
};

struct LayoutResult {
    QMap<QString, Rect> place;           // every control of the input, moved or not
    QMap<QString, double> fontPointSize; // font sizes the rules set (large fonts: Label12 at 8 points)
};

// A size that comes out negative (a window made very small or minimised) is not applied: that control
// keeps its size and the other rules go on, as every step of the layout ignores its own failure.
LayoutResult LayoutMainWindow(const LayoutInput& input);

} // namespace vk::entries
