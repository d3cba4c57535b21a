/*
 * Decides the permissions of new files from the sharing bits of their folder, then creates an
 * empty file with exactly those permissions. The file is first created exclusively, then fchmod
 * sets the final mode, because the umask may have stripped bits at creation.
 */
#include "store/FileModes.h"

#include "platform/Failure.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk::store {

mode_t fileModeFor(const QString& folder) {
    struct stat st {};
    const QString dir = platform::systemFolder(folder);
    if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 0600;
    // A folder with mode 02750 (set-group-ID) or 0775 gives 0660. A folder with mode 0755 gives
    // 0600.
    return (st.st_mode & (S_ISGID | S_IWGRP)) ? 0660 : 0600;
}

void createEmptyFile(const QString& path) {
    const mode_t mode = fileModeFor(QFileInfo(path).path());
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes an existing file fail here with EEXIST.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        const int err = errno;
        throw Failure(QStringLiteral("Store"), err,
                      QStringLiteral("Could not create '%1': %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(err))));
    }
    // The umask may have taken the group's bits away; the folder's sharing decides, not the umask.
    const int rc = ::fchmod(fd, mode);
    // errno is saved before close, which could overwrite it.
    const int err = errno;
    ::close(fd);
    if (rc != 0) {
        ::unlink(name.constData());
        throw Failure(QStringLiteral("Store"), err,
                      QStringLiteral("Could not set the permissions of '%1': %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(err))));
    }
}

} // namespace vk::store
