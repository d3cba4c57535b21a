#pragma once

// Checking a database file before it is compacted, and rebuilding a damaged one from the rows that can
// still be read. The damaged file is kept beside the new one; it is never silently replaced.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

namespace vk::store {

class Engine;

struct TableRescue {
    QString table;
    int saved = 0;
    int lost = 0; // rows whose page could not be read
};

struct FileRescue {
    QString file;   // the database's path
    QString keptAs; // where the damaged file now lies
    QList<TableRescue> tables;
};

// What a repair is doing: a step's text, and how far it is (done of total; total 0 when it cannot tell).
// Called on the thread the repair runs on.
using RepairProgress = std::function<void(const QString& step, qint64 done, qint64 total)>;

// One file of a repair: its folder, its name and the name of the fresh file a rebuild writes.
struct RepairTarget {
    QString folder;
    QString file;
    QString temp;
};

// "ok" for a sound file, otherwise the engine's first complaint. Throws when the file cannot be opened
// at all (missing, another password, its first page damaged): nothing can be saved from it then.
QString quickCheck(Engine& engine, const QString& path);

// Copies every readable row of every table of folder/fileName into a fresh file (folder/tempName),
// keeps the damaged file as "<base>-damaged-<date>-<time>.mdb" beside it and renames the fresh file
// into its place. The rows are written in batched transactions; other workstations' writes wait for the
// damaged file's write lock until the rebuilt file is in place. Throws, leaving the damaged file where it
// was, when the rebuild cannot be completed.
FileRescue salvageFile(Engine& engine, const QString& folder, const QString& fileName,
                       const QString& tempName, const QDateTime& now, const RepairProgress& progress = {});

// What the check of a site's schema on a database server found: the tables and columns of the delivered
// data and security databases it lacks, and the rows of each table it has.
struct ServerCheck {
    QString server;                     // the connection string, as the location names it
    QStringList missing;                // "the table X", "the column Y of the table X"
    QList<QPair<QString, qint64>> rows; // each table present, with its row count
    bool whole() const { return missing.isEmpty(); }
};

// Checks that the site's schema on the server holds every table of the data and security databases with
// each of its columns, and counts their rows. Reads only: a server's tables are never rebuilt here (the
// server's own tools and backups mend them). Throws when the server cannot be reached.
ServerCheck checkServerSite(Engine& engine, const QString& connection);

// The lines that tell the administrator what the check found.
QString describeServerCheck(const ServerCheck& check);

// The administration screen's three files: the paths database in the program folder (in the active
// folder in site mode), the data and the security database in the folder of the active path box ("$APP"
// is the program folder). When the box names a database server, the data and the security database are
// its one target (file empty) and the paths database lies in siteFolder in site mode.
QList<RepairTarget> repairTargets(const QString& programFolder, const QString& activeBoxText, bool siteMode,
                                  const QString& siteFolder = {});

// Checks each file; compacts a sound one and rebuilds a damaged one (appended to rebuilt). A server's
// target is checked (checkServerSite) and, when whole, compacted (VACUUM (ANALYZE)); what the check found
// is appended to findings; a server lacking a table or column fails the repair with the check's lines.
// Throws at the first failure; the files before it stay done. Uses only the engine given, so it may run
// on a thread of its own with an engine of its own.
void repairFiles(Engine& engine, const QList<RepairTarget>& targets, const QDateTime& now,
                 QList<FileRescue>& rebuilt, const RepairProgress& progress = {},
                 QStringList* findings = nullptr);

// The lines that tell the administrator what a rebuild saved and lost.
QString describeRescue(const FileRescue& rescue);

} // namespace vk::store
