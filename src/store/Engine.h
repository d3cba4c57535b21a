#pragma once

// The data-access engine: a site's databases behind RAII classes, either encrypted files in a folder or
// a schema on a database server (Backend.h has the two kinds). A file opens with a connect string whose
// password is the file's key; record sets read fields by name or position; SQL text is written as the
// system writes it, and the engine translates it for the kind it talks to.

#include "platform/Failure.h"
#include "platform/Paths.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace vk::store {

inline const QString ConnectString = QStringLiteral("MS Access;PWD=tinsel");
inline const QString CompactLocale = QStringLiteral(";pwd=tinsel");

// The SQL each kind reads: the files' engine, or the database server.
enum class Dialect { SqlCipher, PostgreSql };

// A data location that names a database server rather than a folder: a connection URI
// ("postgresql://...", "postgres://...") or a keyword string that names a service, a host or a database.
bool isServerLocation(const QString& location);

// Puts a value between single quotes, doubling any apostrophe, so no text can break a statement.
QString quoted(const QString& value);

// Joins a folder and a file name: folder + "/" + name; the folder loses one trailing "/" (platform/Paths.h).
using platform::joinPath;

// A field value that may be null.
class Value {
public:
    Value() = default;
    explicit Value(QVariant v) : m_v(std::move(v)) {}
    bool isNull() const { return m_v.isNull() || !m_v.isValid(); }
    QString toString() const { return isNull() ? QString() : m_v.toString(); }
    qint64 toInteger(bool* ok = nullptr) const;
    const QVariant& variant() const { return m_v; }

private:
    QVariant m_v;
};

struct FieldDefinition {
    QString name;
    int size = 255;
    bool allowZeroLength = true;
};

// Key material in locked memory between guard pages: never written to swap or a core dump, wiped when it
// goes. Of fixed size, so no copy is ever left behind by growth. Zero-filled when made.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size);
    ~SecretBytes();
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    // Writable until seal().
    char* data() { return m_bytes; }
    const char* data() const { return m_bytes; }
    std::size_t size() const { return m_size; }
    // Makes the bytes read-only from now on: a stray write faults rather than altering a key.
    void seal();

private:
    void release() noexcept;
    char* m_bytes = nullptr;
    std::size_t m_size = 0;
};

// One per process: holds the derived database keys, the deadline of the running operation's lock waits
// and an optional fault hook. The hook is called before every step that can fail (open, key derivation,
// statement, row, close, compaction, and every so often during a compaction) with the step's name and
// detail; when it throws, the step fails as the engine's own failure would.
class Engine {
public:
    using FaultHook = std::function<void(const QString& step, const QString& detail)>;
    using Clock = std::chrono::steady_clock;

    // How long a statement run outside any operation waits for another's lock.
    static constexpr std::chrono::milliseconds DefaultLockWait{2000};

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void setFaultHook(FaultHook hook) { m_hook = std::move(hook); }
    bool hasFaultHook() const { return static_cast<bool>(m_hook); }
    void checkpoint(const QString& step, const QString& detail = {}) const {
        if (m_hook)
            m_hook(step, detail);
    }

    // Bounds every lock wait of one operation, all its attempts together: while the scope lives, a
    // statement waits for another's lock only until the deadline. A nested scope never extends the
    // deadline of the one around it.
    class WaitScope {
    public:
        WaitScope(Engine& engine, std::chrono::milliseconds budget);
        ~WaitScope();
        WaitScope(const WaitScope&) = delete;
        WaitScope& operator=(const WaitScope&) = delete;
        bool expired() const { return Clock::now() >= m_deadline; }

    private:
        Engine& m_engine;
        std::optional<Clock::time_point> m_previous;
        Clock::time_point m_deadline;
    };

    // Milliseconds a statement may wait for a lock now: what is left before the deadline (0 once it
    // passed), or DefaultLockWait outside any operation.
    int lockWaitMs() const;

    // Gives an open connection the key of the connect string's password. The key is derived once per
    // process and password; every later open costs no more than reading the first page.
    int applyKey(sqlite3* db, const QString& connectString);
    // Forgets every derived key, wiping it: before the process ends, and when the engine goes.
    void wipeKeys();
    int cachedKeys() const { return static_cast<int>(m_keys.size()); }

    static QString passwordOf(const QString& connectString);

private:
    struct CachedKey {
        SecretBytes password;     // UTF-8
        SecretBytes keyStatement; // the key statement with the raw key, NUL-terminated
    };
    const CachedKey& keyFor(const QString& password);

    FaultHook m_hook;
    std::vector<CachedKey> m_keys;
    std::optional<Clock::time_point> m_deadline;
};

class Recordset;
class Backend;
class Cursor;

// An open database: a file, or a site's schema on a server. Opening never creates a file (except through
// create()); a file that does not carry the password fails at its first statement.
class Database {
public:
    // Shared: the connection may be handed from thread to thread, and the engine guards each call with a
    // lock. OneThread: it is opened, used and closed on one thread only, and those locks are left out
    // (reads of every row make ten calls a row).
    enum class Use { Shared, OneThread };
    // path is a file, or a server's connection string (isServerLocation); a server ignores connect.
    Database(Engine& engine, const QString& path, const QString& connect = ConnectString,
             Use use = Use::Shared);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    Database(Database&& other) noexcept;

    // Creates a new, empty, encrypted file (fails when it exists).
    static Database create(Engine& engine, const QString& path, const QString& connect = ConnectString);

    Recordset openRecordset(const QString& sql);
    void execute(const QString& sql);
    qint64 lastInsertId() const;
    int changes() const;
    // A table of text fields, in order.
    void createTable(const QString& name, const QList<FieldDefinition>& fields);
    bool hasTable(const QString& name);
    void close();
    bool isOpen() const { return m_backend != nullptr; }
    bool isServer() const;
    Dialect dialect() const;
    // The site's schema on a server; empty for a file.
    QString serverSchema() const;

    // Gives this connection a one-argument SQL function, name(value), that is 1 where test holds for the
    // value's text (UTF-8; null reads as empty) and 0 elsewhere: a rule the engine cannot apply itself (a
    // value that must be decoded first) applied within the engine's own pass over the rows, so that a
    // statement reads each page once. A failure thrown by test fails the statement running it with that
    // same failure. The function lives as long as the connection. On a server, which must never see a
    // decoding key, the rows' values are fetched and tested here instead, within the same statement.
    void defineTest(const QString& name, std::function<bool(QByteArrayView)> test);

    // Files: rebuilds the file in place under an exclusive lock and the rollback journal, waiting for
    // others to let go of it as long as the operation's budget allows. Server: VACUUM (ANALYZE) of the
    // site's tables.
    void vacuum();

    const QString& path() const { return m_path; }
    Engine& engine() const { return *m_engine; }
    // The files' engine connection; null on a server.
    sqlite3* handle() const;
    [[noreturn]] void fail(int code) const;

private:
    friend class Recordset;
    friend class Transaction;
    explicit Database(Engine& engine);
    Backend& backend() const;

    Engine* m_engine;
    QString m_path;
    std::unique_ptr<Backend> m_backend;
};

// Rows of one SELECT, read forward. Fields by name (without regard to case) or by position.
class Recordset {
public:
    Recordset(Database& db, const QString& sql);
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;
    Recordset(Recordset&& other) noexcept;

    bool eof() const;
    void moveNext();
    Value field(const QString& name) const;
    Value field(int index) const;
    // The field as the engine's text (UTF-8; null reads as empty), without a copy: valid until the next
    // moveNext or close. For reads of many rows, where each Value would cost an allocation.
    QByteArrayView text(int index) const;
    int fieldCount() const;
    QString fieldName(int index) const;
    void close();

private:
    void checkRow(int index) const;

    Database* m_db;
    std::unique_ptr<Cursor> m_cursor;
    QHash<QString, int> m_columns;
};

// A write transaction on an open database. It takes the write lock at once (files: BEGIN IMMEDIATE; a
// server: the site's write lock), so a test made inside it still holds when the write follows: another
// workstation's writer waits for it or fails, rather than writing in between. commit() makes the work
// permanent; a transaction left uncommitted (a failure unwound the job) is rolled back, so nothing is
// left half-written. Declare it after its Database, so that it ends first.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    Transaction(Transaction&&) = delete;
    Transaction& operator=(Transaction&&) = delete;

    void commit();

private:
    Database& m_db;
    bool m_open = false;
};

// Translates the Jet forms the system writes into a dialect (SqlTranslate.cpp says what changes).
QString translateSql(const QString& sql, Dialect dialect = Dialect::SqlCipher);

// Compacts the database at path in place, opening it with the password given in the source locale
// (";pwd=..."). Keeps every committed row, whoever committed it; fails when another connection holds a
// lock on the file for longer than maxWait. A crash at any moment leaves the file as it was or compacted.
void compactDatabase(Engine& engine, const QString& path, std::chrono::milliseconds maxWait,
                     const QString& sourceLocale = CompactLocale);

} // namespace vk::store
