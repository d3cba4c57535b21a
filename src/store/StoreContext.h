#pragma once

// What every storage operation works with: the ports it reports through, the console component's
// registry, the engine, the attempt bound and the last failure, who the log lines name, and where the
// databases lie. It includes nothing above the store; the add-in's ctx holds one.

#include "automation/HostContext.h"
#include "platform/Ports.h"

#include <QString>
#include <chrono>

namespace vk::automation {
class ComponentRegistry;
}

namespace vk::store {

class Engine;

// The folders of the databases: the program's own, and the active and backup folders the locations
// resolved ("$APP" already replaced by the program folder).
struct Folders {
    QString programFolder;
    QString activePath;
    QString backupPath;
    // The connection string of the database server that holds the active location's data, when it is not
    // in files. activePath then stays a folder (the site's, or the program's), for what lies beside the
    // data: help, pictures, the equipment add-in's probe.
    QString dataServer;

    // Where the active data and security databases are opened: the server, or the active folder.
    const QString& dataLocation() const { return dataServer.isEmpty() ? activePath : dataServer; }
};

struct StoreContext {
    StoreContext(platform::MessageBox& box, platform::BusyIndicator& busyIndicator, platform::Clock& clk,
                 automation::ComponentRegistry& registry, Engine& eng, const automation::HostContext& host)
        : messageBox(box), busy(busyIndicator), clock(clk), components(registry), engine(eng), console(host) {
    }
    StoreContext(const StoreContext&) = delete;
    StoreContext& operator=(const StoreContext&) = delete;
    StoreContext(StoreContext&&) = delete;
    StoreContext& operator=(StoreContext&&) = delete;
    ~StoreContext() = default;

    platform::MessageBox& messageBox;
    platform::BusyIndicator& busy;
    platform::Clock& clock;
    automation::ComponentRegistry& components;
    Engine& engine;
    // The console's paths, user and flags: the site folder, the log's folder and account, the date picture.
    const automation::HostContext& console;

    qint16 retryLimit = 0;
    // How long one operation may wait for other workstations' locks, all its attempts together.
    std::chrono::milliseconds waitBudget{5000};
    QString lastError;
    // The name the log lines end with, in parentheses.
    QString logIdentity = QStringLiteral("Vorakeep");
    Folders folders;

    // The settings an operation runs with, taken from another context: for a context that serves the
    // same operation with other ports or another engine.
    void takeSettingsOf(const StoreContext& other) {
        retryLimit = other.retryLimit;
        waitBudget = other.waitBudget;
        logIdentity = other.logIdentity;
        folders = other.folders;
    }

    bool siteSet() const { return console.paths.siteSet(); }
    const QString& sitePath() const { return console.paths.sitePath(); }
};

} // namespace vk::store
