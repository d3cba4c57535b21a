#pragma once

#include "automation/Components.h"

#include <QObject>

namespace zuvo {

// What the add-in's component registry loads for "zuvolib.clsZuvo".
class ZuvoPlugin final : public QObject, public vk::automation::HostComponentFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VK_HOST_FACTORY_IID FILE "zuvolib.json")
    Q_INTERFACES(vk::automation::HostComponentFactory)

public:
    std::unique_ptr<vk::automation::HostComponent> create(const QString& siteFolder) override;
};

} // namespace zuvo
