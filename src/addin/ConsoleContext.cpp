/*
 * Reads the console's numbered collections, which arrive as variant lists with item 1 first, into
 * the add-in's host paths, user info and host flags. itemAt turns a 1-based number into an element
 * and treats an out-of-range number or an invalid variant as absent. itemText, itemByte and
 * itemDate then convert that element by its type, and each returns nothing when the element does
 * not fit. The copy functions apply these readers item by item: paths and flags skip whatever does
 * not read, while user info throws a Failure at the first missing or mistyped item.
 */
#include "addin/ConsoleContext.h"

#include "platform/Failure.h"

#include <QLocale>
#include <cmath>

namespace vk::addin {

namespace {

// The source named on every Failure raised in this file.
const QString Source = QStringLiteral("VORASTOR.CLSMAIN");

// Values that are collections or structures never read as a single text, even where Qt could
// stretch a conversion (a one-item string list, for instance).
bool isCompound(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
    case QMetaType::QByteArrayList:
    // A null value counts as compound too, so it never reads as an empty text.
    case QMetaType::Nullptr:
        return true;
    default:
        return false;
    }
}

// Turns the 1-based item number into an index. An n of 0, a negative n, an n past the list's size
// and an invalid variant all give null, so callers treat each of them as a missing item.
const QVariant* itemAt(const QVariantList& items, int n) {
    if (n < 1 || n > items.size())
        return nullptr;
    const QVariant& v = items.at(n - 1);
    return v.isValid() ? &v : nullptr;
}

// Gives the value rounded to an integer, when that lies in 0..255. Under half to even, 254.5 gives
// 254 and 3.5 gives 4. 255.5 rounds to 256 and is refused. -0.4 rounds to -0.0, which is not below
// 0.0, so it gives 0. NaN and infinity are refused before any rounding.
std::optional<quint8> byteOf(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = std::nearbyint(value); // the default rounding mode: half to even
    if (r < 0.0 || r > 255.0)
        return std::nullopt;
    return static_cast<quint8>(r);
}

// Tries the readers from strictest to loosest and returns the first valid reading. Spaces are
// trimmed first, so an all-blank text is no date.
std::optional<QDateTime> dateOfText(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A date-time first: the date reading would take the date part of one and drop its time.
    if (const QDateTime dt = QDateTime::fromString(text, Qt::ISODate); dt.isValid())
        return dt;
    // A plain ISO date becomes the start of that day.
    if (const QDate d = QDate::fromString(text, Qt::ISODate); d.isValid())
        return d.startOfDay();
    // Month first, as the console's default picture; day first only where month first cannot be meant.
    static const QStringList dateForms = {QStringLiteral("M/d/yyyy"), QStringLiteral("d/M/yyyy"),
                                          QStringLiteral("yyyy/M/d"), QStringLiteral("MMMM d, yyyy"),
                                          QStringLiteral("d MMMM yyyy")};
    // The empty first entry lets a date that has no time match before any time form is tried.
    static const QStringList timeForms = {QString(),
                                          QStringLiteral(" H:mm:ss"),
                                          QStringLiteral(" H:mm"),
                                          QStringLiteral(" h:mm:ss AP"),
                                          QStringLiteral(" h:mm AP"),
                                          QStringLiteral(" H:mm:ss.zzz")};
    const QLocale c = QLocale::c();
    // Every date form is paired with every time form in turn. "01/31/2015 14:05" fails M/d/yyyy
    // alone and with seconds, then matches with " H:mm". "31/01/2015" cannot be month first, so
    // d/M/yyyy takes it. The C locale keeps month names and AM/PM in English.
    for (const QString& dateForm : dateForms) {
        for (const QString& timeForm : timeForms) {
            const QDateTime dt = c.toDateTime(text, dateForm + timeForm);
            if (dt.isValid())
                return dt;
        }
    }
    return std::nullopt;
}

// An empty what reports the item as missing; any other text names the type the item failed to read
// as.
[[noreturn]] void failItem(int n, const QString& what) {
    if (what.isEmpty())
        throw Failure(Source, 5,
                      QStringLiteral("Invalid procedure call or argument: item %1 is missing").arg(n));
    throw Failure(Source, 13, QStringLiteral("Type mismatch: item %1 is not %2").arg(n).arg(what));
}

} // namespace

std::optional<QString> itemText(const QVariantList& items, int n) {
    const QVariant* v = itemAt(items, n);
    if (!v || isCompound(*v) || !v->canConvert<QString>())
        return std::nullopt;
    // A Char or SChar variant holding 65 would become the character "A" through toString; here it
    // becomes the text "65".
    switch (v->typeId()) {
    case QMetaType::Char:
    case QMetaType::SChar:
        return QString::number(v->toInt()); // a byte reads as its number, not as a character
    case QMetaType::UChar:
        return QString::number(v->toUInt());
    default:
        return v->toString();
    }
}

// Only types that can be range-checked are accepted: booleans, integers of every width, floating
// values and numeric texts. A date, a list or anything else gives nothing.
std::optional<quint8> itemByte(const QVariantList& items, int n) {
    const QVariant* v = itemAt(items, n);
    if (!v)
        return std::nullopt;
    switch (v->typeId()) {
    case QMetaType::Bool:
        // True is -1 as a number, which is no byte.
        return v->toBool() ? std::nullopt : std::optional<quint8>(0);
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong: {
        // Signed kinds are read as 64 bits, so -1 is refused instead of wrapping round to 255.
        const qlonglong i = v->toLongLong();
        if (i < 0 || i > 255)
            return std::nullopt;
        return static_cast<quint8>(i);
    }
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = v->toULongLong();
        if (u > 255)
            return std::nullopt;
        return static_cast<quint8>(u);
    }
    case QMetaType::Float:
    case QMetaType::Double:
        return byteOf(v->toDouble());
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        // Texts are trimmed and read with the C locale, so " 12.5 " is 12.5, which byteOf rounds
        // to 12.
        const double d = QLocale::c().toDouble(v->toString().trimmed(), &ok);
        if (!ok)
            return std::nullopt;
        return byteOf(d);
    }
    default:
        return std::nullopt;
    }
}

// Date and date-time values are used when valid, and a date becomes the start of its day. Texts go
// through dateOfText. Every other type gives nothing, numbers included.
std::optional<QDateTime> itemDate(const QVariantList& items, int n) {
    const QVariant* v = itemAt(items, n);
    if (!v)
        return std::nullopt;
    switch (v->typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v->toDateTime();
        return dt.isValid() ? std::optional<QDateTime>(dt) : std::nullopt;
    }
    case QMetaType::QDate: {
        const QDate d = v->toDate();
        return d.isValid() ? std::optional<QDateTime>(d.startOfDay()) : std::nullopt;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return dateOfText(v->toString());
    default:
        return std::nullopt;
    }
}

// Each value is stored at the item's own number, not at n − 1.
void copyHostPaths(HostPaths& paths, const QVariantList& items) {
    for (int n = 1; n <= 8; ++n) {
        if (const auto text = itemText(items, n))
            paths.item[static_cast<std::size_t>(n)] = *text;
    }
}

// Absence is checked before type, so a missing item raises the missing-item failure and a present
// but unreadable one raises the type mismatch. A list of 16 items stores items 1 to 16 and then
// fails at item 17.
void copyUserInfo(UserInfo& user, const QVariantList& items) {
    for (int n = 1; n <= 17; ++n) {
        if (n > items.size() || !items.at(n - 1).isValid())
            failItem(n, {});
        // Item 15 is stored only in date15, and its text slot keeps its old value.
        if (n == 15) {
            const auto date = itemDate(items, n);
            if (!date)
                failItem(n, QStringLiteral("a date"));
            user.date15 = *date;
        } else {
            const auto text = itemText(items, n);
            if (!text)
                failItem(n, QStringLiteral("a text"));
            user.item[static_cast<std::size_t>(n)] = *text;
        }
    }
}

// Items 5 to 7 go to the byte slots and the rest to the text slots, each keyed by its number. An
// item that does not read leaves its slot unchanged.
void copyHostFlags(HostFlags& flags, const QVariantList& items) {
    for (int n = 1; n <= 11; ++n) {
        if (n >= 5 && n <= 7) {
            if (const auto byte = itemByte(items, n))
                flags.byte[static_cast<std::size_t>(n)] = *byte;
        } else if (const auto text = itemText(items, n)) {
            flags.text[static_cast<std::size_t>(n)] = *text;
        }
    }
}

} // namespace vk::addin
