/*
 * Table-driven Qt tests for itemText, itemByte and itemDate. Each reads the item at a one-based
 * position in a QVariantList and gives an empty optional when there is no such item or the value
 * won't convert. Each *_data slot adds rows of an input QVariant and the expected optional. The
 * matching slot fetches one row, builds the list and compares the result.
 */
#include "addin/ConsoleContext.h"

#include <QtTest>

using namespace vk::addin;

using OptText = std::optional<QString>;
using OptByte = std::optional<quint8>;
using OptDate = std::optional<QDateTime>;
// QTest columns and QFETCH carry their values inside QVariant, so each optional alias must be a
// registered metatype for the table slots to compile.
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(OptByte)
Q_DECLARE_METATYPE(OptDate)

class ConsoleContextTest : public QObject {
    Q_OBJECT

private slots:
    void text_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<OptText>("expected");
        // Text comes back exactly as stored, with its blanks and letter case kept; the byte and
        // date readers trim instead.
        QTest::newRow("text") << QVariant(QStringLiteral(" Mixed Case "))
                              << OptText(QStringLiteral(" Mixed Case "));
        QTest::newRow("empty text") << QVariant(QString()) << OptText(QString());
        QTest::newRow("number") << QVariant(42) << OptText(QStringLiteral("42"));
        QTest::newRow("unsigned byte") << QVariant::fromValue(uchar(7)) << OptText(QStringLiteral("7"));
        // An invalid QVariant gives no text, while an empty QString (row above) gives a present
        // but empty string, so callers can tell the two apart.
        QTest::newRow("no value") << QVariant() << OptText();
        // Containers are refused even when they hold a single convertible element.
        QTest::newRow("list") << QVariant(QVariantList{QStringLiteral("a")}) << OptText();
        QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("a")}) << OptText();
        QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("a"), 1}}) << OptText();
    }
    void text() {
        QFETCH(QVariant, value);
        QFETCH(OptText, expected);
        // The value is put second, behind a filler, so each row also checks that position 2 picks
        // the second item.
        QCOMPARE(itemText({QStringLiteral("first"), value}, 2), expected);
    }

    void itemsAreNumberedFromOne() {
        const QVariantList items{QStringLiteral("one"), QStringLiteral("two")};
        QCOMPARE(itemText(items, 1), OptText(QStringLiteral("one")));
        QCOMPARE(itemText(items, 2), OptText(QStringLiteral("two")));
        // Position 0 and a position past the end both give an empty optional rather than an error.
        QCOMPARE(itemText(items, 0), OptText());
        QCOMPARE(itemText(items, 3), OptText());
    }

    void byte_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<OptByte>("expected");
        QTest::newRow("0") << QVariant(0) << OptByte(0);
        QTest::newRow("255") << QVariant(255) << OptByte(255);
        // The accepted range is 0 to 255 inclusive; anything outside it gives no byte.
        QTest::newRow("256") << QVariant(256) << OptByte();
        QTest::newRow("300") << QVariant(300) << OptByte();
        QTest::newRow("-1") << QVariant(-1) << OptByte();
        QTest::newRow("unsigned 300") << QVariant(300u) << OptByte();
        // 1 << 40 has all of its low 8 bits zero, so a conversion that kept only the low byte
        // would wrongly give 0; the range check refuses it instead.
        QTest::newRow("64-bit") << QVariant(qlonglong(1) << 40) << OptByte();
        // Values held as uchar or qint16, as they arrive over D-Bus, are converted like plain
        // integers.
        QTest::newRow("D-Bus byte") << QVariant::fromValue(uchar(200)) << OptByte(200);
        QTest::newRow("D-Bus int16") << QVariant::fromValue(qint16(12)) << OptByte(12);
        // Fractions round half to even: 2.5 gives 2 and 3.5 gives 4.
        QTest::newRow("2.5 rounds to even") << QVariant(2.5) << OptByte(2);
        QTest::newRow("3.5 rounds to even") << QVariant(3.5) << OptByte(4);
        // The range is checked after rounding: 255.4 rounds to 255 and is kept, 255.6 rounds to
        // 256 and is refused, -0.4 rounds to 0 and is kept.
        QTest::newRow("255.4") << QVariant(255.4) << OptByte(255);
        QTest::newRow("255.6") << QVariant(255.6) << OptByte();
        QTest::newRow("-0.4") << QVariant(-0.4) << OptByte(0);
        // Text is trimmed and then parsed as a number, so " 12 " gives 12 and "1.5" rounds half to
        // even to 2.
        QTest::newRow("text number") << QVariant(QStringLiteral(" 12 ")) << OptByte(12);
        QTest::newRow("text 300") << QVariant(QStringLiteral("300")) << OptByte();
        QTest::newRow("text decimal") << QVariant(QStringLiteral("1.5")) << OptByte(2);
        QTest::newRow("empty text") << QVariant(QString()) << OptByte();
        QTest::newRow("word") << QVariant(QStringLiteral("one")) << OptByte();
        // Booleans convert as numbers: false is 0, while true counts as -1 and so falls outside
        // the range.
        QTest::newRow("false") << QVariant(false) << OptByte(0);
        QTest::newRow("true is -1") << QVariant(true) << OptByte();
        QTest::newRow("no value") << QVariant() << OptByte();
        QTest::newRow("list") << QVariant(QVariantList{1}) << OptByte();
    }
    void byte() {
        QFETCH(QVariant, value);
        QFETCH(OptByte, expected);
        QCOMPARE(itemByte({value}, 1), expected);
    }

    void date_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<OptDate>("expected");
        // A value with only a date is expected to become midnight of that day, which is what
        // startOfDay gives.
        const QDateTime jan31 = QDate(2015, 1, 31).startOfDay();
        const QDateTime withTime(QDate(2015, 1, 31), QTime(14, 5, 9));
        QTest::newRow("date") << QVariant(QDate(2015, 1, 31)) << OptDate(jan31);
        QTest::newRow("date-time") << QVariant(withTime) << OptDate(withTime);
        QTest::newRow("ISO text") << QVariant(QStringLiteral("2015-01-31")) << OptDate(jan31);
        QTest::newRow("ISO with time")
            << QVariant(QStringLiteral("2015-01-31T14:05:09")) << OptDate(withTime);
        // Slashed dates are read month first, with or without leading zeros, and a 12-hour time
        // with PM becomes 14:05:09.
        QTest::newRow("month first") << QVariant(QStringLiteral("01/31/2015")) << OptDate(jan31);
        QTest::newRow("month first short") << QVariant(QStringLiteral("1/31/2015")) << OptDate(jan31);
        QTest::newRow("month first with time")
            << QVariant(QStringLiteral("01/31/2015 2:05:09 PM")) << OptDate(withTime);
        QTest::newRow("ambiguous reads month first")
            << QVariant(QStringLiteral("02/03/2015")) << OptDate(QDate(2015, 2, 3).startOfDay());
        // A first field of 31 cannot be a month, so the reader falls back to day first.
        QTest::newRow("day first where month first is impossible")
            << QVariant(QStringLiteral("31/01/2015")) << OptDate(jan31);
        QTest::newRow("blanks around") << QVariant(QStringLiteral("  2015-01-31 ")) << OptDate(jan31);
        QTest::newRow("empty text") << QVariant(QString()) << OptDate();
        QTest::newRow("blank text") << QVariant(QStringLiteral("   ")) << OptDate();
        QTest::newRow("not a date") << QVariant(QStringLiteral("not a date")) << OptDate();
        // 02/30 fails in both orders (30 is no month either), so no date comes back.
        QTest::newRow("impossible date") << QVariant(QStringLiteral("02/30/2015")) << OptDate();
        QTest::newRow("invalid date value") << QVariant(QDate()) << OptDate();
        // A plain number is not taken as a date of any kind.
        QTest::newRow("number") << QVariant(42035) << OptDate();
        QTest::newRow("no value") << QVariant() << OptDate();
    }
    void date() {
        QFETCH(QVariant, value);
        QFETCH(OptDate, expected);
        QCOMPARE(itemDate({value}, 1), expected);
    }
};

QTEST_APPLESS_MAIN(ConsoleContextTest)
#include "tst_consolecontext.moc"
