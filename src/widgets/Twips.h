#pragma once

// The screens are laid out in twips, as they were designed; Qt places widgets in pixels.

namespace vk::widgets {

// A length in twips to pixels at the given logical pixels per inch, rounded to the nearest whole number
// (halves to the even neighbour).
int twipsToPixels(double twips, double pixelsPerInch);

} // namespace vk::widgets
