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

qint16 RRP(StoreContext& ctx) {
    try {
        const QString d = DLOC(ctx);
        CompactFile(ctx.engine, d, DataDbFile);
        CompactFile(ctx.engine, d, SecurityDbFile);
        CompactFile(ctx.engine, ctx.siteSet() ? d : ctx.folders.programFolder, PathsDbFile);
        return 1;
    } catch (...) {
        platform::traceSwallowed("RRP");
        return 0;
    }
}

bool RepairDatabases(StoreContext& ctx, const QString& activeBoxText, bool siteMode,
                     QList<FileRescue>* rescued) {
    // Every operation closes its files when done; there is nothing left open to close here.
    QString a = activeBoxText.trimmed();
    if (a.toUpper() == AppToken)
        a = ctx.folders.programFolder;
    const QString p = siteMode ? a : ctx.folders.programFolder;
    QList<FileRescue> rebuilt;
    const struct {
        QString folder, file, temp;
    } files[] = {{p, PathsDbFile, QStringLiteral("zvkfpthX.mdb")},
                 {a, DataDbFile, QStringLiteral("zvkdfscX.mdb")},
                 {a, SecurityDbFile, QStringLiteral("zqvksecX.mdb")}};
    if (!attempt(ctx, Code::VK210, [&] {
            for (const auto& f : files) {
                const QString verdict = [&] {
                    Engine::WaitScope wait(ctx.engine, CompactionLockWait);
                    return quickCheck(ctx.engine, joinPath(f.folder, f.file));
                }();
                if (verdict == QStringLiteral("ok"))
                    CompactFile(ctx.engine, f.folder, f.file);
                else
                    rebuilt.append(salvageFile(ctx.engine, f.folder, f.file, f.temp, ctx.clock.now()));
            }
        })) {
        for (const FileRescue& r : rebuilt)
            logEvent(ctx, describeRescue(r).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
        if (rescued)
            *rescued = rebuilt;
        return false;
    }
    for (const FileRescue& r : rebuilt)
        logEvent(ctx, describeRescue(r).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    logEvent(ctx, QStringLiteral("Repaired Databases."));
    if (rescued)
        *rescued = rebuilt;
    return true;
}

} // namespace vk::store
