#pragma once

// The console's secret key: 32 random bytes in a file of the site folder, readable by its owner only.

#include <QString>
#include <cstddef>
#include <memory>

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
    CannotOpen = 1008, // no program could open an address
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

// The key of a file, read once per process: later calls for the same path share it until the file is
// replaced (another inode, size or modification time). Throws vk::Failure (KeyUnavailable) when the file
// cannot be read or does not hold exactly one key.
std::shared_ptr<const ConsoleKey> loadKey(const QString& path);

// Writes a new random key into a new file with mode 0600; throws vk::Failure when the file exists or
// cannot be written (a partly written file is removed).
void createKeyFile(const QString& path);

} // namespace zuvo
