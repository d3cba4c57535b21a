#pragma once

// The console's secret key: 32 random bytes in a file of the site folder, readable by its owner only, or by
// the owner and the group of a site folder shared with its group.

#include <QString>
#include <cstddef>
#include <memory>
#include <sys/stat.h>

namespace zuvo {

// Source and numbers of the console component's failures (vk::Failure).
inline const QString FailureSource = QStringLiteral("zuvolib");
enum FailureNumber {
    KeyUnavailable = 1001, // no key file known, or it cannot be read, or it holds no key
    NotACode = 1002,       // a text that is not written in the code alphabet, or too short
    WrongKey = 1003,       // a well-formed code that does not open with this key (altered, foreign)
    NoFolder = 1004,       // a call that needs ZuvoPath (or a folder argument) before it
    BadArgument = 1005,
    NoWindows = 1006, // a window was asked for in a process without a window system
    CannotWrite = 1007,
    CannotOpen = 1008,   // no program could open an address
    KeyMismatch = 1009,  // a key file that does not belong to its site: replaced, altered, cut short
    KeyUnchecked = 1010, // a site that keeps no check value of its key, so no key can be trusted
};

class ConsoleKey {
public:
    static constexpr std::size_t Size = 32;

    ConsoleKey();
    ~ConsoleKey();
    ConsoleKey(const ConsoleKey&) = delete;
    ConsoleKey& operator=(const ConsoleKey&) = delete;

    const unsigned char* data() const { return m_bytes; }
    unsigned char* data() { return m_bytes; }

private:
    unsigned char* m_bytes; // guarded memory, wiped on release
};

// Which file a key was read from: a file put in its place, or written to since, is another file.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static FileIdentity of(const struct stat& st);
    bool operator==(const FileIdentity& other) const;
};

// A key file as it was read: the key, or, when the file holds anything but exactly one key, no key.
struct KeyFileContents {
    std::shared_ptr<const ConsoleKey> key; // null: the file does not hold exactly Size bytes
    FileIdentity identity;
};

// Reads a key file without judging its contents; throws vk::Failure (KeyUnavailable) when the file cannot
// be opened or read, and when it is a symbolic link or not a regular file (never waiting on a pipe or a
// device).
KeyFileContents readKeyFile(const QString& path);

// Writes a new random key into a new file and returns it: mode 0600, or 0640 in a folder shared with its
// group (set-group-ID or group-writable, where the databases are 0660); throws vk::Failure when the
// file exists or cannot be written (a partly written file is removed).
std::shared_ptr<const ConsoleKey> createKeyFile(const QString& path);

} // namespace zuvo
