/*
 * Asks the equipment component for its database folder and keeps it in the state; the folder stays
 * empty when the answer is "ERROR" or a call throws.
 */
#include "addin/EquipmentProbe.h"

#include "addin/ClsMain.h"
#include "automation/ComponentRegistry.h"
#include "platform/Logging.h"

namespace vk::addin {

void ProbeEquipmentAddin(AddinState& state) {
    state.equipmentFolder.clear();
    try {
        QString folder;
        {
            // The inner scope releases the component before the state is updated.
            auto equipment = state.store.components.createEquipment();
            if (state.console.paths.siteSet())
                equipment->SetOverride(state.console.paths.sitePath(), SiteAccessCode);
            folder = equipment->DLOC();
        }
        state.equipmentFolder = folder == QStringLiteral("ERROR") ? QString() : folder;
    } catch (...) {
        platform::traceSwallowed("ProbeEquipmentAddin");
        state.equipmentFolder.clear();
    }
}

} // namespace vk::addin
