#include "admin/AdminOptions.h"

#include "store/Engine.h"
#include "store/Locations.h"
#include "store/Retry.h"
#include "store/Schema.h"

namespace vk::admin {

namespace {

using addin::AdminOptions;

OptionKey digit(const char* key, bool AdminOptions::*member) {
    return {QString::fromLatin1(key), member, QStringLiteral("1"), QStringLiteral("0")};
}

const OptionKey Bypass{QStringLiteral("CNFBYP"), &AdminOptions::CNFBYP, QStringLiteral("YES"),
                       QStringLiteral("NO")};

bool isAppToken(const QString& text) {
    return text.trimmed().toUpper() == store::AppToken;
}

// Writes one folder column of sysPaths and returns the folder it stands for.
QString saveFolder(addin::AddinState& state, store::Database& paths, const QString& column,
                   const QString& text) {
    if (isAppToken(text)) {
        paths.execute(QStringLiteral("Update sysPaths set %1 = '$APP'").arg(column));
        return state.programFolder;
    }
    paths.execute(QStringLiteral("Update sysPaths set %1 = ").arg(column) + store::quoted(text));
    return text;
}

} // namespace

const QList<OptionKey>& loadOrder() {
    static const QList<OptionKey> keys = {
        digit("AdminPrint", &AdminOptions::AdminPrint), digit("CatTrans", &AdminOptions::CatTrans),
        digit("DiscMode", &AdminOptions::DiscMode),     digit("FullScr", &AdminOptions::FullScr),
        digit("Links", &AdminOptions::Links),           digit("NewCat", &AdminOptions::NewCat),
        digit("RegAddCopy", &AdminOptions::RegAddCopy), digit("RegDelete", &AdminOptions::RegDelete),
        digit("RegEdit", &AdminOptions::RegEdit),       digit("ROPrint", &AdminOptions::ROPrint),
        digit("SysClose", &AdminOptions::SysClose),     digit("UpdateShow", &AdminOptions::UpdateShow),
        digit("ViewCat", &AdminOptions::ViewCat),       Bypass};
    return keys;
}

const QList<OptionKey>& saveOrder() {
    static const QList<OptionKey> keys = {
        digit("SysClose", &AdminOptions::SysClose),     digit("NewCat", &AdminOptions::NewCat),
        digit("UpdateShow", &AdminOptions::UpdateShow), digit("RegAddCopy", &AdminOptions::RegAddCopy),
        digit("RegEdit", &AdminOptions::RegEdit),       digit("RegDelete", &AdminOptions::RegDelete),
        digit("ROPrint", &AdminOptions::ROPrint),       digit("AdminPrint", &AdminOptions::AdminPrint),
        digit("Links", &AdminOptions::Links),           digit("FullScr", &AdminOptions::FullScr),
        digit("ViewCat", &AdminOptions::ViewCat),       digit("CatTrans", &AdminOptions::CatTrans),
        digit("DiscMode", &AdminOptions::DiscMode)};
    return keys;
}

bool LoadAdminOptions(addin::AddinState& state) {
    return store::attempt(state, store::Code::VK231, [&state] {
        store::Database db(state.engine, store::joinPath(state.activePath, store::SecurityDbFile));
        for (const OptionKey& k : loadOrder()) {
            store::Recordset rs = db.openRecordset(
                QStringLiteral("Select KeyValue from vkKeys where Key = ") + store::quoted(k.key));
            // Exact comparison: " 1", "yes" and Null all read as off.
            bool on = false;
            if (!rs.eof()) {
                const store::Value v = rs.field(QStringLiteral("KeyValue"));
                on = !v.isNull() && v.toString() == k.on;
            }
            state.options.*k.member = on;
            if (k.member == &AdminOptions::CNFBYP)
                state.bypassConfirm = on;
            rs.close();
        }
        db.close();
    });
}

bool SaveAdminOptions(addin::AddinState& state, const QString& activeText, const QString& backupText,
                      const addin::AdminOptions& options) {
    const bool ok = store::attempt(state, store::Code::VK227, [&] {
        if (state.paths.siteSet()) {
            state.activePath = state.paths.sitePath();
            state.backupPath = state.paths.sitePath();
        } else {
            store::Database paths(state.engine, store::joinPath(state.programFolder, store::PathsDbFile));
            state.activePath = saveFolder(state, paths, QStringLiteral("ActivePT"), activeText);
            state.backupPath = saveFolder(state, paths, QStringLiteral("BackupPT"), backupText);
            paths.close();
        }
        store::Database db(state.engine, store::joinPath(state.activePath, store::SecurityDbFile));
        state.bypassConfirm = options.CNFBYP;
        db.execute(QStringLiteral("Update vkKeys set KeyValue = ") +
                   store::quoted(options.CNFBYP ? Bypass.on : Bypass.off) +
                   QStringLiteral(" where Key = 'CNFBYP'"));
        for (const OptionKey& k : saveOrder())
            db.execute(QStringLiteral("Update vkKeys set KeyValue = ") +
                       store::quoted(options.*k.member ? k.on : k.off) + QStringLiteral(" where Key = ") +
                       store::quoted(k.key));
        db.close();
    });
    if (!ok)
        return false;
    state.options = options;
    store::logEvent(state, QStringLiteral("Updated administrative options."));
    if (!state.bypassConfirm && state.ports.messageBox)
        state.ports.messageBox->show(QStringLiteral("Administrative options updated."),
                                     QStringLiteral("Success"), platform::Icon::Information);
    return true;
}

} // namespace vk::admin
