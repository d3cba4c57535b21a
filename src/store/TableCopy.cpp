#include "store/TableCopy.h"

namespace vk::store {

namespace {

// Wraps a name in double quotes, doubling any quote inside it: a table named a"b becomes "a""b".
QString identifier(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString literalOf(const Value& v) {
    if (v.isNull())
        return QStringLiteral("NULL");
    // Only integers and doubles go bare, as QVariant's text; every other type is quoted from
    // Value::toString.
    switch (v.variant().typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return v.variant().toString();
    default:
        return quoted(v.toString());
    }
}

} // namespace

TableColumns tablesOfFile(Database& file) {
    TableColumns tables;
    QStringList names;
    {
        Recordset rs =
            file.openRecordset(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                              "NOT LIKE 'sqlite_%' ORDER BY name"));
        for (; !rs.eof(); rs.moveNext())
            names << rs.field(0).toString();
    }
    for (const QString& table : names) {
        QStringList columns;
        // table_info gives one row per column in declaration order; only each row's name field is
        // kept.
        Recordset rs = file.openRecordset(QStringLiteral("PRAGMA table_info(%1)").arg(identifier(table)));
        for (; !rs.eof(); rs.moveNext())
            columns << rs.field(QStringLiteral("name")).toString();
        tables.append({table, columns});
    }
    return tables;
}

qint64 copyRows(Database& from, Database& to, const QString& table, const QStringList& columns) {
    const QString list = columns.join(QStringLiteral(", "));
    // The head is built once and each row appends its literals: columns a, b with a row 1, x give
    // Insert into T (a, b) values (1, 'x').
    const QString head = QStringLiteral("Insert into %1 (%2) values (").arg(table, list);
    Recordset rs = from.openRecordset(QStringLiteral("Select %1 from %2").arg(list, table));
    qint64 rows = 0;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList values;
        for (int i = 0; i < rs.fieldCount(); ++i)
            values << literalOf(rs.field(i));
        to.execute(head + values.join(QStringLiteral(", ")) + QLatin1Char(')'));
        ++rows;
    }
    rs.close();
    return rows;
}

qint64 countRows(Database& db, const QString& table) {
    Recordset rs = db.openRecordset(QStringLiteral("Select count(*) from %1").arg(table));
    // A query that yields no row counts as zero rather than reading a field that is not there.
    const qint64 n = rs.eof() ? 0 : rs.field(0).toInteger();
    rs.close();
    return n;
}

void continueEntryKeys(Database& server) {
    // With false as the third argument, the next nextval returns the given value itself: with
    // max(pNum) at 41 the next entry gets 42, and an empty PDF table starts at 1.
    Recordset next =
        server.openRecordset(QStringLiteral("SELECT setval(pg_get_serial_sequence('pdf', 'pnum'), "
                                            "coalesce((SELECT max(pNum) FROM PDF), 0) + 1, false)"));
    next.close();
}

} // namespace vk::store
