#pragma once

// The context every vk-bench command works in: the console's administrator signed in at the site,
// with the site as program, active and backup folder, and its data where the site keeps it (its files,
// or the server its paths database names).

#include "addin/AddinState.h"
#include "store/Engine.h"
#include "store/Locations.h"
#include "store/Retry.h"

#include <QString>

namespace vkbench {

inline void useSite(vk::addin::AddinState& state, const QString& site) {
    state.store.folders.programFolder = site;
    state.console.paths.item[8] = site;
    state.console.paths.item[4] = vk::store::joinPath(site, QStringLiteral("log"));
    state.console.paths.item[5] = site;
    state.console.paths.item[6] = site;
    state.console.user.item[2] = QStringLiteral("ADMIN");
    state.console.user.item[14] = QStringLiteral("2");
    state.console.flags.text[10] = QStringLiteral("MM/dd/yyyy");
    state.console.monthFirst = true;
    vk::store::readRetryLimit(state.store);
    // The data lies in the site's files, or on the server its paths database names.
    vk::store::LoadDatabaseLocations(state.store);
}

} // namespace vkbench
