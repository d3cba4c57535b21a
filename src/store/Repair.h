#pragma once

// Checking a database file before it is compacted, and rebuilding a damaged one from the rows that can
// still be read. The damaged file is kept beside the new one; it is never silently replaced.

#include <QDateTime>
#include <QList>
#include <QString>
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

// The administration screen's three files: the paths database in the program folder (in the active
// folder in site mode), the data and the security database in the folder of the active path box ("$APP"
// is the program folder).
QList<RepairTarget> repairTargets(const QString& programFolder, const QString& activeBoxText, bool siteMode);

// Checks each file; compacts a sound one and rebuilds a damaged one (appended to rebuilt). Throws at the
// first failure; the files before it stay done. Uses only the engine given, so it may run on a thread of
// its own with an engine of its own.
void repairFiles(Engine& engine, const QList<RepairTarget>& targets, const QDateTime& now,
                 QList<FileRescue>& rebuilt, const RepairProgress& progress = {});

// The lines that tell the administrator what a rebuild saved and lost.
QString describeRescue(const FileRescue& rescue);

} // namespace vk::store
