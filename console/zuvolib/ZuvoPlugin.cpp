#include "ZuvoPlugin.h"

#include "ZuvoComponent.h"

namespace zuvo {

std::unique_ptr<vk::automation::HostComponent> ZuvoPlugin::create() {
    return std::make_unique<ZuvoComponent>();
}

} // namespace zuvo
