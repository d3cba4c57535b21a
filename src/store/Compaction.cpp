#include "store/Compaction.h"

#include "platform/Logging.h"
#include "store/Engine.h"
#include "store/Locations.h"
#include "store/Repair.h"
#include "store/Retry.h"
#include "store/Schema.h"

#include <QFileInfo>

namespace vk::store {

namespace {
const QString Source = QStringLiteral("Store");
} // namespace

void CompactFile(Engine& engine, const QString& folder, const QString& fileName) {
    const QString path = joinPath(folder, fileName);
    if (!QFileInfo(path).isFile())
        throw Failure(Source, 3024, QStringLiteral("Could not find file '%1'").arg(path));
    compactDatabase(engine, path, CompactionLockWait);
}

void CompactServerSite(Engine& engine, const QString& connection) {
    Engine::WaitScope wait(engine, CompactionLockWait);
    Database db(engine, connection);
    db.vacuum();
    db.close();
}

qint16 RRP(StoreContext& ctx) {
    try {
        const QString d = DLOC(ctx);
        // A site on a server keeps its folder (DLOC) for the paths database; its data is the server's.
        const QString server = !ctx.folders.dataServer.isEmpty() ? ctx.folders.dataServer
                               : isServerLocation(d)             ? d
                                                                 : QString();
        if (!server.isEmpty()) {
            // A server lacking a table is not repaired by compacting it: the console hears of the failure.
            Engine::WaitScope wait(ctx.engine, CompactionLockWait);
            if (!checkServerSite(ctx.engine, server).whole())
                return 0;
            CompactServerSite(ctx.engine, server);
        } else {
            CompactFile(ctx.engine, d, DataDbFile);
            CompactFile(ctx.engine, d, SecurityDbFile);
        }
        CompactFile(ctx.engine, ctx.siteSet() ? d : ctx.folders.programFolder, PathsDbFile);
        return 1;
    } catch (...) {
        platform::traceSwallowed("RRP");
        return 0;
    }
}

bool RepairDatabases(StoreContext& ctx, const QString& activeBoxText, bool siteMode,
                     QList<FileRescue>* rescued, QStringList* findings) {
    // Every operation closes its files when done; there is nothing left open to close here.
    QList<FileRescue> rebuilt;
    QStringList found;
    std::exception_ptr failure;
    try {
        Engine::WaitScope wait(ctx.engine, ctx.waitBudget);
        repairFiles(ctx.engine,
                    repairTargets(ctx.folders.programFolder, activeBoxText, siteMode, ctx.folders.activePath),
                    ctx.clock.now(), rebuilt, {}, &found);
    } catch (...) {
        failure = std::current_exception();
    }
    if (rescued)
        *rescued = rebuilt;
    if (findings)
        *findings = found;
    return reportRepair(ctx, rebuilt, failure, found);
}

bool reportRepair(StoreContext& ctx, const QList<FileRescue>& rebuilt, const std::exception_ptr& failure,
                  const QStringList& findings) {
    // What a rebuild saved and lost is logged whether or not the rest succeeded.
    for (const FileRescue& r : rebuilt)
        logEvent(ctx, describeRescue(r).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    for (QString f : findings)
        logEvent(ctx, f.replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    // The repair ran before; the convention only reports its failure (VK210 is tried once).
    if (!attempt(ctx, Code::VK210, [&] {
            if (failure)
                std::rethrow_exception(failure);
        }))
        return false;
    logEvent(ctx, QStringLiteral("Repaired Databases."));
    return true;
}

} // namespace vk::store
