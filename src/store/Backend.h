#pragma once

// What a kind of storage does behind Database, Recordset and Transaction: the encrypted files of a site
// folder, or a site's schema on a database server. Callers never see this; they hold a Database. The
// wrappers call the engine's fault hook before each step, so both kinds fail the same way in tests.

#include "store/Engine.h"

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>

namespace vk::store {

// Rows of one query, read forward. Valid while its backend lives.
class Cursor {
public:
    Cursor() = default;
    virtual ~Cursor() = default;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    Cursor(Cursor&&) = delete;
    Cursor& operator=(Cursor&&) = delete;

    virtual bool eof() const = 0;
    // Moves to the next row; the caller checked that there is a current one.
    virtual void next() = 0;
    virtual int fieldCount() const = 0;
    virtual QString fieldName(int index) const = 0;
    // The index is within fieldCount and there is a current row.
    virtual Value field(int index) const = 0;
    virtual QByteArrayView text(int index) const = 0;
};

class Backend {
public:
    Backend() = default;
    virtual ~Backend() = default;
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;
    Backend(Backend&&) = delete;
    Backend& operator=(Backend&&) = delete;

    virtual Dialect dialect() const = 0;
    // sql is as the system writes it; the backend translates it.
    virtual std::unique_ptr<Cursor> query(const QString& sql) = 0;
    virtual void execute(const QString& sql) = 0;
    virtual qint64 lastInsertId() const = 0;
    virtual int changes() const = 0;
    virtual void createTable(const QString& name, const QList<FieldDefinition>& fields) = 0;
    virtual bool hasTable(const QString& name) = 0;
    virtual void defineTest(const QString& name, std::function<bool(QByteArrayView)> test) = 0;
    virtual void vacuum() = 0;
    // The write transaction: begin takes the write lock at once, so a test made inside it still holds
    // when the write follows.
    virtual void begin() = 0;
    virtual void commit() = 0;
    // Never throws: called while a failure unwinds.
    virtual void rollback() noexcept = 0;
    // Throws when the close itself fails; the connection is gone either way.
    virtual void close() = 0;
    [[noreturn]] virtual void fail(int code) const = 0;
    virtual sqlite3* sqliteHandle() const { return nullptr; }
};

std::unique_ptr<Backend> openFileBackend(Engine& engine, const QString& path, const QString& connect,
                                         Database::Use use);
std::unique_ptr<Backend> createFileBackend(Engine& engine, const QString& path, const QString& connect);
std::unique_ptr<Backend> openServerBackend(Engine& engine, const QString& connection);
// The site's schema of a server backend; empty for files.
QString serverSchemaOf(const Backend& backend);
// The column an insert into one of the site's tables on a server reports as its key: pNum for PDF, the
// row number rowid elsewhere; empty for a table that is not the site's.
QString serverKeyColumn(const QString& table);

} // namespace vk::store
