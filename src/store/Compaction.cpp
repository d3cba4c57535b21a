#include "store/Compaction.h"

#include "store/Engine.h"
#include "store/Locations.h"
#include "store/Retry.h"
#include "store/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vk::store {

namespace {

const QString Source = QStringLiteral("Store");

void syncPath(const QString& path, bool directory) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          (directory ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        throw Failure(Source, errno,
                      QStringLiteral("Could not open '%1': %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0)
        throw Failure(
            Source, err,
            QStringLiteral("Could not sync '%1': %2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
}

} // namespace

void CompactFile(Engine& engine, const QString& folder, const QString& fileName, const QString& tempName) {
    const QString source = joinPath(folder, fileName);
    const QString temp = joinPath(folder, tempName);
    if (!QFileInfo(source).isFile())
        throw Failure(Source, 3024, QStringLiteral("Could not find file '%1'").arg(source));
    // A temporary file can only be the leftover of an earlier failed run: the original was never touched.
    if (QFileInfo::exists(temp) && !QFile::remove(temp))
        throw Failure(Source, 3204, QStringLiteral("Could not remove the leftover '%1'").arg(temp));
    try {
        compactDatabase(engine, source, temp);
        engine.checkpoint(QStringLiteral("compact.sync"), temp);
        syncPath(temp, false);
        engine.checkpoint(QStringLiteral("compact.permissions"), temp);
        if (!QFile::setPermissions(temp, QFileInfo(source).permissions()))
            throw Failure(Source, 75, QStringLiteral("Could not set the permissions of '%1'").arg(temp));
        engine.checkpoint(QStringLiteral("compact.rename"), temp);
        if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(source).constData()) != 0)
            throw Failure(Source, errno,
                          QStringLiteral("Could not replace '%1': %2")
                              .arg(source, QString::fromLocal8Bit(std::strerror(errno))));
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    // The new name is durable once the folder is synced; the data already was.
    engine.checkpoint(QStringLiteral("compact.syncdir"), folder);
    syncPath(folder.isEmpty() ? QStringLiteral("/") : folder, true);
}

qint16 RRP(StoreContext& ctx) {
    try {
        const QString d = DLOC(ctx);
        CompactFile(ctx.engine, d, DataDbFile, QStringLiteral("zvkdfscX.mdb"));
        CompactFile(ctx.engine, d, SecurityDbFile, QStringLiteral("zqvksecX.mdb"));
        CompactFile(ctx.engine, ctx.siteSet() ? d : ctx.folders.programFolder, PathsDbFile,
                    QStringLiteral("zvkfpthX.mdb"));
        return 1;
    } catch (...) {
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
            CompactFile(ctx.engine, p, PathsDbFile, QStringLiteral("zvkfpthX.mdb"));
            CompactFile(ctx.engine, a, DataDbFile, QStringLiteral("zvkdfscX.mdb"));
            CompactFile(ctx.engine, a, SecurityDbFile, QStringLiteral("zqvksecX.mdb"));
        }))
        return false;
    logEvent(ctx, QStringLiteral("Repaired Databases."));
    ctx.messageBox.show(QStringLiteral("Databases succesfully compacted & repaired."),
                        QStringLiteral("Success"), platform::Icon::Information);
    return true;
}

} // namespace vk::store
