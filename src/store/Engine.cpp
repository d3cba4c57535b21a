#include "store/Engine.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <sodium.h>
#include <sqlcipher/sqlite3.h>
#include <utility>

namespace vk::store {

namespace {

const QString Source = QStringLiteral("Store");

// A fixed salt: every process must derive the same key from the same password.
constexpr unsigned char KeySalt[crypto_pwhash_SALTBYTES] = {'v', 'o', 'r', 'a', 'k', 'e', 'e', 'p',
                                                            '-', 'd', 'b', '-', 'k', 'e', 'y', '1'};

} // namespace

QString quoted(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

qint64 Value::toInteger(bool* ok) const {
    if (isNull()) {
        if (ok)
            *ok = false;
        return 0;
    }
    return m_v.toLongLong(ok);
}

SecretBytes::SecretBytes(std::size_t size) : m_size(size) {
    // The allocator needs the library's page size; a second call costs nothing.
    if (sodium_init() < 0)
        throw std::bad_alloc();
    // One byte at least, so that even an empty secret has a buffer of its own.
    m_bytes = static_cast<char*>(sodium_malloc(std::max<std::size_t>(size, 1)));
    if (!m_bytes)
        throw std::bad_alloc();
    sodium_memzero(m_bytes, std::max<std::size_t>(size, 1));
}

SecretBytes::~SecretBytes() {
    release();
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : m_bytes(std::exchange(other.m_bytes, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        release();
        m_bytes = std::exchange(other.m_bytes, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void SecretBytes::seal() {
    if (m_bytes)
        sodium_mprotect_readonly(m_bytes);
}

void SecretBytes::release() noexcept {
    // Wipes the bytes (read-only or not) before the pages go back.
    sodium_free(m_bytes);
    m_bytes = nullptr;
    m_size = 0;
}

Engine::Engine() {
    if (sodium_init() < 0)
        throw Failure(Source, -1, QStringLiteral("The cryptographic library could not be initialised"));
}

Engine::~Engine() {
    wipeKeys();
}

void Engine::wipeKeys() {
    // Each entry wipes its bytes as it goes.
    m_keys.clear();
}

Engine::WaitScope::WaitScope(Engine& engine, std::chrono::milliseconds budget)
    : m_engine(engine), m_previous(engine.m_deadline), m_deadline(Clock::now() + budget) {
    if (m_previous && *m_previous < m_deadline)
        m_deadline = *m_previous;
    m_engine.m_deadline = m_deadline;
}

Engine::WaitScope::~WaitScope() {
    m_engine.m_deadline = m_previous;
}

int Engine::lockWaitMs() const {
    if (!m_deadline)
        return static_cast<int>(DefaultLockWait.count());
    const auto left = *m_deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    // Rounded up: a wait that ends a little before the deadline would only buy one more futile attempt.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<decltype(ms)>(ms, std::numeric_limits<int>::max()));
}

QString Engine::passwordOf(const QString& connectString) {
    static const QRegularExpression pwd(QStringLiteral("(?:^|;)\\s*pwd\\s*=([^;]*)"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto m = pwd.match(connectString);
    return m.hasMatch() ? m.captured(1) : QString();
}

namespace {

void wipe(QString& text) {
    if (!text.isEmpty())
        sodium_memzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

} // namespace

const Engine::CachedKey& Engine::keyFor(const QString& password) {
    QByteArray pw = password.toUtf8();
    for (const auto& k : m_keys) {
        if (k.password.size() == static_cast<std::size_t>(pw.size()) &&
            sodium_memcmp(k.password.data(), pw.constData(), k.password.size()) == 0) {
            wipe(pw);
            return k;
        }
    }
    try {
        checkpoint(QStringLiteral("derive"));
    } catch (...) {
        wipe(pw);
        throw;
    }
    // A memory-hard derivation, paid once per process and password, into locked memory.
    constexpr std::size_t keyLength = 32;
    SecretBytes key;
    try {
        key = SecretBytes(keyLength);
    } catch (...) {
        wipe(pw);
        throw;
    }
    auto* raw = reinterpret_cast<unsigned char*>(key.data());
    const int rc = crypto_pwhash(raw, keyLength, pw.constData(), static_cast<unsigned long long>(pw.size()),
                                 KeySalt, 2, std::size_t{8} * 1024 * 1024, crypto_pwhash_ALG_ARGON2ID13);
    if (rc != 0) {
        wipe(pw);
        throw Failure(Source, -1, QStringLiteral("The database key could not be derived"));
    }
    static constexpr char Head[] = "PRAGMA key = \"x'";
    static constexpr char Tail[] = "'\"";
    constexpr std::size_t headLength = sizeof Head - 1;
    constexpr std::size_t hexLength = keyLength * 2;
    std::optional<CachedKey> entry;
    try {
        entry.emplace(CachedKey{SecretBytes(static_cast<std::size_t>(pw.size())),
                                SecretBytes(headLength + hexLength + sizeof Tail)});
    } catch (...) {
        wipe(pw);
        throw;
    }
    std::memcpy(entry->password.data(), pw.constData(), entry->password.size());
    wipe(pw);
    char* out = entry->keyStatement.data();
    std::memcpy(out, Head, headLength);
    // The hex text goes straight into its locked buffer: no other copy of it is made.
    sodium_bin2hex(out + headLength, hexLength + 1, raw, keyLength);
    std::memcpy(out + headLength + hexLength, Tail, sizeof Tail);
    entry->password.seal();
    entry->keyStatement.seal();
    m_keys.push_back(std::move(*entry));
    return m_keys.back();
}

int Engine::applyKey(sqlite3* db, const QString& connectString) {
    QString password = passwordOf(connectString);
    try {
        const CachedKey& k = keyFor(password);
        wipe(password);
        return sqlite3_exec(db, k.keyStatement.data(), nullptr, nullptr, nullptr);
    } catch (...) {
        wipe(password);
        throw;
    }
}

void compactDatabase(Engine& engine, const QString& path, std::chrono::milliseconds maxWait,
                     const QString& sourceLocale) {
    // The file must be ours alone; another workstation that holds it makes the compaction fail soon
    // rather than freeze the caller.
    Engine::WaitScope wait(engine, maxWait);
    // The locale's ";pwd=..." is a connect string the engine reads the password from.
    Database db(engine, path, sourceLocale);
    // Reading the schema proves the password before anything is written.
    { Recordset probe(db, QStringLiteral("SELECT count(*) FROM sqlite_master")); }
    db.vacuum();
    db.close();
}

} // namespace vk::store
