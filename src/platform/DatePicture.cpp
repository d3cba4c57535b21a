/*
 * Formats dates through letter pictures and reads month-first stamps. tokenize splits a picture
 * into runs of one letter, literal text and am/pm markers. It then turns short "m" runs next to
 * hours or seconds into minutes. formatDatePicture writes each token from the date and time.
 * parseMonthFirstStamp is separate: a single regular expression plus QDate and QTime validity
 * checks.
 */
#include "platform/DatePicture.h"

#include <QLocale>
#include <QRegularExpression>
#include <vector>

namespace vk::platform {

namespace {

enum class Kind { Literal, Day, Month, Minute, Year, Hour12, Hour24, Second, Marker };

struct Token {
    Kind kind;
    int length = 0; // letters in the run
    QString text;   // the literal, or the marker as written ("am/pm", "A/P")
};

// Compares without regard to case: len 5 against "am/pm", any other len against "a/p". A part that
// would run past the end never matches.
bool isMarkerAt(const QString& picture, qsizetype i, qsizetype len) {
    if (i + len > picture.size())
        return false;
    const QString part = picture.mid(i, len).toLower();
    return part == (len == 5 ? QStringLiteral("am/pm") : QStringLiteral("a/p"));
}

// Markers are tried before letters so that the "m" in "am/pm" is not read as a month.
std::vector<Token> tokenize(const QString& picture) {
    std::vector<Token> tokens;
    const qsizetype n = picture.size();
    qsizetype i = 0;
    // Consecutive literal characters merge into one token, so ", " stays a single Literal.
    auto literal = [&tokens](QChar c) {
        if (tokens.empty() || tokens.back().kind != Kind::Literal)
            tokens.push_back({Kind::Literal, 0, {}});
        tokens.back().text += c;
    };
    while (i < n) {
        if (isMarkerAt(picture, i, 5) || isMarkerAt(picture, i, 3)) {
            const qsizetype len = isMarkerAt(picture, i, 5) ? 5 : 3;
            tokens.push_back({Kind::Marker, 0, picture.mid(i, len)});
            i += len;
            continue;
        }
        const QChar c = picture[i];
        Kind kind = Kind::Literal;
        switch (c.unicode()) {
        case 'd':
        case 'D':
            kind = Kind::Day;
            break;
        case 'm':
        case 'M':
            kind = Kind::Month;
            break;
        case 'y':
        case 'Y':
            kind = Kind::Year;
            break;
        case 'h':
            kind = Kind::Hour12;
            break;
        case 'H':
            kind = Kind::Hour24;
            break;
        case 's':
        case 'S':
            kind = Kind::Second;
            break;
        default:
            break;
        }
        if (kind == Kind::Literal) {
            literal(c);
            ++i;
            continue;
        }
        // A run of one letter; the two hour letters differ in meaning, so their case counts.
        const bool exactCase = kind == Kind::Hour12 || kind == Kind::Hour24;
        qsizetype j = i;
        // Day, month, year and seconds runs ignore case, so "Dd" is one day run of length 2. "hH"
        // gives an Hour12 run and an Hour24 run, each of length 1.
        while (j < n && (exactCase ? picture[j] == c : picture[j].toLower() == c.toLower()))
            ++j;
        tokens.push_back({kind, static_cast<int>(j - i), {}});
        i = j;
    }
    // "m" after an hour, or before seconds, counts minutes.
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        if (tokens[t].kind != Kind::Month || tokens[t].length > 2)
            continue;
        Kind before = Kind::Literal;
        // b-- > 0 walks from t-1 down to 0 without an unsigned index wrapping below zero.
        for (std::size_t b = t; b-- > 0;) {
            if (tokens[b].kind != Kind::Literal) {
                before = tokens[b].kind;
                break;
            }
        }
        Kind after = Kind::Literal;
        for (std::size_t a = t + 1; a < tokens.size(); ++a) {
            if (tokens[a].kind != Kind::Literal) {
                after = tokens[a].kind;
                break;
            }
        }
        if (before == Kind::Hour12 || before == Kind::Hour24 || after == Kind::Second)
            tokens[t].kind = Kind::Minute;
    }
    return tokens;
}

// Length 2 or more pads to two digits: 5 gives "05" with length 2 and "5" with length 1. Wider
// values are never cut, since the width is a minimum.
QString number(int value, int length) {
    return length >= 2 ? QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')) : QString::number(value);
}

} // namespace

QString formatDatePicture(const QString& picture, const QDateTime& when) {
    if (!when.isValid())
        return {};
    const std::vector<Token> tokens = tokenize(picture);
    // One marker anywhere in the picture makes every "h" run count 1 to 12.
    bool hasMarker = false;
    for (const Token& t : tokens)
        hasMarker = hasMarker || t.kind == Kind::Marker;
    const QDate date = when.date();
    const QTime time = when.time();
    // Day and month names are always US English, whatever the system locale.
    const QLocale names(QLocale::English, QLocale::UnitedStates);
    QString out;
    for (const Token& t : tokens) {
        switch (t.kind) {
        case Kind::Literal:
            out += t.text;
            break;
        case Kind::Day:
            if (t.length >= 4)
                out += names.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (t.length == 3)
                out += names.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                out += number(date.day(), t.length);
            break;
        case Kind::Month:
            if (t.length >= 4)
                out += names.monthName(date.month(), QLocale::LongFormat);
            else if (t.length == 3)
                out += names.monthName(date.month(), QLocale::ShortFormat);
            else
                out += number(date.month(), t.length);
            break;
        case Kind::Minute:
            out += number(time.minute(), t.length);
            break;
        case Kind::Year:
            // "yyy" and longer write at least four digits. "yy" writes year % 100 padded, so 2005
            // gives "05". "y" gives "5".
            if (t.length >= 3)
                out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            else
                out += number(date.year() % 100, t.length);
            break;
        case Kind::Hour12:
            if (hasMarker) {
                // Hour 0 gives 12, 12 stays 12, and 13 gives 1.
                const int h = time.hour() % 12;
                out += number(h == 0 ? 12 : h, t.length);
            } else {
                out += number(time.hour(), t.length);
            }
            break;
        case Kind::Hour24:
            out += number(time.hour(), t.length);
            break;
        case Kind::Second:
            out += number(time.second(), t.length);
            break;
        case Kind::Marker: {
            // "am/pm": the first half before noon, the second after, each in the picture's letter case.
            const bool pm = time.hour() >= 12;
            // The chosen half keeps the picture's case: "AM/PM" at 15:00 writes "PM", and "a/p"
            // writes "p".
            if (t.text.size() == 5)
                out += pm ? t.text.mid(3, 2) : t.text.left(2);
            else
                out += pm ? t.text.mid(2, 1) : t.text.left(1);
            break;
        }
        }
    }
    return out;
}

QDateTime parseMonthFirstStamp(const QString& stamp) {
    // Each of the two date separators may be "/", "." or "-", on its own. The time part needs
    // hours and minutes, and may add seconds and an am/pm marker in any case.
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{1,2})[/.-](\\d{1,2})[/"
        ".-](\\d{4}|\\d{2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*([aApP][mM])?)?\\s*$"));
    const auto m = re.match(stamp);
    if (!m.hasMatch())
        return {};
    const int month = m.captured(1).toInt();
    const int day = m.captured(2).toInt();
    int year = m.captured(3).toInt();
    // 29 becomes 2029, and 30 becomes 1930.
    if (m.captured(3).size() == 2)
        year += year < 30 ? 2000 : 1900;
    // QDate rejects dates that do not exist, such as 02/30/2015, so those stamps read as invalid.
    const QDate date(year, month, day);
    if (!date.isValid())
        return {};
    QTime time(0, 0, 0);
    // hasCaptured is true only when the optional time group took part; the emptiness check guards
    // the same case.
    if (m.hasCaptured(4) && !m.captured(4).isEmpty()) {
        int hour = m.captured(4).toInt();
        const int minute = m.captured(5).toInt();
        const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
        const QString marker = m.captured(7).toLower();
        // With a marker, an hour above 12 is rejected, as in "14:05 pm". 2 pm becomes 14, 12 pm
        // stays 12, and 12 am becomes 0.
        if (!marker.isEmpty()) {
            if (hour > 12)
                return {};
            if (marker == QStringLiteral("pm") && hour < 12)
                hour += 12;
            else if (marker == QStringLiteral("am") && hour == 12)
                hour = 0;
        }
        // Without a marker, hours run 0 to 23. QTime rejects anything out of range, such as minute
        // 60 or hour 24.
        time = QTime(hour, minute, second);
        if (!time.isValid())
            return {};
    }
    return QDateTime(date, time);
}

} // namespace vk::platform
