// The files of a site folder: SQLCipher databases, one file per database, opened with the key derived
// from the connect string's password.

#include "store/Backend.h"
#include "store/FileModes.h"

#include <QFile>
#include <QFileInfo>
#include <exception>
#include <sqlcipher/sqlite3.h>
#include <utility>

namespace vk::store {

#ifndef VK_PAGE_SIZE
#define VK_PAGE_SIZE "16384"
#endif

namespace {

const QString Source = QStringLiteral("Store");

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
            // No exception may cross the engine: the statement fails, and fail() throws this.
            *f->failure = std::current_exception();
            sqlite3_result_error(context, "the test of a value failed", -1);
        }
    }
    static void destroy(void* self) { delete static_cast<TestFunction*>(self); }
};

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

class FileBackend;

class FileCursor final : public Cursor {
public:
    FileCursor(const FileBackend& db, sqlite3* handle, const QString& sql);
    ~FileCursor() override { sqlite3_finalize(m_stmt); }
    FileCursor(const FileCursor&) = delete;
    FileCursor& operator=(const FileCursor&) = delete;
    FileCursor(FileCursor&&) = delete;
    FileCursor& operator=(FileCursor&&) = delete;

    bool eof() const override { return m_eof; }
    void next() override { step(); }
    int fieldCount() const override { return sqlite3_column_count(m_stmt); }
    QString fieldName(int index) const override {
        return QString::fromUtf8(sqlite3_column_name(m_stmt, index));
    }
    Value field(int index) const override;
    QByteArrayView text(int index) const override {
        // The pointer first, then the size: asking for the text may convert the value.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
        return p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, index)) : QByteArrayView();
    }

private:
    void step();

    const FileBackend& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_eof = true;
};

class FileBackend final : public Backend {
public:
    FileBackend(Engine& engine, QString path, const QString& connect, Database::Use use);
    ~FileBackend() override {
        if (m_db)
            sqlite3_close_v2(m_db);
    }
    FileBackend(const FileBackend&) = delete;
    FileBackend& operator=(const FileBackend&) = delete;
    FileBackend(FileBackend&&) = delete;
    FileBackend& operator=(FileBackend&&) = delete;

    Dialect dialect() const override { return Dialect::SqlCipher; }

    // Several workstations share a file: wait for another's lock, but only as long as the operation's
    // budget allows.
    void armLockWait() const { sqlite3_busy_timeout(m_db, m_engine.lockWaitMs()); }

    std::unique_ptr<Cursor> query(const QString& sql) override {
        armLockWait();
        return std::make_unique<FileCursor>(*this, m_db, translateSql(sql));
    }

    void execute(const QString& sql) override { run(translateSql(sql).toUtf8()); }

    qint64 lastInsertId() const override { return sqlite3_last_insert_rowid(m_db); }
    int changes() const override { return sqlite3_changes(m_db); }

    void createTable(const QString& name, const QList<FieldDefinition>& fields) override {
        QStringList cols;
        for (const auto& f : fields) {
            // Jet compares and sorts text without regard to letter case; a field that refuses the empty
            // text says so.
            QString col = QStringLiteral("[%1] TEXT(%2) COLLATE NOCASE").arg(f.name).arg(f.size);
            if (!f.allowZeroLength)
                col += QStringLiteral(" CHECK([%1] <> '')").arg(f.name);
            cols << col;
        }
        const QString sql =
            QStringLiteral("CREATE TABLE [%1] (%2)").arg(name, cols.join(QStringLiteral(", ")));
        m_engine.checkpoint(QStringLiteral("execute"), sql);
        execute(sql);
    }

    bool hasTable(const QString& name) override {
        const QString sql =
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = %1 COLLATE NOCASE")
                .arg(quoted(name));
        m_engine.checkpoint(QStringLiteral("query"), sql);
        const auto rows = query(sql);
        return !rows->eof();
    }

    void defineTest(const QString& name, std::function<bool(QByteArrayView)> test) override {
        if (!m_testFailure)
            m_testFailure = std::make_shared<std::exception_ptr>();
        auto* f = new TestFunction{std::move(test), m_testFailure};
        // The engine owns f from here, even when the definition fails.
        const int rc =
            sqlite3_create_function_v2(m_db, name.toUtf8().constData(), 1, SQLITE_UTF8, f,
                                       &TestFunction::call, nullptr, nullptr, &TestFunction::destroy);
        if (rc != SQLITE_OK)
            fail(rc);
    }

    void vacuum() override;

    void begin() override { run("BEGIN IMMEDIATE"); }
    void commit() override { run("COMMIT"); }
    void rollback() noexcept override {
        // A failed COMMIT can leave the transaction open; closing the connection would also roll it
        // back, but the connection may be used on.
        if (m_db && sqlite3_get_autocommit(m_db) == 0)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    void close() override {
        const int rc = sqlite3_close_v2(m_db);
        m_db = nullptr;
        if (rc != SQLITE_OK)
            throw Failure(Source, rc, QStringLiteral("The database could not be closed"));
    }

    [[noreturn]] void fail(int code) const override {
        if (m_testFailure && *m_testFailure)
            std::rethrow_exception(std::exchange(*m_testFailure, nullptr));
        const QString msg =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("database is closed");
        throw Failure(Source, code, msg);
    }

    sqlite3* sqliteHandle() const override { return m_db; }

private:
    void run(const QByteArray& text) {
        armLockWait();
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

    Engine& m_engine;
    QString m_path;
    sqlite3* m_db = nullptr;
    // What a function of defineTest threw, for the failure of the statement that called it.
    std::shared_ptr<std::exception_ptr> m_testFailure;
};

FileCursor::FileCursor(const FileBackend& db, sqlite3* handle, const QString& sql) : m_db(db) {
    const QByteArray text = sql.toUtf8();
    const int rc =
        sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        db.fail(rc);
    }
    try {
        step();
    } catch (...) {
        // No destructor runs for a cursor that never finished its construction: left unfinalized, the
        // statement would keep its connection (and the file) open for good.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw;
    }
}

void FileCursor::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_eof = false;
    } else if (rc == SQLITE_DONE) {
        m_eof = true;
    } else {
        m_eof = true;
        m_db.fail(rc);
    }
}

Value FileCursor::field(int index) const {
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

FileBackend::FileBackend(Engine& engine, QString path, const QString& connect, Database::Use use)
    : m_engine(engine), m_path(std::move(path)) {
    if (!QFileInfo(m_path).isFile())
        throw Failure(Source, SQLITE_CANTOPEN, QStringLiteral("Could not find file '%1'").arg(m_path));
    const int flags = SQLITE_OPEN_READWRITE |
                      (use == Database::Use::OneThread ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX);
    const int rc = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw Failure(Source, rc, msg + QStringLiteral(" ('%1')").arg(m_path));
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

void FileBackend::vacuum() {
    // The rebuilt copy stays in memory: no temporary file holding the data is ever written.
    if (const int rc = sqlite3_exec(m_db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
        rc != SQLITE_OK)
        fail(rc);
    armLockWait();
    VacuumProgress progress{&m_engine, m_path, {}};
    if (m_engine.hasFaultHook())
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

} // namespace

std::unique_ptr<Backend> openFileBackend(Engine& engine, const QString& path, const QString& connect,
                                         Database::Use use) {
    return std::make_unique<FileBackend>(engine, path, connect, use);
}

std::unique_ptr<Backend> createFileBackend(Engine& engine, const QString& path, const QString& connect) {
    if (QFileInfo::exists(path))
        throw Failure(Source, SQLITE_CANTOPEN, QStringLiteral("Database '%1' already exists").arg(path));
    // Made here rather than by the engine, so that it never exists with wider permissions than its
    // folder allows; its journals take the same permissions.
    createEmptyFile(path);
    try {
        engine.checkpoint(QStringLiteral("open"), path);
        auto db = std::make_unique<FileBackend>(engine, path, connect, Database::Use::Shared);
        // Writes the first page, so the file is encrypted from now on.
        const QString first = QStringLiteral("PRAGMA user_version = 1");
        engine.checkpoint(QStringLiteral("execute"), first);
        db->execute(first);
        return db;
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

} // namespace vk::store
