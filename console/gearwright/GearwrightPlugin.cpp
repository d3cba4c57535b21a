/*
 * Each create() call gives the loader a new, separate GearwrightComponent.
 */
#include "GearwrightPlugin.h"

#include "GearwrightComponent.h"

namespace gearwright {

std::unique_ptr<vk::automation::EquipmentComponent> GearwrightPlugin::create() {
    return std::make_unique<GearwrightComponent>();
}

} // namespace gearwright
