#include "store/Repair.h"

#include "platform/Failure.h"
#include "platform/Logging.h"
#include "store/Engine.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <optional>

namespace vk::store {

namespace {

const QString Source = QStringLiteral("Repair");
// Beyond this span of row numbers the rows are read in one pass rather than one by one.
constexpr qint64 MaxProbedSpan = 2'000'000;

struct SchemaItem {
    QString type;
    QString name;
    QString sql;
};

QString literal(const Value& v) {
    if (v.isNull())
        return QStringLiteral("NULL");
    const QVariant& q = v.variant();
    switch (q.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return q.toString();
    case QMetaType::QByteArray:
        return QStringLiteral("X'%1'").arg(QString::fromLatin1(q.toByteArray().toHex()));
    default:
        return quoted(q.toString());
    }
}

QString identifier(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

void insertRow(Database& dst, const QString& table, const Recordset& rs) {
    QStringList values;
    for (int i = 0; i < rs.fieldCount(); ++i)
        values << literal(rs.field(i));
    dst.execute(
        QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(identifier(table), values.join(QLatin1Char(','))));
}

TableRescue copyTable(Database& src, Database& dst, const QString& table) {
    TableRescue t{table, 0, 0};
    // Each bound alone descends one edge of the table's tree; asked together they would read it all.
    bool unreachable = false;
    auto bound = [&](const QString& sql) -> std::optional<qint64> {
        try {
            Recordset rs(src, sql);
            if (!rs.eof() && !rs.field(0).isNull())
                return rs.field(0).toInteger();
        } catch (...) {
            platform::traceSwallowed("copyTable bound");
            unreachable = true;
        }
        return std::nullopt;
    };
    const QString name = identifier(table);
    const std::optional<qint64> low = bound(QStringLiteral("SELECT min(rowid) FROM %1").arg(name));
    std::optional<qint64> high = bound(QStringLiteral("SELECT max(rowid) FROM %1").arg(name));
    if (!high && unreachable) // the last key given, when the table counts its keys
        high = bound(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ") + quoted(table));
    if (!low && !high && !unreachable)
        return t; // empty
    const qint64 first = low.value_or(1);
    const qint64 last = high.value_or(first - 1);
    const bool bounded = high.has_value() && last - first <= MaxProbedSpan;
    if (bounded) {
        // Row by row: a damaged page costs only the rows on it.
        for (qint64 r = first; r <= last; ++r) {
            try {
                Recordset rs(
                    src, QStringLiteral("SELECT * FROM %1 WHERE rowid = %2").arg(identifier(table)).arg(r));
                if (rs.eof())
                    continue;
                insertRow(dst, table, rs);
                ++t.saved;
            } catch (...) {
                ++t.lost;
            }
        }
        return t;
    }
    // One pass up to the first damage; the rest of the table cannot be reached.
    try {
        Recordset rs(src, QStringLiteral("SELECT * FROM %1").arg(identifier(table)));
        for (; !rs.eof(); rs.moveNext()) {
            insertRow(dst, table, rs);
            ++t.saved;
        }
    } catch (...) {
        ++t.lost;
    }
    return t;
}

} // namespace

QString quickCheck(Engine& engine, const QString& path) {
    if (!QFileInfo(path).isFile())
        throw Failure(Source, 3024, QStringLiteral("Could not find file '%1'").arg(path));
    Database db(engine, path);
    // The schema must be readable, or nothing can be saved.
    { Recordset probe(db, QStringLiteral("SELECT count(*) FROM sqlite_master")); }
    try {
        Recordset check(db, QStringLiteral("PRAGMA quick_check"));
        return check.eof() ? QStringLiteral("no answer") : check.field(0).toString();
    } catch (const Failure& f) {
        return f.description();
    }
}

FileRescue salvageFile(Engine& engine, const QString& folder, const QString& fileName,
                       const QString& tempName, const QDateTime& now) {
    const QString path = joinPath(folder, fileName);
    const QString temp = joinPath(folder, tempName);
    FileRescue rescue;
    rescue.file = path;
    QFile::remove(temp);
    try {
        // Other workstations' commits wait until the rebuilt file is in place: a row written to the
        // damaged file meanwhile would be lost with it. The hold has a connection of its own, so that the
        // errors of reading damaged pages cannot end it; nothing is written through it.
        Database lock(engine, path);
        Transaction hold(lock);
        Database src(engine, path);
        QList<SchemaItem> tables;
        QList<SchemaItem> others;
        {
            Recordset rs(src,
                         QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND "
                                        "name NOT LIKE 'sqlite_%'"));
            for (; !rs.eof(); rs.moveNext()) {
                SchemaItem item{rs.field(0).toString(), rs.field(1).toString(), rs.field(2).toString()};
                (item.type == QStringLiteral("table") ? tables : others).append(item);
            }
        }
        Database dst = Database::create(engine, temp);
        for (const SchemaItem& t : tables) {
            dst.execute(t.sql);
            rescue.tables.append(copyTable(src, dst, t.name));
        }
        for (const SchemaItem& o : others)
            dst.execute(o.sql);
        // Keys once given are not given again.
        try {
            Recordset seq(src, QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
            for (; !seq.eof(); seq.moveNext())
                dst.execute(QStringLiteral("UPDATE sqlite_sequence SET seq = %1 WHERE name = %2 AND seq < %1")
                                .arg(seq.field(1).toInteger())
                                .arg(quoted(seq.field(0).toString())));
        } catch (...) {
            platform::traceSwallowed("salvageFile sequence");
        }
        dst.close();
        const QFileInfo info(path);
        rescue.keptAs =
            joinPath(folder, info.completeBaseName() + QStringLiteral("-damaged-") +
                                 now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".mdb"));
        if (!QFile::copy(path, rescue.keptAs))
            throw Failure(Source, 3,
                          QStringLiteral("The damaged file could not be kept as '%1'").arg(rescue.keptAs));
        // One rename puts the rebuilt file in place; the damaged one stays under its dated name.
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
            throw Failure(Source, 4, QStringLiteral("The rebuilt file could not replace '%1'").arg(path));
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    return rescue;
}

QString describeRescue(const FileRescue& rescue) {
    QStringList lines;
    lines << QStringLiteral("%1 was damaged and has been rebuilt; the damaged file is kept as %2.")
                 .arg(rescue.file, rescue.keptAs);
    for (const TableRescue& t : rescue.tables)
        lines << QStringLiteral("   %1: %2 rows saved, %3 lost").arg(t.table).arg(t.saved).arg(t.lost);
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace vk::store
