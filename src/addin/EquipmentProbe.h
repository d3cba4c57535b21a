#pragma once

// Whether the equipment add-in is there: its component's database folder, or nothing.

#include "addin/AddinState.h"

namespace vk::addin {

// Sets EquipmentFolder from the equipment component's DLOC (after SetOverride with the site folder
// when one is set). "ERROR", a missing component or any failing call leave it empty.
void ProbeEquipmentAddin(AddinState& state);

} // namespace vk::addin
