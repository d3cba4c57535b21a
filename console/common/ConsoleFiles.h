#pragma once

// The console's own files in a site folder, and how its components find the site they serve.

#include <QString>
#include <QStringList>

namespace zuvo {

inline const QString KeyFileName = QStringLiteral("zuvo.key");
inline const QString LogFileName = QStringLiteral("zuvo.log");
inline const QString LogFolderName = QStringLiteral("log");
// The add-in's guides, beside its data.
inline const QString HelpFolderName = QStringLiteral("helpVK");
inline const QString CompanyFileName = QStringLiteral("company.ini");

// The per-user setting that names the site this user works on: QSettings organisation "ZuvoConsole",
// application "Console", key "SiteFolder". `zuvo site create` and `zuvo start` write it. It names the
// equipment component's default site; the console component never takes its key from it.
QString siteFolderSetting();
void setSiteFolderSetting(const QString& folder);

// Keys of the company file (an INI file in the company folder), in the order the component numbers
// them: compinfo 1..9 and gSupport 1..4.
const QStringList& companyKeys();
const QStringList& supportKeys();

// Reads one value of the company file; empty when the file or the key is missing. A value that the
// INI reader splits at its commas (written by hand without quotes) is joined again.
QString readCompanyValue(const QString& folder, const QString& key);

} // namespace zuvo
