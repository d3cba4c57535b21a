#pragma once

// The values the add-in keeps once per process: the console context, the store's context, the options
// and what the main window shows. One instance lives in main(); every screen receives it by reference.

#include "automation/HostContext.h"
#include "entries/EntryRecord.h"
#include "platform/ObservedMessageBox.h"
#include "platform/Ports.h"
#include "platform/SecretClipboard.h"
#include "reports/ReportOptions.h"
#include "store/AdminOptions.h"
#include "store/Locations.h"
#include "store/StoreContext.h"

#include <QString>

namespace vk::automation {
class ComponentRegistry;
}

namespace vk::addin {

using automation::HostFlags;
using automation::HostPaths;
using automation::UserInfo;

struct AddinState {
    AddinState(platform::Ports p, automation::ComponentRegistry& components, store::Engine& engine)
        : messageBox(p.messageBox), ports(p.withMessageBox(messageBox)),
          store(messageBox, p.busy, p.clock, components, engine, console) {}
    AddinState(const AddinState&) = delete;
    AddinState& operator=(const AddinState&) = delete;
    AddinState(AddinState&&) = delete;
    AddinState& operator=(AddinState&&) = delete;
    ~AddinState() = default;

    // Every message box of the add-in, the store's included, passes here (see ObservedMessageBox).
    platform::ObservedMessageBox messageBox;
    platform::Ports ports;
    // Declared before the store's context, which reads it.
    automation::HostContext console;
    store::StoreContext store;

    // Run-wide values.
    QString pendingItem;
    QString equipmentFolder;
    store::Locations locations;
    store::AdminOptions options;
    bool bypassConfirm = false;
    entries::SelectedEntry selected;
    // The printout's header picture, and the picture path the image viewer works on.
    reports::ReportOptions reportOptions;
    QString reportImagePath;
    // Every copy of an entry's values goes here: marked as a secret and taken off again.
    platform::SecretClipboard clipboard{ports.clipboard};
};

} // namespace vk::addin
