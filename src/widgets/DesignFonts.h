#pragma once

// The screens are designed in Arial and Courier New. Where those are not installed, the fonts of the
// same measure stand in for them (or the narrowest installed ones), so captions fit their places.

namespace vk::widgets {

// Registers the stand-ins once per process; later calls do nothing.
void useDesignFonts();

} // namespace vk::widgets
