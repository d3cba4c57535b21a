#include "ConsoleKey.h"

#include "platform/Failure.h"

#include <QFile>
#include <QHash>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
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

// A key file is known by where it lies and which file it is: a site made again at the same place gets
// a new key, and its components must not keep using the old one.
struct CachedKey {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    std::shared_ptr<const ConsoleKey> key;
};

bool sameFile(const CachedKey& c, const struct stat& st) {
    return c.device == st.st_dev && c.inode == st.st_ino && c.size == st.st_size &&
           c.modified.tv_sec == st.st_mtim.tv_sec && c.modified.tv_nsec == st.st_mtim.tv_nsec;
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
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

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

bool writeAll(int fd, const unsigned char* in, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, in + done, size - done);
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

std::shared_ptr<const ConsoleKey> loadKey(const QString& path) {
    if (path.isEmpty())
        throw vk::Failure(
            FailureSource, KeyUnavailable,
            QStringLiteral("No console key is known: set ZUVO_KEY_FILE or create a site with zuvo"));
    if (sodium_init() < 0)
        throw keyFailure(path, QStringLiteral("the cryptographic library could not be initialised"));

    const QByteArray name = QFile::encodeName(path);
    FileDescriptor fd(::open(name.constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throw keyFailure(path, systemError(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw keyFailure(path, systemError(errno));

    static std::mutex lock;
    static QHash<QString, CachedKey> cache;
    const std::lock_guard guard(lock);
    const auto it = cache.constFind(path);
    if (it != cache.constEnd() && sameFile(*it, st))
        return it->key;

    if (!S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(ConsoleKey::Size))
        throw keyFailure(path, QStringLiteral("it does not hold a key"));
    auto key = std::make_shared<ConsoleKey>();
    if (!readAll(fd.get(), key->data(), ConsoleKey::Size))
        throw keyFailure(path, QStringLiteral("it is too short"));
    sodium_mprotect_readonly(key->data());
    cache.insert(path, CachedKey{st.st_dev, st.st_ino, st.st_size, st.st_mtim, key});
    return key;
}

void createKeyFile(const QString& path) {
    if (sodium_init() < 0)
        throw vk::Failure(FailureSource, CannotWrite,
                          QStringLiteral("The cryptographic library could not be initialised"));
    const QByteArray name = QFile::encodeName(path);
    // Exclusive creation with the final mode: the key is never readable by others, not even for a moment.
    FileDescriptor fd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        throw vk::Failure(
            FailureSource, CannotWrite,
            QStringLiteral("The console key '%1' could not be created: %2").arg(path, systemError(errno)));
    // The umask may only take bits away; make the mode exact all the same.
    if (::fchmod(fd.get(), 0600) != 0) {
        const int error = errno;
        ::unlink(name.constData());
        throw vk::Failure(
            FailureSource, CannotWrite,
            QStringLiteral("The console key '%1' could not be created: %2").arg(path, systemError(error)));
    }
    ConsoleKey key;
    randombytes_buf(key.data(), ConsoleKey::Size);
    const bool written = writeAll(fd.get(), key.data(), ConsoleKey::Size) && ::fsync(fd.get()) == 0;
    const int error = errno;
    const bool closed = ::close(fd.release()) == 0;
    if (!written || !closed) {
        ::unlink(name.constData());
        throw vk::Failure(
            FailureSource, CannotWrite,
            QStringLiteral("The console key '%1' could not be written: %2").arg(path, systemError(error)));
    }
}

} // namespace zuvo
