#include "addin/ClsMain.h"

#include "automation/ComponentRegistry.h"

#include "addin/ConsoleContext.h"
#include "platform/Failure.h"
#include "platform/Logging.h"
#include "store/Compaction.h"
#include "store/Locations.h"

namespace vk::addin {

ProductInfo ProductInfo::current() {
    ProductInfo p;
#if defined(VK_VERSION_MAJOR) && defined(VK_VERSION_MINOR) && defined(VK_VERSION_PATCH)
    p.major = VK_VERSION_MAJOR;
    p.minor = VK_VERSION_MINOR;
    p.revision = VK_VERSION_PATCH;
    p.versionKnown = true;
#endif
    return p;
}

ClsMain::ClsMain(AddinState& state, ClsMainHooks hooks, ProductInfo product)
    : m_state(state), m_hooks(std::move(hooks)), m_product(product) {}

QString ClsMain::Identify() const {
    return IdentifyText;
}

QStringList ClsMain::Author() const {
    return {MakerName, QStringLiteral("MSVS"), QStringLiteral("6.2")};
}

QString ClsMain::coLogPic() {
    try {
        if (m_hooks.copyLogo)
            m_hooks.copyLogo();
    } catch (...) {
        // The console only wants the marker back; a logo that could not be copied is not its concern.
        platform::traceSwallowed("clsMain.coLogPic");
    }
    return QStringLiteral("%");
}

void ClsMain::Drop() {
    try {
        m_state.ports.process.end(0);
    } catch (...) {
        platform::traceSwallowed("clsMain.Drop");
    }
}

QStringList ClsMain::Register() const {
    if (!m_product.versionKnown)
        throw Failure(ProgId, 5, QStringLiteral("The version of the program cannot be read"));
    return {
        QStringLiteral("Zuvo\u2122 Vorakeep"),
        QStringLiteral("Version %1.%2").arg(m_product.major).arg(m_product.minor),
        LegalCopyright,
        QStringLiteral("January 31st, 2015"),
        QStringLiteral("Manages your passwords, account logins, credit cards, and other types of important "
                       "information."),
        ContactLine};
}

void ClsMain::M_Execute() {
    M_ExecAlert(QString());
}

void ClsMain::M_ExecAlert(const QString& strOX) {
    m_state.pendingItem = strOX;
    try {
        if (m_hooks.armStartupTimer)
            m_hooks.armStartupTimer();
    } catch (...) {
        platform::traceSwallowed("clsMain.M_ExecAlert");
    }
}

void ClsMain::R_PATH(const QVariantList& gPaths) {
    copyHostPaths(m_state.console.paths, gPaths);
    m_systemFolderFromSite = false;
    m_state.store.components.setHostSite(m_state.console.paths.keySite());
}

void ClsMain::R_USER(const QVariantList& strUinfo) {
    copyUserInfo(m_state.console.user, strUinfo);
}

void ClsMain::R_FLAG(const QVariantList& strFlag) {
    copyHostFlags(m_state.console.flags, strFlag);
}

QString ClsMain::CLOC() const {
    return store::CLOC(m_state.store);
}

QString ClsMain::DLOC() {
    try {
        return store::DLOC(m_state.store);
    } catch (...) {
        platform::traceSwallowed("clsMain.DLOC");
        return QStringLiteral("ERROR");
    }
}

QString ClsMain::ELOC() {
    try {
        return store::ELOC(m_state.store);
    } catch (...) {
        platform::traceSwallowed("clsMain.ELOC");
        return QStringLiteral("ERROR");
    }
}

qint16 ClsMain::RRP() {
    try {
        return store::RRP(m_state.store);
    } catch (...) {
        platform::traceSwallowed("clsMain.RRP");
        return 0;
    }
}

QString ClsMain::Ping() const {
    if (!m_product.versionKnown)
        return LegalCopyright;
    return QStringLiteral("Vorakeep v.%1.%2.%3\r\n")
               .arg(m_product.major)
               .arg(m_product.minor)
               .arg(m_product.revision) +
           LegalCopyright;
}

quint8 ClsMain::eqView(const QString& strEqID) {
    if (strEqID.trimmed().isEmpty())
        return 0;
    try {
        if (m_hooks.openAssociatedPasswords)
            m_hooks.openAssociatedPasswords(strEqID);
    } catch (...) {
        // The screen was asked for; the console is told so whether or not it could open.
        platform::traceSwallowed("clsMain.eqView");
    }
    return 1;
}

void ClsMain::SetOverride(const QString& strSitePath, const QString& strKey) {
    if (strKey.trimmed().toUpper() != SiteAccessCode)
        return;
    // The folder keeps the letter case it was given: file names on this system are case-sensitive.
    automation::HostPaths& paths = m_state.console.paths;
    paths.item[8] = strSitePath.trimmed();
    // A console that only set the site (no R_PATH on this bus yet) has named no folder of its own: a
    // site keeps the console's system database beside its data, so the retry bound is read there.
    if (paths.hostSystemDbFolder().trimmed().isEmpty() || m_systemFolderFromSite) {
        paths.item[6] = paths.item[8];
        m_systemFolderFromSite = true;
    }
    m_state.store.components.setHostSite(paths.keySite());
}

} // namespace vk::addin
