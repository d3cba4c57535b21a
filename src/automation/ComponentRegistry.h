#pragma once

#include "automation/Components.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

class QPluginLoader;

namespace vk::automation {

// Maps a program identifier (compared without regard to case) to a plugin library in the plugin folder.
// A library names its identifier in its metadata: {"progid": "zuvolib.clsZuvo"}. A missing plugin means
// "not installed": creating the component then throws.
class ComponentRegistry {
public:
    // An empty folder means $VK_PLUGIN_DIR, or "plugins" beside the program.
    explicit ComponentRegistry(QString pluginFolder = {});
    ~ComponentRegistry();
    ComponentRegistry(const ComponentRegistry&) = delete;
    ComponentRegistry& operator=(const ComponentRegistry&) = delete;

    // The site the console component serves: the folder of the console's system database. Components
    // created afterwards serve that site; one created before keeps the site it was created for.
    void setHostSite(const QString& folder) { m_hostSite = folder; }
    QString hostSite() const { return m_hostSite; }

    std::unique_ptr<HostComponent> createHost();
    std::unique_ptr<EquipmentComponent> createEquipment();

    // In-process stand-ins, used in place of a plugin (tests, benchmarks). An empty function removes one.
    // A host stand-in may take the site folder, as the plugin's factory does.
    void overrideHost(std::function<std::unique_ptr<HostComponent>()> make);
    void overrideHost(std::function<std::unique_ptr<HostComponent>(const QString& siteFolder)> make);
    void overrideEquipment(std::function<std::unique_ptr<EquipmentComponent>()> make);
    // Treat a program identifier as not installed, even when its plugin exists.
    void setMissing(const QString& progId, bool missing = true);

    QString pluginFolder() const { return m_folder; }

private:
    QObject* instanceFor(const QString& progId);
    void scan();

    QString m_folder;
    bool m_scanned = false;
    QHash<QString, QString> m_files; // lower-case progid -> library file
    QHash<QString, std::shared_ptr<QPluginLoader>> m_loaders;
    QHash<QString, bool> m_missing;
    QString m_hostSite;
    std::function<std::unique_ptr<HostComponent>(const QString&)> m_host;
    std::function<std::unique_ptr<EquipmentComponent>()> m_equipment;
};

} // namespace vk::automation
