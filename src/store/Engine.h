#pragma once

// The data-access engine: encrypted database files behind RAII classes. A database opens with a connect
// string whose password is the file's key; record sets read fields by name or position; SQL text is
// written as the system writes it (the engine accepts "Delete * from" and [bracketed] names).

#include "platform/Failure.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace vk::store {

inline const QString ConnectString = QStringLiteral("MS Access;PWD=tinsel");
inline const QString CompactLocale = QStringLiteral(";pwd=tinsel");

// Puts a value between single quotes, doubling any apostrophe, so no text can break a statement.
QString quoted(const QString& value);

// Joins a folder and a file name: folder + "/" + name; the folder loses one trailing "/".
QString joinPath(const QString& folder, const QString& fileName);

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

// One per process: holds the derived database keys and an optional fault hook. The hook is called
// before every step that can fail (open, statement, row, close, file step of a compaction) with the
// step's name and detail; when it throws, the step fails as the engine's own failure would.
class Engine {
public:
    using FaultHook = std::function<void(const QString& step, const QString& detail)>;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void setFaultHook(FaultHook hook) { m_hook = std::move(hook); }
    void checkpoint(const QString& step, const QString& detail = {}) const {
        if (m_hook)
            m_hook(step, detail);
    }

    // "x'<hex>'" raw key for a password, derived once per process and password.
    QByteArray rawKey(const QString& password);
    static QString passwordOf(const QString& connectString);

private:
    FaultHook m_hook;
    QHash<QString, QByteArray> m_keys;
};

class Recordset;

// An open database file. Opening never creates a file (except through create()); a file that does not
// carry the password fails at its first statement.
class Database {
public:
    Database(Engine& engine, const QString& path, const QString& connect = ConnectString);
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
    bool isOpen() const { return m_db != nullptr; }

    const QString& path() const { return m_path; }
    Engine& engine() const { return *m_engine; }
    sqlite3* handle() const { return m_db; }
    [[noreturn]] void fail(int code) const;

private:
    Database(Engine& engine, const QString& path, const QString& connect, bool create);

    Engine* m_engine;
    QString m_path;
    sqlite3* m_db = nullptr;
};

// Rows of one SELECT, read forward. Fields by name (without regard to case) or by position.
class Recordset {
public:
    Recordset(Database& db, const QString& sql);
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;
    Recordset(Recordset&& other) noexcept;

    bool eof() const { return m_eof; }
    void moveNext();
    Value field(const QString& name) const;
    Value field(int index) const;
    int fieldCount() const;
    QString fieldName(int index) const;
    void close();

private:
    void step();

    Database* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_eof = true;
    QHash<QString, int> m_columns;
};

// A write transaction on an open database. It takes the write lock at once (BEGIN IMMEDIATE), so a test
// made inside it still holds when the write follows: another workstation's writer waits for it or
// fails, rather than writing in between. commit() makes the work permanent; a transaction left
// uncommitted (a failure unwound the job) is rolled back, so nothing is left half-written. Declare it
// after its Database, so that it ends first.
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

// Translates the Jet forms the system writes into the engine's dialect.
QString translateSql(const QString& sql);

// Compacts source into a new file dest: dest opens with the password given in the source locale
// (";pwd=..."), like the source. Fails when dest exists.
void compactDatabase(Engine& engine, const QString& source, const QString& dest,
                     const QString& sourceLocale = CompactLocale);

} // namespace vk::store
