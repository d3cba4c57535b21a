/*
 * Keeps the per-user setting that names the site folder in QSettings, and reads single values from
 * the INI company file of a given folder. The two key lists are built once, as function-local
 * statics, and returned by reference.
 */
#include "ConsoleFiles.h"

#include "store/Engine.h"

#include <QSettings>

namespace zuvo {

namespace {
const QString Organisation = QStringLiteral("ZuvoConsole");
const QString Application = QStringLiteral("Console");
const QString SiteFolderKey = QStringLiteral("SiteFolder");
} // namespace

QString siteFolderSetting() {
    const QSettings settings(Organisation, Application);
    return settings.value(SiteFolderKey).toString();
}

void setSiteFolderSetting(const QString& folder) {
    QSettings settings(Organisation, Application);
    settings.setValue(SiteFolderKey, folder);
    // Flushes to storage at once, so another process that reads the setting right after sees the
    // new folder.
    settings.sync();
}

const QStringList& companyKeys() {
    static const QStringList keys = {
        QStringLiteral("Company/Name"),      QStringLiteral("Company/Address1"),
        QStringLiteral("Company/Address2"),  QStringLiteral("Company/City"),
        QStringLiteral("Company/State"),     QStringLiteral("Company/ZipCode"),
        QStringLiteral("Company/Telephone"), QStringLiteral("Company/Fax"),
        QStringLiteral("Company/WebSite"),
    };
    return keys;
}

const QStringList& supportKeys() {
    static const QStringList keys = {
        QStringLiteral("Support/AdminName"),
        QStringLiteral("Support/AdminTelephone"),
        QStringLiteral("Support/Number"),
        QStringLiteral("Support/Email"),
    };
    return keys;
}

QString readCompanyValue(const QString& folder, const QString& key) {
    const QSettings file(vk::store::joinPath(folder, CompanyFileName), QSettings::IniFormat);
    const QVariant value = file.value(key);
    // An unquoted value with commas, such as Suite 4, Floor 2, comes back as a list of two items
    // and is joined with a comma and a space.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

} // namespace zuvo
