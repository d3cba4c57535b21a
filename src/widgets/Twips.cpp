/*
 * Converts a length in twips to whole pixels: twips divided by 1440 per inch, then multiplied by
 * the pixels per inch.
 */
#include "widgets/Twips.h"

#include <cmath>

namespace vk::widgets {

int twipsToPixels(double twips, double pixelsPerInch) {
    return static_cast<int>(std::nearbyint(twips / 1440.0 * pixelsPerInch));
}

} // namespace vk::widgets
