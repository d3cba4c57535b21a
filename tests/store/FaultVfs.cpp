/*
 * Wraps SQLite's default VFS in a layer that passes every file operation on unchanged while
 * counting changes and recording opens. install() copies the default VFS, replaces its open,
 * delete, access and pathname entries, and registers the copy as the new default. Each opened file
 * gets a File wrapper whose method table forwards to the real file stored right behind it. Writes,
 * truncations, syncs and deletions all go through change(), which can end the process before the
 * change reaches the real file. The counters and the open list live in one State guarded by its
 * mutex, which the test-facing functions read and reset.
 */
#include "FaultVfs.h"

#include <cstdlib>
#include <mutex>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>

namespace vk::test::faultvfs {

namespace {

// One per process, in static storage, because SQLite keeps pointers to vfs and methods for as long
// as the layer is registered; real is the default VFS found by the first install().
struct State {
    std::mutex mutex;
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs vfs{};
    sqlite3_io_methods methods{};
    int changes = 0;
    int syncs = 0;
    int crashAt = 0;
    QList<OpenedFile> opened;
};

State& state() {
    static State s;
    return s;
}

// base must stay first: SQLite hands each method a pointer to base, which is cast back to File.
// The real file's own block follows this struct in the same allocation.
struct File {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->real;
}

// The lock covers only the counter; the exit happens outside it. Example: after crashAt(3), the
// first two changes go through and the third call exits with 77 before its caller forwards it, so
// that change never reaches the file.
void change() {
    State& s = state();
    int crashAt = 0;
    int n = 0;
    {
        std::lock_guard lock(s.mutex);
        n = ++s.changes;
        crashAt = s.crashAt;
    }
    if (crashAt > 0 && n == crashAt)
        std::_Exit(77);
}

int xClose(sqlite3_file* f) {
    sqlite3_file* r = real(f);
    const int rc = r->pMethods->xClose(r);
    // A null pMethods marks the real file as closed.
    r->pMethods = nullptr;
    return rc;
}
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    return real(f)->pMethods->xRead(real(f), buf, n, off);
}
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    change();
    return real(f)->pMethods->xWrite(real(f), buf, n, off);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    change();
    return real(f)->pMethods->xTruncate(real(f), size);
}
// A sync counts both as a sync and as a change, so a crash can also land just before it.
int xSync(sqlite3_file* f, int flags) {
    {
        std::lock_guard lock(state().mutex);
        ++state().syncs;
    }
    change();
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
int xUnlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
    return real(f)->pMethods->xFetch(real(f), off, n, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), off, p);
}

// SQLite allocated szOsFile bytes at f: the wrapper first, then room for the real file, which w +
// 1 points at. The real pMethods is cleared first and copied to the wrapper only if the real open
// set it, so SQLite calls xClose on the wrapper only when a real file needs closing.
int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    State& s = state();
    auto* w = reinterpret_cast<File*>(f);
    w->real = reinterpret_cast<sqlite3_file*>(w + 1);
    w->real->pMethods = nullptr;
    const int rc = s.real->xOpen(s.real, name, w->real, flags, outFlags);
    w->base.pMethods = w->real->pMethods ? &s.methods : nullptr;
    // The mode is read just after the open; a nameless file gets 0, and & 07777 keeps the
    // permission, setuid, setgid and sticky bits but not the file type. The open is recorded
    // whatever rc is.
    mode_t mode = 0;
    struct stat st {};
    if (name && ::stat(name, &st) == 0)
        mode = st.st_mode & 07777;
    std::lock_guard lock(s.mutex);
    s.opened.append({name ? QString::fromUtf8(name) : QString(), flags, mode});
    return rc;
}

int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
    change();
    return state().real->xDelete(state().real, name, syncDir);
}
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return state().real->xAccess(state().real, name, flags, out);
}
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return state().real->xFullPathname(state().real, name, n, out);
}

} // namespace

// Only the first call does anything. szOsFile grows by the wrapper so SQLite allocates room for
// both, and registering with makeDflt = 1 makes connections that name no VFS use this layer.
void install() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.real)
        return;
    s.real = sqlite3_vfs_find(nullptr);
    // Everything this layer does not change is the default's own.
    s.vfs = *s.real;
    s.vfs.zName = "vk-fault";
    // pNext links SQLite's list of registered VFSes, so the copy must not keep the default's link.
    s.vfs.pNext = nullptr;
    s.vfs.szOsFile = static_cast<int>(sizeof(File)) + s.real->szOsFile;
    s.vfs.xOpen = xOpen;
    s.vfs.xDelete = xDelete;
    s.vfs.xAccess = xAccess;
    s.vfs.xFullPathname = xFullPathname;
    s.methods = sqlite3_io_methods{3,
                                   xClose,
                                   xRead,
                                   xWrite,
                                   xTruncate,
                                   xSync,
                                   xFileSize,
                                   xLock,
                                   xUnlock,
                                   xCheckReservedLock,
                                   xFileControl,
                                   xSectorSize,
                                   xDeviceCharacteristics,
                                   xShmMap,
                                   xShmLock,
                                   xShmBarrier,
                                   xShmUnmap,
                                   xFetch,
                                   xUnfetch};
    sqlite3_vfs_register(&s.vfs, 1);
}

// Unlike crashAt, this also clears the sync count and the open list and disarms the crash.
void reset() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.changes = 0;
    s.syncs = 0;
    s.crashAt = 0;
    s.opened.clear();
}

// The change count restarts, so n counts from this call; syncs and the open list keep their
// values. With n = 0 nothing exits, because change() only exits for a positive target.
void crashAt(int n) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.changes = 0;
    s.crashAt = n;
}

int changes() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.changes;
}

int syncs() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.syncs;
}

QList<OpenedFile> opened() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.opened;
}

} // namespace vk::test::faultvfs
