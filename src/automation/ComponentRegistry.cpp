#include "automation/ComponentRegistry.h"

#include "platform/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QPluginLoader>

namespace vk::automation {

namespace {
// The one failure number thrown here, both for a missing component and for a library that fails to
// load.
constexpr int CannotCreate = 429;

Failure notInstalled(const QString& progId) {
    return Failure(QStringLiteral("Automation"), CannotCreate,
                   QStringLiteral("Cannot create component '%1': it is not installed").arg(progId));
}
} // namespace

ComponentRegistry::ComponentRegistry(QString pluginFolder) : m_folder(std::move(pluginFolder)) {
    // The order is the given folder, then $VK_PLUGIN_DIR, then "plugins" beside the program; an
    // unset variable and an empty one both fall through.
    if (m_folder.isEmpty())
        m_folder = qEnvironmentVariable("VK_PLUGIN_DIR");
    if (m_folder.isEmpty())
        m_folder = QCoreApplication::applicationDirPath() + QStringLiteral("/plugins");
}

ComponentRegistry::~ComponentRegistry() = default;

void ComponentRegistry::scan() {
    // A registry scans only once: a library added to the folder later is not seen by it.
    if (m_scanned)
        return;
    m_scanned = true;
    const QDir dir(m_folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.so")}, QDir::Files)) {
        const QString file = dir.filePath(name);
        QPluginLoader probe(file);
        // The progid sits in the "MetaData" object of the plugin's metadata; a library without one
        // is skipped.
        const QString progId = probe.metaData()
                                   .value(QStringLiteral("MetaData"))
                                   .toObject()
                                   .value(QStringLiteral("progid"))
                                   .toString();
        if (!progId.isEmpty())
            m_files.insert(progId.toLower(), file);
    }
}

QObject* ComponentRegistry::instanceFor(const QString& progId) {
    const QString key = progId.toLower();
    // setMissing is checked before the cache, so even a plugin that is already loaded can be made
    // to look uninstalled.
    if (m_missing.value(key))
        throw notInstalled(progId);
    // Loaders are cached per key for the life of the registry, so each library is loaded once and
    // instance() hands back the same root object each time.
    auto it = m_loaders.find(key);
    if (it == m_loaders.end()) {
        scan();
        const QString file = m_files.value(key);
        if (file.isEmpty())
            throw notInstalled(progId);
        auto loader = std::make_shared<QPluginLoader>(file);
        // A failed load throws with the loader's own error text instead of the not-installed
        // message.
        if (!loader->load())
            throw Failure(QStringLiteral("Automation"), CannotCreate, loader->errorString());
        // A loader is cached only after it loads, so a failed load is tried again on the next
        // call.
        it = m_loaders.insert(key, loader);
    }
    QObject* instance = (*it)->instance();
    if (!instance)
        throw notInstalled(progId);
    return instance;
}

std::unique_ptr<HostComponent> ComponentRegistry::createHost() {
    const QString id = QString::fromLatin1(HostProgId);
    if (m_missing.value(id.toLower()))
        throw notInstalled(id);
    if (m_host)
        return m_host(m_hostSite);
    // A root object that does not implement the host factory interface counts as not installed.
    auto* factory = qobject_cast<HostComponentFactory*>(instanceFor(id));
    if (!factory)
        throw notInstalled(id);
    return factory->create(m_hostSite);
}

std::unique_ptr<EquipmentComponent> ComponentRegistry::createEquipment() {
    const QString id = QString::fromLatin1(EquipmentProgId);
    if (m_missing.value(id.toLower()))
        throw notInstalled(id);
    if (m_equipment)
        return m_equipment();
    auto* factory = qobject_cast<EquipmentComponentFactory*>(instanceFor(id));
    if (!factory)
        throw notInstalled(id);
    return factory->create();
}

void ComponentRegistry::overrideHost(std::function<std::unique_ptr<HostComponent>()> make) {
    if (!make) {
        m_host = nullptr;
        return;
    }
    m_host = [make = std::move(make)](const QString&) { return make(); };
}

void ComponentRegistry::overrideHost(
    std::function<std::unique_ptr<HostComponent>(const QString& siteFolder)> make) {
    m_host = std::move(make);
}

void ComponentRegistry::overrideEquipment(std::function<std::unique_ptr<EquipmentComponent>()> make) {
    m_equipment = std::move(make);
}

void ComponentRegistry::setMissing(const QString& progId, bool missing) {
    // The flag is stored under the lower-cased id to match every lookup; passing false undoes it.
    m_missing[progId.toLower()] = missing;
}

} // namespace vk::automation
