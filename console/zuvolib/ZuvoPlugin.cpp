/*
 * Makes a new ZuvoComponent for each call, bound to the given site folder.
 */
#include "ZuvoPlugin.h"

#include "ZuvoComponent.h"

namespace zuvo {

std::unique_ptr<vk::automation::HostComponent> ZuvoPlugin::create(const QString& siteFolder) {
    return std::make_unique<ZuvoComponent>(siteFolder);
}

} // namespace zuvo
