/*
 * Checks the entry record rules that need no database: which rows the signed-in account may see,
 * how change stamps are written and shown, how typed text is turned into its stored form and back,
 * the SQL texts built for a row, key parsing, and which buttons a role and the admin options
 * switch on. Each *_data slot fills a table of rows, and Qt Test runs the paired slot once per
 * row, fetching the columns and comparing them with the function under test. Encoding goes through
 * a fake host component, and stampFromClock builds a site fixture only for its settable clock.
 */
#include "SiteFixture.h"
#include "categories/Categories.h"
#include "entries/EntryRecord.h"
#include "platform/Failure.h"

#include <QTest>

using namespace vk;
using entries::ButtonRules;

// Slots are declared here and defined below; each name with a _data partner runs once per row that
// partner adds.
class TestEntryRecord : public QObject {
    Q_OBJECT
private slots:
    void visibility_data();
    void visibility();
    void stamp_data();
    void stamp();
    void stampFromClock();
    void shownChangeDate_data();
    void shownChangeDate();
    void storedForm();
    void shownDescriptionOfEveryText_data();
    void shownDescriptionOfEveryText();
    void typedTextSurvives_data();
    void typedTextSurvives();
    void textWrittenBeforeReadsAsBefore_data();
    void textWrittenBeforeReadsAsBefore();
    void statements();
    void keyMustBeANumber();
    void buttonRules_data();
    void buttonRules();
};

// The availability is read as its leading number: 0, or no number at all, is public; any other
// number is private and visible only when the owner equals the signed-in account exactly.
void TestEntryRecord::visibility_data() {
    QTest::addColumn<QString>("availability");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("visible");
    // The signed-in account is jsmith.
    QTest::newRow("public") << "0"
                            << "someone" << true;
    // Empty and non-numeric availabilities both read as 0, so these rows are visible whatever the
    // owner.
    QTest::newRow("empty reads as public") << ""
                                           << "someone" << true;
    QTest::newRow("non-numeric reads as public") << "abc"
                                                 << "someone" << true;
    QTest::newRow("own private") << "1"
                                 << "jsmith" << true;
    QTest::newRow("other's private") << "1"
                                     << "someone" << false;
    // The owner is compared exactly: another letter case or a trailing blank makes the private row
    // someone else's.
    QTest::newRow("owner differs in case") << "1"
                                           << "JSMITH" << false;
    QTest::newRow("owner with a blank") << "1"
                                        << "jsmith " << false;
    // Privacy is not tied to the value 1: an availability of 2 hides the row from other accounts
    // too, yet its owner still sees it.
    QTest::newRow("2 is private") << "2"
                                  << "someone" << false;
    QTest::newRow("own 2") << "2"
                           << "jsmith" << true;
    // A leading blank is skipped and trailing non-digits are ignored when the number is read, so "
    // 1" and "1abc" both count as private.
    QTest::newRow("leading blank, number read") << " 1"
                                                << "someone" << false;
    QTest::newRow("numeric prefix") << "1abc"
                                    << "someone" << false;
}

// The third argument is the signed-in account every row of the table assumes.
void TestEntryRecord::visibility() {
    QFETCH(QString, availability);
    QFETCH(QString, owner);
    QFETCH(bool, visible);
    QCOMPARE(entries::entryVisible(availability, owner, QStringLiteral("jsmith")), visible);
}

// Stamps are month/day/year with a zero-padded 12-hour clock and lower-case am/pm: hour 0 shows as
// 12 am, hour 12 as 12 pm, and 14:05:09 as 02:05:09 pm.
void TestEntryRecord::stamp_data() {
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("after midnight") << QDateTime(QDate(2015, 3, 14), QTime(0, 30))
                                    << "03/14/2015 12:30:00 am";
    QTest::newRow("after noon") << QDateTime(QDate(2015, 3, 14), QTime(12, 30)) << "03/14/2015 12:30:00 pm";
    QTest::newRow("afternoon") << QDateTime(QDate(2015, 3, 14), QTime(14, 5, 9)) << "03/14/2015 02:05:09 pm";
    QTest::newRow("morning") << QDateTime(QDate(2009, 11, 2), QTime(9, 5, 3)) << "11/02/2009 09:05:03 am";
    QTest::newRow("last second") << QDateTime(QDate(2015, 12, 31), QTime(23, 59, 59))
                                 << "12/31/2015 11:59:59 pm";
}

void TestEntryRecord::stamp() {
    QFETCH(QDateTime, when);
    QFETCH(QString, stamp);
    QCOMPARE(entries::stampOf(when), stamp);
}

// nowStamp takes the time from the store's clock port, so setting the fixture's clock to 00:30 on
// 2 January 2020 must give "01/02/2020 12:30:00 am".
void TestEntryRecord::stampFromClock() {
    test::SiteFixture f;
    f.ports.clock.at = QDateTime(QDate(2020, 1, 2), QTime(0, 30));
    QCOMPARE(entries::nowStamp(f.state->store), QStringLiteral("01/02/2020 12:30:00 am"));
}

// Only the date part of a stamp is shown, rearranged for the picture: "03/14/2015 02:05:09 pm"
// under "DD/MM/YYYY" becomes "14/03/2015".
void TestEntryRecord::shownChangeDate_data() {
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("shown");
    QTest::newRow("day first") << "03/14/2015 02:05:09 pm"
                               << "DD/MM/YYYY"
                               << "14/03/2015";
    QTest::newRow("month first") << "03/14/2015 02:05:09 pm"
                                 << "MM/dd/yyyy"
                                 << "03/14/2015";
    QTest::newRow("year first") << "03/14/2015 02:05:09 pm"
                                << "yyyy-MM-dd"
                                << "2015-03-14";
    // The slot derives the month-first flag from an upper-case "MM", so this picture passes false,
    // and the expected text still keeps the stored month/day order.
    QTest::newRow("lower-case picture is not month first") << "03/14/2015 02:05:09 pm"
                                                           << "mm/dd/yyyy"
                                                           << "03/14/2015";
    // A stamp with no date in front of its time, or one that is no date at all, is shown exactly
    // as stored rather than as an empty or wrong date.
    QTest::newRow("formatter refused the date") << " 02:05:09 pm"
                                                << "DD/MM/YYYY"
                                                << " 02:05:09 pm";
    QTest::newRow("not a date") << "whenever"
                                << "DD/MM/YYYY"
                                << "whenever";
    // An empty picture shows the whole stamp, time included, unchanged.
    QTest::newRow("no picture") << "03/14/2015 02:05:09 pm"
                                << ""
                                << "03/14/2015 02:05:09 pm";
}

// The month-first flag is computed here from the picture's "MM" prefix, so each row sets the
// picture and the flag together.
void TestEntryRecord::shownChangeDate() {
    QFETCH(QString, stamp);
    QFETCH(QString, dateFormat);
    QFETCH(QString, shown);
    const bool monthFirst = dateFormat.startsWith(QStringLiteral("MM"));
    QCOMPARE(entries::shownChangeDate(stamp, dateFormat, monthFirst), shown);
}

// Encodes an entry with an apostrophe in nearly every column, then decodes each stored code with
// the same fake host to see which columns were substituted and which were stored as given.
void TestEntryRecord::storedForm() {
    auto log = std::make_shared<test::FakeHostLog>();
    auto host = test::makeFakeHost(log);
    entries::EntryValues v;
    v.description = QStringLiteral("Owner's PIN");
    v.fields = {QStringLiteral("a'1"), QStringLiteral(" b "), QString(), QStringLiteral("d")};
    v.notes = QStringLiteral("it's\r\nfine");
    v.category = QStringLiteral("O'NEIL");
    v.isPrivate = true;
    const entries::StoredEntry s =
        entries::encodeEntry(*host, v, QStringLiteral("jo'smith"), QStringLiteral("03/14/2015 02:05:09 pm"));
    // Every one of the ten codes must be free of apostrophes, the unsubstituted ones included,
    // since the codes are written inside single-quoted SQL literals.
    for (const QString& code : s)
        QVERIFY(!code.contains(QLatin1Char('\'')));
    // sub is the character a stored apostrophe is replaced by in the value columns.
    const QChar sub(0x20AC);
    QCOMPARE(host->dcode(s[entries::PDF1]), QStringLiteral("Owner") + sub + QStringLiteral("s PIN"));
    QCOMPARE(host->dcode(s[entries::PDF2]), QStringLiteral("a") + sub + QStringLiteral("1"));
    // Surrounding blanks in a field are kept in the stored form; trimming happens only when the
    // list or the details show the value.
    QCOMPARE(host->dcode(s[entries::PDF3]), QStringLiteral(" b ")); // stored as typed
    QCOMPARE(host->dcode(s[entries::PDF6]), QStringLiteral("it") + sub + QStringLiteral("s\r\nfine"));
    // Only the six value fields are substituted.
    QCOMPARE(host->dcode(s[entries::sCat]), QStringLiteral("O'NEIL"));
    // The owner passed to encodeEntry lands in dtLB, isPrivate true becomes "1" in sAvl, and the
    // stamp lands in dtLU, each encoded without substitution.
    QCOMPARE(host->dcode(s[entries::dtLB]), QStringLiteral("jo'smith"));
    QCOMPARE(host->dcode(s[entries::sAvl]), QStringLiteral("1"));
    QCOMPARE(host->dcode(s[entries::dtLU]), QStringLiteral("03/14/2015 02:05:09 pm"));
    // Read form: the apostrophe is back; the list form is trimmed and upper-cased.
    QCOMPARE(entries::readValue(*host, s[entries::PDF1]), QStringLiteral("Owner's PIN"));
    // shownDescription starts from the decoded code, substitute included: "  Owner€s pin " is
    // turned back, trimmed and upper-cased to "OWNER'S PIN".
    QCOMPARE(entries::shownDescription(QStringLiteral("  Owner") + sub + QStringLiteral("s pin ")),
             QStringLiteral("OWNER'S PIN"));
}

// The list's form of a description: ASCII texts take a shorter way than the others, with the same result
// as undoing the stored form, trimming and upper-casing.
void TestEntryRecord::shownDescriptionOfEveryText_data() {
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ASCII") << QStringLiteral("  Northwind login 12 ") << QStringLiteral("NORTHWIND LOGIN 12");
    // Tab, vertical tab, form feed, carriage return and line feed all count as blanks for the
    // trim; the single blank inside is kept.
    QTest::newRow("ASCII blanks of every kind") << QStringLiteral("\t\v\f a b\r\n") << QStringLiteral("A B");
    // The characters on either side of both letter ranges and a control character must come out
    // unchanged, so the ASCII path may change only a to z.
    QTest::newRow("ASCII signs and a control character")
        << QStringLiteral("x@[`{~]\x1f") << QStringLiteral("X@[`{~]\x1f");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blanks only") << QStringLiteral(" \t ") << QString();
    QTest::newRow("accented") << QStringLiteral(" caf\u00e9 bank") << QStringLiteral("CAF\u00c9 BANK");
    // One letter becomes two when upper-cased, so the result can be longer than the input and
    // cannot be built one character for one.
    QTest::newRow("a letter that upper-cases to two")
        << QStringLiteral("stra\u00dfe") << QStringLiteral("STRASSE");
    // A no-break space and an em space are trimmed like ASCII blanks.
    QTest::newRow("a blank outside ASCII") << QStringLiteral("\u00a0oak\u2003") << QStringLiteral("OAK");
    // The substitute turns back into an apostrophe in the list's form too.
    QTest::newRow("the stored apostrophe") << QStringLiteral("it\u20acs") << QStringLiteral("IT'S");
}

void TestEntryRecord::shownDescriptionOfEveryText() {
    QFETCH(QString, decoded);
    QFETCH(QString, shown);
    QCOMPARE(entries::shownDescription(decoded), shown);
    // The second comparison ties shownDescription to the plain sequence fromStored, trimmed,
    // toUpper, so any quicker path inside it must give the same text for every row.
    QCOMPARE(entries::shownDescription(decoded), categories::fromStored(decoded).trimmed().toUpper());
}

// As the rows show, an apostrophe is stored as the euro; when the text holds a typed euro or
// begins with the marker, the stored form starts with one marker and every typed euro or marker is
// written after another marker, so a reader can tell a typed euro from an apostrophe's substitute.
// Text with neither keeps its markers as they are.
void TestEntryRecord::typedTextSurvives_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // the text handed to the encoder
    const QString euro(QChar(0x20AC));
    const QString mark(QChar(0x2060));
    // A lone typed euro: one leading marker flags the text, and a second marker escapes the euro
    // itself.
    QTest::newRow("euro") << euro << mark + mark + euro;
    QTest::newRow("apostrophe") << "'" << euro;
    QTest::newRow("euro, apostrophe") << euro + "'" << mark + mark + euro + euro;
    QTest::newRow("apostrophe, euro") << "'" + euro << mark + euro + mark + euro;
    QTest::newRow("two euros") << euro + euro << mark + mark + euro + mark + euro;
    QTest::newRow("password") << "P" + euro + "ss'word" << mark + "P" + mark + euro + "ss" + euro + "word";
    // A text that already begins with the marker is flagged too, or its first character would be
    // taken as the flag when read.
    QTest::newRow("starts with the marker") << mark + "x'" << mark + mark + mark + "x" + euro;
    // Without a typed euro or a leading marker no flag is written, and a marker inside the text is
    // stored unchanged.
    QTest::newRow("marker inside, no euro") << "a" + mark + "'"
                                            << "a" + mark + euro;
    QTest::newRow("no apostrophe") << "Notes"
                                   << "Notes";
    QTest::newRow("empty") << ""
                           << "";
}

// Checks both directions of the text rules, then the whole entry: all six value columns,
// description included, must read back exactly as typed through encodeEntry and readValue.
void TestEntryRecord::typedTextSurvives() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(categories::toStored(typed), stored);
    QCOMPARE(categories::fromStored(stored), typed);

    // Through the whole entry: every value field and the description come back as typed, in the editor's
    // form and, trimmed and upper-cased, in the list's.
    auto host = test::makeFakeHost(std::make_shared<test::FakeHostLog>());
    entries::EntryValues v;
    v.description = typed;
    v.fields = {typed, typed, typed, typed};
    v.notes = typed;
    v.category = QStringLiteral("HOME");
    const entries::StoredEntry s =
        entries::encodeEntry(*host, v, QStringLiteral("jsmith"), QStringLiteral("03/14/2015 02:05:09 pm"));
    // PDF1 to PDF6 are consecutive column indexes covering the description, the four fields and
    // the notes.
    for (int c = entries::PDF1; c <= entries::PDF6; ++c)
        QCOMPARE(entries::readValue(*host, s[static_cast<std::size_t>(c)]), typed);
    // The list's form is built from the decoded code, so the substitute and its markers must be
    // undone before trimming and upper-casing.
    QCOMPARE(entries::shownDescription(host->dcode(s[entries::PDF1])), typed.trimmed().toUpper());
}

// Stored texts without the leading marker read as before: every euro is an apostrophe and a marker
// inside stays as it is.
void TestEntryRecord::textWrittenBeforeReadsAsBefore_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("read");
    const QString euro(QChar(0x20AC));
    QTest::newRow("one substitute") << "P" + euro + "ss"
                                    << "P'ss";
    QTest::newRow("two substitutes") << euro + euro << "''";
    QTest::newRow("substitute and apostrophe") << euro + "'"
                                               << "''";
    QTest::newRow("plain") << "plain"
                           << "plain";
    // With no leading marker, the marker before the euro escapes nothing, and the euro still reads
    // as an apostrophe.
    QTest::newRow("marker inside") << "a" + QString(QChar(0x2060)) + euro
                                   << "a" + QString(QChar(0x2060)) + "'";
}

// readValue must agree with fromStored once the code is decoded, so rows written by an earlier
// build read the same through either path.
void TestEntryRecord::textWrittenBeforeReadsAsBefore() {
    QFETCH(QString, stored);
    QFETCH(QString, read);
    QCOMPARE(categories::fromStored(stored), read);
    auto host = test::makeFakeHost(std::make_shared<test::FakeHostLog>());
    // ecode stores the text as given, with no substitution, which is what an earlier build wrote.
    QCOMPARE(entries::readValue(*host, host->ecode(stored)), read);
}

// insertStatement names the ten columns in StoredEntry order and quotes each code;
// updateStatements gives one single-column statement per column, keyed by pNum.
void TestEntryRecord::statements() {
    entries::StoredEntry s;
    for (int i = 0; i < entries::ColumnCount; ++i)
        s[static_cast<std::size_t>(i)] = QStringLiteral("E%1").arg(i);
    QCOMPARE(entries::insertStatement(s),
             QStringLiteral("Insert into PDF (PDF1, PDF2, PDF3, PDF4, PDF5, PDF6, sCat, sAvl, dtLU, dtLB) "
                            "values('E0','E1','E2','E3','E4','E5','E6','E7','E8','E9')"));
    const QStringList updates = entries::updateStatements(17, s);
    // Ten statements, one per column in column order: PDF1 first, sCat at index 6, dtLB last.
    QCOMPARE(updates.size(), 10);
    QCOMPARE(updates.first(), QStringLiteral("Update PDF set PDF1 = 'E0' where pNum = 17"));
    QCOMPARE(updates[6], QStringLiteral("Update PDF set sCat = 'E6' where pNum = 17"));
    QCOMPARE(updates.last(), QStringLiteral("Update PDF set dtLB = 'E9' where pNum = 17"));
    // A code that carried an apostrophe could not break the statement.
    s[0] = QStringLiteral("x'y");
    // An apostrophe inside a code is doubled, which is how SQL writes it inside a quoted literal.
    QVERIFY(entries::insertStatement(s).contains(QStringLiteral("values('x''y','E1'")));
}

// entryKey accepts only a whole number: an empty text or one with anything after the digits throws
// Failure instead of giving a partial number.
void TestEntryRecord::keyMustBeANumber() {
    QCOMPARE(entries::entryKey(QStringLiteral("17")), qint64(17));
    // The empty key must throw, not read as 0.
    QVERIFY_THROWS_EXCEPTION(vk::Failure, entries::entryKey(QString()));
    QVERIFY_THROWS_EXCEPTION(vk::Failure, entries::entryKey(QStringLiteral("17 or 1=1")));
}

// Roles are compared as text: "0" read-only, "1" regular, "2" administrator, any other text a
// fourth case. Read-only gets no add, edit or remove; regular gets them from its options;
// administrator gets all six; the fourth case gets add, edit, remove and the category editor but
// not the last change unless UpdateShow is on. AdminPrint takes printing away from all but the
// administrator.
void TestEntryRecord::buttonRules_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("on"); // the options switched on
    QTest::addColumn<ButtonRules>("expected");
    //                          add    edit   remove print  lastChange categoryEditor
    QTest::newRow("read-only") << "0" << QStringList{}
                               << ButtonRules{false, false, false, false, false, true};
    // Read-only: the Reg options have no effect, ROPrint switches printing on and UpdateShow the
    // last change; the category editor is on whatever the options.
    QTest::newRow("read-only, all on")
        << "0" << QStringList{"RegAddCopy", "RegEdit", "RegDelete", "UpdateShow", "ROPrint", "NewCat"}
        << ButtonRules{false, false, false, true, true, true};
    // AdminPrint wins over ROPrint, so this read-only account cannot print.
    QTest::newRow("read-only, print overridden") << "0" << QStringList{"ROPrint", "AdminPrint"}
                                                 << ButtonRules{false, false, false, false, false, true};
    // A regular account prints unless AdminPrint is on, and gets the category editor only with
    // NewCat.
    QTest::newRow("regular, all off")
        << "1" << QStringList{} << ButtonRules{false, false, false, true, false, false};
    QTest::newRow("regular, add") << "1" << QStringList{"RegAddCopy"}
                                  << ButtonRules{true, false, false, true, false, false};
    QTest::newRow("regular, edit") << "1" << QStringList{"RegEdit"}
                                   << ButtonRules{false, true, false, true, false, false};
    QTest::newRow("regular, delete") << "1" << QStringList{"RegDelete"}
                                     << ButtonRules{false, false, true, true, false, false};
    QTest::newRow("regular, last change and categories")
        << "1" << QStringList{"UpdateShow", "NewCat"} << ButtonRules{false, false, false, true, true, true};
    // AdminPrint alone takes printing away from a regular account and switches nothing else on.
    QTest::newRow("regular, admin print")
        << "1" << QStringList{"AdminPrint"} << ButtonRules{false, false, false, false, false, false};
    // The administrator's six rules are on with every option off and stay on with AdminPrint.
    QTest::newRow("administrator, all off")
        << "2" << QStringList{} << ButtonRules{true, true, true, true, true, true};
    QTest::newRow("administrator, admin print")
        << "2" << QStringList{"AdminPrint", "ROPrint"} << ButtonRules{true, true, true, true, true, true};
    // An unknown role text falls into the fourth case, not into read-only.
    QTest::newRow("other role") << "9" << QStringList{} << ButtonRules{true, true, true, true, false, true};
    QTest::newRow("other role, admin print and last change")
        << "9" << QStringList{"AdminPrint", "UpdateShow"} << ButtonRules{true, true, true, false, true, true};
    // " 2" is not "2": the blank makes it an unknown role.
    QTest::newRow("role compared as text")
        << " 2" << QStringList{} << ButtonRules{true, true, true, true, false, true};
}

// Each row names the options that are on; all seven AdminOptions flags are assigned, false when
// not named, and the six rules are compared one by one.
void TestEntryRecord::buttonRules() {
    QFETCH(QString, role);
    QFETCH(QStringList, on);
    QFETCH(ButtonRules, expected);
    store::AdminOptions o;
    o.RegAddCopy = on.contains(QStringLiteral("RegAddCopy"));
    o.RegEdit = on.contains(QStringLiteral("RegEdit"));
    o.RegDelete = on.contains(QStringLiteral("RegDelete"));
    o.UpdateShow = on.contains(QStringLiteral("UpdateShow"));
    o.ROPrint = on.contains(QStringLiteral("ROPrint"));
    o.AdminPrint = on.contains(QStringLiteral("AdminPrint"));
    o.NewCat = on.contains(QStringLiteral("NewCat"));
    // rulesFor takes the role as the text the row gives, without trimming.
    const ButtonRules r = entries::rulesFor(role, o);
    QCOMPARE(r.add, expected.add);
    QCOMPARE(r.edit, expected.edit);
    QCOMPARE(r.remove, expected.remove);
    QCOMPARE(r.print, expected.print);
    QCOMPARE(r.lastChangeShown, expected.lastChangeShown);
    QCOMPARE(r.categoryEditor, expected.categoryEditor);
}

QTEST_GUILESS_MAIN(TestEntryRecord)
#include "tst_entryrecord.moc"
