#include "admin/BackupRestore.h"

#include "automation/Components.h"
#include "platform/Failure.h"
#include "platform/Paths.h"
#include "store/Engine.h"
#include "store/FileCopies.h"
#include "store/FileModes.h"
#include "store/Retry.h"
#include "store/Schema.h"
#include "store/TableCopy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>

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

// Every table of a database with its columns, names upper-cased (the engine compares them without
// regard to case).
using Schema = QMap<QString, QSet<QString>>;
Schema schemaOf(store::Database& db) {
    Schema schema;
    for (const auto& [table, columns] : store::tablesOfFile(db)) {
        QSet<QString>& names = schema[table.toUpper()];
        for (const QString& column : columns)
            names.insert(column.toUpper());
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
        // A backup made before categories could mark their secret fields lacks their table; without it
        // nothing is marked, as in any file of that time, and the next start adds it.
        if (!have.contains(t.key()) && t.key() == store::CategorySecretsTable.toUpper())
            continue;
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

// Writes the data of the site's schema on a server into path as a data database file of exactly the
// shape a folder site's has: made as the delivered file is, emptied, filled with the server's rows, then
// placed at path in one rename (an earlier file there stays whole until then), readable by its owner only.
// The caller holds the site's write lock on server, so the file is the data as it stood at one moment.
void writeServerBackup(store::Engine& engine, store::Database& server, const QString& path) {
    QTemporaryDir dir;
    if (!dir.isValid())
        throw Failure(Source, 4, QStringLiteral("No temporary folder for the backup"));
    store::createDataDb(engine, dir.path());
    const QString made = store::joinPath(dir.path(), store::DataDbFile);
    {
        store::Database file(engine, made);
        const store::TableColumns tables = store::tablesOfFile(file);
        store::Transaction writing(file);
        for (const auto& [table, columns] : tables) {
            file.execute(QStringLiteral("Delete * from %1").arg(table));
            // A table the server's site was made without (one added since) stays empty, as in a file
            // that predates it.
            if (!server.hasTable(table))
                continue;
            store::copyRows(server, file, table, columns);
        }
        writing.commit();
        file.close();
    }
    store::copyReplacing(made, path, 0600);
}

void writeServerBackup(store::Engine& engine, const QString& connection, const QString& path) {
    store::Database server(engine, connection);
    store::Transaction hold(server);
    writeServerBackup(engine, server, path);
}

// Replaces the data tables' rows of the site's schema on a server by those of the data database file at
// path, within the transaction the caller holds: the entries' keys kept (attachments name their entries
// by them), new entries numbered after the last one.
void loadServerFromFile(store::Engine& engine, const QString& path, store::Database& server) {
    store::Database file(engine, path);
    const store::TableColumns tables = store::tablesOfFile(file);
    for (const auto& [table, columns] : tables) {
        if (!server.hasTable(table))
            throw Failure(Source, 7,
                          QStringLiteral("the server's schema lacks the table %1 of the backup").arg(table));
        server.execute(QStringLiteral("Delete * from %1").arg(table));
        const qint64 copied = store::copyRows(file, server, table, columns);
        const qint64 there = store::countRows(server, table);
        if (there != copied)
            throw Failure(Source, 8,
                          QStringLiteral("the server holds %1 rows of %2 where the backup holds %3")
                              .arg(there)
                              .arg(table)
                              .arg(copied));
    }
    // A backup from before the secret marks marks nothing: the server's marks go, as a file's would.
    const bool hasMarks = std::any_of(tables.cbegin(), tables.cend(), [](const auto& t) {
        return t.first.compare(store::CategorySecretsTable, Qt::CaseInsensitive) == 0;
    });
    if (!hasMarks && server.hasTable(store::CategorySecretsTable))
        server.execute(QStringLiteral("Delete * from %1").arg(store::CategorySecretsTable));
    store::continueEntryKeys(server);
    file.close();
}

// The restore onto a server site: under the site's write lock, the server's data first written to a
// file of its own beside the backup (so the restore can be undone), then replaced by the backup's in the
// same one transaction. Returns the safety copy's path; a failure leaves the server's rows as they were.
void restoreOntoServer(store::StoreContext& ctx, const BackupFiles& files, QString& safety) {
    store::Database server(ctx.engine, files.active);
    store::Transaction tx(server);
    const QString backupFolder = QFileInfo(files.backup).absolutePath();
    safety = store::reserveFreshName(
        safetyCopyName(store::joinPath(backupFolder, store::DataDbFile), ctx.clock.now()), 0600);
    writeServerBackup(ctx.engine, server, safety);
    loadServerFromFile(ctx.engine, files.backup, server);
    tx.commit();
    server.close();
}

} // namespace

BackupFiles backupFilesFor(const QString& activeFolder, const QString& backupFolder) {
    // A site whose data lives on a server names the server where a folder site names its file.
    const QString active = store::isServerLocation(activeFolder)
                               ? activeFolder.trimmed()
                               : store::joinPath(folderText(activeFolder), store::DataDbFile);
    return {active, store::joinPath(folderText(backupFolder), store::BackupFile)};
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
        if (store::isServerLocation(files.active)) {
            writeServerBackup(ctx.engine, files.active, files.backup);
        } else {
            if (!QFileInfo(files.active).isFile())
                throw Failure(Source, 3, QStringLiteral("%1 does not exist").arg(files.active));
            // The write lock keeps every other workstation's commit out until the copy is complete, so
            // the copy is the database as it stood at one moment.
            store::Database db(ctx.engine, files.active);
            store::Transaction hold(db);
            copyInto(files.active, files.backup);
        }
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
    const bool onServer = store::isServerLocation(files.active);
    const QString made = QFileInfo(files.backup).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const platform::Answer answer = ctx.messageBox.show(
        QStringLiteral("Replace the active database with the backup made on %1?").arg(made) +
            QStringLiteral("\r\n\r\nEvery change made since then will be lost. A copy of the active database "
                           "is kept %1.")
                .arg(onServer ? QStringLiteral("beside the backup") : QStringLiteral("beside it")),
        QStringLiteral("Restore Database"), platform::Icon::Question, platform::Buttons::YesNo,
        platform::Answer::No);
    if (answer != platform::Answer::Yes)
        return false;
    QString safety;
    try {
        store::Engine::WaitScope wait(ctx.engine, ctx.waitBudget);
        if (onServer) {
            restoreOntoServer(ctx, files, safety);
        } else {
            if (!QFileInfo(files.active).isFile())
                throw Failure(Source, 3, QStringLiteral("%1 does not exist").arg(files.active));
            // Under the write lock nobody commits between the safety copy and the replacement.
            store::Database db(ctx.engine, files.active);
            store::Transaction hold(db);
            // A name of its own, even for two restores in the same second: an earlier copy is never
            // replaced.
            safety = store::reserveFreshName(safetyCopyName(files.active, ctx.clock.now()),
                                             store::fileModeFor(QFileInfo(files.active).absolutePath()));
            copyInto(files.active, safety);
            // The backup lands beside the active file and is renamed over it in one step.
            copyInto(files.backup, files.active, true);
        }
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
