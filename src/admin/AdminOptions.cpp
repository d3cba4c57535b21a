#include "admin/AdminOptions.h"

#include "store/Engine.h"
#include "store/Locations.h"
#include "store/Retry.h"
#include "store/Schema.h"

namespace vk::admin {

namespace {

OptionKey digit(const char* key, bool AdminOptions::*member) {
    return {QString::fromLatin1(key), member, QStringLiteral("1"), QStringLiteral("0")};
}

const OptionKey Bypass{QStringLiteral("CNFBYP"), &AdminOptions::CNFBYP, QStringLiteral("YES"),
                       QStringLiteral("NO")};

bool isAppToken(const QString& text) {
    return text.trimmed().toUpper() == store::AppToken;
}

// Writes one folder column of sysPaths and returns the folder it stands for.
QString saveFolder(store::StoreContext& ctx, store::Database& paths, const QString& column,
                   const QString& text) {
    if (isAppToken(text)) {
        paths.execute(QStringLiteral("Update sysPaths set %1 = '$APP'").arg(column));
        return ctx.folders.programFolder;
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

bool isAdministrator(const QString& role) {
    return role == QStringLiteral("2");
}

bool LoadAdminOptions(store::StoreContext& ctx, AdminOptions& options, bool& bypassConfirm) {
    return store::attempt(ctx, store::Code::VK231, [&] {
        store::Database db(ctx.engine, store::joinPath(ctx.folders.activePath, store::SecurityDbFile));
        for (const OptionKey& k : loadOrder()) {
            store::Recordset rs = db.openRecordset(
                QStringLiteral("Select KeyValue from vkKeys where Key = ") + store::quoted(k.key));
            // Exact comparison: " 1", "yes" and Null all read as off.
            bool on = false;
            if (!rs.eof()) {
                const store::Value v = rs.field(QStringLiteral("KeyValue"));
                on = !v.isNull() && v.toString() == k.on;
            }
            options.*k.member = on;
            if (k.member == &AdminOptions::CNFBYP)
                bypassConfirm = on;
            rs.close();
        }
        db.close();
    });
}

bool SaveAdminOptions(store::StoreContext& ctx, const QString& activeText, const QString& backupText,
                      const AdminOptions& options, AdminOptions& current, bool& bypassConfirm) {
    const bool ok = store::attempt(ctx, store::Code::VK227, [&] {
        if (ctx.siteSet()) {
            ctx.folders.activePath = ctx.sitePath();
            ctx.folders.backupPath = ctx.sitePath();
        } else {
            store::Database paths(ctx.engine, store::joinPath(ctx.folders.programFolder, store::PathsDbFile));
            ctx.folders.activePath = saveFolder(ctx, paths, QStringLiteral("ActivePT"), activeText);
            ctx.folders.backupPath = saveFolder(ctx, paths, QStringLiteral("BackupPT"), backupText);
            paths.close();
        }
        store::Database db(ctx.engine, store::joinPath(ctx.folders.activePath, store::SecurityDbFile));
        bypassConfirm = options.CNFBYP;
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
    current = options;
    store::logEvent(ctx, QStringLiteral("Updated administrative options."));
    if (!bypassConfirm)
        ctx.messageBox.show(QStringLiteral("Administrative options updated."), QStringLiteral("Success"),
                            platform::Icon::Information);
    return true;
}

} // namespace vk::admin
