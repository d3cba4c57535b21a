#include "store/Compaction.h"

#include "platform/Logging.h"
#include "store/Engine.h"
#include "store/Locations.h"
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

bool RepairDatabases(StoreContext& ctx, const QString& activeBoxText, bool siteMode) {
    // Every operation closes its files when done; there is nothing left open to close here.
    QString a = activeBoxText.trimmed();
    if (a.toUpper() == AppToken)
        a = ctx.folders.programFolder;
    const QString p = siteMode ? a : ctx.folders.programFolder;
    if (!attempt(ctx, Code::VK210, [&] {
            CompactFile(ctx.engine, p, PathsDbFile);
            CompactFile(ctx.engine, a, DataDbFile);
            CompactFile(ctx.engine, a, SecurityDbFile);
        }))
        return false;
    logEvent(ctx, QStringLiteral("Repaired Databases."));
    return true;
}

} // namespace vk::store
