/*
 * Defines the placeholder table and the merge. buildPlaceholders runs once behind
 * reportPlaceholders, and tokenAt builds its lookup set from that list on first use, so the list
 * alone decides which tokens are replaced. mergeTemplate splits the text into lines, and mergeLine
 * scans each line once, appending to a new string, so inserted text is never scanned again.
 */
#include "reports/ReportTemplate.h"

#include <QSet>
#include <QUrl>

namespace vk::reports {

namespace {

const QString UserToken = QStringLiteral("////USER\\\\\\\\");

// The order matters: legendLines moves only the last entry to the front, and reportValues takes
// the last entry as the user token.
QList<Placeholder> buildPlaceholders() {
    QList<Placeholder> list;
    auto add = [&list](int number, const char* meaning) {
        const QString token = QStringLiteral("_F%1!").arg(number, 2, 10, QLatin1Char('0'));
        list.append({token, token + QStringLiteral(" = ") + QString::fromUtf8(meaning)});
    };
    add(1, "Category");
    // The six value tokens _F02! to _F07! read "Field Value (1)" to "(6)", and the six caption
    // tokens _F08! to _F13! read "Field Caption (1)" to "(6)".
    for (int i = 1; i <= 6; ++i)
        list.append({QStringLiteral("_F%1!").arg(i + 1, 2, 10, QLatin1Char('0')),
                     QStringLiteral("_F%1! = Field Value (%2)").arg(i + 1, 2, 10, QLatin1Char('0')).arg(i)});
    for (int i = 1; i <= 6; ++i)
        list.append(
            {QStringLiteral("_F%1!").arg(i + 7, 2, 10, QLatin1Char('0')),
             QStringLiteral("_F%1! = Field Caption (%2)").arg(i + 7, 2, 10, QLatin1Char('0')).arg(i)});
    add(14, "Availability");
    add(18, "Update Date");
    add(19, "Updated By");
    add(20, "Current Date");
    add(21, "Current Time");
    add(24, "Employee Name");
    add(25, "Employee Account Name / Number");
    add(26, "Employee Title");
    add(27, "Employee Class");
    add(28, "Employee E-Mail Address");
    add(29, "Employee Work Telephone Number");
    add(30, "Employee Cellular / Pager Number");
    add(31, "Application Version");
    add(32, "Copyright");
    add(33, "Active Path");
    add(44, "Your Company Name");
    add(45, "Your Company Address (1)");
    add(46, "Your Company Address (2)");
    add(47, "Your Company City");
    add(48, "Your Company State / Province");
    add(49, "Your Company Zip Code");
    add(50, "Your Company Telephone Number");
    add(51, "Your Company Fax Number");
    add(52, "Your Web Site Address");
    add(53, "Administrator's Name");
    add(54, "Administrator's Telephone Number");
    add(55, "Support Number");
    add(56, "Support E-Mail Address");
    list.append({UserToken, UserToken + QStringLiteral(" = User Name")});
    return list;
}

// The listed token that starts at position at of line; empty when none does.
QString tokenAt(const QString& line, qsizetype at) {
    static const QSet<QString> listed = [] {
        QSet<QString> set;
        for (const Placeholder& p : reportPlaceholders())
            set.insert(p.token);
        return set;
    }();
    const QChar c = line.at(at);
    // Every listed underscore token is five characters long, so one five-character slice decides.
    // At "_F44!x" the slice "_F44!" matches, while "_F99!" and "_f44!" do not.
    if (c == QLatin1Char('_')) {
        const QString candidate = line.mid(at, 5);
        return listed.contains(candidate) ? candidate : QString();
    }
    if (c == QLatin1Char('/') && QStringView(line).mid(at).startsWith(UserToken))
        return UserToken;
    return {};
}

} // namespace

const QList<Placeholder>& reportPlaceholders() {
    static const QList<Placeholder> list = buildPlaceholders();
    return list;
}

QStringList legendLines() {
    QStringList lines;
    const QList<Placeholder>& all = reportPlaceholders();
    lines.append(all.last().legend);
    for (qsizetype i = 0; i + 1 < all.size(); ++i)
        lines.append(all.at(i).legend);
    return lines;
}

QString escapeHtml(const QString& text) {
    // Qt leaves the apostrophe alone; a value may stand in an attribute quoted either way.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

QString fileAddress(const QString& path) {
    return escapeHtml(QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()));
}

QString mergeLine(const QString& line, const TokenValues& values, const QString& ownHeader) {
    const QString header = ownHeader.isEmpty() ? QString() : fileAddress(ownHeader);
    QString out;
    out.reserve(line.size());
    qsizetype i = 0;
    while (i < line.size()) {
        if (const QString token = tokenAt(line, i); !token.isEmpty()) {
            out += escapeHtml(values.value(token));
            // Skips the whole token so none of its characters is copied as well.
            i += token.size();
        } else if (!header.isEmpty() && QStringView(line).mid(i).startsWith(StandardHeaderPicture)) {
            out += header;
            i += StandardHeaderPicture.size();
        } else {
            out += line.at(i);
            ++i;
        }
    }
    return out;
}

QString mergeTemplate(const QString& templateText, const TokenValues& values, const QString& ownHeader) {
    QStringList lines = templateText.split(QLatin1Char('\n'));
    // Drops the empty piece after a final newline. For example, "a\r\nb\n" splits into "a\r", "b"
    // and "", and merges to "a\r\nb\r\n". An empty template gives an empty page.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString page;
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        page += mergeLine(line, values, ownHeader);
        page += QStringLiteral("\r\n");
    }
    return page;
}

} // namespace vk::reports
