#pragma once

// Checking a database file before it is compacted, and rebuilding a damaged one from the rows that can
// still be read. The damaged file is kept beside the new one; it is never silently replaced.

#include <QDateTime>
#include <QList>
#include <QString>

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

// "ok" for a sound file, otherwise the engine's first complaint. Throws when the file cannot be opened
// at all (missing, another password, its first page damaged): nothing can be saved from it then.
QString quickCheck(Engine& engine, const QString& path);

// Copies every readable row of every table of folder/fileName into a fresh file (folder/tempName),
// keeps the damaged file as "<base>-damaged-<date>-<time>.mdb" beside it and renames the fresh file
// into its place. Throws, leaving the damaged file where it was, when the rebuild cannot be completed.
FileRescue salvageFile(Engine& engine, const QString& folder, const QString& fileName,
                       const QString& tempName, const QDateTime& now);

// The lines that tell the administrator what a rebuild saved and lost.
QString describeRescue(const FileRescue& rescue);

} // namespace vk::store
