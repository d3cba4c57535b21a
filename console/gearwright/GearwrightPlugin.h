#pragma once

#include "automation/Components.h"

#include <QObject>

namespace gearwright {

// What the add-in's component registry loads for "gearwright.clsMain".
class GearwrightPlugin final : public QObject, public vk::automation::EquipmentComponentFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VK_EQUIPMENT_FACTORY_IID FILE "gearwright.json")
    Q_INTERFACES(vk::automation::EquipmentComponentFactory)

public:
    std::unique_ptr<vk::automation::EquipmentComponent> create() override;
};

} // namespace gearwright
