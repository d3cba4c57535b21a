#pragma once

// A file-system layer under the engine for tests: it passes every call on to the default one, records
// which files the engine opens, and can end the process just before the n-th change to any file (a
// write, a sync, a truncation or a deletion), which is what a crash at that moment leaves behind.

#include <QList>
#include <QString>
#include <sys/types.h>

namespace vk::test {

struct OpenedFile {
    QString name; // "" for a temporary file without a name
    int flags;    // SQLITE_OPEN_*
    mode_t mode;  // permissions just after the open; 0 when it has no name
};

namespace faultvfs {

// Makes the layer the engine's default; later calls do nothing.
void install();
// Forgets what was recorded and stops crashing.
void reset();
// Ends the process with exit code 77 just before the n-th change from now; 0: never.
void crashAt(int n);
int changes();
// How many times a file was synced to the disk since the last reset.
int syncs();
QList<OpenedFile> opened();

} // namespace faultvfs

} // namespace vk::test
