#include "ConsoleKey.h"

#include "platform/Failure.h"
#include "store/FileModes.h"
#include "store/FileWrites.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuvo {

namespace {

vk::Failure keyFailure(const QString& path, const QString& why) {
    return vk::Failure(FailureSource, KeyUnavailable,
                       QStringLiteral("The console key '%1' could not be read: %2").arg(path, why));
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool readAll(int fd, unsigned char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

ConsoleKey::ConsoleKey() : m_bytes(static_cast<unsigned char*>(sodium_malloc(Size))) {
    if (!m_bytes)
        throw std::bad_alloc();
}

ConsoleKey::~ConsoleKey() {
    sodium_free(m_bytes);
} // wipes before it frees

FileIdentity FileIdentity::of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

bool FileIdentity::operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
}

KeyFileContents readKeyFile(const QString& path) {
    if (sodium_init() < 0)
        throw keyFailure(path, QStringLiteral("the cryptographic library could not be initialised"));
    const QByteArray name = QFile::encodeName(path);
    // Neither a link nor anything that could make open() or read() wait (a FIFO, a device): the caller
    // may hold a database lock meanwhile.
    FileDescriptor fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        const int error = errno;
        if (error == ELOOP)
            throw keyFailure(path,
                             QStringLiteral("it is a symbolic link, and only the key file itself is used"));
        throw keyFailure(path, systemError(error));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw keyFailure(path, systemError(errno));
    if (!S_ISREG(st.st_mode))
        throw keyFailure(path,
                         QStringLiteral("it is not a regular file (a pipe, a device, a socket or a folder "
                                        "stands in its place)"));
    KeyFileContents contents;
    contents.identity = FileIdentity::of(st);
    if (st.st_size != static_cast<off_t>(ConsoleKey::Size))
        return contents;
    auto key = std::make_shared<ConsoleKey>();
    if (!readAll(fd.get(), key->data(), ConsoleKey::Size))
        return contents; // cut short while it was read
    sodium_mprotect_readonly(key->data());
    contents.key = std::move(key);
    return contents;
}

std::shared_ptr<const ConsoleKey> createKeyFile(const QString& path) {
    if (sodium_init() < 0)
        throw vk::Failure(FailureSource, CannotWrite,
                          QStringLiteral("The cryptographic library could not be initialised"));
    // The owner's alone, or in a folder shared with its group (where the databases take the group's
    // bits) readable by the group too, so that every account of the team can open the site. Never
    // writable but by its owner.
    vk::store::FileWriteOptions options;
    options.mode = vk::store::fileModeFor(QFileInfo(path).path()) & 0640;
    // Never replaces a key: a site's entries are encoded with the one already there.
    options.replace = false;
    auto key = std::make_shared<ConsoleKey>();
    randombytes_buf(key->data(), ConsoleKey::Size);
    // Written whole under a temporary name with the final mode, then named: never readable by others, not
    // even for a moment, and never seen half-written.
    const vk::store::FileWrite written = vk::store::writeWholeFile(
        path, QByteArrayView(key->data(), static_cast<qsizetype>(ConsoleKey::Size)), options);
    if (!written) {
        const bool created = written.step != vk::store::FileWrite::Step::Write;
        throw vk::Failure(
            FailureSource, CannotWrite,
            QStringLiteral("The console key '%1' could not be %2: %3")
                .arg(path, created ? QStringLiteral("created") : QStringLiteral("written"), written.reason));
    }
    sodium_mprotect_readonly(key->data());
    return key;
}

} // namespace zuvo
