#include "store/Engine.h"

#include "store/FileModes.h"
#include <QFile>
#include <QFileInfo>

#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <sodium.h>
#include <sqlcipher/sqlite3.h>
#include <utility>

namespace vk::store {

#ifndef VK_PAGE_SIZE
#define VK_PAGE_SIZE "16384"
#endif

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

QString translateSql(const QString& sql) {
    static const QRegularExpression deleteStar(QStringLiteral("^(\\s*delete)\\s+\\*\\s+(from\\b)"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    out.replace(deleteStar, QStringLiteral("\\1 \\2"));
    return out;
}

Database Database::create(Engine& engine, const QString& path, const QString& connect) {
    if (QFileInfo::exists(path))
        throw Failure(Source, SQLITE_CANTOPEN, QStringLiteral("Database '%1' already exists").arg(path));
    // Made here rather than by the engine, so that it never exists with wider permissions than its
    // folder allows; its journals take the same permissions.
    createEmptyFile(path);
    try {
        Database db(engine, path, connect);
        // Writes the first page, so the file is encrypted from now on.
        db.execute(QStringLiteral("PRAGMA user_version = 1"));
        return db;
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

Database::Database(Engine& engine, const QString& path, const QString& connect, Use use)
    : m_engine(&engine), m_path(path) {
    engine.checkpoint(QStringLiteral("open"), path);
    if (!QFileInfo(path).isFile())
        throw Failure(Source, SQLITE_CANTOPEN, QStringLiteral("Could not find file '%1'").arg(path));
    const int flags =
        SQLITE_OPEN_READWRITE | (use == Use::OneThread ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX);
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw Failure(Source, rc, msg + QStringLiteral(" ('%1')").arg(path));
    }
    try {
        armLockWait();
        int krc = engine.applyKey(m_db, connect);
        // Every file of the system uses larger pages than the engine's default: a scan of every entry
        // then decrypts and authenticates a quarter as many pages.
        if (krc == SQLITE_OK)
            krc = sqlite3_exec(m_db, "PRAGMA cipher_page_size = " VK_PAGE_SIZE, nullptr, nullptr, nullptr);
        if (krc != SQLITE_OK)
            fail(krc);
    } catch (...) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
}

void Database::armLockWait() const {
    // Several workstations share a file: wait for another's lock, but only as long as the operation's
    // budget allows.
    if (m_db)
        sqlite3_busy_timeout(m_db, m_engine->lockWaitMs());
}

Database::Database(Database&& other) noexcept
    : m_engine(other.m_engine), m_path(std::move(other.m_path)), m_db(other.m_db),
      m_testFailure(std::move(other.m_testFailure)) {
    other.m_db = nullptr;
}

Database::~Database() {
    if (m_db)
        sqlite3_close_v2(m_db);
}

void Database::fail(int code) const {
    if (m_testFailure && *m_testFailure)
        std::rethrow_exception(std::exchange(*m_testFailure, nullptr));
    const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("database is closed");
    throw Failure(Source, code, msg);
}

namespace {

struct TestFunction {
    std::function<bool(QByteArrayView)> test;
    std::shared_ptr<std::exception_ptr> failure;

    static void call(sqlite3_context* context, int, sqlite3_value** argv) {
        auto* f = static_cast<TestFunction*>(sqlite3_user_data(context));
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const QByteArrayView text = p ? QByteArrayView(p, sqlite3_value_bytes(argv[0])) : QByteArrayView();
        try {
            sqlite3_result_int(context, f->test(text) ? 1 : 0);
        } catch (...) {
            // No exception may cross the engine: the statement fails, and Database::fail throws this.
            *f->failure = std::current_exception();
            sqlite3_result_error(context, "the test of a value failed", -1);
        }
    }
    static void destroy(void* self) { delete static_cast<TestFunction*>(self); }
};

} // namespace

void Database::defineTest(const QString& name, std::function<bool(QByteArrayView)> test) {
    if (!m_db)
        fail(SQLITE_MISUSE);
    if (!m_testFailure)
        m_testFailure = std::make_shared<std::exception_ptr>();
    auto* f = new TestFunction{std::move(test), m_testFailure};
    // The engine owns f from here, even when the definition fails.
    const int rc = sqlite3_create_function_v2(m_db, name.toUtf8().constData(), 1, SQLITE_UTF8, f,
                                              &TestFunction::call, nullptr, nullptr, &TestFunction::destroy);
    if (rc != SQLITE_OK)
        fail(rc);
}

Recordset Database::openRecordset(const QString& sql) {
    return Recordset(*this, sql);
}

void Database::execute(const QString& sql) {
    m_engine->checkpoint(QStringLiteral("execute"), sql);
    if (!m_db)
        fail(SQLITE_MISUSE);
    armLockWait();
    const QByteArray text = translateSql(sql).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(rc);
    }
    do {
        rc = sqlite3_step(stmt);
    } while (rc == SQLITE_ROW);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        fail(rc);
}

qint64 Database::lastInsertId() const {
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}
int Database::changes() const {
    return m_db ? sqlite3_changes(m_db) : 0;
}

void Database::createTable(const QString& name, const QList<FieldDefinition>& fields) {
    QStringList cols;
    for (const auto& f : fields) {
        // Jet compares and sorts text without regard to letter case; a field that refuses the empty text
        // says so.
        QString col = QStringLiteral("[%1] TEXT(%2) COLLATE NOCASE").arg(f.name).arg(f.size);
        if (!f.allowZeroLength)
            col += QStringLiteral(" CHECK([%1] <> '')").arg(f.name);
        cols << col;
    }
    execute(QStringLiteral("CREATE TABLE [%1] (%2)").arg(name, cols.join(QStringLiteral(", "))));
}

bool Database::hasTable(const QString& name) {
    Recordset rs(
        *this,
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = %1 COLLATE NOCASE")
            .arg(quoted(name)));
    return !rs.eof();
}

void Database::close() {
    if (!m_db)
        return;
    m_engine->checkpoint(QStringLiteral("close"), m_path);
    const int rc = sqlite3_close_v2(m_db);
    m_db = nullptr;
    if (rc != SQLITE_OK)
        throw Failure(Source, rc, QStringLiteral("The database could not be closed"));
}

Recordset::Recordset(Database& db, const QString& sql) : m_db(&db) {
    db.engine().checkpoint(QStringLiteral("query"), sql);
    if (!db.handle())
        db.fail(SQLITE_MISUSE);
    db.armLockWait();
    const QByteArray text = translateSql(sql).toUtf8();
    const int rc =
        sqlite3_prepare_v2(db.handle(), text.constData(), static_cast<int>(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        db.fail(rc);
    }
    const int n = sqlite3_column_count(m_stmt);
    for (int i = 0; i < n; ++i)
        m_columns.insert(QString::fromUtf8(sqlite3_column_name(m_stmt, i)).toLower(), i);
    try {
        step();
    } catch (...) {
        // No destructor runs for a recordset that never finished its construction: left unfinalized,
        // the statement would keep its connection (and the file) open for good.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw;
    }
}

Recordset::Recordset(Recordset&& other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_eof(other.m_eof), m_columns(std::move(other.m_columns)) {
    other.m_stmt = nullptr;
    other.m_eof = true;
}

Recordset::~Recordset() {
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

void Recordset::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_eof = false;
    } else if (rc == SQLITE_DONE) {
        m_eof = true;
    } else {
        m_eof = true;
        m_db->fail(rc);
    }
}

void Recordset::moveNext() {
    m_db->engine().checkpoint(QStringLiteral("next"));
    if (!m_stmt || m_eof)
        throw Failure(Source, 3021, QStringLiteral("No current record"));
    step();
}

Value Recordset::field(int index) const {
    if (!m_stmt || m_eof)
        throw Failure(Source, 3021, QStringLiteral("No current record"));
    if (index < 0 || index >= sqlite3_column_count(m_stmt))
        throw Failure(Source, 3265, QStringLiteral("Item not found in this collection"));
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_NULL:
        return Value();
    case SQLITE_INTEGER:
        return Value(QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_stmt, index))));
    case SQLITE_FLOAT:
        return Value(QVariant(sqlite3_column_double(m_stmt, index)));
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
        return Value(QVariant(QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, index))));
    }
    }
}

QByteArrayView Recordset::text(int index) const {
    if (!m_stmt || m_eof)
        throw Failure(Source, 3021, QStringLiteral("No current record"));
    if (index < 0 || index >= sqlite3_column_count(m_stmt))
        throw Failure(Source, 3265, QStringLiteral("Item not found in this collection"));
    // The pointer first, then the size: asking for the text may convert the value.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
    return p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, index)) : QByteArrayView();
}

Value Recordset::field(const QString& name) const {
    const auto it = m_columns.constFind(name.toLower());
    if (it == m_columns.constEnd())
        throw Failure(Source, 3265, QStringLiteral("Item '%1' not found in this collection").arg(name));
    return field(*it);
}

int Recordset::fieldCount() const {
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString Recordset::fieldName(int index) const {
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, index)) : QString();
}

void Recordset::close() {
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    m_eof = true;
}

Transaction::Transaction(Database& db) : m_db(db) {
    m_db.execute(QStringLiteral("BEGIN IMMEDIATE"));
    m_open = true;
}

Transaction::~Transaction() {
    // A failed COMMIT can leave the transaction open; closing the connection would also roll it back,
    // but the connection may be used on.
    if (m_open && m_db.handle() && sqlite3_get_autocommit(m_db.handle()) == 0)
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    m_db.execute(QStringLiteral("COMMIT"));
    m_open = false;
}

namespace {

// Calls the fault hook every so often while the engine rebuilds a file; a throwing hook interrupts it.
struct VacuumProgress {
    Engine* engine;
    QString path;
    std::exception_ptr failure;

    static int call(void* self) {
        auto* p = static_cast<VacuumProgress*>(self);
        try {
            p->engine->checkpoint(QStringLiteral("compact.progress"), p->path);
            return 0;
        } catch (...) {
            p->failure = std::current_exception();
            return 1;
        }
    }
};

constexpr int ProgressInstructions = 100;

} // namespace

void Database::vacuum() {
    m_engine->checkpoint(QStringLiteral("compact"), m_path);
    if (!m_db)
        fail(SQLITE_MISUSE);
    // The rebuilt copy stays in memory: no temporary file holding the data is ever written.
    if (const int rc = sqlite3_exec(m_db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
        rc != SQLITE_OK)
        fail(rc);
    armLockWait();
    VacuumProgress progress{m_engine, m_path, {}};
    if (m_engine->hasFaultHook())
        sqlite3_progress_handler(m_db, ProgressInstructions, &VacuumProgress::call, &progress);
    // The engine's own VACUUM takes the exclusive lock for the whole rebuild and writes the result back
    // through the rollback journal: nobody writes meanwhile, and a crash is rolled back on the next open.
    const int rc = sqlite3_exec(m_db, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    if (progress.failure)
        std::rethrow_exception(progress.failure);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw Failure(Source, rc,
                      QStringLiteral("Database '%1' is in use elsewhere and cannot be compacted (%2)")
                          .arg(m_path, QString::fromUtf8(sqlite3_errmsg(m_db))));
    if (rc != SQLITE_OK)
        fail(rc);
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
