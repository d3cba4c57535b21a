/*
 * Holds the pure rules for one entry row of the PDF table. encodeEntry encodes the editor's values
 * through the console component into a StoredEntry. insertStatement and updateStatements then
 * quote that record into SQL by the column order columnNames gives. On the read side, readValue
 * and shownDescription turn decoded text back into what the screens show. isPublic and
 * entryVisible decide who may see a row, shownChangeDate formats the stamp, and rulesFor maps a
 * role to the buttons it gets.
 */
#include "entries/EntryRecord.h"

#include "admin/RoleRules.h"
#include "automation/Components.h"
#include "categories/Categories.h"
#include "platform/DatePicture.h"
#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/Retry.h"

#include <algorithm>

namespace vk::entries {

// The names follow the Column enum one for one, and both statement builders index them by Column,
// so the enum and this array must change together.
const std::array<QString, ColumnCount>& columnNames() {
    static const std::array<QString, ColumnCount> names = {
        QStringLiteral("PDF1"), QStringLiteral("PDF2"), QStringLiteral("PDF3"), QStringLiteral("PDF4"),
        QStringLiteral("PDF5"), QStringLiteral("PDF6"), QStringLiteral("sCat"), QStringLiteral("sAvl"),
        QStringLiteral("dtLU"), QStringLiteral("dtLB")};
    return names;
}

QString availabilityText(bool isPrivate) {
    return isPrivate ? QStringLiteral("1") : QStringLiteral("0");
}

// For example, 14:05:09 on 3 July 2024 gives "07/03/2024 02:05:09 pm", and the date is always
// month first.
QString stampOf(const QDateTime& when) {
    return platform::formatDatePicture(QStringLiteral("MM/dd/yyyy"), when) + QLatin1Char(' ') +
           platform::formatDatePicture(QStringLiteral("hh:mm:ss am/pm"), when);
}

QString nowStamp(const store::StoreContext& ctx) {
    return stampOf(ctx.clock.now());
}

// The four texts category, account, stamp and availability are encoded as given. Only description,
// fields and notes pass through toStored first.
StoredEntry encodeEntry(automation::HostComponent& host, const EntryValues& values, const QString& account,
                        const QString& stamp) {
    using categories::toStored;
    StoredEntry s;
    s[PDF1] = host.ecode(toStored(values.description));
    // The four fields land in PDF2 to PDF5 in order; the notes go to PDF6.
    for (std::size_t i = 0; i < values.fields.size(); ++i)
        s[PDF2 + i] = host.ecode(toStored(values.fields[i]));
    s[PDF6] = host.ecode(toStored(values.notes));
    s[sCat] = host.ecode(values.category);
    s[dtLB] = host.ecode(account);
    s[dtLU] = host.ecode(stamp);
    s[sAvl] = host.ecode(availabilityText(values.isPrivate));
    return s;
}

QString insertStatement(const StoredEntry& stored) {
    QString sql = QStringLiteral(
        "Insert into PDF (PDF1, PDF2, PDF3, PDF4, PDF5, PDF6, sCat, sAvl, dtLU, dtLB) values(");
    // Commas go only between values, and each value is wrapped by store::quoted.
    for (int c = 0; c < ColumnCount; ++c) {
        if (c > 0)
            sql += QLatin1Char(',');
        sql += store::quoted(stored[static_cast<std::size_t>(c)]);
    }
    return sql + QLatin1Char(')');
}

// There is one statement per column, each ending in the same where clause. For key 42, the first
// is "Update PDF set PDF1 = …" followed by " where pNum = 42".
QStringList updateStatements(qint64 key, const StoredEntry& stored) {
    QStringList out;
    const QString where = QStringLiteral(" where pNum = ") + QString::number(key);
    for (int c = 0; c < ColumnCount; ++c)
        out.append(QStringLiteral("Update PDF set ") + columnNames()[static_cast<std::size_t>(c)] +
                   QStringLiteral(" = ") + store::quoted(stored[static_cast<std::size_t>(c)]) + where);
    return out;
}

// The text is trimmed first, so " 42 " reads as 42. An empty text, "abc" or "4.2" throws instead.
qint64 entryKey(const QString& key) {
    bool ok = false;
    const qint64 n = key.trimmed().toLongLong(&ok);
    if (!ok)
        throw Failure(QStringLiteral("Vorakeep"), 3075,
                      QStringLiteral("No entry is selected, or its key '%1' is not a number").arg(key));
    return n;
}

QString readValue(automation::HostComponent& host, const QString& stored) {
    return categories::fromStored(host.dcode(stored));
}

QString shownDescription(const QString& decoded) {
    // Most descriptions are ASCII: then there is nothing of the stored form to undo (its two signs are
    // not ASCII), the blanks are the ASCII ones and letter case is a to z alone. One copy does it, where
    // the general way makes three passes, the last through the Unicode tables; every listed entry pays it.
    const QStringView text(decoded);
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
    if (!ascii)
        return categories::fromStored(decoded).trimmed().toUpper();
    // The blanks are the space and codes 9 to 13 (tab through carriage return), the ASCII set that
    // QString::trimmed also removes.
    const auto blank = [](QChar c) { return c.unicode() == u' ' || (c.unicode() >= 9 && c.unicode() <= 13); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    // The buffer is left uninitialized because the loop writes every one of its end - begin
    // characters.
    QString shown(end - begin, Qt::Uninitialized);
    QChar* out = shown.data();
    // Subtracting 32 maps a to z onto A to Z; other characters are copied as they are. "  gmail "
    // gives "GMAIL".
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = text[i].unicode();
        *out++ = QChar(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c);
    }
    return shown;
}

bool isPublic(const QString& availability) {
    return store::leadingNumber(availability) == 0.0;
}

bool entryVisible(const QString& availability, const QString& owner, const QString& account) {
    // The owner and account are compared exactly, letter case included.
    return isPublic(availability) || owner == account;
}

QString shownChangeDate(const QString& stamp, const QString& dateFormat, bool monthFirst) {
    const QDateTime when = platform::parseMonthFirstStamp(stamp);
    // An unparsable stamp or an empty picture returns the stored stamp untouched.
    if (!when.isValid() || dateFormat.isEmpty())
        return stamp;
    if (monthFirst)
        return platform::formatDatePicture(dateFormat, when);
    // Other pictures go through the month-first text first, which drops the time of day.
    const QString monthFirstText = platform::formatDatePicture(QStringLiteral("MM/DD/YYYY"), when);
    return platform::formatDatePicture(dateFormat, platform::parseMonthFirstStamp(monthFirstText));
}

// The values fill ButtonRules in member order: add, edit, remove, print, lastChangeShown,
// categoryEditor.
ButtonRules rulesFor(const QString& role, const store::AdminOptions& options) {
    return {admin::mayAdd(role, options),         admin::mayEdit(role, options),
            admin::mayDelete(role, options),      admin::mayPrint(role, options),
            admin::seesLastChange(role, options), admin::mayOpenCategoryEditor(role, options)};
}

} // namespace vk::entries
