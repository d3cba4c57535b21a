#pragma once

// clsMain: the one public class the console calls. It works on the process's AddinState and holds no
// state of its own; what needs the program's windows reaches it through hooks the program supplies.

#include "addin/AddinState.h"

#include <QStringList>
#include <QVariantList>
#include <functional>

namespace vk::addin {

// The version and the maker's texts the class reports.
struct ProductInfo {
    int major = 0;
    int minor = 0;
    int revision = 0;
    bool versionKnown = false;
    static ProductInfo current();
};

inline const QString ProgId = QStringLiteral("VORASTOR.CLSMAIN");
inline const QString IdentifyText = QStringLiteral("&4Z1Vorakeep");
inline const QString SiteAccessCode = QStringLiteral("$583917");
inline const QString MakerName = QStringLiteral("Zuvo Systems");
inline const QString LegalCopyright =
    QStringLiteral("Copyright \u00A9 2015 Zuvo Systems. All rights reserved.");
inline const QString ContactLine = QStringLiteral("www.zuvosystems.example - support@zuvosystems.example");

struct ClsMainHooks {
    // Arms (or re-arms) the main window's one-shot start-up timer.
    std::function<void()> armStartupTimer;
    // Puts the logo on the clipboard; skips its own failing steps.
    std::function<void()> copyLogo;
    // Opens the associated passwords screen for one equipment ID.
    std::function<void(const QString& equipmentId)> openAssociatedPasswords;
};

class ClsMain {
public:
    explicit ClsMain(AddinState& state, ClsMainHooks hooks = {},
                     ProductInfo product = ProductInfo::current());

    QString Identify() const;
    QStringList Author() const;
    QString coLogPic();
    void Drop();
    // Throws vk::Failure, which the caller sees as an automation error.
    QStringList Register() const;
    void M_Execute();
    void M_ExecAlert(const QString& strOX);
    void R_PATH(const QVariantList& gPaths);
    // Throws vk::Failure at the first item that is missing or cannot be converted.
    void R_USER(const QVariantList& strUinfo);
    void R_FLAG(const QVariantList& strFlag);
    QString CLOC() const;
    QString DLOC();
    QString ELOC();
    qint16 RRP();
    QString Ping() const;
    quint8 eqView(const QString& strEqID);
    void SetOverride(const QString& strSitePath, const QString& strKey);

private:
    AddinState& m_state;
    ClsMainHooks m_hooks;
    ProductInfo m_product;
    // The console's system folder was taken from SetOverride's site, the console having named none.
    bool m_systemFolderFromSite = false;
};

} // namespace vk::addin
