#include "admin/BackupRestore.h"

#include "automation/Components.h"
#include "platform/Failure.h"
#include "platform/Paths.h"
#include "store/Engine.h"
#include "store/FileCopies.h"
#include "store/FileModes.h"
#include "store/Retry.h"
#include "store/Schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

namespace vk::admin {

namespace {

const QString Source = QStringLiteral("Backup");

QString folderText(const QString& folder) {
    return platform::withoutTrailingSlash(folder).trimmed();
}

// Copies from over to: a temporary file beside to, renamed over it once complete and flushed, never
// written through a link. A file replaced keeps its permissions; a new one gets its folder's.
void copyInto(const QString& from, const QString& to, bool linkedSourceRefused = false) {
    store::copyReplacing(from, to, store::fileModeFor(QFileInfo(to).absolutePath()), linkedSourceRefused);
}

QString identifier(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Every table of a database with its columns, names upper-cased (the engine compares them without
// regard to case).
using Schema = QMap<QString, QSet<QString>>;
Schema schemaOf(store::Database& db) {
    Schema schema;
    QStringList tables;
    {
        store::Recordset rs = db.openRecordset(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
        for (; !rs.eof(); rs.moveNext())
            tables << rs.field(0).toString();
    }
    for (const QString& table : tables) {
        QSet<QString>& columns = schema[table.toUpper()];
        store::Recordset rs =
            db.openRecordset(QStringLiteral("PRAGMA table_info(%1)").arg(identifier(table)));
        for (; !rs.eof(); rs.moveNext())
            columns.insert(rs.field(QStringLiteral("name")).toString().toUpper());
    }
    return schema;
}

// The tables and columns of a data database as the program delivers it, made once per process by the
// same code that makes the delivered file.
const Schema& deliveredSchema(store::Engine& engine) {
    static const Schema schema = [&engine] {
        QTemporaryDir dir;
        if (!dir.isValid())
            throw Failure(Source, 4, QStringLiteral("No temporary folder for the schema check"));
        store::createDataDb(engine, dir.path());
        store::Database db(engine, store::joinPath(dir.path(), store::DataDbFile));
        Schema s = schemaOf(db);
        db.close();
        return s;
    }();
    return schema;
}

// What the backup lacks of the delivered schema: "" when it has it all.
QString missingSchema(store::Engine& engine, store::Database& db) {
    const Schema have = schemaOf(db);
    const Schema& want = deliveredSchema(engine);
    for (auto t = want.cbegin(); t != want.cend(); ++t) {
        if (!have.contains(t.key()))
            return QStringLiteral("the table %1").arg(t.key());
        for (const QString& column : t.value())
            if (!have[t.key()].contains(column))
                return QStringLiteral("the column %1 of the table %2").arg(column, t.key());
    }
    return {};
}

// The entry rows that do not decode with this site's key, out of all of them. Every value of every row
// is tried: a backup of another site fails at its first.
QPair<qint64, qint64> unreadableEntries(store::StoreContext& ctx, store::Database& db) {
    auto host = store::consoleComponent(ctx);
    store::Recordset rs = db.openRecordset(
        QStringLiteral("Select PDF1, PDF2, PDF3, PDF4, PDF5, PDF6, sCat, sAvl, dtLU, dtLB from PDF"));
    qint64 rows = 0;
    qint64 unreadable = 0;
    for (; !rs.eof(); rs.moveNext()) {
        ++rows;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const store::Value v = rs.field(i);
            if (v.isNull())
                continue;
            try {
                host->dcode(v.toString());
            } catch (const Failure& f) {
                if (!automation::isUnreadableCode(f.number()))
                    throw;
                ++unreadable;
                break;
            }
        }
    }
    rs.close();
    return {unreadable, rows};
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
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("%1 is a symbolic link, not a backup file").arg(path);
    if (!info.isFile())
        return QStringLiteral("%1 does not exist").arg(path);
    try {
        store::Engine::WaitScope wait(ctx.engine, ctx.waitBudget);
        store::Database db(ctx.engine, path);
        if (!db.hasTable(QStringLiteral("PDF")))
            return QStringLiteral("%1 holds no password entries table").arg(path);
        const QString missing = missingSchema(ctx.engine, db);
        if (!missing.isEmpty())
            return QStringLiteral("%1 is not a whole data database: it lacks %2").arg(path, missing);
        store::Recordset check = db.openRecordset(QStringLiteral("PRAGMA quick_check"));
        const QString verdict = check.eof() ? QString() : check.field(0).toString();
        check.close();
        if (verdict != QStringLiteral("ok"))
            return QStringLiteral("%1 is damaged: %2").arg(path, verdict);
        // Every site opens its files with the same password; only the entries tell whose they are.
        const auto [unreadable, rows] = unreadableEntries(ctx, db);
        db.close();
        if (unreadable > 0)
            return QStringLiteral("%1 does not belong to this site: %2 of its %3 entries cannot be read "
                                  "with this site's key")
                .arg(path)
                .arg(unreadable)
                .arg(rows);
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
    QString safety;
    try {
        store::Engine::WaitScope wait(ctx.engine, ctx.waitBudget);
        if (!QFileInfo(files.active).isFile())
            throw Failure(Source, 3, QStringLiteral("%1 does not exist").arg(files.active));
        // Under the write lock nobody commits between the safety copy and the replacement.
        store::Database db(ctx.engine, files.active);
        store::Transaction hold(db);
        // A name of its own, even for two restores in the same second: an earlier copy is never replaced.
        safety = store::reserveFreshName(safetyCopyName(files.active, ctx.clock.now()),
                                         store::fileModeFor(QFileInfo(files.active).absolutePath()));
        copyInto(files.active, safety);
        // The backup lands beside the active file and is renamed over it in one step.
        copyInto(files.backup, files.active, true);
    } catch (...) {
        const QString reason = describeCurrent();
        if (!safety.isEmpty() && QFileInfo(safety).size() == 0)
            QFile::remove(safety); // reserved, never written
        fail(ctx, QStringLiteral("Database restoration failed."), failed, title, reason);
        return false;
    }
    store::logEvent(ctx, QStringLiteral("Performed database restoration."));
    return true;
}

QStringList RemoveLeftovers(store::StoreContext& ctx) {
    QStringList removed = store::removeLeftovers(
        {ctx.folders.activePath, ctx.folders.backupPath, ctx.folders.programFolder}, ctx.clock.now());
    for (const QString& path : removed)
        store::logEvent(
            ctx, QStringLiteral("Removed %1, left by an interrupted backup, restore or repair.").arg(path));
    return removed;
}

} // namespace vk::admin
