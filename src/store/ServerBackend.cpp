// A site's schema on a PostgreSQL server, through libpq.
//
// The connection string never holds a password (libpq reads ~/.pgpass or pg_service.conf); the site's
// schema is the first one of the connection's search_path (given as "options=-csearch_path=NAME"), and
// public follows it, where the citext type lives.
//
// Failures: a serialization failure (40001), a deadlock (40P01), a lock not granted in time (55P03), a
// statement cancelled by its timeout (57014), a server going down (57P0x) and a lost connection (08xxx,
// or the connection gone bad) fail with SQLITE_BUSY, as a file another workstation holds does: the
// attempt-and-retry convention tries again within the operation's budget. lock_timeout is what is left
// of that budget; statement_timeout is the same plus a margin, so a stuck server costs seconds, never a
// freeze. Everything else fails with SQLITE_ERROR and the server's SQLSTATE and message.
//
// Writers take turns per site, as on a file: a transaction (and a write outside one) first takes the
// site's advisory lock, pg_advisory_xact_lock, held to its end. A test made inside the transaction
// (the editor's "is this entry still as I read it") then holds until the write, exactly as under BEGIN
// IMMEDIATE, with no failure to retry in the common case; SERIALIZABLE would let both writers run and
// abort one at commit, after work that must then be redone. Readers never wait.

#include "store/Backend.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <libpq-fe.h>
#include <sqlcipher/sqlite3.h>

namespace vk::store {

namespace {

const QString Source = QStringLiteral("Store");

// What a statement may take beyond its lock wait before the server cancels it.
constexpr int StatementMarginMs = 30000;
// The class of the site's write lock among the server's advisory locks ("VK").
constexpr int WriteLockClass = 0x564B;
// Keys of one UPDATE of the rows a workstation-side test chose.
constexpr int KeysPerUpdate = 500;

bool isTransient(const QByteArray& state) {
    return state == "40001" || state == "40P01" || state == "55P03" || state == "57014" ||
           state.startsWith("08") || state.startsWith("57P");
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Removes what looks like a password from a text that may quote a connection string.
QString withoutPassword(QString text) {
    static const QRegularExpression keyword(QStringLiteral("password\\s*=\\s*('[^']*'|\\S*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression uri(QStringLiteral("(postgres(?:ql)?://[^:/@\\s]*):[^@\\s]*@"),
                                        QRegularExpression::CaseInsensitiveOption);
    text.replace(keyword, QStringLiteral("password=***"));
    text.replace(uri, QStringLiteral("\\1@"));
    return text;
}

class ServerBackend;

class ServerCursor final : public Cursor {
public:
    explicit ServerCursor(Result result) : m_result(std::move(result)), m_rows(PQntuples(m_result.get())) {}

    bool eof() const override { return m_row >= m_rows; }
    void next() override { ++m_row; }
    int fieldCount() const override { return PQnfields(m_result.get()); }
    QString fieldName(int index) const override { return QString::fromUtf8(PQfname(m_result.get(), index)); }
    Value field(int index) const override {
        if (PQgetisnull(m_result.get(), m_row, index))
            return Value();
        const char* p = PQgetvalue(m_result.get(), m_row, index);
        switch (PQftype(m_result.get(), index)) {
        case 20: // int8
        case 21: // int2
        case 23: // int4
            return Value(QVariant(QByteArray(p).toLongLong()));
        case 700:  // float4
        case 701:  // float8
        case 1700: // numeric
            return Value(QVariant(QByteArray(p).toDouble()));
        default:
            return Value(QVariant(QString::fromUtf8(p, PQgetlength(m_result.get(), m_row, index))));
        }
    }
    QByteArrayView text(int index) const override {
        return QByteArrayView(PQgetvalue(m_result.get(), m_row, index),
                              PQgetlength(m_result.get(), m_row, index));
    }

private:
    Result m_result;
    int m_rows;
    int m_row = 0;
};

class ServerBackend final : public Backend {
public:
    ServerBackend(Engine& engine, const QString& connection);
    ~ServerBackend() override {
        if (m_conn)
            PQfinish(m_conn);
    }
    ServerBackend(const ServerBackend&) = delete;
    ServerBackend& operator=(const ServerBackend&) = delete;
    ServerBackend(ServerBackend&&) = delete;
    ServerBackend& operator=(ServerBackend&&) = delete;

    Dialect dialect() const override { return Dialect::PostgreSql; }

    std::unique_ptr<Cursor> query(const QString& sql) override {
        return std::make_unique<ServerCursor>(run(translateSql(sql, Dialect::PostgreSql)));
    }

    void execute(const QString& sql) override {
        const QString text = translateSql(sql, Dialect::PostgreSql);
        if (runTestedUpdate(text))
            return;
        // A write outside a transaction takes the site's write lock for its own implicit transaction, as
        // a write to a file takes the file's: it waits for a writer's transaction, and one waits for it.
        static const QRegularExpression write(QStringLiteral("^\\s*(insert|update|delete)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        const auto verb = write.match(text);
        const bool locked = PQtransactionStatus(m_conn) == PQTRANS_IDLE && verb.hasMatch();
        const Result r = run(locked ? writeLock() + QStringLiteral("; ") + text : text);
        noteWrite(r.get(), verb.captured(1).compare(QStringLiteral("insert"), Qt::CaseInsensitive) == 0);
    }

    qint64 lastInsertId() const override { return m_lastInsertId; }
    int changes() const override { return m_changes; }

    void createTable(const QString& name, const QList<FieldDefinition>& fields) override {
        QStringList cols;
        for (const auto& f : fields) {
            const QString col = identifier(f.name);
            QString def = QStringLiteral("%1 citext CHECK (char_length(%1) <= %2)").arg(col).arg(f.size);
            if (!f.allowZeroLength)
                def += QStringLiteral(" CHECK (%1 <> '')").arg(col);
            cols << def;
        }
        // The row number the files' tables have without asking, last, so that "Select *" keeps its order.
        cols << QStringLiteral("rowid bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        const QString sql =
            QStringLiteral("CREATE TABLE %1 (%2)").arg(identifier(name), cols.join(QStringLiteral(", ")));
        m_engine.checkpoint(QStringLiteral("execute"), sql);
        run(sql);
    }

    bool hasTable(const QString& name) override {
        const QString sql = QStringLiteral("SELECT 1 FROM pg_tables WHERE schemaname = %1 AND tablename = %2")
                                .arg(quoted(m_schema), quoted(name.toLower()));
        m_engine.checkpoint(QStringLiteral("query"), sql);
        return PQntuples(run(sql).get()) > 0;
    }

    void defineTest(const QString& name, std::function<bool(QByteArrayView)> test) override {
        m_tests[name.toLower()] = std::move(test);
    }

    void vacuum() override;

    void begin() override {
        runPlain("BEGIN");
        try {
            // The site's write lock, held to the end of the transaction: writers of the same site take
            // turns as they do on a file, and a wait longer than the budget fails as busy.
            run(writeLock());
        } catch (...) {
            rollback();
            throw;
        }
    }
    void commit() override { runPlain("COMMIT"); }
    void rollback() noexcept override {
        if (m_conn && PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            PQclear(PQexec(m_conn, "ROLLBACK"));
    }

    void close() override {
        PQfinish(m_conn);
        m_conn = nullptr;
    }

    [[noreturn]] void fail(int code) const override {
        const QString msg = m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()
                                   : QStringLiteral("database is closed");
        throw Failure(Source, code, withoutPassword(msg));
    }

    const QString& schema() const { return m_schema; }

private:
    static QString identifier(const QString& name) {
        QString n = name.toLower();
        n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + n + QLatin1Char('"');
    }

    QString writeLock() const {
        return QStringLiteral("SELECT pg_advisory_xact_lock(%1, hashtext(%2))")
            .arg(WriteLockClass)
            .arg(quoted(m_schema));
    }

    // Sends the timeouts with the statement, in one round trip.
    QByteArray withTimeouts(const QString& sql) const {
        const int wait = std::max(m_engine.lockWaitMs(), 1);
        return QStringLiteral("SET lock_timeout = %1; SET statement_timeout = %2; ")
                   .arg(wait)
                   .arg(wait + StatementMarginMs)
                   .toUtf8() +
               sql.toUtf8();
    }

    Result run(const QString& sql) { return check(PQexec(m_conn, withTimeouts(sql).constData())); }
    Result runPlain(const char* sql) { return check(PQexec(m_conn, sql)); }

    Result check(PGresult* raw) {
        Result r(raw);
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return r;
        const QByteArray state = r ? QByteArray(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE)) : QByteArray();
        const bool lost = PQstatus(m_conn) != CONNECTION_OK;
        QString msg = r ? QString::fromUtf8(PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY)) : QString();
        if (msg.isEmpty())
            msg = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        if (lost)
            msg = QStringLiteral("The connection to the database server %1 was lost: %2").arg(m_server, msg);
        const int code = lost || isTransient(state) ? SQLITE_BUSY : SQLITE_ERROR;
        throw Failure(
            Source, code,
            withoutPassword(state.isEmpty() ? msg : QString::fromLatin1(state) + QStringLiteral(": ") + msg));
    }

    void noteWrite(PGresult* r, bool insert) {
        m_changes = QByteArray(PQcmdTuples(r)).toInt();
        // An insert into a site table reports its key (the translation adds RETURNING).
        if (insert && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && PQnfields(r) == 1 &&
            !PQgetisnull(r, 0, 0))
            m_lastInsertId = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
    }

    bool runTestedUpdate(const QString& sql);

    Engine& m_engine;
    PGconn* m_conn = nullptr;
    QString m_server;
    QString m_schema;
    QHash<QString, std::function<bool(QByteArrayView)>> m_tests;
    qint64 m_lastInsertId = 0;
    int m_changes = 0;
};

// How the server is named in messages: its service, or host, port and database. Never a password.
QString serverName(const QString& connection) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection.toUtf8().constData(), &error);
    if (!options) {
        PQfreemem(error);
        return QStringLiteral("'%1'").arg(withoutPassword(connection));
    }
    QHash<QString, QString> v;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val && *o->val)
            v.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    PQconninfoFree(options);
    if (v.contains(QStringLiteral("service")))
        return QStringLiteral("service '%1'").arg(v.value(QStringLiteral("service")));
    QString host = v.value(QStringLiteral("host"), v.value(QStringLiteral("hostaddr")));
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    QString name =
        QStringLiteral("'%1:%2").arg(host, v.value(QStringLiteral("port"), QStringLiteral("5432")));
    if (v.contains(QStringLiteral("dbname")))
        name += QLatin1Char('/') + v.value(QStringLiteral("dbname"));
    return name + QLatin1Char('\'');
}

ServerBackend::ServerBackend(Engine& engine, const QString& connection)
    : m_engine(engine), m_server(serverName(connection)) {
    // libpq waits at least two seconds; beyond that, no longer than the operation may wait.
    const int seconds = std::max(2, (engine.lockWaitMs() + 999) / 1000);
    const QByteArray conninfo = connection.toUtf8();
    const QByteArray timeout = QByteArray::number(seconds);
    const char* const keywords[] = {"dbname", "connect_timeout", "client_encoding", "application_name",
                                    nullptr};
    const char* const values[] = {conninfo.constData(), timeout.constData(), "UTF8", "vorakeep", nullptr};
    m_conn = PQconnectdbParams(keywords, values, 1);
    if (!m_conn)
        throw Failure(
            Source, SQLITE_CANTOPEN,
            QStringLiteral("Could not connect to the database server %1: out of memory").arg(m_server));
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString why = withoutPassword(
            QString::fromUtf8(PQerrorMessage(m_conn)).trimmed().section(QLatin1Char('\n'), 0, 0));
        PQfinish(m_conn);
        m_conn = nullptr;
        throw Failure(Source, SQLITE_CANTOPEN,
                      QStringLiteral("Could not connect to the database server %1: %2").arg(m_server, why));
    }
    // The server's notices ("... does not exist, skipping") are for people at a console, not for the log.
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
    try {
        // The site's schema: the first of the search path the connection string gave.
        const Result r = run(QStringLiteral("SELECT current_setting('search_path'), current_user"));
        QString first =
            QString::fromUtf8(PQgetvalue(r.get(), 0, 0)).section(QLatin1Char(','), 0, 0).trimmed();
        if (first.startsWith(QLatin1Char('"')) && first.endsWith(QLatin1Char('"')) && first.size() >= 2)
            first = first.mid(1, first.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        if (first.isEmpty() || first == QStringLiteral("$user"))
            first = QString::fromUtf8(PQgetvalue(r.get(), 0, 1));
        m_schema = first;
        runPlain(
            QStringLiteral("SET search_path = %1, public").arg(identifier(m_schema)).toUtf8().constData());
    } catch (...) {
        PQfinish(m_conn);
        m_conn = nullptr;
        throw;
    }
}

bool ServerBackend::runTestedUpdate(const QString& sql) {
    if (m_tests.isEmpty())
        return false;
    // "Update T set ... where [condition and] name(column)": the test runs here, on the rows' values, since
    // only this workstation holds what it needs; the rows it picks are then updated by their keys.
    static const QRegularExpression tested(
        QStringLiteral(
            "^\\s*update\\s+\"?(\\w+)\"?\\s+set\\s+(.+)\\s+where\\s+(?:(.+?)\\s+and\\s+)?(\\w+)\\s*\\(\\s*"
            "\"?(\\w+)\"?\\s*\\)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = tested.match(sql);
    if (!m.hasMatch())
        return false;
    const auto test = m_tests.constFind(m.captured(4).toLower());
    if (test == m_tests.constEnd())
        return false;
    const QString table = m.captured(1);
    const QString key = serverKeyColumn(table);
    if (key.isEmpty())
        return false;
    const bool own = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
    if (own)
        begin();
    try {
        QStringList chosen;
        {
            // The rest of the condition, if any, the server applies itself.
            const QString rest =
                m.captured(3).isEmpty() ? QString() : QStringLiteral(" WHERE ") + m.captured(3);
            const Result rows = run(QStringLiteral("SELECT %1, %2 FROM %3%4 FOR UPDATE")
                                        .arg(key, identifier(m.captured(5)), identifier(table), rest));
            const int n = PQntuples(rows.get());
            for (int i = 0; i < n; ++i) {
                const QByteArrayView value(PQgetvalue(rows.get(), i, 1), PQgetlength(rows.get(), i, 1));
                if ((*test)(value))
                    chosen << QString::fromLatin1(PQgetvalue(rows.get(), i, 0));
            }
        }
        int changed = 0;
        for (qsizetype at = 0; at < chosen.size(); at += KeysPerUpdate) {
            const QStringList part = chosen.mid(at, KeysPerUpdate);
            const Result r =
                run(QStringLiteral("UPDATE %1 SET %2 WHERE %3 IN (%4)")
                        .arg(identifier(table), m.captured(2), key, part.join(QLatin1Char(','))));
            changed += QByteArray(PQcmdTuples(r.get())).toInt();
        }
        if (own)
            commit();
        m_changes = changed;
    } catch (...) {
        if (own)
            rollback();
        throw;
    }
    return true;
}

void ServerBackend::vacuum() {
    QStringList tables;
    {
        const Result r =
            run(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = %1 ORDER BY tablename")
                    .arg(quoted(m_schema)));
        for (int i = 0; i < PQntuples(r.get()); ++i)
            tables << identifier(m_schema) + QLatin1Char('.') +
                          identifier(QString::fromUtf8(PQgetvalue(r.get(), i, 0)));
    }
    if (tables.isEmpty())
        return;
    // VACUUM runs alone, outside any transaction: the timeouts go first.
    const int wait = std::max(m_engine.lockWaitMs(), 1);
    runPlain(QStringLiteral("SET lock_timeout = %1").arg(wait).toUtf8().constData());
    runPlain(QStringLiteral("SET statement_timeout = 0").toUtf8().constData());
    runPlain((QStringLiteral("VACUUM (ANALYZE) ") + tables.join(QStringLiteral(", "))).toUtf8().constData());
}

} // namespace

QString serverKeyColumn(const QString& table) {
    static const QHash<QString, QString> keys = {
        {QStringLiteral("pdf"), QStringLiteral("pnum")},
        {QStringLiteral("cats"), QStringLiteral("rowid")},
        {QStringLiteral("catdef"), QStringLiteral("rowid")},
        {QStringLiteral("eattach"), QStringLiteral("rowid")},
        {QStringLiteral("alerts"), QStringLiteral("rowid")},
        {QStringLiteral("vkkeys"), QStringLiteral("rowid")},
        {QStringLiteral("catsecret"), QStringLiteral("rowid")},
    };
    return keys.value(table.toLower());
}

std::unique_ptr<Backend> openServerBackend(Engine& engine, const QString& connection) {
    return std::make_unique<ServerBackend>(engine, connection);
}

QString serverSchemaOf(const Backend& backend) {
    const auto* server = dynamic_cast<const ServerBackend*>(&backend);
    return server ? server->schema() : QString();
}

} // namespace vk::store
