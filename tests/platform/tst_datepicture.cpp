/*
 * Tests two date helpers. One formats a date-time from a picture string, where letter case and the
 * neighbouring letters decide whether M means month or minute and whether hours count to 12 or 24.
 * The other reads month-first stamps such as "03/14/2015 02:05:09 pm". Invalid input gives an
 * empty string or an invalid QDateTime.
 */
#include "platform/DatePicture.h"

#include <QTest>

using vk::platform::formatDatePicture;
using vk::platform::parseMonthFirstStamp;

class TestDatePicture : public QObject {
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void invalidDateFormatsEmpty();
    void parse_data();
    void parse();
};

void TestDatePicture::format_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("expected");
    const QDateTime afternoon(QDate(2015, 3, 14), QTime(14, 5, 9));
    const QDateTime early(QDate(2015, 3, 4), QTime(0, 30, 0));
    const QDateTime noon(QDate(2015, 3, 4), QTime(12, 30, 0));
    QTest::newRow("console default") << "MM/dd/yyyy" << afternoon << "03/14/2015";
    QTest::newRow("upper-case day and year") << "DD/MM/YYYY" << afternoon << "14/03/2015";
    QTest::newRow("month first upper") << "MM/DD/YYYY" << afternoon << "03/14/2015";
    // Lower m reads as month when no hour comes before it, so here 03 is March.
    QTest::newRow("lower m without hour is month") << "dd/mm/yyyy" << afternoon << "14/03/2015";
    QTest::newRow("short forms") << "M/d/yy" << early << "3/4/15";
    QTest::newRow("other separators") << "dd.MM.yyyy" << afternoon << "14.03.2015";
    QTest::newRow("month names") << "dd MMM yyyy, MMMM dddd" << afternoon << "14 Mar 2015, March Saturday";
    QTest::newRow("stamp time pm") << "hh:mm:ss am/pm" << afternoon << "02:05:09 pm";
    // Hour 0 with a 12-hour marker prints as 12 am, and 12:30 prints as 12 pm.
    QTest::newRow("half past midnight") << "hh:mm:ss am/pm" << early << "12:30:00 am";
    QTest::newRow("half past noon") << "hh:mm:ss am/pm" << noon << "12:30:00 pm";
    QTest::newRow("marker in upper case") << "hh:mm AM/PM" << afternoon << "02:05 PM";
    QTest::newRow("short marker") << "h:mm a/p" << afternoon << "2:05 p";
    QTest::newRow("hh without marker counts 24 hours") << "hh:mm" << afternoon << "14:05";
    // Upper-case HH keeps 24-hour counting even when a marker follows.
    QTest::newRow("HH with marker stays 24 hours") << "HH:mm am/pm" << early << "00:30 am";
    QTest::newRow("minutes before seconds") << "mm:ss" << afternoon << "05:09";
    QTest::newRow("date and time") << "yyyy-MM-dd HH:mm:ss" << afternoon << "2015-03-14 14:05:09";
    // M right after an hour reads as minutes, so 14:05 rather than the month.
    QTest::newRow("M after an hour is minutes") << "HH:MM" << afternoon << "14:05";
    QTest::newRow("empty picture") << "" << afternoon << "";
}

void TestDatePicture::format() {
    QFETCH(QString, picture);
    QFETCH(QDateTime, when);
    QFETCH(QString, expected);
    QCOMPARE(formatDatePicture(picture, when), expected);
}

void TestDatePicture::invalidDateFormatsEmpty() {
    // A default QDateTime is invalid, and formatting it gives an empty string.
    QCOMPARE(formatDatePicture(QStringLiteral("MM/dd/yyyy"), QDateTime()), QString());
}

void TestDatePicture::parse_data() {
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QDateTime>("expected"); // invalid: does not read as a date
    QTest::newRow("stored stamp") << "03/14/2015 02:05:09 pm"
                                  << QDateTime(QDate(2015, 3, 14), QTime(14, 5, 9));
    QTest::newRow("midnight hour") << "03/14/2015 12:30:00 am" << QDateTime(QDate(2015, 3, 14), QTime(0, 30));
    QTest::newRow("noon hour") << "03/14/2015 12:30:00 PM" << QDateTime(QDate(2015, 3, 14), QTime(12, 30));
    QTest::newRow("date only, short") << "3/4/2015" << QDateTime(QDate(2015, 3, 4), QTime(0, 0));
    // A two-digit year 15 reads as 2015, and 99 below reads as 1999.
    QTest::newRow("24-hour time, two-digit year")
        << "03/14/15 14:05" << QDateTime(QDate(2015, 3, 14), QTime(14, 5));
    QTest::newRow("last century") << "03/14/99" << QDateTime(QDate(1999, 3, 14), QTime(0, 0));
    // Read month first, 14 is no month, so the stamp is invalid.
    QTest::newRow("read as month first") << "14/03/2015" << QDateTime();
    QTest::newRow("no such day") << "02/30/2015" << QDateTime();
    // The same time-only stamp the report test expects to count as an old entry of unknown age.
    QTest::newRow("date part missing") << " 02:05:09 pm" << QDateTime();
    // With a marker, an hour of 13 does not read.
    QTest::newRow("hour beyond the marker") << "03/14/2015 13:00:00 pm" << QDateTime();
    QTest::newRow("minute out of range") << "03/14/2015 10:75:00" << QDateTime();
    QTest::newRow("text") << "yesterday" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
}

void TestDatePicture::parse() {
    QFETCH(QString, stamp);
    QFETCH(QDateTime, expected);
    const QDateTime read = parseMonthFirstStamp(stamp);
    // Validity is compared first; exact values are compared only for stamps that should read.
    QCOMPARE(read.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(read, expected);
}

QTEST_GUILESS_MAIN(TestDatePicture)
#include "tst_datepicture.moc"
