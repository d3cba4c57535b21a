// The one place where the system's SQL texts become what an engine reads.
//
// Both kinds: "Delete * from T" loses its "*".
// The server, besides, reads:
//   [Name]              -> "name"           (a bracketed name; the server folds plain names to lower case)
//   #m/d/yyyy#          -> '(yyyy-mm-dd)'   (a date literal, month first, as text: dates are stored as text)
//   Select @@Identity   -> SELECT lastval() (the key the last insert was given)
//   Insert into T ...   -> ... RETURNING k  (k the auto-number of the site's tables: pNum for PDF, the
//                                             row number rowid elsewhere; the engine keeps it for
//                                             lastInsertId)
// Comparisons without regard to letter case need no rewriting: the server's text columns are citext,
// as the files' are COLLATE NOCASE. Text between single quotes is never touched.

#include "store/Backend.h"

#include <QRegularExpression>

namespace vk::store {

namespace {

// Applies rewrite to every stretch of sql that lies outside single-quoted text.
template <typename Rewrite> QString outsideQuotes(const QString& sql, Rewrite rewrite) {
    QString out;
    out.reserve(sql.size() + 16);
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const qsizetype quote = sql.indexOf(QLatin1Char('\''), i);
        const qsizetype plainEnd = quote < 0 ? n : quote;
        out += rewrite(sql.mid(i, plainEnd - i));
        if (quote < 0)
            break;
        // The quoted text, with its doubled apostrophes, up to and with its closing quote.
        qsizetype j = quote + 1;
        for (;;) {
            if (j >= n)
                break;
            if (sql[j] == QLatin1Char('\'')) {
                if (j + 1 < n && sql[j + 1] == QLatin1Char('\'')) {
                    j += 2;
                    continue;
                }
                ++j;
                break;
            }
            ++j;
        }
        out += sql.mid(quote, j - quote);
        i = j;
    }
    return out;
}

QString serverPlain(const QString& plain) {
    static const QRegularExpression bracketed(QStringLiteral("\\[([^\\]]+)\\]"));
    static const QRegularExpression date(QStringLiteral("#(\\d{1,2})/(\\d{1,2})/(\\d{4})#"));
    static const QRegularExpression identity(QStringLiteral("@@identity\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString out = plain;
    for (auto m = bracketed.match(out); m.hasMatch(); m = bracketed.match(out, m.capturedStart())) {
        QString name = m.captured(1).toLower();
        name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        out.replace(m.capturedStart(), m.capturedLength(), QLatin1Char('"') + name + QLatin1Char('"'));
    }
    for (auto m = date.match(out); m.hasMatch(); m = date.match(out, m.capturedStart() + 12)) {
        const QString iso = QStringLiteral("'%1-%2-%3'")
                                .arg(m.captured(3))
                                .arg(m.captured(1).toInt(), 2, 10, QLatin1Char('0'))
                                .arg(m.captured(2).toInt(), 2, 10, QLatin1Char('0'));
        out.replace(m.capturedStart(), m.capturedLength(), iso);
    }
    out.replace(identity, QStringLiteral("lastval()"));
    return out;
}

} // namespace

QString translateSql(const QString& sql, Dialect dialect) {
    static const QRegularExpression deleteStar(QStringLiteral("^(\\s*delete)\\s+\\*\\s+(from\\b)"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    out.replace(deleteStar, QStringLiteral("\\1 \\2"));
    if (dialect == Dialect::SqlCipher)
        return out;
    out = outsideQuotes(out, serverPlain);
    static const QRegularExpression insert(QStringLiteral("^\\s*insert\\s+into\\s+\"?(\\w+)\"?"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (const auto m = insert.match(out); m.hasMatch()) {
        const QString key = serverKeyColumn(m.captured(1));
        if (!key.isEmpty()) {
            while (out.endsWith(QLatin1Char(';')) || out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            out += QStringLiteral(" RETURNING ") + key;
        }
    }
    return out;
}

bool isServerLocation(const QString& location) {
    const QString t = location.trimmed();
    if (t.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive) ||
        t.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive))
        return true;
    // A keyword string: "service=NAME", "host=... dbname=...". A folder never holds "word=" at its start
    // or after a blank.
    static const QRegularExpression keyword(QStringLiteral("(?:^|\\s)(service|host|hostaddr|dbname)\\s*="),
                                            QRegularExpression::CaseInsensitiveOption);
    return !t.startsWith(QLatin1Char('/')) && keyword.match(t).hasMatch();
}

} // namespace vk::store
