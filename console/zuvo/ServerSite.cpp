#include "ServerSite.h"

#include "CommandError.h"
#include "FieldCodec.h"
#include "SiteKey.h"
#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/Locations.h"
#include "store/Schema.h"
#include "store/TableCopy.h"

#include <QFileInfo>
#include <QStringList>

namespace zuvo {

namespace {

using vk::store::Database;
using vk::store::joinPath;
using vk::store::quoted;
using vk::store::Recordset;

// The entries' columns that hold values encoded with the site's key.
const QStringList& encodedEntryColumns() {
    static const QStringList columns = {
        QStringLiteral("PDF1"), QStringLiteral("PDF2"), QStringLiteral("PDF3"), QStringLiteral("PDF4"),
        QStringLiteral("PDF5"), QStringLiteral("PDF6"), QStringLiteral("sCat"), QStringLiteral("sAvl"),
        QStringLiteral("dtLU"), QStringLiteral("dtLB")};
    return columns;
}

void setDataLocation(vk::store::Engine& engine, const QString& folder, const QString& location) {
    Database paths(engine, joinPath(folder, vk::store::PathsDbFile));
    paths.execute(QStringLiteral("Update sysPaths set ActivePT = %1").arg(quoted(location)));
    paths.close();
}

// Copies every row of one table of a site file into the server's table of the same name (made when the
// server lacks it, as a table of text columns), replacing the rows the server's new site was given.
qint64 copyTable(Database& from, Database& to, const QString& table, const QStringList& columns) {
    if (!to.hasTable(table)) {
        QList<vk::store::FieldDefinition> fields;
        for (const QString& c : columns)
            fields.append({c, 255, true});
        to.createTable(table, fields);
    }
    to.execute(QStringLiteral("Delete * from %1").arg(table));
    return vk::store::copyRows(from, to, table, columns);
}

// Every encoded value of the entries on the server, decoded with the site's key: the count of values.
qint64 decodeEveryEntry(Database& server, FieldCodec& codec) {
    Recordset rs = server.openRecordset(
        QStringLiteral("SELECT %1 from PDF").arg(encodedEntryColumns().join(QStringLiteral(", "))));
    qint64 decoded = 0;
    for (; !rs.eof(); rs.moveNext())
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const QString code = rs.field(i).toString();
            if (code.isEmpty())
                continue;
            codec.decode(code); // throws for a value the key does not open
            ++decoded;
        }
    rs.close();
    return decoded;
}

// The site's schema on the server, made empty of rows the site's own would replace; refuses a schema
// that holds a site already.
void prepareServer(vk::store::Engine& engine, const QString& connection) {
    if (!vk::store::isServerLocation(connection))
        throw CommandError{
            QStringLiteral("'%1' is not a connection string of a database server").arg(connection)};
    {
        Database server(engine, connection);
        const bool taken = server.hasTable(QStringLiteral("PDF"));
        server.close();
        if (taken)
            throw CommandError{
                QStringLiteral(
                    "The server's schema for '%1' holds a site's tables already; nothing was changed")
                    .arg(connection)};
    }
    vk::store::createServerSite(engine, connection);
}

} // namespace

void placeDataOnServer(vk::store::Engine& engine, const QString& folder, const QString& connection) {
    prepareServer(engine, connection);
    try {
        setDataLocation(engine, folder, connection);
    } catch (...) {
        dropServerTables(engine, connection);
        throw;
    }
}

void dropServerTables(vk::store::Engine& engine, const QString& connection) noexcept {
    try {
        Database server(engine, connection);
        QStringList tables;
        {
            Recordset rs = server.openRecordset(
                QStringLiteral("SELECT tablename from pg_tables where schemaname = current_schema()"));
            for (; !rs.eof(); rs.moveNext())
                tables.append(rs.field(0).toString());
        }
        for (const QString& t : tables)
            server.execute(QStringLiteral("DROP TABLE IF EXISTS \"%1\"")
                               .arg(QString(t).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
        server.close();
    } catch (...) {
        // What is left is refused by the next creation with a clear message; nothing else depends on it.
    }
}

QString migrateSite(vk::store::Engine& engine, const QString& folder, const QString& connection) {
    const QString dataFile = joinPath(folder, vk::store::DataDbFile);
    const QString securityFile = joinPath(folder, vk::store::SecurityDbFile);
    if (!QFileInfo(dataFile).isFile() || !QFileInfo(securityFile).isFile())
        throw CommandError{QStringLiteral("'%1' holds no folder site's data (no %2 or %3)")
                               .arg(folder, vk::store::DataDbFile, vk::store::SecurityDbFile)};
    if (const QString already = vk::store::siteDataServer(engine, folder); !already.isEmpty())
        throw CommandError{
            QStringLiteral("The site in '%1' keeps its data on '%2' already; nothing was changed")
                .arg(folder, already)};
    FieldCodec codec(loadSiteKey(engine, folder));
    prepareServer(engine, connection);
    qint64 entries = 0;
    qint64 rows = 0;
    qint64 decoded = 0;
    try {
        Database server(engine, connection);
        Database data(engine, dataFile);
        Database security(engine, securityFile);
        {
            vk::store::Transaction tx(server);
            QStringList copiedTables;
            for (Database* file : {&data, &security}) {
                for (const auto& [table, columns] : vk::store::tablesOfFile(*file)) {
                    // One schema holds both files' tables: a name in both would lose the first copy.
                    if (copiedTables.contains(table, Qt::CaseInsensitive))
                        throw CommandError{QStringLiteral("The table %1 is in both the data and the security "
                                                          "database; nothing was changed")
                                               .arg(table)};
                    copiedTables.append(table);
                    const qint64 copied = copyTable(*file, server, table, columns);
                    const qint64 there = vk::store::countRows(server, table);
                    if (there != copied || vk::store::countRows(*file, table) != copied)
                        throw CommandError{
                            QStringLiteral("The server holds %1 rows of %2 where the site holds %3; "
                                           "nothing was changed")
                                .arg(there)
                                .arg(table)
                                .arg(copied)};
                    rows += copied;
                    if (table.compare(QLatin1String("PDF"), Qt::CaseInsensitive) == 0)
                        entries = copied;
                }
            }
            // New entries continue after the copied keys.
            vk::store::continueEntryKeys(server);
            decoded = decodeEveryEntry(server, codec);
            tx.commit();
        }
        security.close();
        data.close();
        server.close();
        // Only now, with every row there and readable, does the site look for its data on the server.
        setDataLocation(engine, folder, connection);
    } catch (const vk::Failure& f) {
        dropServerTables(engine, connection);
        throw CommandError{
            QStringLiteral("The site's data could not be copied to '%1': %2; nothing was changed")
                .arg(connection, f.description())};
    } catch (...) {
        dropServerTables(engine, connection);
        throw;
    }
    return QStringLiteral(
               "Copied %1 entries (%2 rows in all, %3 values decoded with the site's key) to '%4'; "
               "the site keeps its data there now, and its files are as they were")
        .arg(entries)
        .arg(rows)
        .arg(decoded)
        .arg(connection);
}

} // namespace zuvo
