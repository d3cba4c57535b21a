#pragma once

// The one way the program puts a whole file on the disk: a backup, a restore, a rebuilt database, a
// printout saved as PDF, the site's company file and key file.
//
// The file is written under a temporary name beside its target, "<target>.XXXXXX" (six letters or
// digits), created readable by its owner only and given its final permissions before its first byte;
// it is held under an exclusive advisory lock while it is written (the clean-up of leftovers leaves it
// alone), flushed to the disk, renamed over the target in one step and the folder is flushed after it.
// The rename replaces the name itself: a link planted there is replaced, never followed. On any failure
// the temporary file is removed and a file already under the target's name is left as it was.

#include <QByteArrayView>
#include <QString>
#include <sys/types.h>

namespace vk::store {

struct FileWriteOptions {
    // The permissions of the new file, set before its first byte is written, whatever the umask.
    mode_t mode = 0600;
    // A file replaced keeps its own permissions rather than taking mode.
    bool keepReplacedMode = false;
    // When false, a name already taken fails the write (the taken name is left alone): two writers in the
    // same moment never both succeed.
    bool replace = true;
    // Refuse to write when the target's name is a symbolic link, rather than replace the link.
    bool refuseLinkedTarget = false;
    // copyWholeFile only: refuse to read through a symbolic link.
    bool refuseLinkedSource = false;
};

// What came of a write. Nothing to check but ok() when it succeeded.
struct FileWrite {
    enum class Step {
        Done,    // written and in place
        Refused, // a symbolic link where the options refuse one; nothing was touched
        Read,    // the source of a copy could not be read
        Create,  // the temporary file could not be made, or the name is taken and may not be replaced
        Write,   // the data could not be written or flushed to the disk
        Place,   // the rename into place failed
    };
    Step step = Step::Done;
    int systemError = 0; // errno of the failing call; 0 when refused
    QString reason;      // why, alone: the system's text ("No space left on device") or the refusal
    QString error;       // the whole sentence for a message: "<file> cannot be written: <reason>"

    bool ok() const { return step == Step::Done; }
    explicit operator bool() const { return ok(); }
};

// Writes bytes as the whole file path.
FileWrite writeWholeFile(const QString& path, QByteArrayView bytes, const FileWriteOptions& options = {});

// Copies the file from as the whole file to.
FileWrite copyWholeFile(const QString& from, const QString& to, const FileWriteOptions& options = {});

// Puts a file that is already complete beside path (one the database engine wrote under a temporary name
// in the same folder) in place: flushed to the disk, renamed over path, the folder flushed. On failure
// the temporary file is removed and path is left as it was.
FileWrite placeWholeFile(const QString& temporary, const QString& path);

// The permissions of path (without the file type), or otherwise when it cannot be examined.
mode_t permissionsOf(const QString& path, mode_t otherwise);

} // namespace vk::store
