#include "admin/BackupRestore.h"

#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/FileModes.h"
#include "store/Retry.h"
#include "store/Schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vk::admin {

namespace {

const QString Source = QStringLiteral("Backup");
constexpr qint64 Chunk = 1 << 20;

QString folderText(QString folder) {
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder.trimmed();
}

QFileDevice::Permissions permissionsFor(const QString& folder) {
    const mode_t mode = store::fileModeFor(folder);
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (mode & 0040)
        p |= QFileDevice::ReadGroup;
    if (mode & 0020)
        p |= QFileDevice::WriteGroup;
    return p;
}

// Copies from to a temporary file beside to, renamed over to only once complete and flushed.
void copyInto(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw Failure(Source, 1, QStringLiteral("%1 cannot be read: %2").arg(from, in.errorString()));
    // A replaced file keeps its permissions (the save file takes them over); a new one gets its folder's.
    const bool replacing = QFileInfo::exists(to);
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        throw Failure(Source, 2, QStringLiteral("%1 cannot be written: %2").arg(to, out.errorString()));
    if (!replacing)
        out.setPermissions(permissionsFor(QFileInfo(to).absolutePath()));
    while (!in.atEnd()) {
        const QByteArray block = in.read(Chunk);
        if (block.isEmpty() && in.error() != QFileDevice::NoError)
            throw Failure(Source, 1, QStringLiteral("%1 cannot be read: %2").arg(from, in.errorString()));
        if (out.write(block) != block.size())
            throw Failure(Source, 2, QStringLiteral("%1 cannot be written: %2").arg(to, out.errorString()));
    }
    if (!out.commit())
        throw Failure(Source, 2, QStringLiteral("%1 cannot be written: %2").arg(to, out.errorString()));
}

void fail(store::StoreContext& ctx, const QString& logWhat, const QString& text, const QString& title,
          const QString& reason) {
    ctx.lastError = reason;
    store::logEvent(ctx, QStringLiteral("ERROR: %1 (%2)").arg(logWhat, reason));
    ctx.messageBox.show(text + QStringLiteral("\r\n(") + reason + QLatin1Char(')'), title,
                        platform::Icon::Error);
}

QString describeCurrent() {
    return store::describe(std::current_exception());
}

} // namespace

BackupFiles backupFilesFor(const QString& activeFolder, const QString& backupFolder) {
    return {store::joinPath(folderText(activeFolder), store::DataDbFile),
            store::joinPath(folderText(backupFolder), store::BackupFile)};
}

QString safetyCopyName(const QString& activeFile, const QDateTime& now) {
    const QFileInfo info(activeFile);
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral("-before-restore-") +
                                       now.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                                       QStringLiteral(".mdb"));
}

QString unusableDataDb(store::StoreContext& ctx, const QString& path) {
    if (!QFileInfo(path).isFile())
        return QStringLiteral("%1 does not exist").arg(path);
    try {
        store::Engine::WaitScope wait(ctx.engine, ctx.waitBudget);
        store::Database db(ctx.engine, path);
        if (!db.hasTable(QStringLiteral("PDF")))
            return QStringLiteral("%1 holds no password entries table").arg(path);
        store::Recordset check = db.openRecordset(QStringLiteral("PRAGMA quick_check"));
        const QString verdict = check.eof() ? QString() : check.field(0).toString();
        check.close();
        db.close();
        if (verdict != QStringLiteral("ok"))
            return QStringLiteral("%1 is damaged: %2").arg(path, verdict);
        return {};
    } catch (...) {
        return QStringLiteral("%1 cannot be opened: %2").arg(path, describeCurrent());
    }
}

bool BackupDatabase(store::StoreContext& ctx, const BackupFiles& files) {
    try {
        store::Engine::WaitScope wait(ctx.engine, ctx.waitBudget);
        if (!QFileInfo(files.active).isFile())
            throw Failure(Source, 3, QStringLiteral("%1 does not exist").arg(files.active));
        // The write lock keeps every other workstation's commit out until the copy is complete, so the
        // copy is the database as it stood at one moment.
        store::Database db(ctx.engine, files.active);
        store::Transaction hold(db);
        copyInto(files.active, files.backup);
    } catch (...) {
        fail(ctx, QStringLiteral("Database backup failed."), QStringLiteral("The backup could not be made."),
             QStringLiteral("Backup Failed"), describeCurrent());
        return false;
    }
    store::logEvent(ctx, QStringLiteral("Performed database backup."));
    ctx.messageBox.show(QStringLiteral("Backup has been completed."), QStringLiteral("Success"),
                        platform::Icon::Information);
    return true;
}

bool RestoreDatabase(store::StoreContext& ctx, const BackupFiles& files) {
    const QString title = QStringLiteral("Restore Failed");
    const QString failed =
        QStringLiteral("The database could not be restored; the active database is unchanged.");
    const QString unusable = unusableDataDb(ctx, files.backup);
    if (!unusable.isEmpty()) {
        fail(ctx, QStringLiteral("Database restoration refused."), failed, title, unusable);
        return false;
    }
    const QString made = QFileInfo(files.backup).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const platform::Answer answer = ctx.messageBox.show(
        QStringLiteral("Replace the active database with the backup made on %1?").arg(made) +
            QStringLiteral("\r\n\r\nEvery change made since then will be lost. A copy of the active database "
                           "is kept beside it."),
        QStringLiteral("Restore Database"), platform::Icon::Question, platform::Buttons::YesNo,
        platform::Answer::No);
    if (answer != platform::Answer::Yes)
        return false;
    const QString safety = safetyCopyName(files.active, ctx.clock.now());
    try {
        store::Engine::WaitScope wait(ctx.engine, ctx.waitBudget);
        if (!QFileInfo(files.active).isFile())
            throw Failure(Source, 3, QStringLiteral("%1 does not exist").arg(files.active));
        // Under the write lock nobody commits between the safety copy and the replacement.
        store::Database db(ctx.engine, files.active);
        store::Transaction hold(db);
        copyInto(files.active, safety);
        // The backup lands beside the active file and is renamed over it in one step.
        copyInto(files.backup, files.active);
    } catch (...) {
        fail(ctx, QStringLiteral("Database restoration failed."), failed, title, describeCurrent());
        return false;
    }
    store::logEvent(ctx, QStringLiteral("Performed database restoration."));
    return true;
}

} // namespace vk::admin
