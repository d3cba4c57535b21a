/*
 * Tests the conversion layer between outside files and SourceEntry lists without running any
 * program. parseCsv splits text into a CsvTable holding the header, the records and the line each
 * record starts on. guessMapping gives one ColumnUse per header name, and entriesFromCsv combines
 * a table and a mapping into entries, refusing the whole table on a bad mapping or an overlong
 * record. looksLikeKeePassXml and parseKeePassXml read KeePass 2 XML straight into entries.
 * csvText, extraNames and keePassXml write entries out, and the last test reads both outputs back
 * through the parsers to show that no field is lost.
 */
#include "exchange/ExchangeFormats.h"

#include <QTest>

using namespace vk::exchange;

// QTest data columns need their types known as metatypes, and Qt declares neither
// QList<QStringList> nor QList<ColumnUse> itself.
Q_DECLARE_METATYPE(QList<QStringList>)
Q_DECLARE_METATYPE(QList<ColumnUse>)

namespace {

// The header and a first row exactly as keepassxc-cli 2.7 writes them with `export -f csv`.
const QString KeePassXcCsv = QStringLiteral(
    "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\",\"Last Modified\","
    "\"Created\"\n"
    "\"Passwords\",\"Joe's Card\",\"o'brien\",\"secret'1\",\"https://ex.example/a?b=1\",\"line one\n"
    "line \"\"two\"\", \u00fc\",\"\",\"0\",\"2026-12-13T07:49:55Z\",\"2026-12-13T07:49:55Z\"\n"
    "\"Passwords/Work\",\"Bank Z\u00fcrich\",\"m\u00fcller\",\"Gr\u00fc\u00dfe\u20ac\",\"\",\"\",\"\",\"0\","
    "\"2026-12-13T07:49:55Z\",\"2026-12-13T07:49:55Z\"\n");

// Builds an entry from the six standard fields; line and extra keep their defaults, so tests set
// them when a comparison needs them.
SourceEntry entry(const QString& group, const QString& title, const QString& user, const QString& password,
                  const QString& url, const QString& notes) {
    SourceEntry e;
    e.group = group;
    e.title = title;
    e.userName = user;
    e.password = password;
    e.url = url;
    e.notes = notes;
    return e;
}

} // namespace

class TestExchangeFormats : public QObject {
    Q_OBJECT

private slots:
    void csvRecords_data();
    void csvRecords();
    void csvErrors_data();
    void csvErrors();
    void mapping_data();
    void mapping();
    void csvEntries();
    void csvRecordLongerThanHeader();
    void xmlEntries();
    void xmlErrors_data();
    void xmlErrors();
    void writtenFilesReadBack();
};

void TestExchangeFormats::csvRecords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QList<int>>("lines");

    const QStringList ab = {QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("plain") << QStringLiteral("a,b\n1,2\n") << ab
                           << QList<QStringList>{{QStringLiteral("1"), QStringLiteral("2")}} << QList<int>{2};
    QTest::newRow("no final line break")
        << QStringLiteral("a,b\n1,2") << ab << QList<QStringList>{{QStringLiteral("1"), QStringLiteral("2")}}
        << QList<int>{2};
    QTest::newRow("CR LF") << QStringLiteral("a,b\r\n1,2\r\n3,4\r\n") << ab
                           << QList<QStringList>{{QStringLiteral("1"), QStringLiteral("2")},
                                                 {QStringLiteral("3"), QStringLiteral("4")}}
                           << QList<int>{2, 3};
    QTest::newRow("quoted separator and doubled quote")
        << QStringLiteral("a,b\n\"x, y\",\"say \"\"hi\"\"\"\n") << ab
        << QList<QStringList>{{QStringLiteral("x, y"), QStringLiteral("say \"hi\"")}} << QList<int>{2};
    QTest::newRow("line break inside quotes, CR LF becomes LF")
        << QStringLiteral("a,b\r\n\"one\r\ntwo\",x\r\n3,4\r\n") << ab
        << QList<QStringList>{{QStringLiteral("one\ntwo"), QStringLiteral("x")},
                              {QStringLiteral("3"), QStringLiteral("4")}}
        << QList<int>{2, 4};
    QTest::newRow("byte-order mark and blank lines")
        << QStringLiteral("\ufeffa,b\n\n1,2\n\n") << ab
        << QList<QStringList>{{QStringLiteral("1"), QStringLiteral("2")}} << QList<int>{3};
    // The separator is taken from the header line; with semicolons the comma in 1,5 stays part of
    // the value.
    QTest::newRow("semicolons") << QStringLiteral("a;b\n1,5;2\n") << ab
                                << QList<QStringList>{{QStringLiteral("1,5"), QStringLiteral("2")}}
                                << QList<int>{2};
    QTest::newRow("tabs") << QStringLiteral("a\tb\n1\t2\n") << ab
                          << QList<QStringList>{{QStringLiteral("1"), QStringLiteral("2")}} << QList<int>{2};
    // An unquoted empty field and a quoted empty one both read as empty strings.
    QTest::newRow("empty fields") << QStringLiteral("a,b\n,\n\"\",x\n") << ab
                                  << QList<QStringList>{{QString(), QString()},
                                                        {QString(), QStringLiteral("x")}}
                                  << QList<int>{2, 3};
    QTest::newRow("apostrophes and euro sign")
        << QStringLiteral("a,b\nJoe's,\u20ac5\n") << ab
        << QList<QStringList>{{QStringLiteral("Joe's"), QStringLiteral("\u20ac5")}} << QList<int>{2};
}

void TestExchangeFormats::csvRecords() {
    QFETCH(QString, text);
    QFETCH(QStringList, header);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QList<int>, lines);
    CsvTable table;
    QString error;
    QVERIFY2(parseCsv(text, table, &error), qPrintable(error));
    QCOMPARE(table.header, header);
    QCOMPARE(table.rows, rows);
    QCOMPARE(table.lines, lines);
}

// Empty text and text of only blanks and line breaks give the same message; an open quote is
// reported at the line where it starts, not where the text ends.
void TestExchangeFormats::csvErrors_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << QString() << QStringLiteral("The file is empty.");
    QTest::newRow("blank") << QStringLiteral(" \n\n") << QStringLiteral("The file is empty.");
    QTest::newRow("unterminated quote")
        << QStringLiteral("a,b\n1,2\n\"open,3\n4,5\n")
        << QStringLiteral("The quoted field that starts on line 3 never ends.");
}

void TestExchangeFormats::csvErrors() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    CsvTable table;
    QString why;
    QVERIFY(!parseCsv(text, table, &why));
    QCOMPARE(why, error);
}

// Header names match in any case after trimming, and each field accepts several names, e.g. login
// for the user name and folder for the group.
void TestExchangeFormats::mapping_data() {
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QList<ColumnUse>>("uses");
    // TOTP is kept as an extra field while Icon and both timestamps are dropped.
    QTest::newRow("keepassxc-cli") << QStringList{QStringLiteral("Group"),         QStringLiteral("Title"),
                                                  QStringLiteral("Username"),      QStringLiteral("Password"),
                                                  QStringLiteral("URL"),           QStringLiteral("Notes"),
                                                  QStringLiteral("TOTP"),          QStringLiteral("Icon"),
                                                  QStringLiteral("Last Modified"), QStringLiteral("Created")}
                                   << QList<ColumnUse>{ColumnUse::Group,    ColumnUse::Title,
                                                       ColumnUse::UserName, ColumnUse::Password,
                                                       ColumnUse::Url,      ColumnUse::Notes,
                                                       ColumnUse::Extra,    ColumnUse::Ignore,
                                                       ColumnUse::Ignore,   ColumnUse::Ignore};
    QTest::newRow("generic names, any case, blanks")
        << QStringList{QStringLiteral(" name "),  QStringLiteral("LOGIN"),    QStringLiteral("pass"),
                       QStringLiteral("Website"), QStringLiteral("comments"), QStringLiteral("folder")}
        << QList<ColumnUse>{ColumnUse::Title, ColumnUse::UserName, ColumnUse::Password,
                            ColumnUse::Url,   ColumnUse::Notes,    ColumnUse::Group};
    // Once Title is mapped, a later Name column for the same field becomes an extra instead of
    // replacing it; an unknown name such as PIN is an extra as well.
    QTest::newRow("second column of a field is an extra")
        << QStringList{QStringLiteral("Title"), QStringLiteral("Name"), QStringLiteral("PIN")}
        << QList<ColumnUse>{ColumnUse::Title, ColumnUse::Extra, ColumnUse::Extra};
}

void TestExchangeFormats::mapping() {
    QFETCH(QStringList, header);
    QFETCH(QList<ColumnUse>, uses);
    QCOMPARE(guessMapping(header), uses);
}

void TestExchangeFormats::csvEntries() {
    CsvTable table;
    QString error;
    QVERIFY(parseCsv(KeePassXcCsv, table, &error));
    QList<SourceEntry> entries;
    QVERIFY2(entriesFromCsv(table, guessMapping(table.header), entries, &error), qPrintable(error));
    QCOMPARE(entries.size(), 2);
    SourceEntry first =
        entry(QStringLiteral("Passwords"), QStringLiteral("Joe's Card"), QStringLiteral("o'brien"),
              QStringLiteral("secret'1"), QStringLiteral("https://ex.example/a?b=1"),
              QStringLiteral("line one\nline \"two\", \u00fc"));
    first.line = 2;
    QCOMPARE(entries[0], first);
    QCOMPARE(entries[1].group, QStringLiteral("Passwords/Work"));
    QCOMPARE(entries[1].password, QStringLiteral("Gr\u00fc\u00dfe\u20ac"));
    QCOMPARE(entries[1].line, 4);

    // A mapping without a title, or not one use per column, reads nothing.
    QList<ColumnUse> noTitle = guessMapping(table.header);
    noTitle[1] = ColumnUse::Ignore;
    QVERIFY(!entriesFromCsv(table, noTitle, entries, &error));
    QCOMPARE(error, QStringLiteral("No column is mapped to the title."));
    // mid(1) leaves nine uses for ten columns, which is refused as well; the message is not
    // checked here.
    QVERIFY(!entriesFromCsv(table, noTitle.mid(1), entries, &error));
    QList<ColumnUse> twice = guessMapping(table.header);
    // Mapping the Notes column to Password gives two columns one field; the message names both
    // headers in column order.
    twice[5] = ColumnUse::Password;
    QVERIFY(!entriesFromCsv(table, twice, entries, &error));
    QCOMPARE(error, QStringLiteral(
                        "The columns Password and Notes hold the same field; one of them would be lost."));

    // A non-empty extra value is kept under its header; an ignored column is dropped.
    CsvTable generic;
    // Door has PIN 1234 and Icon 7; Gate has an empty PIN and so gets no extra.
    QVERIFY(parseCsv(QStringLiteral("Title,PIN,Icon\nDoor,1234,7\nGate,,7\n"), generic, &error));
    QVERIFY(entriesFromCsv(generic, guessMapping(generic.header), entries, &error));
    QCOMPARE(entries[0].extra,
             (QList<QPair<QString, QString>>{{QStringLiteral("PIN"), QStringLiteral("1234")}}));
    QVERIFY(entries[1].extra.isEmpty());
}

void TestExchangeFormats::csvRecordLongerThanHeader() {
    CsvTable table;
    QString error;
    QVERIFY(parseCsv(QStringLiteral("Title,Password\nA\nB,x,extra\n"), table, &error));
    QList<SourceEntry> entries;
    QVERIFY(!entriesFromCsv(table, guessMapping(table.header), entries, &error));
    QCOMPARE(error, QStringLiteral("Line 3 has 3 values where the header names 2 columns."));
    // A shorter record reads with empty values at its end.
    QVERIFY(parseCsv(QStringLiteral("Title,Password\nA\n"), table, &error));
    QVERIFY(entriesFromCsv(table, guessMapping(table.header), entries, &error));
    QCOMPARE(entries[0].password, QString());
}

// The text holds four entries, but only Joe's Card and Deep are read: the History copy titled Old
// is skipped, as is the entry in the group whose UUID equals Meta's RecycleBinUUID.
void TestExchangeFormats::xmlEntries() {
    const QByteArray xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<KeePassFile><Meta><RecycleBinEnabled>True</RecycleBinEnabled>"
                       "<RecycleBinUUID>YmluYmluYmluYmluYmluYg==</RecycleBinUUID></Meta>\n"
                       "<Root><Group><UUID>cm9vdHJvb3Ryb290cm9vdA==</UUID><Name>Passwords</Name>\n"
                       "<Entry><UUID>x</UUID>\n"
                       "<String><Key>Title</Key><Value>Joe's Card</Value></String>\n"
                       "<String><Key>UserName</Key><Value>o'brien</Value></String>\n"
                       "<String><Key>Password</Key><Value ProtectInMemory=\"True\">s&lt;1</Value></String>\n"
                       "<String><Key>URL</Key><Value/></String>\n"
                       "<String><Key>Notes</Key><Value>a\nb \u00fc</Value></String>\n"
                       "<String><Key>PIN</Key><Value>1234</Value></String>\n"
                       "<History><Entry><String><Key>Title</Key><Value>Old</Value></String></Entry>"
                       "</History></Entry>\n"
                       "<Group><UUID>d29ya3dvcmt3b3Jrd29yaw==</UUID><Name>Work</Name>\n"
                       "<Entry><String><Key>Title</Key><Value>Deep</Value></String></Entry></Group>\n"
                       "<Group><UUID>YmluYmluYmluYmluYmluYg==</UUID><Name>Recycle Bin</Name>\n"
                       "<Entry><String><Key>Title</Key><Value>Thrown away</Value></String></Entry>"
                       "</Group>\n"
                       "</Group></Root></KeePassFile>\n")
            .toUtf8();
    QVERIFY(looksLikeKeePassXml(xml));
    QVERIFY(!looksLikeKeePassXml("Title,Password\n"));
    QList<SourceEntry> entries;
    QString error;
    QVERIFY2(parseKeePassXml(xml, entries, &error), qPrintable(error));
    QCOMPARE(entries.size(), 2);
    // &lt; decodes to <, the empty <Value/> gives an empty URL, and the custom key PIN becomes an
    // extra value.
    SourceEntry first =
        entry(QStringLiteral("Passwords"), QStringLiteral("Joe's Card"), QStringLiteral("o'brien"),
              QStringLiteral("s<1"), QString(), QStringLiteral("a\nb \u00fc"));
    first.extra = {{QStringLiteral("PIN"), QStringLiteral("1234")}};
    // An XML entry's line is taken from the parser as it is, so only the other fields are
    // compared.
    first.line = entries[0].line;
    QCOMPARE(entries[0], first);
    // Nested groups join their names with a slash, outer group first.
    QCOMPARE(entries[1].group, QStringLiteral("Passwords/Work"));
    QCOMPARE(entries[1].title, QStringLiteral("Deep"));
}

// Only the start of each message is compared, as some go on with further detail.
void TestExchangeFormats::xmlErrors_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("start");
    QTest::newRow("not keepass") << QByteArray("<html/>") << QStringLiteral("The file is not KeePass 2 XML");
    QTest::newRow("no root") << QByteArray("<KeePassFile><Meta/></KeePassFile>")
                             << QStringLiteral("The file holds no Root group.");
    QTest::newRow("damaged") << QByteArray("<KeePassFile><Root><Group><Name>x</Group></Root></KeePassFile>")
                             << QStringLiteral("The XML is damaged at line 1");
    // A value marked Protected="True" is refused and its line reported, instead of being read as
    // plain text.
    QTest::newRow("encrypted value")
        << QByteArray(
               "<KeePassFile><Root><Group><Entry><String><Key>Password</Key>"
               "<Value Protected=\"True\">q83vEjRWeJA=</Value></String></Entry></Group></Root></KeePassFile>")
        << QStringLiteral("Line 1 holds a value encrypted inside the file.");
}

void TestExchangeFormats::xmlErrors() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, start);
    QList<SourceEntry> entries;
    QString error;
    QVERIFY(!parseKeePassXml(xml, entries, &error));
    QVERIFY2(error.startsWith(start), qPrintable(error));
}

// The values carry what the writers must escape: commas, semicolons, quotes, <, & and >, a
// character outside the Basic Multilingual Plane, and notes ending in a line break.
void TestExchangeFormats::writtenFilesReadBack() {
    QList<SourceEntry> entries = {
        entry(QStringLiteral("HOME"), QStringLiteral("Joe's \"door\""), QStringLiteral("m\u00fcller"),
              QStringLiteral("a,b;c\u20ac<&>"), QStringLiteral("https://x.example/?a=1&b=2"),
              QStringLiteral("two\nlines, \"quoted\"\n")),
        entry(QStringLiteral("WEB SITE"), QStringLiteral("Plain"), QString(), QStringLiteral("\U0001F511"),
              QString(), QString()),
    };
    // Each name from extraNames becomes a column after Notes, here the single column Telephone.
    entries[0].extra = {{QStringLiteral("Telephone"), QStringLiteral("555 0100")}};

    CsvTable table;
    QString error;
    const QByteArray csv = csvText(entries, extraNames(entries));
    QVERIFY(
        csv.startsWith("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"Telephone\"\n"));
    QVERIFY(parseCsv(QString::fromUtf8(csv), table, &error));
    QList<SourceEntry> fromCsv;
    QVERIFY(entriesFromCsv(table, guessMapping(table.header), fromCsv, &error));
    QCOMPARE(fromCsv.size(), 2);
    // The read-back line comes from the parsed file, so it is reset before each entry is compared
    // with its source.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        fromCsv[i].line = 0;
        QCOMPARE(fromCsv[i], entries[i]);
    }

    QList<SourceEntry> fromXml;
    // keePassXml puts every group under a root group named by its second argument, so each group
    // reads back with Site/ before it.
    QVERIFY2(parseKeePassXml(keePassXml(entries, QStringLiteral("Site")), fromXml, &error),
             qPrintable(error));
    QCOMPARE(fromXml.size(), 2);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        fromXml[i].line = 0;
        SourceEntry expected = entries[i];
        expected.group = QStringLiteral("Site/") + expected.group;
        QCOMPARE(fromXml[i], expected);
    }
}

QTEST_APPLESS_MAIN(TestExchangeFormats)
#include "tst_exchangeformats.moc"
