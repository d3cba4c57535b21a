/*
 * Works out where a workstation's data and backups live, from the sysPaths table of the paths
 * database beside the program, or from the site folder when a site is set. LoadDatabaseLocations
 * reads both stored texts once, turns "$APP" into the program folder, sets aside a server
 * location, and writes the resulting folders into the context. DLOC, ELOC and ReadActiveFolder
 * instead reread the paths database on every call, retrying within the context's wait budget. A
 * failed read falls back to the program folder in the loader, but to "ERROR" in the retrying path.
 */
#include "store/Locations.h"

#include "platform/Logging.h"
#include "platform/Paths.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QFileInfo>

namespace vk::store {

namespace {

// The most attempts folderFromPaths makes; the wait budget can end the retries sooner.
constexpr int FolderAttempts = 50;

// Case and surrounding spaces are ignored, so " $app " counts as the token.
bool isAppToken(const QString& value) {
    return value.trimmed().toUpper() == AppToken;
}

// One column of the paths database beside the program; the program folder when missing, blank or failing.
QString storedFolder(StoreContext& ctx, Database& db, const QString& column) {
    try {
        Recordset rs = db.openRecordset(QStringLiteral("SELECT %1 from sysPaths").arg(column));
        if (rs.eof())
            return ctx.folders.programFolder;
        const Value v = rs.field(column);
        if (v.isNull() || v.toString().trimmed().isEmpty())
            return ctx.folders.programFolder;
        // Unlike folderFromPaths, this text is returned untrimmed and keeps any trailing slash.
        return v.toString();
    } catch (...) {
        platform::traceSwallowed("storedFolder");
        return ctx.folders.programFolder;
    }
}

QString folderFromPaths(StoreContext& ctx, const QString& column) {
    // Bounded like any operation: a paths database another workstation holds costs the wait budget,
    // not fifty lock waits.
    Engine::WaitScope wait(ctx.engine, ctx.waitBudget);
    // The first attempt always runs, even when the budget has already expired; after a failure,
    // retrying stops once the budget is spent or fifty attempts have failed.
    for (int failed = 0; failed < FolderAttempts && !(failed > 0 && wait.expired());) {
        try {
            Database db(ctx.engine, joinPath(ctx.folders.programFolder, PathsDbFile));
            Recordset rs = db.openRecordset(QStringLiteral("SELECT %1 from sysPaths").arg(column));
            QString result;
            // An empty sysPaths gives "ERROR" at once, without retrying; a null column gives the
            // empty text instead.
            if (rs.eof()) {
                result = QStringLiteral("ERROR");
            } else {
                const Value v = rs.field(column);
                if (v.isNull()) {
                    result.clear();
                } else {
                    result = platform::withoutTrailingSlash(v.toString()).trimmed();
                }
            }
            rs.close();
            db.close();
            // The token is tested after the trailing slash is removed, so "$APP/" also means the
            // program folder.
            if (isAppToken(result))
                result = ctx.folders.programFolder;
            return result;
        } catch (...) {
            platform::traceSwallowed("folderFromPaths");
            ++failed;
        }
    }
    return QStringLiteral("ERROR");
}

} // namespace

QString programFolderOf(const QString& folder) {
    return platform::withoutTrailingSlash(folder);
}

bool Locations::activeIsAppToken() const {
    return isAppToken(activeText);
}

bool Locations::backupIsAppToken() const {
    return isAppToken(backupText);
}

Locations LoadDatabaseLocations(StoreContext& ctx) {
    Locations loc;
    const QString& program = ctx.folders.programFolder;
    if (ctx.siteSet()) {
        loc.siteMode = true;
        // In site mode the program's paths database is not read; all four values start as the site
        // path.
        loc.activeText = loc.backupText = loc.activePath = loc.backupPath = ctx.sitePath();
        // A site whose data lives on a server names it in the site's own paths database; the site's key
        // and the console's files stay in the site folder.
        try {
            // If the site's paths database cannot be read, the active text stays the site path and
            // no data server is set.
            Engine::WaitScope wait(ctx.engine, ctx.waitBudget);
            loc.dataServer = siteDataServer(ctx.engine, ctx.sitePath());
            if (!loc.dataServer.isEmpty())
                loc.activeText = loc.dataServer;
        } catch (...) {
            platform::traceSwallowed("LoadDatabaseLocations");
        }
    } else {
        try {
            Engine::WaitScope wait(ctx.engine, ctx.waitBudget);
            Database db(ctx.engine, joinPath(program, PathsDbFile));
            loc.activeText = storedFolder(ctx, db, QStringLiteral("ActivePT"));
            loc.backupText = storedFolder(ctx, db, QStringLiteral("BackupPT"));
            db.close();
        } catch (...) {
            platform::traceSwallowed("LoadDatabaseLocations");
            loc.activeText = program;
            loc.backupText = program;
        }
        // A server location has no folder, so activePath falls back to the program folder, and the
        // trimmed text becomes dataServer.
        if (isServerLocation(loc.activeText)) {
            loc.dataServer = loc.activeText.trimmed();
            loc.activePath = program;
        } else {
            loc.activePath = loc.activeIsAppToken() ? program : loc.activeText;
        }
        loc.backupPath = loc.backupIsAppToken() ? program : loc.backupText;
    }
    // Both modes end here, so the context always follows the latest load; dataServer is cleared
    // when no server was found.
    ctx.folders.dataServer = loc.dataServer;
    ctx.folders.activePath = loc.activePath;
    ctx.folders.backupPath = loc.backupPath;
    return loc;
}

QString siteDataServer(Engine& engine, const QString& siteFolder) {
    const QString path = joinPath(siteFolder, PathsDbFile);
    // A missing paths database is not an error; a failure reading an existing one propagates to
    // the caller.
    if (!QFileInfo(path).isFile())
        return {};
    Database db(engine, path);
    Recordset rs = db.openRecordset(QStringLiteral("SELECT ActivePT from sysPaths"));
    const QString stored = rs.eof() ? QString() : rs.field(0).toString().trimmed();
    rs.close();
    db.close();
    // A stored folder is discarded: only a server location is returned.
    return isServerLocation(stored) ? stored : QString();
}

QString CLOC(const StoreContext& ctx) {
    return ctx.folders.programFolder;
}

QString DLOC(StoreContext& ctx) {
    if (ctx.siteSet())
        return ctx.sitePath();
    return ReadActiveFolder(ctx);
}

QString ELOC(StoreContext& ctx) {
    if (ctx.siteSet())
        return ctx.sitePath();
    // The backup folder is reread from the paths database; the folders stored by
    // LoadDatabaseLocations are not used.
    return folderFromPaths(ctx, QStringLiteral("BackupPT"));
}

QString ReadActiveFolder(StoreContext& ctx) {
    return folderFromPaths(ctx, QStringLiteral("ActivePT"));
}

} // namespace vk::store
