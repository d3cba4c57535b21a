#include "store/Repair.h"

#include "platform/Failure.h"
#include "platform/Logging.h"
#include "store/Compaction.h"
#include "store/Engine.h"
#include "store/FileWrites.h"
#include "store/Locations.h"
#include "store/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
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

// Rows written into the fresh file in transactions of Batch rows: one synced commit per row made a
// rebuild of a few thousand rows take a minute. The fresh file is nobody else's, so a batch holds no one
// up.
class BatchWriter {
public:
    static constexpr int Batch = 2000;
    explicit BatchWriter(Database& dst) : m_dst(dst) {}
    ~BatchWriter() {
        if (m_open)
            try {
                m_dst.execute(QStringLiteral("ROLLBACK"));
            } catch (...) {
                platform::traceSwallowed("BatchWriter rollback");
            }
    }
    BatchWriter(const BatchWriter&) = delete;
    BatchWriter& operator=(const BatchWriter&) = delete;

    // Writes the row the record set stands on, its fields from firstField on.
    void insert(const QString& table, const Recordset& rs, int firstField) {
        QStringList values;
        for (int i = firstField; i < rs.fieldCount(); ++i)
            values << literal(rs.field(i));
        const QString sql = QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                .arg(identifier(table), values.join(QLatin1Char(',')));
        if (!m_open) {
            m_dst.execute(QStringLiteral("BEGIN"));
            m_open = true;
        }
        m_dst.execute(sql);
        if (++m_pending >= Batch)
            commit();
    }
    void commit() {
        if (!m_open)
            return;
        m_dst.execute(QStringLiteral("COMMIT"));
        m_open = false;
        m_pending = 0;
    }

private:
    Database& m_dst;
    bool m_open = false;
    int m_pending = 0;
};

TableRescue copyTable(Database& src, Database& dst, const QString& table, const RepairProgress& progress,
                      const QString& step) {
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
    // Past a damaged page the rows are probed one by one, which needs to know where the table ends.
    const bool bounded = high.has_value() && last - first <= MaxProbedSpan;
    const qint64 total = bounded ? last - first + 1 : 0;
    qint64 reported = -1;
    auto report = [&](qint64 next, bool force = false) {
        if (!progress)
            return;
        const qint64 done = bounded ? std::clamp<qint64>(next - first, 0, total) : t.saved;
        if (force || done - reported >= 500) {
            progress(step, done, total);
            reported = done;
        }
    };
    BatchWriter writer(dst);
    // A failure while writing the fresh file is the rebuild's own and ends it; only reading is expected
    // to fail, at damaged pages.
    bool writing = false;
    auto write = [&](const Recordset& rs) {
        writing = true;
        writer.insert(table, rs, 1);
        writing = false;
        ++t.saved;
    };
    qint64 next = first; // the lowest row number not yet dealt with
    for (;;) {
        // Forward from next, as far as the pages can be read.
        try {
            Recordset rs(src, QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid >= %2 ORDER BY rowid")
                                  .arg(name)
                                  .arg(next));
            for (; !rs.eof(); rs.moveNext()) {
                const qint64 row = rs.field(0).toInteger();
                write(rs);
                next = row + 1;
                report(next);
            }
            break;
        } catch (const Failure&) {
            if (writing)
                throw;
            platform::traceSwallowed("copyTable pass");
        }
        if (!bounded) {
            ++t.lost; // the rest of the table cannot be reached
            break;
        }
        // Row by row past the damage: a damaged page costs only the rows on it. The pass goes on from
        // the first row that can be read again.
        bool readable = false;
        for (; next <= last && !readable; ++next) {
            try {
                Recordset rs(src,
                             QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid = %2").arg(name).arg(next));
                if (rs.eof())
                    continue;
                write(rs);
                readable = true;
            } catch (const Failure&) {
                if (writing)
                    throw;
                ++t.lost;
            }
            report(next + 1);
        }
        if (!readable)
            break;
    }
    writer.commit();
    report(last + 1, true);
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
                       const QString& tempName, const QDateTime& now, const RepairProgress& progress) {
    const QString path = joinPath(folder, fileName);
    const QString temp = joinPath(folder, tempName);
    FileRescue rescue;
    rescue.file = path;
    bool holding = false;
    try {
        // Other workstations' commits wait until the rebuilt file is in place: a row written to the
        // damaged file meanwhile would be lost with it. The hold has a connection of its own, so that the
        // errors of reading damaged pages cannot end it; nothing is written through it.
        Database lock(engine, path);
        Transaction hold(lock);
        holding = true;
        // Only now: before the lock, the file could be another workstation's rebuild in progress.
        QFile::remove(temp);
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
        // The fresh file is nobody's until it is renamed into place: it is synced once, when complete,
        // rather than at every commit.
        dst.execute(QStringLiteral("PRAGMA synchronous = OFF"));
        for (const SchemaItem& t : tables) {
            dst.execute(t.sql);
            rescue.tables.append(copyTable(src, dst, t.name, progress,
                                           QStringLiteral("Rebuilding %1: %2").arg(fileName, t.name)));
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
        // The damaged file's bytes as they are, with its permissions, under a name nobody else has.
        FileWriteOptions kept;
        kept.mode = permissionsOf(path, 0600);
        kept.replace = false;
        if (!copyWholeFile(path, rescue.keptAs, kept))
            throw Failure(Source, 3,
                          QStringLiteral("The damaged file could not be kept as '%1'").arg(rescue.keptAs));
        // One rename puts the rebuilt file in place; the damaged one stays under its dated name.
        const FileWrite placed = placeWholeFile(temp, path);
        if (placed.step == FileWrite::Step::Write)
            throw Failure(Source, 5,
                          QStringLiteral("The rebuilt file '%1' could not be written to the disk").arg(temp));
        if (!placed)
            throw Failure(Source, 4, QStringLiteral("The rebuilt file could not replace '%1'").arg(path));
    } catch (...) {
        if (holding)
            QFile::remove(temp);
        throw;
    }
    return rescue;
}

ServerCheck checkServerSite(Engine& engine, const QString& connection) {
    // What the site's tables must hold: the delivered files' tables and columns, made by the code that
    // makes them.
    QList<QPair<QString, QStringList>> wanted;
    {
        QTemporaryDir dir;
        if (!dir.isValid())
            throw Failure(Source, 6, QStringLiteral("No temporary folder for the server's check"));
        createDataDb(engine, dir.path());
        createSecurityDb(engine, dir.path());
        for (const QString& file : {DataDbFile, SecurityDbFile}) {
            Database db(engine, joinPath(dir.path(), file));
            QStringList tables;
            {
                Recordset rs(db,
                             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                            "NOT LIKE 'sqlite_%' ORDER BY name"));
                for (; !rs.eof(); rs.moveNext())
                    tables << rs.field(0).toString();
            }
            for (const QString& table : tables) {
                QStringList columns;
                Recordset rs(db, QStringLiteral("PRAGMA table_info(%1)").arg(identifier(table)));
                for (; !rs.eof(); rs.moveNext())
                    columns << rs.field(QStringLiteral("name")).toString();
                wanted.append({table, columns});
            }
            db.close();
        }
    }
    ServerCheck check;
    check.server = connection;
    Database server(engine, connection);
    // The server folds unquoted names to lower case.
    QHash<QString, QSet<QString>> have;
    {
        Recordset rs(server, QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                                            "WHERE table_schema = current_schema()"));
        for (; !rs.eof(); rs.moveNext())
            have[rs.field(0).toString().toLower()].insert(rs.field(1).toString().toLower());
    }
    for (const auto& [table, columns] : wanted) {
        const auto found = have.constFind(table.toLower());
        if (found == have.cend()) {
            check.missing << QStringLiteral("the table %1").arg(table);
            continue;
        }
        for (const QString& column : columns)
            if (!found->contains(column.toLower()))
                check.missing << QStringLiteral("the column %1 of the table %2").arg(column, table);
        Recordset rs(server, QStringLiteral("SELECT count(*) FROM %1").arg(table));
        check.rows.append({table, rs.eof() ? 0 : rs.field(0).toInteger()});
    }
    server.close();
    return check;
}

QString describeServerCheck(const ServerCheck& check) {
    QStringList lines;
    if (check.whole())
        lines << QStringLiteral(
            "The server's tables are whole: every table and column of the site is there.");
    else
        lines << QStringLiteral("The server's tables are not whole: the site's schema lacks %1. The server's "
                                "tables are not rebuilt here; restore them with the server's own tools or "
                                "from a backup.")
                     .arg(check.missing.join(QStringLiteral(", ")));
    for (const auto& [table, rows] : check.rows)
        lines << QStringLiteral("   %1: %2 rows").arg(table).arg(rows);
    return lines.join(QStringLiteral("\r\n"));
}

QList<RepairTarget> repairTargets(const QString& programFolder, const QString& activeBoxText, bool siteMode,
                                  const QString& siteFolder) {
    QString a = activeBoxText.trimmed();
    if (isServerLocation(a))
        return {{siteMode ? siteFolder : programFolder, PathsDbFile, QStringLiteral("zvkfpthX.mdb")},
                {a, QString(), QString()}};
    if (a.toUpper() == AppToken)
        a = programFolder;
    const QString p = siteMode ? a : programFolder;
    return {{p, PathsDbFile, QStringLiteral("zvkfpthX.mdb")},
            {a, DataDbFile, QStringLiteral("zvkdfscX.mdb")},
            {a, SecurityDbFile, QStringLiteral("zqvksecX.mdb")}};
}

void repairFiles(Engine& engine, const QList<RepairTarget>& targets, const QDateTime& now,
                 QList<FileRescue>& rebuilt, const RepairProgress& progress, QStringList* findings) {
    for (const RepairTarget& f : targets) {
        if (f.file.isEmpty() && isServerLocation(f.folder)) {
            if (progress)
                progress(QStringLiteral("Checking the server's tables"), 0, 0);
            const ServerCheck check = [&] {
                Engine::WaitScope wait(engine, CompactionLockWait);
                return checkServerSite(engine, f.folder);
            }();
            if (!check.whole())
                throw Failure(Source, 7, describeServerCheck(check));
            if (progress)
                progress(QStringLiteral("Compacting the server's tables"), 0, 0);
            CompactServerSite(engine, f.folder);
            if (findings)
                findings->append(describeServerCheck(check));
            continue;
        }
        if (progress)
            progress(QStringLiteral("Checking %1").arg(f.file), 0, 0);
        const QString verdict = [&] {
            Engine::WaitScope wait(engine, CompactionLockWait);
            return quickCheck(engine, joinPath(f.folder, f.file));
        }();
        if (verdict == QStringLiteral("ok")) {
            if (progress)
                progress(QStringLiteral("Compacting %1").arg(f.file), 0, 0);
            CompactFile(engine, f.folder, f.file);
        } else {
            rebuilt.append(salvageFile(engine, f.folder, f.file, f.temp, now, progress));
        }
    }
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
