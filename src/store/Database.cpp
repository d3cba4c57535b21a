// Database, Recordset and Transaction: what callers hold, whichever kind of storage lies behind. The
// fault hook is called here, before each step, so that both kinds fail at the same steps in tests.

#include "store/Backend.h"

#include <sqlcipher/sqlite3.h>

namespace vk::store {

namespace {
const QString Source = QStringLiteral("Store");

// Thrown by moveNext and checkRow whenever the cursor has no current row, which includes past the
// last row and after close().
[[noreturn]] void noRecord() {
    throw Failure(Source, 3021, QStringLiteral("No current record"));
}
} // namespace

// The fault hook runs before the backend is chosen, so a test can fail the open of either kind; a
// server location ignores connect and use.
Database::Database(Engine& engine, const QString& path, const QString& connect, Use use)
    : m_engine(&engine), m_path(path) {
    engine.checkpoint(QStringLiteral("open"), path);
    m_backend = isServerLocation(path) ? openServerBackend(engine, path)
                                       : openFileBackend(engine, path, connect, use);
}

// The backend is made before any Database exists, so a failed create leaves no half-built object;
// the private constructor then takes it over.
Database Database::create(Engine& engine, const QString& path, const QString& connect) {
    auto backend = createFileBackend(engine, path, connect);
    Database db(engine);
    db.m_path = path;
    db.m_backend = std::move(backend);
    return db;
}

Database::Database(Engine& engine) : m_engine(&engine) {}

Database::Database(Database&& other) noexcept
    : m_engine(other.m_engine), m_path(std::move(other.m_path)), m_backend(std::move(other.m_backend)) {}

Database::~Database() = default;

// A closed or moved-from database has no backend; each forwarding call then fails with
// SQLITE_MISUSE.
Backend& Database::backend() const {
    if (!m_backend)
        throw Failure(Source, SQLITE_MISUSE, QStringLiteral("database is closed"));
    return *m_backend;
}

bool Database::isServer() const {
    return m_backend && m_backend->dialect() == Dialect::PostgreSql;
}

// A closed database still answers, as SqlCipher, so callers can ask before opening or after
// closing.
Dialect Database::dialect() const {
    return m_backend ? m_backend->dialect() : Dialect::SqlCipher;
}

QString Database::serverSchema() const {
    return m_backend ? serverSchemaOf(*m_backend) : QString();
}

sqlite3* Database::handle() const {
    return m_backend ? m_backend->sqliteHandle() : nullptr;
}

void Database::fail(int code) const {
    if (!m_backend)
        throw Failure(Source, code, QStringLiteral("database is closed"));
    m_backend->fail(code);
    // Every backend's fail throws; the call through the interface does not tell the compiler so.
    throw Failure(Source, code, QStringLiteral("database failure"));
}

Recordset Database::openRecordset(const QString& sql) {
    return Recordset(*this, sql);
}

void Database::execute(const QString& sql) {
    m_engine->checkpoint(QStringLiteral("execute"), sql);
    backend().execute(sql);
}

qint64 Database::lastInsertId() const {
    return m_backend ? m_backend->lastInsertId() : 0;
}

int Database::changes() const {
    return m_backend ? m_backend->changes() : 0;
}

void Database::createTable(const QString& name, const QList<FieldDefinition>& fields) {
    backend().createTable(name, fields);
}

bool Database::hasTable(const QString& name) {
    return backend().hasTable(name);
}

void Database::defineTest(const QString& name, std::function<bool(QByteArrayView)> test) {
    backend().defineTest(name, std::move(test));
}

void Database::vacuum() {
    m_engine->checkpoint(QStringLiteral("compact"), m_path);
    backend().vacuum();
}

// The backend is moved out before its close runs: even when that close throws, the database
// already reads as closed, and a second close() returns at once.
void Database::close() {
    if (!m_backend)
        return;
    m_engine->checkpoint(QStringLiteral("close"), m_path);
    const std::unique_ptr<Backend> gone = std::move(m_backend);
    gone->close();
}

// Column names are stored lower-case, so field("PNum") and field("pnum") find the same index; when
// two columns share a name, insert keeps the later index.
Recordset::Recordset(Database& db, const QString& sql) : m_db(&db) {
    db.engine().checkpoint(QStringLiteral("query"), sql);
    m_cursor = db.backend().query(sql);
    const int n = m_cursor->fieldCount();
    for (int i = 0; i < n; ++i)
        m_columns.insert(m_cursor->fieldName(i).toLower(), i);
}

Recordset::Recordset(Recordset&& other) noexcept
    : m_db(other.m_db), m_cursor(std::move(other.m_cursor)), m_columns(std::move(other.m_columns)) {}

Recordset::~Recordset() = default;

bool Recordset::eof() const {
    return !m_cursor || m_cursor->eof();
}

// The checkpoint comes before the eof test, so a fault hook fires even on a move past the end.
void Recordset::moveNext() {
    m_db->engine().checkpoint(QStringLiteral("next"));
    if (eof())
        noRecord();
    m_cursor->next();
}

void Recordset::checkRow(int index) const {
    if (eof())
        noRecord();
    if (index < 0 || index >= m_cursor->fieldCount())
        throw Failure(Source, 3265, QStringLiteral("Item not found in this collection"));
}

Value Recordset::field(int index) const {
    checkRow(index);
    return m_cursor->field(index);
}

QByteArrayView Recordset::text(int index) const {
    checkRow(index);
    return m_cursor->text(index);
}

// An unknown name fails with 3265, as an index out of range does in checkRow.
Value Recordset::field(const QString& name) const {
    const auto it = m_columns.constFind(name.toLower());
    if (it == m_columns.constEnd())
        throw Failure(Source, 3265, QStringLiteral("Item '%1' not found in this collection").arg(name));
    return field(*it);
}

int Recordset::fieldCount() const {
    return m_cursor ? m_cursor->fieldCount() : 0;
}

QString Recordset::fieldName(int index) const {
    return m_cursor ? m_cursor->fieldName(index) : QString();
}

// After close, eof() is true and fieldCount() is 0; field and moveNext fail with 3021.
void Recordset::close() {
    m_cursor.reset();
}

// m_open is set only after begin succeeds; a begin that throws ends the constructor, and no
// rollback follows.
Transaction::Transaction(Database& db) : m_db(db) {
    db.engine().checkpoint(QStringLiteral("execute"), QStringLiteral("BEGIN IMMEDIATE"));
    db.backend().begin();
    m_open = true;
}

// The database may have been closed before the transaction ends; with no backend there is nothing
// to roll back. rollback never throws, so this is fit to run while a failure unwinds.
Transaction::~Transaction() {
    if (m_open && m_db.m_backend)
        m_db.m_backend->rollback();
}

// m_open is cleared only after commit succeeds; if commit throws, the destructor still rolls back.
void Transaction::commit() {
    m_db.engine().checkpoint(QStringLiteral("execute"), QStringLiteral("COMMIT"));
    m_db.backend().commit();
    m_open = false;
}

} // namespace vk::store
