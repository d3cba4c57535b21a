#include "store/Engine.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sodium.h>
#include <sqlcipher/sqlite3.h>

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

QString joinPath(const QString& folder, const QString& fileName) {
    QString f = folder;
    if (f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f + QLatin1Char('/') + fileName;
}

qint64 Value::toInteger(bool* ok) const {
    if (isNull()) {
        if (ok)
            *ok = false;
        return 0;
    }
    return m_v.toLongLong(ok);
}

Engine::Engine() {
    if (sodium_init() < 0)
        throw Failure(Source, -1, QStringLiteral("The cryptographic library could not be initialised"));
}

Engine::~Engine() {
    for (auto& k : m_keys)
        sodium_memzero(k.data(), static_cast<size_t>(k.size()));
}

QString Engine::passwordOf(const QString& connectString) {
    static const QRegularExpression pwd(QStringLiteral("(?:^|;)\\s*pwd\\s*=([^;]*)"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto m = pwd.match(connectString);
    return m.hasMatch() ? m.captured(1) : QString();
}

QByteArray Engine::rawKey(const QString& password) {
    auto it = m_keys.constFind(password);
    if (it != m_keys.constEnd())
        return *it;
    // A memory-hard derivation, paid once per process; every open then uses the raw key and costs
    // no more than reading the first page.
    unsigned char key[32];
    const QByteArray pw = password.toUtf8();
    if (crypto_pwhash(key, sizeof key, pw.constData(), static_cast<unsigned long long>(pw.size()), KeySalt, 2,
                      8u * 1024u * 1024u, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Failure(Source, -1, QStringLiteral("The database key could not be derived"));
    char hex[sizeof key * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, key, sizeof key);
    sodium_memzero(key, sizeof key);
    QByteArray raw = QByteArray("x'") + QByteArray(hex) + QByteArray("'");
    sodium_memzero(hex, sizeof hex);
    m_keys.insert(password, raw);
    return raw;
}

QString translateSql(const QString& sql) {
    static const QRegularExpression deleteStar(QStringLiteral("^(\\s*delete)\\s+\\*\\s+(from\\b)"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    out.replace(deleteStar, QStringLiteral("\\1 \\2"));
    return out;
}

Database::Database(Engine& engine, const QString& path, const QString& connect)
    : Database(engine, path, connect, false) {}

Database Database::create(Engine& engine, const QString& path, const QString& connect) {
    if (QFileInfo::exists(path))
        throw Failure(Source, SQLITE_CANTOPEN, QStringLiteral("Database '%1' already exists").arg(path));
    Database db(engine, path, connect, true);
    // Writes the first page, so the file exists and is encrypted from now on.
    db.execute(QStringLiteral("PRAGMA user_version = 1"));
    return db;
}

Database::Database(Engine& engine, const QString& path, const QString& connect, bool create)
    : m_engine(&engine), m_path(path) {
    engine.checkpoint(QStringLiteral("open"), path);
    if (!create && !QFileInfo(path).isFile())
        throw Failure(Source, SQLITE_CANTOPEN, QStringLiteral("Could not find file '%1'").arg(path));
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw Failure(Source, rc, msg + QStringLiteral(" ('%1')").arg(path));
    }
    // Several workstations share a file: wait a little for another's lock before reporting it.
    sqlite3_busy_timeout(m_db, 2000);
    const QByteArray key = engine.rawKey(Engine::passwordOf(connect));
    const QByteArray pragma = QByteArray("PRAGMA key = \"") + key + QByteArray("\"");
    int krc = sqlite3_exec(m_db, pragma.constData(), nullptr, nullptr, nullptr);
    // Every file of the system uses larger pages than the engine's default: a scan of every entry then
    // decrypts and authenticates a quarter as many pages.
    if (krc == SQLITE_OK)
        krc = sqlite3_exec(m_db, "PRAGMA cipher_page_size = " VK_PAGE_SIZE, nullptr, nullptr, nullptr);
    if (krc != SQLITE_OK)
        fail(krc);
}

Database::Database(Database&& other) noexcept
    : m_engine(other.m_engine), m_path(std::move(other.m_path)), m_db(other.m_db) {
    other.m_db = nullptr;
}

Database::~Database() {
    if (m_db)
        sqlite3_close_v2(m_db);
}

void Database::fail(int code) const {
    const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("database is closed");
    throw Failure(Source, code, msg);
}

Recordset Database::openRecordset(const QString& sql) {
    return Recordset(*this, sql);
}

void Database::execute(const QString& sql) {
    m_engine->checkpoint(QStringLiteral("execute"), sql);
    if (!m_db)
        fail(SQLITE_MISUSE);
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
    step();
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

void compactDatabase(Engine& engine, const QString& source, const QString& dest,
                     const QString& sourceLocale) {
    if (QFileInfo::exists(dest))
        throw Failure(Source, 3204, QStringLiteral("Database '%1' already exists").arg(dest));
    const QString password = Engine::passwordOf(sourceLocale);
    Database db(engine, source, QStringLiteral("MS Access;PWD=") + password);
    // Reading the schema proves the password before anything is written.
    { Recordset probe(db, QStringLiteral("SELECT count(*) FROM sqlite_master")); }
    engine.checkpoint(QStringLiteral("compact.export"), dest);
    const QString key = QString::fromLatin1(engine.rawKey(password));
    // The source is open without the right to create files, so the copy is made empty first.
    Database::create(engine, dest, QStringLiteral("MS Access;PWD=") + password).close();
    try {
        // An attached file takes the engine's default page size, not the one set on this connection.
        db.execute(QStringLiteral("PRAGMA cipher_default_page_size = " VK_PAGE_SIZE));
        db.execute(QStringLiteral("ATTACH DATABASE %1 AS vkcompact KEY \"%2\"").arg(quoted(dest), key));
        Recordset rs(db, QStringLiteral("SELECT sqlcipher_export('vkcompact')"));
        rs.close();
        db.execute(QStringLiteral("DETACH DATABASE vkcompact"));
    } catch (...) {
        try {
            db.execute(QStringLiteral("DETACH DATABASE vkcompact"));
        } catch (...) {
        }
        QFile::remove(dest);
        throw;
    }
    db.close();
}

} // namespace vk::store
