#pragma once

#include <QElapsedTimer>
#include <QString>

namespace vkbench {
// Fills the main window's entry list through its model, as the screen does after reading the listing;
// with widget, through the item widget the list used to be, for comparison. Prints the count.
int runFill(int argc, char** argv, const QString& site, bool widget, const QElapsedTimer& timer);
// One keystroke of the filter box over the whole listing: the median of 20. Prints the count shown.
int runFilter(int argc, char** argv, const QString& site, const QString& text, const QElapsedTimer& timer);
} // namespace vkbench
