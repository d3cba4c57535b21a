/*
 * Loads and saves the administrator's switches as rows of vkKeys, each a key with an "on" or "off"
 * text, together with the idle-lock minutes. Two fixed lists describe the switches by key, member
 * pointer and texts: loadOrder covers all fourteen and saveOrder all but CNFBYP, which the save
 * writes first on its own. Both operations run inside store::attempt with their own code, so a
 * thrown error becomes a false result. The save writes the security database of the location that
 * will be active, then the paths database, and only after both updates the context's folders and
 * the caller's copies.
 */
#include "admin/AdminOptions.h"

#include "admin/AdminFolders.h"
#include "store/Engine.h"
#include "store/Locations.h"
#include "store/Retry.h"
#include "store/Schema.h"

namespace vk::admin {

namespace {

OptionKey digit(const char* key, bool AdminOptions::*member) {
    // Every switch built here stores "1" for on and "0" for off; only Bypass uses YES and NO.
    return {QString::fromLatin1(key), member, QStringLiteral("1"), QStringLiteral("0")};
}

const OptionKey Bypass{QStringLiteral("CNFBYP"), &AdminOptions::CNFBYP, QStringLiteral("YES"),
                       QStringLiteral("NO")};

bool isAppToken(const QString& text) {
    return text.trimmed().toUpper() == store::AppToken;
}

// Writes one folder column of sysPaths: "$APP" for the token, otherwise the text exactly as typed.
void saveFolder(store::Database& paths, const QString& column, const QString& text) {
    const QString value = isAppToken(text) ? store::AppToken : text;
    // The value goes through store::quoted, and only the column name is placed into the statement
    // directly.
    paths.execute(QStringLiteral("Update sysPaths set %1 = ").arg(column) + store::quoted(value));
}

} // namespace

const QList<OptionKey>& loadOrder() {
    // Both lists are built once on first use and reused by every later call.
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

int lockMinutesFrom(const QString& stored) {
    bool ok = false;
    const int minutes = stored.trimmed().toInt(&ok);
    // " 15 " gives 15; "abc", a negative number or one above MaxLockMinutes gives
    // DefaultLockMinutes.
    return ok && minutes >= 0 && minutes <= MaxLockMinutes ? minutes : DefaultLockMinutes;
}

bool LoadAdminOptions(store::StoreContext& ctx, AdminOptions& options, bool& bypassConfirm) {
    return store::attempt(ctx, store::Code::VK231, [&] {
        store::Database db = store::openSecurityDb(ctx);
        for (const OptionKey& k : loadOrder()) {
            store::Recordset rs = db.openRecordset(
                QStringLiteral("Select KeyValue from vkKeys where Key = ") + store::quoted(k.key));
            // Exact comparison: " 1", "yes" and Null all read as off.
            bool on = false;
            if (!rs.eof()) {
                const store::Value v = rs.field(QStringLiteral("KeyValue"));
                // A value counts as on only when its text equals the key's on text exactly, so the
                // check relies on k.on differing per key.
                on = !v.isNull() && v.toString() == k.on;
            }
            options.*k.member = on;
            // CNFBYP is also copied out to bypassConfirm, so the caller's separate flag matches
            // the option.
            if (k.member == &AdminOptions::CNFBYP)
                bypassConfirm = on;
            rs.close();
        }
        store::Recordset rs = db.openRecordset(QStringLiteral("Select KeyValue from vkKeys where Key = ") +
                                               store::quoted(LockMinutesKey));
        // The default is set before the lookup, so a missing row or a Null value leaves the
        // default in place.
        options.LockMinutes = DefaultLockMinutes;
        if (!rs.eof()) {
            const store::Value v = rs.field(QStringLiteral("KeyValue"));
            if (!v.isNull())
                options.LockMinutes = lockMinutesFrom(v.toString());
        }
        rs.close();
        db.close();
    });
}

bool SaveAdminOptions(store::StoreContext& ctx, const QString& activeText, const QString& backupText,
                      const AdminOptions& options, AdminOptions& current, bool& bypassConfirm) {
    const bool ok = store::attempt(ctx, store::Code::VK227, [&] {
        // The options go to the security database of the folder that will be active, and the paths
        // database is written last: a save that fails anywhere leaves the next start reading the old
        // folder with its options intact, never a folder without its security database.
        const bool site = ctx.siteSet();
        // A site keeps its data where it is: in its folder, or on the server it names.
        const QString active = site ? ctx.folders.dataLocation()
                                    : (isAppToken(activeText) ? ctx.folders.programFolder : activeText);
        // With a site the backup goes to sitePath, while the active data goes to dataLocation,
        // which may name a server instead of a folder.
        const QString backup =
            site ? ctx.sitePath() : (isAppToken(backupText) ? ctx.folders.programFolder : backupText);
        {
            store::Database db = store::openDatabase(ctx.engine, active, store::SecurityDbFile);
            store::Transaction tx(db);
            // CNFBYP is written on its own before the loop because saveOrder leaves it out.
            db.execute(QStringLiteral("Update vkKeys set KeyValue = ") +
                       store::quoted(options.CNFBYP ? Bypass.on : Bypass.off) +
                       QStringLiteral(" where Key = 'CNFBYP'"));
            // These are updates only: a key whose row is missing changes nothing.
            for (const OptionKey& k : saveOrder())
                db.execute(QStringLiteral("Update vkKeys set KeyValue = ") +
                           store::quoted(options.*k.member ? k.on : k.off) + QStringLiteral(" where Key = ") +
                           store::quoted(k.key));
            // Files from before the option have no row for it: replaced as a whole, it is there after.
            db.execute(QStringLiteral("Delete * from vkKeys where Key = ") + store::quoted(LockMinutesKey));
            // The minutes pass through lockMinutesFrom, so an out-of-range value is stored as the
            // default rather than as typed.
            db.execute(QStringLiteral("Insert into vkKeys ([Key], [KeyValue]) values (%1, %2)")
                           .arg(store::quoted(LockMinutesKey), store::quoted(QString::number(lockMinutesFrom(
                                                                   QString::number(options.LockMinutes))))));
            tx.commit();
            db.close();
        }
        if (!site) {
            // With a site the paths database is left alone, because the site itself decides where
            // data lives.
            store::Database paths = store::openPathsDb(ctx);
            store::Transaction tx(paths);
            // The texts are saved as typed, not as the resolved folders, so the token stays a
            // token in sysPaths.
            saveFolder(paths, QStringLiteral("ActivePT"), activeText);
            saveFolder(paths, QStringLiteral("BackupPT"), backupText);
            tx.commit();
            paths.close();
        }
        // For a server, dataServer keeps the trimmed connection string and activePath falls back
        // to a real folder, the site's or the program's.
        if (store::isServerLocation(active)) {
            ctx.folders.dataServer = active.trimmed();
            // These assignments come after every write, so a failure thrown earlier leaves
            // ctx.folders untouched.
            ctx.folders.activePath = site ? ctx.sitePath() : ctx.folders.programFolder;
        } else {
            ctx.folders.dataServer.clear();
            ctx.folders.activePath = active;
        }
        ctx.folders.backupPath = backup;
        bypassConfirm = options.CNFBYP;
    });
    if (!ok)
        return false;
    // current is replaced only after the whole save succeeded, so a failed save leaves the
    // add-in's options as they were.
    current = options;
    store::logEvent(ctx, QStringLiteral("Updated administrative options."));
    // bypassConfirm has just taken the saved CNFBYP, so turning bypass on in this save already
    // hides the success message.
    if (!bypassConfirm)
        ctx.messageBox.show(QStringLiteral("Administrative options updated."), QStringLiteral("Success"),
                            platform::Icon::Information);
    return true;
}

} // namespace vk::admin
