#include "store/FileWrites.h"

#include "platform/Logging.h"
#include "store/FileDescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk::store {

namespace {

constexpr qsizetype Chunk = 1 << 20;

QString systemText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

FileWrite failed(FileWrite::Step step, int err, const QString& file, const QString& what) {
    FileWrite result;
    result.step = step;
    result.systemError = err;
    result.reason = systemText(err);
    result.error = QStringLiteral("%1 %2: %3").arg(file, what, result.reason);
    return result;
}

FileWrite refused(const QString& error, const QString& reason) {
    FileWrite result;
    result.step = FileWrite::Step::Refused;
    result.reason = reason;
    result.error = error;
    return result;
}

bool isLink(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

using Fd = FileDescriptor;

QString randomSuffix() {
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 6; ++i)
        s += QLatin1Char(Letters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof(Letters) - 1))]);
    return s;
}

bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Flushes the folder's entries, so that the rename survives a power cut. The file itself is already on
// the disk and in place: a folder that cannot be flushed (some network file systems refuse) does not
// make the write a failure.
void syncFolderOf(const QByteArray& path) {
    const QString folder = QFileInfo(QFile::decodeName(path)).absolutePath();
    Fd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0)
        platform::traceSwallowed("syncFolderOf");
}

// Renames temp to target in one step; without replace, only when the name is free.
bool putInPlace(const QByteArray& temp, const QByteArray& target, bool replace) {
    if (replace)
        return ::rename(temp.constData(), target.constData()) == 0;
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // A file system without the no-replace rename: a hard link, too, fails on a name that is taken.
    if (::link(temp.constData(), target.constData()) != 0)
        return false;
    ::unlink(temp.constData());
    return true;
}

// The data of a write: bytes in memory, or a file read from its descriptor.
struct Source {
    QByteArrayView bytes;
    int fd = -1;
    QString name; // the file read, for the message of a failed read
};

FileWrite writeReplacing(const Source& source, const QString& to, const FileWriteOptions& options) {
    const QByteArray target = QFile::encodeName(to);
    if (options.refuseLinkedTarget && isLink(target))
        return refused(QStringLiteral("%1 is a symbolic link; nothing is written through it").arg(to),
                       QStringLiteral("is a symbolic link"));
    mode_t mode = options.mode & 07777;
    struct stat existing {};
    if (::lstat(target.constData(), &existing) == 0) {
        if (!options.replace)
            return failed(FileWrite::Step::Create, EEXIST, to, QStringLiteral("cannot be written"));
        if (options.keepReplacedMode && S_ISREG(existing.st_mode))
            mode = existing.st_mode & 07777;
    }

    QByteArray temp;
    Fd out;
    for (int tries = 0;; ++tries) {
        temp = QFile::encodeName(to + QLatin1Char('.') + randomSuffix());
        // The owner's alone from the first moment; the umask can only take bits away.
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            out.reset(fd);
            break;
        }
        if (errno != EEXIST || tries > 20)
            return failed(FileWrite::Step::Create, errno, to, QStringLiteral("cannot be written"));
    }
    auto abandon = [&temp](FileWrite result) {
        ::unlink(temp.constData());
        return result;
    };
    // While it is locked, the clean-up of another workstation leaves it alone.
    ::flock(out.get(), LOCK_EX | LOCK_NB);
    // The final permissions before the first byte; fchmod is not subject to the umask.
    if (::fchmod(out.get(), mode) != 0)
        return abandon(failed(FileWrite::Step::Create, errno, to, QStringLiteral("cannot be written")));

    if (source.fd < 0) {
        if (!writeAll(out.get(), source.bytes.constData(), source.bytes.size()))
            return abandon(failed(FileWrite::Step::Write, errno, to, QStringLiteral("cannot be written")));
    } else {
        QByteArray block(Chunk, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = ::read(source.fd, block.data(), static_cast<size_t>(block.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return abandon(
                    failed(FileWrite::Step::Read, errno, source.name, QStringLiteral("cannot be read")));
            if (n == 0)
                break;
            if (!writeAll(out.get(), block.constData(), n))
                return abandon(
                    failed(FileWrite::Step::Write, errno, to, QStringLiteral("cannot be written")));
        }
    }
    if (::fsync(out.get()) != 0 || !out.close())
        return abandon(failed(FileWrite::Step::Write, errno, to, QStringLiteral("cannot be written")));
    // The name is replaced in one step; a link under it is replaced, not followed.
    if (!putInPlace(temp, target, options.replace))
        return abandon(failed(FileWrite::Step::Place, errno, to, QStringLiteral("cannot be written")));
    syncFolderOf(target);
    return {};
}

} // namespace

FileWrite writeWholeFile(const QString& path, QByteArrayView bytes, const FileWriteOptions& options) {
    return writeReplacing(Source{bytes, -1, {}}, path, options);
}

FileWrite copyWholeFile(const QString& from, const QString& to, const FileWriteOptions& options) {
    const QByteArray source = QFile::encodeName(from);
    if (options.refuseLinkedTarget && isLink(QFile::encodeName(to)))
        return refused(QStringLiteral("%1 is a symbolic link; nothing is written through it").arg(to),
                       QStringLiteral("is a symbolic link"));
    if (options.refuseLinkedSource && isLink(source))
        return refused(QStringLiteral("%1 is a symbolic link").arg(from),
                       QStringLiteral("is a symbolic link"));
    Fd in(::open(source.constData(), O_RDONLY | O_CLOEXEC | (options.refuseLinkedSource ? O_NOFOLLOW : 0)));
    if (in.get() < 0)
        return failed(FileWrite::Step::Read, errno, from, QStringLiteral("cannot be read"));
    return writeReplacing(Source{{}, in.get(), from}, to, options);
}

FileWrite placeWholeFile(const QString& temporary, const QString& path) {
    const QByteArray temp = QFile::encodeName(temporary);
    const QByteArray target = QFile::encodeName(path);
    auto abandon = [&temp](FileWrite result) {
        ::unlink(temp.constData());
        return result;
    };
    {
        Fd fd(::open(temp.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0 || ::fsync(fd.get()) != 0)
            return abandon(
                failed(FileWrite::Step::Write, errno, temporary, QStringLiteral("cannot be written")));
    }
    if (!putInPlace(temp, target, true))
        return abandon(failed(FileWrite::Step::Place, errno, path, QStringLiteral("cannot be written")));
    syncFolderOf(target);
    return {};
}

mode_t permissionsOf(const QString& path, mode_t otherwise) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return otherwise;
    return st.st_mode & 07777;
}

} // namespace vk::store
