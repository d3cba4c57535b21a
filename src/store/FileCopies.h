#pragma once

// Whole-file copies that never go through a link and never leave a half-written file under a real name,
// and the removal of the temporary files that a copy, a restore or a rebuild killed half-way leaves.
//
// A copy is written by copyWholeFile (store/FileWrites.h) to "<target>.XXXXXX" beside its target (six
// letters or digits) and renamed over the target. A rebuild writes "<base>X.mdb". These names, and no
// others, are what the clean-up removes.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <sys/types.h>

namespace vk::store {

// A temporary file left this long without a change, and not locked, belongs to no running copy.
inline constexpr std::chrono::seconds LeftoverAge{60};

// Copies from into to with copyWholeFile, and throws vk::Failure (source "Files": 1 from cannot be read,
// 2 to cannot be written, 5 a symbolic link refused) when it fails. Refuses when to is a symbolic link,
// or when from is one and linkedSourceRefused; a file replaced keeps its permissions, a new one gets
// mode. The earlier file under to stays whole until the new one is complete.
void copyReplacing(const QString& from, const QString& to, mode_t mode, bool linkedSourceRefused = false);

// Creates an empty file of that mode under the first of path, path with "-2", "-3", ... inserted before
// its extension, that does not exist yet, and returns its name: two callers in the same moment never get
// the same one.
QString reserveFreshName(const QString& path, mode_t mode);

// Whether a file name is one of the temporary names above.
bool isLeftoverName(const QString& fileName);

// Removes from folders the files with a temporary name that are regular files, unchanged since
// now - LeftoverAge and not locked by a copy still running. Returns their paths.
QStringList removeLeftovers(const QStringList& folders, const QDateTime& now);

} // namespace vk::store
