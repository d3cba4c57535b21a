#include "store/FileCopies.h"

#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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
constexpr qsizetype Chunk = 1 << 20;

[[noreturn]] void fail(int number, const QString& text, int err) {
    throw Failure(Source, number, text + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err)));
}

bool isLink(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A file descriptor closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

QString randomSuffix() {
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 6; ++i)
        s += QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof(Letters) - 1))]);
    return s;
}

void writeAll(int fd, const char* data, qsizetype size, const QString& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(2, QStringLiteral("%1 cannot be written").arg(path), errno);
        }
        data += n;
        size -= n;
    }
}

} // namespace

void copyReplacing(const QString& from, const QString& to, mode_t mode, bool linkedSourceRefused) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (isLink(target))
        throw Failure(Source, 5,
                      QStringLiteral("%1 is a symbolic link; nothing is written through it").arg(to));
    if (linkedSourceRefused && isLink(source))
        throw Failure(Source, 5, QStringLiteral("%1 is a symbolic link").arg(from));

    Fd in(::open(source.constData(), O_RDONLY | O_CLOEXEC | (linkedSourceRefused ? O_NOFOLLOW : 0)));
    if (in.get() < 0)
        fail(1, QStringLiteral("%1 cannot be read").arg(from), errno);
    struct stat replaced {};
    if (::stat(target.constData(), &replaced) == 0 && S_ISREG(replaced.st_mode))
        mode = replaced.st_mode & 07777;

    QByteArray temp;
    Fd out;
    for (int tries = 0;; ++tries) {
        temp = QFile::encodeName(to + QLatin1Char('.') + randomSuffix());
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            out.reset(fd);
            break;
        }
        if (errno != EEXIST || tries > 20)
            fail(2, QStringLiteral("%1 cannot be written").arg(to), errno);
    }
    // While it is locked, the clean-up of another workstation leaves it alone.
    ::flock(out.get(), LOCK_EX | LOCK_NB);
    try {
        QByteArray block(Chunk, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = ::read(in.get(), block.data(), size_t(block.size()));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail(1, QStringLiteral("%1 cannot be read").arg(from), errno);
            }
            if (n == 0)
                break;
            writeAll(out.get(), block.constData(), n, to);
        }
        // The umask may have taken bits away; the file's own mode decides.
        if (::fchmod(out.get(), mode) != 0 || ::fsync(out.get()) != 0)
            fail(2, QStringLiteral("%1 cannot be written").arg(to), errno);
        // The name is replaced in one step; a link under it is replaced, not followed.
        if (::rename(temp.constData(), target.constData()) != 0)
            fail(2, QStringLiteral("%1 cannot be written").arg(to), errno);
    } catch (...) {
        ::unlink(temp.constData());
        throw;
    }
}

QString reserveFreshName(const QString& path, mode_t mode) {
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1;; ++n) {
        QString candidate = n == 1 ? path : info.dir().filePath(base + QStringLiteral("-%1").arg(n) + suffix);
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, mode);
            ::close(fd);
            return candidate;
        }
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
        const QString dir = QDir(folder.isEmpty() ? QStringLiteral("/") : folder).absolutePath();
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
            if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            const QDateTime changed = QDateTime::fromSecsSinceEpoch(st.st_mtime);
            if (changed.secsTo(now) < LeftoverAge.count())
                continue; // may still be written
            Fd fd(::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
                continue; // a copy still holds it
            if (::unlink(native.constData()) == 0)
                removed << path;
        }
    }
    return removed;
}

} // namespace vk::store
