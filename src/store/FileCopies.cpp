/*
 * Copies one file over another through copyWholeFile and turns its failure step into a numbered
 * vk::Failure. It also reserves a name that no other caller can take at the same moment, and it
 * clears away temporary files that an interrupted copy or rebuild left behind. removeLeftovers
 * depends on writeReplacing in FileWrites.cpp holding an exclusive flock on its temporary file for
 * as long as it writes. That lock is how the clean-up tells a live copy from a dead one.
 */
#include "store/FileCopies.h"

#include "platform/Failure.h"
#include "platform/Paths.h"
#include "store/FileDescriptor.h"
#include "store/FileWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk::store {

namespace {

const QString Source = QStringLiteral("Files");

[[noreturn]] void fail(int number, const QString& text, int err) {
    throw Failure(Source, number, text + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err)));
}

using Fd = FileDescriptor;

} // namespace

void copyReplacing(const QString& from, const QString& to, mode_t mode, bool linkedSourceRefused) {
    FileWriteOptions options;
    options.mode = mode;
    options.keepReplacedMode = true;
    options.refuseLinkedTarget = true;
    options.refuseLinkedSource = linkedSourceRefused;
    const FileWrite written = copyWholeFile(from, to, options);
    if (written)
        return;
    // Refused becomes 5 and Read becomes 1. Every other step (Create, Write, Place) becomes 2.
    const int number = written.step == FileWrite::Step::Refused ? 5
                       : written.step == FileWrite::Step::Read  ? 1
                                                                : 2;
    throw Failure(Source, number, written.error);
}

QString reserveFreshName(const QString& path, mode_t mode) {
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1;; ++n) {
        // For "/s/a.mdb", the first try is the path itself, then "/s/a-2.mdb", "/s/a-3.mdb" and so
        // on. A name without an extension, such as "/s/log", gives "/s/log-2".
        QString candidate = n == 1 ? path : info.dir().filePath(base + QStringLiteral("-%1").arg(n) + suffix);
        // O_EXCL makes the existence check and the creation a single step, so two callers never
        // both succeed on one name. O_NOFOLLOW refuses a symbolic link at the last component.
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, mode);
            ::close(fd);
            return candidate;
        }
        // Any error other than a taken name throws number 2 at once, and so does running past
        // candidate 1001.
        if (errno != EEXIST || n > 1000)
            fail(2, QStringLiteral("%1 cannot be created").arg(candidate), errno);
    }
}

bool isLeftoverName(const QString& fileName) {
    // A copy's temporary file: any file name of ours followed by a dot and six letters or digits; a
    // rebuild's: the database's base name followed by "X".
    static const QRegularExpression Copy(
        QStringLiteral("^(zvkdfsc|zqvksec|zvkfpth)(-[A-Za-z0-9-]+)?\\.(mdb|bak)\\.[A-Za-z0-9]{6}$"));
    static const QRegularExpression Rebuild(QStringLiteral("^(zvkdfsc|zqvksec|zvkfpth)X\\.mdb$"));
    return Copy.match(fileName).hasMatch() || Rebuild.match(fileName).hasMatch();
}

QStringList removeLeftovers(const QStringList& folders, const QDateTime& now) {
    QStringList removed;
    QStringList seen;
    for (const QString& folder : folders) {
        // A folder named twice, or reached by two spellings, is scanned only once.
        const QString dir = QDir(platform::systemFolder(folder)).absolutePath();
        if (seen.contains(dir))
            continue;
        seen << dir;
        const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : names) {
            if (!isLeftoverName(name))
                continue;
            const QString path = QDir(dir).filePath(name);
            const QByteArray native = QFile::encodeName(path);
            struct stat st {};
            // lstat does not follow a link, so links and anything that is not a regular file are
            // skipped.
            if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            const QDateTime changed = QDateTime::fromSecsSinceEpoch(st.st_mtime);
            // A file changed 30 seconds before now gives 30 < 60 and stays.
            if (changed.secsTo(now) < LeftoverAge.count())
                continue; // may still be written
            Fd fd(::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            // The non-blocking exclusive lock fails while a running copy holds its own. Any lock
            // taken here is released when fd closes at the end of the iteration, which is after
            // the unlink.
            if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
                continue; // a copy still holds it
            if (::unlink(native.constData()) == 0)
                removed << path;
        }
    }
    return removed;
}

} // namespace vk::store
