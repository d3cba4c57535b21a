/*
 * Tests the report printing: reportValues turns the shown entry, the signed-in account, the
 * company data and the product texts into token values; mergeLine and mergeTemplate put those
 * values into template text, escaping each value and, with an own header, swapping the header
 * picture's name for a file address; BuildReport reads the template from the program folder and
 * reports failures through the message box and the log. It also covers loading and saving the two
 * report options kept as rows of vkKeys in the security database. Each test builds a fresh
 * SiteFixture, signIn fills the account fields and the folder asked for company data, and the
 * fixture's clock gives the fixed moment that the date and time tokens print.
 */
#include "SiteFixture.h"
#include "reports/ReportBuild.h"
#include "reports/ReportOptions.h"
#include "reports/ReportTemplate.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace vk;
using reports::ReportOptions;

namespace {

// Once the C++ escapes are read this is four slashes, USER and four backslashes; untouchedText
// shows that a variant with three slashes, or in lower case, is left alone.
const QString UserToken = QStringLiteral("////USER\\\\\\\\");

// The entry of most cases, as the details view shows it.
entries::SelectedEntry shownEntry() {
    entries::SelectedEntry e;
    e.key = QStringLiteral("7");
    // "0" is the only availability text printed as Public; untouchedText shows every other text,
    // even "00", prints Private.
    e.availability = QStringLiteral("0");
    e.category = QStringLiteral("WEB SITE");
    e.description = QStringLiteral("BANK LOGIN");
    e.descriptionCaption = QStringLiteral("Description:");
    // Five field values; index 2 is the one _F05! prints and valuesAreEscaped overwrites.
    e.fields = {QStringLiteral("www.bank.example"), QStringLiteral("jsmith"), QStringLiteral("s3cret"),
                QStringLiteral("jsmith@bank.example"), QStringLiteral("Main account.")};
    // One caption per field, in the same order, printed by _F09! to _F13!.
    e.captions = {QStringLiteral("Web Site:"), QStringLiteral("User Name:"), QStringLiteral("Password:"),
                  QStringLiteral("E-Mail:"), QStringLiteral("Notes:")};
    e.lastChangeDate = QStringLiteral("03/01/2015");
    e.lastChangeAccount = QStringLiteral("ADMIN");
    return e;
}

void signIn(test::SiteFixture& f) {
    // The account items used by the tokens: item 2 is the name (_F24! and the user token), 1 the
    // number, 3 the title, 4 the class, 16 the e-mail, 12 the work phone and 13 the cell phone.
    automation::UserInfo& u = f.state->console.user;
    u.item[1] = QStringLiteral("E-1001");
    u.item[2] = QStringLiteral("jsmith");
    u.item[3] = QStringLiteral("Planner");
    u.item[4] = QStringLiteral("Staff");
    u.item[12] = QStringLiteral("555-0101");
    u.item[13] = QStringLiteral("555-0199");
    u.item[16] = QStringLiteral("jsmith@plant.example");
    // The folder everyToken expects the console to be asked about when company data is read.
    f.state->console.paths.item[7] = f.folder() + QStringLiteral("/company");
}

const reports::ProductTexts Product{QStringLiteral("2.8.1"), QStringLiteral("Copyright notice")};

void writeTemplate(const QString& folder, const QByteArray& text) {
    // Writes under the template name in the given folder; Truncate so a shorter second template in
    // the same test leaves no tail of the first.
    QFile file(store::joinPath(folder, reports::TemplateFile));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The QFile closes when it goes out of scope, before BuildReport opens the file.
    file.write(text);
}

// Runs SQL on the site's security database directly, around the store, so a test can set rows up
// before the code reads them.
void executeSecurity(test::SiteFixture& f, const QString& sql) {
    store::Database db(f.engine, f.file(store::SecurityDbFile));
    db.execute(sql);
    db.close();
}

// Returns every value stored under the key, so a duplicated row would show as two entries and an
// absent one as an empty list.
QStringList keyValues(test::SiteFixture& f, const QString& key) {
    store::Database db(f.engine, f.file(store::SecurityDbFile));
    store::Recordset rs =
        db.openRecordset(QStringLiteral("Select KeyValue from vkKeys where Key = ") + store::quoted(key));
    QStringList values;
    for (; !rs.eof(); rs.moveNext())
        values << rs.field(0).toString();
    return values;
}

} // namespace

class TestReports : public QObject {
    Q_OBJECT

private slots:
    void everyToken_data();
    void everyToken();
    void untouchedText_data();
    void untouchedText();
    void valuesAreEscaped_data();
    void valuesAreEscaped();
    void valueHoldingATokenIsPrintedAsItIs();
    void headerPicture_data();
    void headerPicture();
    void templateLines();
    void legend();
    void buildReport();
    void buildReportWithoutTheConsole();
    void missingTemplate();
    void shippedTemplate();
    void loadOptions_data();
    void loadOptions();
    void missingOptionRow();
    void saveOptions_data();
    void saveOptions();
    void failedSaveKeepsOptions();
};

// Each token alone in a line, with the entry, the account, the add-in's and the company's values.
void TestReports::everyToken_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("value");
    QTest::newRow("_F01! category") << "_F01!"
                                    << "WEB SITE";
    QTest::newRow("_F02! description") << "_F02!"
                                       << "BANK LOGIN";
    QTest::newRow("_F03! field 1") << "_F03!"
                                   << "www.bank.example";
    QTest::newRow("_F04! field 2") << "_F04!"
                                   << "jsmith";
    QTest::newRow("_F05! field 3") << "_F05!"
                                   << "s3cret";
    QTest::newRow("_F06! field 4") << "_F06!"
                                   << "jsmith@bank.example";
    QTest::newRow("_F07! notes") << "_F07!"
                                 << "Main account.";
    QTest::newRow("_F08! description caption") << "_F08!"
                                               << "Description:";
    QTest::newRow("_F09! caption 1") << "_F09!"
                                     << "Web Site:";
    QTest::newRow("_F10! caption 2") << "_F10!"
                                     << "User Name:";
    QTest::newRow("_F11! caption 3") << "_F11!"
                                     << "Password:";
    QTest::newRow("_F12! caption 4") << "_F12!"
                                     << "E-Mail:";
    QTest::newRow("_F13! notes caption") << "_F13!"
                                         << "Notes:";
    // Printed for availability "0", which shownEntry sets.
    QTest::newRow("_F14! availability") << "_F14!"
                                        << "Public";
    QTest::newRow("_F18! update date") << "_F18!"
                                       << "03/01/2015";
    QTest::newRow("_F19! updated by") << "_F19!"
                                      << "ADMIN";
    QTest::newRow("_F20! current date") << "_F20!"
                                        << "03/14/2015";
    QTest::newRow("_F21! current time") << "_F21!"
                                        << "02:05:09 pm";
    QTest::newRow("_F24! name") << "_F24!"
                                << "jsmith";
    QTest::newRow("_F25! number") << "_F25!"
                                  << "E-1001";
    QTest::newRow("_F26! title") << "_F26!"
                                 << "Planner";
    QTest::newRow("_F27! class") << "_F27!"
                                 << "Staff";
    QTest::newRow("_F28! e-mail") << "_F28!"
                                  << "jsmith@plant.example";
    QTest::newRow("_F29! work phone") << "_F29!"
                                      << "555-0101";
    QTest::newRow("_F30! cell phone") << "_F30!"
                                      << "555-0199";
    QTest::newRow("_F31! version") << "_F31!"
                                   << "2.8.1";
    QTest::newRow("_F32! copyright") << "_F32!"
                                     << "Copyright notice";
    // Replaced by the fixture's folder in everyToken, since that path differs on each run.
    QTest::newRow("_F33! program folder") << "_F33!"
                                          << "<program>";
    // _F44! to _F52! are the nine company values and _F53! to _F56! the four support values, which
    // the fixture's host gives as "company N" and "support N"; for example i = 1 gives _F44! with
    // "company 1" and _F53! with "support 1".
    for (int i = 1; i <= 9; ++i)
        QTest::addRow("_F%d! company %d", 43 + i, i)
            << QStringLiteral("_F%1!").arg(43 + i) << QStringLiteral("company %1").arg(i);
    for (int i = 1; i <= 4; ++i)
        QTest::addRow("_F%d! support %d", 52 + i, i)
            << QStringLiteral("_F%1!").arg(52 + i) << QStringLiteral("support %1").arg(i);
    // The user token prints the account name, the same text as _F24!.
    QTest::newRow("user token") << UserToken << "jsmith";
}

void TestReports::everyToken() {
    QFETCH(QString, token);
    QFETCH(QString, value);
    test::SiteFixture f;
    signIn(f);
    // Read before building the values, through the console; the check at the end of everyToken
    // sees this call.
    const reports::CompanyData company = reports::ReadCompanyData(f.state->store);
    const reports::TokenValues values =
        reports::reportValues(shownEntry(), f.state->store, Product, company, f.ports.clock.now());
    value.replace(QStringLiteral("<program>"), f.folder());
    // Brackets around the token show that the value replaces exactly the token, with nothing added
    // or lost beside it.
    QCOMPARE(reports::mergeLine(QStringLiteral("[") + token + QStringLiteral("]"), values, {}),
             QStringLiteral("[") + value + QStringLiteral("]"));
    // The console was asked in its order: the company data's folder first.
    QCOMPARE(f.host->paths, QStringList{f.folder() + QStringLiteral("/company")});
}

// Text that is no listed token reaches the page unchanged; availability other than exactly 0 is private.
void TestReports::untouchedText_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("availability");
    QTest::addColumn<QString>("page");
    // Numbers between and beyond the listed ranges, _F15!, _F22!, _F34!, _F43! and _F57!, are not
    // tokens and stay as written.
    QTest::newRow("unlisted _F15!") << "_F15! _F22! _F34! _F43! _F57!"
                                    << "0"
                                    << "_F15! _F22! _F34! _F43! _F57!";
    QTest::newRow("lower-case f") << "_f01!"
                                  << "0"
                                  << "_f01!";
    // Neither a token without its exclamation mark nor one with a single digit is replaced.
    QTest::newRow("no exclamation mark") << "_F01 _F1!"
                                         << "0"
                                         << "_F01 _F1!";
    QTest::newRow("short user token") << "///USER\\\\\\\\ ////user\\\\\\\\"
                                      << "0"
                                      << "///USER\\\\\\\\ ////user\\\\\\\\";
    // Markup and entities of the template pass untouched; only the inserted value is escaped.
    QTest::newRow("markup of the template") << "<b class=\"x\">&nbsp;_F01!</b>"
                                            << "0"
                                            << "<b class=\"x\">&nbsp;WEB SITE</b>";
    QTest::newRow("token twice") << "_F01!/_F01!"
                                 << "0"
                                 << "WEB SITE/WEB SITE";
    // Two tokens with no separator are both found: the end of one does not hide the start of the
    // next.
    QTest::newRow("tokens side by side") << "_F14!_F01!"
                                         << "0"
                                         << "PublicWEB SITE";
    // Any availability other than the exact text "0" prints Private, so the text is not read as a
    // number: "1", "2", the empty text and "00" all do.
    QTest::newRow("availability 1") << "_F14!"
                                    << "1"
                                    << "Private";
    QTest::newRow("availability 2") << "_F14!"
                                    << "2"
                                    << "Private";
    QTest::newRow("availability empty") << "_F14!"
                                        << ""
                                        << "Private";
    QTest::newRow("availability 00") << "_F14!"
                                     << "00"
                                     << "Private";
    QTest::newRow("empty line") << ""
                                << "0"
                                << "";
}

void TestReports::untouchedText() {
    QFETCH(QString, line);
    QFETCH(QString, availability);
    QFETCH(QString, page);
    test::SiteFixture f;
    entries::SelectedEntry e = shownEntry();
    e.availability = availability;
    const reports::TokenValues values =
        reports::reportValues(e, f.state->store, Product, {}, f.ports.clock.now());
    QCOMPARE(reports::mergeLine(line, values, {}), page);
}

// Values are text: markup stored in an entry never becomes markup of the page.
void TestReports::valuesAreEscaped_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("page");
    // Escaping covers less-than, greater-than, ampersand, double quote and apostrophe, the last as
    // &#39;.
    QTest::newRow("less-than and ampersand") << "a<b&c"
                                             << "a&lt;b&amp;c";
    // An entity already in the stored text is escaped again, so the page shows the text as it was
    // typed.
    QTest::newRow("entity text") << "&amp;"
                                 << "&amp;amp;";
    QTest::newRow("quotes") << "say \"hi\" it's"
                            << "say &quot;hi&quot; it&#39;s";
    QTest::newRow("script") << "<script>alert(1)</script>"
                            << "&lt;script&gt;alert(1)&lt;/script&gt;";
    QTest::newRow("image") << "<img src=x onerror=y>"
                           << "&lt;img src=x onerror=y&gt;";
    // Characters outside ASCII are kept as they are, not turned into entities.
    QTest::newRow("non-ASCII") << "Grüße €"
                               << "Grüße €";
}

void TestReports::valuesAreEscaped() {
    QFETCH(QString, stored);
    QFETCH(QString, page);
    test::SiteFixture f;
    entries::SelectedEntry e = shownEntry();
    // fields[2] is the value _F05! prints.
    e.fields[2] = stored;
    const reports::TokenValues values =
        reports::reportValues(e, f.state->store, Product, {}, f.ports.clock.now());
    // The value lands once in a double-quoted attribute and once as element text, so quote
    // escaping matters as much as angle brackets.
    const QString merged = reports::mergeLine(QStringLiteral("<td title=\"_F05!\">_F05!</td>"), values, {});
    QCOMPARE(merged,
             QStringLiteral("<td title=\"") + page + QStringLiteral("\">") + page + QStringLiteral("</td>"));
}

void TestReports::valueHoldingATokenIsPrintedAsItIs() {
    test::SiteFixture f;
    signIn(f);
    entries::SelectedEntry e = shownEntry();
    // The description holds tokens, the user token and the header-picture name in both cases; it
    // must print exactly as stored, even with an own header given, so replacements act on the
    // template text only and never on inserted values.
    e.description =
        QStringLiteral("_F24! AND ") + UserToken + QStringLiteral(" AND _F01! AND VKM.JPG vkm.jpg");
    const reports::TokenValues values =
        reports::reportValues(e, f.state->store, Product, {}, f.ports.clock.now());
    QCOMPARE(reports::mergeLine(QStringLiteral("_F02!|_F24!"), values, QStringLiteral("/srv/head.jpg")),
             e.description + QStringLiteral("|jsmith"));
}

// The own header puts the chosen picture's escaped file address in place of every "vkm.jpg" of the
// template; the standard one leaves the reference as it is.
void TestReports::headerPicture_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("ownHeader");
    QTest::addColumn<QString>("page");
    QTest::newRow("standard") << "<img src=\"vkm.jpg\">"
                              << ""
                              << "<img src=\"vkm.jpg\">";
    QTest::newRow("own") << "<img src=\"vkm.jpg\">"
                         << "/srv/logos/Head.JPG"
                         << "<img src=\"file:///srv/logos/Head.JPG\">";
    QTest::newRow("own, twice") << "vkm.jpg vkm.jpg"
                                << "/a/b.gif"
                                << "file:///a/b.gif file:///a/b.gif";
    // The path becomes a file address, with the blank percent-encoded as %20, and is then escaped
    // for markup, so the apostrophe turns into &#39; and cannot end the single-quoted attribute.
    QTest::newRow("own, apostrophe and blank") << "<img src='vkm.jpg'>"
                                               << "/srv/o'brien logo.jpg"
                                               << "<img src='file:///srv/o&#39;brien%20logo.jpg'>";
    // The quote and angle brackets are percent-encoded in the file address, so no markup from the
    // path reaches the page.
    QTest::newRow("own, markup in the path") << "<img src=\"vkm.jpg\">"
                                             << "/srv/\"><b>.jpg"
                                             << "<img src=\"file:///srv/%22%3E%3Cb%3E.jpg\">";
    // Only the lower-case name is replaced; VKM.JPG is other text.
    QTest::newRow("own, upper case is other text") << "VKM.JPG"
                                                   << "/a/b.jpg"
                                                   << "VKM.JPG";
}

void TestReports::headerPicture() {
    QFETCH(QString, line);
    QFETCH(QString, ownHeader);
    QFETCH(QString, page);
    // No token values at all: these rows test only the header picture.
    QCOMPARE(reports::mergeLine(line, {}, ownHeader), page);
}

void TestReports::templateLines() {
    const reports::TokenValues values{{QStringLiteral("_F01!"), QStringLiteral("HOME")}};
    // Lines ended by CRLF are kept as they are.
    QCOMPARE(reports::mergeTemplate(QStringLiteral("a _F01!\r\nb\r\n"), values, {}),
             QStringLiteral("a HOME\r\nb\r\n"));
    // Lines ended by LF are given CRLF, and a last line without an ending gets one too.
    QCOMPARE(reports::mergeTemplate(QStringLiteral("a\nb _F01!"), values, {}),
             QStringLiteral("a\r\nb HOME\r\n"));
    // Empty lines are kept as lines, and the text after them is ended by CRLF.
    QCOMPARE(reports::mergeTemplate(QStringLiteral("\r\n\r\nx"), values, {}),
             QStringLiteral("\r\n\r\nx\r\n"));
    // An empty template gives an empty page, not one CRLF.
    QCOMPARE(reports::mergeTemplate(QString(), values, {}), QString());
}

void TestReports::legend() {
    const QStringList lines = reports::legendLines();
    // One legend line for each placeholder, the user token first.
    QCOMPARE(lines.size(), reports::reportPlaceholders().size());
    QCOMPARE(lines.first(), QStringLiteral("////USER\\\\\\\\ = User Name"));
    QCOMPARE(lines.at(1), QStringLiteral("_F01! = Category"));
    QCOMPARE(lines.at(7), QStringLiteral("_F07! = Field Value (6)"));
    QCOMPARE(lines.at(8), QStringLiteral("_F08! = Field Caption (1)"));
    QCOMPARE(lines.at(14), QStringLiteral("_F14! = Availability"));
    // _F15! to _F17! are no placeholders, so the line after _F14! is _F18!.
    QCOMPARE(lines.at(15), QStringLiteral("_F18! = Update Date"));
    QCOMPARE(lines.last(), QStringLiteral("_F56! = Support E-Mail Address"));
    QVERIFY(lines.contains(QStringLiteral("_F53! = Administrator's Name")));
    QVERIFY(lines.contains(QStringLiteral("_F25! = Employee Account Name / Number")));
}

// The page comes from the template in the program's folder, in memory: no file is written beside it.
void TestReports::buildReport() {
    test::SiteFixture f;
    signIn(f);
    // A UTF-8 template with a euro sign, the standard header picture and the first company value;
    // the expected page shows the text decoded as UTF-8.
    writeTemplate(f.folder(), "<p>_F02! \xe2\x82\xac</p>\r\n<img src=\"vkm.jpg\">_F44!\r\n");
    // Lists hidden files too, so any file written and left beside the template would show up in
    // the comparison below.
    const QStringList before = QDir(f.folder()).entryList(QDir::Files | QDir::Hidden);
    // An own header with a picture, which replaces vkm.jpg by its file address.
    ReportOptions own{true, QStringLiteral("/srv/head.jpg")};
    const std::optional<QString> page = reports::BuildReport(f.state->store, shownEntry(), own, Product);
    QVERIFY(page);
    QCOMPARE(*page,
             QStringLiteral("<p>BANK LOGIN \u20ac</p>\r\n<img src=\"file:///srv/head.jpg\">company 1\r\n"));
    QCOMPARE(QDir(f.folder()).entryList(QDir::Files | QDir::Hidden), before);
    // A successful build shows no message.
    QVERIFY(f.ports.messageBox.shown.isEmpty());

    // Default options keep the standard header, so vkm.jpg stays in the page as written.
    const std::optional<QString> standard = reports::BuildReport(f.state->store, shownEntry(), {}, Product);
    QVERIFY(standard);
    QVERIFY(standard->contains(QStringLiteral("<img src=\"vkm.jpg\">")));
}

// Without the console component the company and support values are empty; the rest is filled. A call
// that fails leaves its own value empty and the next call is made.
void TestReports::buildReportWithoutTheConsole() {
    test::SiteFixture f;
    signIn(f);
    writeTemplate(f.folder(), "_F02!|_F44!|_F45!|_F53!|_F56!|_F24!\r\n");
    // Marks the console's registered program id as missing, so the console cannot be created for
    // this build.
    f.registry.setMissing(QString::fromLatin1(automation::HostProgId));
    std::optional<QString> page = reports::BuildReport(f.state->store, shownEntry(), {}, Product);
    QVERIFY(page);
    // The company (_F44!, _F45!) and support (_F53!, _F56!) values are empty, while the entry and
    // account values are still filled and no message is shown.
    QCOMPARE(*page, QStringLiteral("BANK LOGIN|||||jsmith\r\n"));
    QVERIFY(f.ports.messageBox.shown.isEmpty());

    f.registry.setMissing(QString::fromLatin1(automation::HostProgId), false);
    int companyCalls = 0;
    // Only the second compinfo call fails: _F44! gets "company 1" from the first call, _F45! stays
    // empty, and the support values that follow are still asked for and filled.
    f.host->failOn = [&companyCalls](const QString& call) {
        if (call == QStringLiteral("compinfo") && ++companyCalls == 2)
            throw Failure(QStringLiteral("zuvolib"), 5, QStringLiteral("No company data"));
    };
    page = reports::BuildReport(f.state->store, shownEntry(), {}, Product);
    QVERIFY(page);
    QCOMPARE(*page, QStringLiteral("BANK LOGIN|company 1||support 1|support 4|jsmith\r\n"));
}

// A template that cannot be read ends the print with VK204, once, and gives no page.
void TestReports::missingTemplate() {
    test::SiteFixture f;
    // Even with retries allowed, the missing template may show its message only once.
    f.state->store.retryLimit = 5;
    QVERIFY(!QFile::exists(f.file(reports::TemplateFile)));
    QVERIFY(!reports::BuildReport(f.state->store, shownEntry(), {}, Product));
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    const test::ShownMessage& m = f.ports.messageBox.shown.first();
    QCOMPARE(m.title, QStringLiteral("VK204 : Conversion Error"));
    QVERIFY2(m.text.startsWith(QStringLiteral("Cannot modify template file.\r\n(")), qPrintable(m.text));
    QVERIFY(m.text.contains(reports::TemplateFile));
    QCOMPARE(m.icon, platform::Icon::Exclamation);
    // The log gets exactly one VK204 line, carrying the account name.
    QCOMPARE(f.host->lines.filter(QStringLiteral("VK204")),
             QStringList{QStringLiteral("jsmith|ERROR: VK204 : Conversion Error (Vorakeep)")});

    // Text that is not UTF-8 is refused the same way rather than printed garbled.
    f.ports.messageBox.shown.clear();
    // A template that exists but does not decode as UTF-8.
    writeTemplate(f.folder(), "<p>\xff\xfe _F02!</p>");
    QVERIFY(!reports::BuildReport(f.state->store, shownEntry(), {}, Product));
    // The same single message as for a missing file, and no page.
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
}

// The template that ships: UTF-8 with a charset declaration, no script, every token it uses filled, and
// the standard header picture beside it.
void TestReports::shippedTemplate() {
    // VK_REPORT_DIR is a compile-time definition naming the folder the shipped template lives in.
    QFile file(QStringLiteral(VK_REPORT_DIR "/tblpnt.htm"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Either form of the charset declaration is accepted.
    QVERIFY(bytes.contains("charset=\"utf-8\"") || bytes.contains("charset=utf-8"));
    // Compared in lower case so a script tag in any letter case is found.
    QVERIFY(!bytes.toLower().contains("<script"));
    QVERIFY(QFile::exists(QStringLiteral(VK_REPORT_DIR "/vkm.jpg")));

    test::SiteFixture f;
    signIn(f);
    QVERIFY(QFile::copy(file.fileName(), f.file(reports::TemplateFile)));
    const std::optional<QString> page = reports::BuildReport(f.state->store, shownEntry(), {}, Product);
    QVERIFY(page);
    // Any text still shaped like a token after building means the template uses one that is not
    // filled; the failure message names the first one found.
    const QRegularExpression anyToken(QStringLiteral("_F\\d\\d!|////USER"));
    QVERIFY2(!anyToken.match(*page).hasMatch(), qPrintable(anyToken.match(*page).captured()));
    // "vkm.jpg" among the expected texts shows that the default options keep the standard header
    // picture.
    for (const QString& expected :
         {QStringLiteral("BANK LOGIN"), QStringLiteral("s3cret"), QStringLiteral("Password:"),
          QStringLiteral("company 1"), QStringLiteral("02:05:09 pm"), QStringLiteral("vkm.jpg")})
        QVERIFY2(page->contains(expected), qPrintable(expected));
}

// repHeader read as a number; repImage trimmed, Null empty, letter case kept.
void TestReports::loadOptions_data() {
    QTest::addColumn<QString>("header"); // "NULL" stores Null
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("path");
    // repHeader is own when its text reads as the number 1: a leading blank and "1.0" still count.
    QTest::newRow("1") << "'1'"
                       << "'/srv/Logo.JPG'" << true << "/srv/Logo.JPG";
    QTest::newRow("leading blank") << "' 1'"
                                   << "'  /srv/a b.gif  '" << true << "/srv/a b.gif";
    QTest::newRow("1.0") << "'1.0'"
                         << "'/x.bmp'" << true << "/x.bmp";
    // "1abc" counts as 1 too, so the reading takes the leading number and ignores the rest; a Null
    // image reads as an empty path.
    QTest::newRow("1 and text") << "'1abc'"
                                << "NULL" << true << "";
    QTest::newRow("0") << "'0'"
                       << "' '" << false << "";
    // "2" is not own, yet the image path is still loaded and trimmed like the others.
    QTest::newRow("2") << "'2'"
                       << "'/x.jpg'" << false << "/x.jpg";
    QTest::newRow("YES") << "'YES'"
                         << "' '" << false << "";
    // A Null repHeader reads as not own.
    QTest::newRow("Null") << "NULL"
                          << "NULL" << false << "";
    // The SQL literal doubles the apostrophe; one apostrophe is stored and read back.
    QTest::newRow("apostrophe") << "'1'"
                                << "'/srv/o''brien.jpg'" << true << "/srv/o'brien.jpg";
}

void TestReports::loadOptions() {
    QFETCH(QString, header);
    QFETCH(QString, image);
    QFETCH(bool, own);
    QFETCH(QString, path);
    test::SiteFixture f;
    executeSecurity(f, QStringLiteral("Update vkKeys set KeyValue = ") + header +
                           QStringLiteral(" where Key = 'repHeader'"));
    executeSecurity(f, QStringLiteral("Update vkKeys set KeyValue = ") + image +
                           QStringLiteral(" where Key = 'repImage'"));
    // Starts from the opposite flag and a stale path, so the checks show every field was
    // overwritten by the load.
    ReportOptions options{!own, QStringLiteral("stale")};
    QVERIFY(reports::LoadReportOptions(f.state->store, options));
    QCOMPARE(options.ownHeader, own);
    QCOMPARE(options.imagePath, path);
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

void TestReports::missingOptionRow() {
    // Each pass deletes one of the two rows, with repHeader set to 1 so that a load taking only
    // the header would already change the flag.
    for (const QString& key : {QStringLiteral("repHeader"), QStringLiteral("repImage")}) {
        test::SiteFixture f;
        executeSecurity(f, QStringLiteral("Update vkKeys set KeyValue = '1' where Key = 'repHeader'"));
        executeSecurity(f, QStringLiteral("Delete * from vkKeys where Key = ") + store::quoted(key));
        ReportOptions options{false, QStringLiteral("/kept.jpg")};
        QVERIFY(!reports::LoadReportOptions(f.state->store, options));
        // A failed load leaves the options exactly as they were, flag and path both.
        QCOMPARE(options, (ReportOptions{false, QStringLiteral("/kept.jpg")}));
        QCOMPARE(f.ports.messageBox.shown.size(), 1);
        QCOMPARE(f.ports.messageBox.shown.first().title, QStringLiteral("VK228 : Retrieval Error"));
    }
}

void TestReports::saveOptions_data() {
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("storedHeader");
    QTest::addColumn<QString>("storedImage");
    QTest::addColumn<QString>("path");
    // The standard header stores "0" and a single blank as the image, and the chosen path is
    // dropped from the options in memory too.
    QTest::newRow("standard") << false << "/srv/ignored.jpg"
                              << "0"
                              << " "
                              << "";
    // The chosen path is trimmed before it is stored and kept.
    QTest::newRow("own") << true << " /srv/Logos/Head.jpg "
                         << "1"
                         << "/srv/Logos/Head.jpg"
                         << "/srv/Logos/Head.jpg";
    // Apostrophes and letter case are stored exactly as typed.
    QTest::newRow("own, apostrophe") << true << "/home/o'neil/it's.GIF"
                                     << "1"
                                     << "/home/o'neil/it's.GIF"
                                     << "/home/o'neil/it's.GIF";
}

// What is saved is stored exactly and reads back the same.
void TestReports::saveOptions() {
    QFETCH(bool, own);
    QFETCH(QString, chosen);
    QFETCH(QString, storedHeader);
    QFETCH(QString, storedImage);
    QFETCH(QString, path);
    test::SiteFixture f;
    ReportOptions options;
    // The third argument receives the saved options only when the save succeeds.
    QVERIFY(reports::SaveReportOptions(f.state->store, ReportOptions{own, chosen}, options));
    QCOMPARE(options, (ReportOptions{own, path}));
    // Exactly one row each, so saving replaces the value rather than adding a row.
    QCOMPARE(keyValues(f, QStringLiteral("repHeader")), QStringList{storedHeader});
    QCOMPARE(keyValues(f, QStringLiteral("repImage")), QStringList{storedImage});
    ReportOptions read;
    QVERIFY(reports::LoadReportOptions(f.state->store, read));
    // Reading back gives the same options that the save put in the run.
    QCOMPARE(read, options);
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

// A failed save is reported as VK207 and changes neither the run's options nor the stored rows.
void TestReports::failedSaveKeepsOptions() {
    test::SiteFixture f;
    // Makes an execute call on the security database fail during the save.
    f.failNth(2, {QStringLiteral("execute")});
    ReportOptions options{false, QString()};
    QVERIFY(
        !reports::SaveReportOptions(f.state->store, ReportOptions{true, QStringLiteral("/a.jpg")}, options));
    // The run's options still equal their value before the call.
    QCOMPARE(options, ReportOptions{});
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown.first().title, QStringLiteral("VK207 : Update Error"));
    // Turns the injected failure off so the rows can be read back.
    f.failNth(0);
    // The rows still hold a fresh site's values, "0" and a single blank, so no part of the failed
    // save was kept.
    QCOMPARE(keyValues(f, QStringLiteral("repHeader")), QStringList{QStringLiteral("0")});
    QCOMPARE(keyValues(f, QStringLiteral("repImage")), QStringList{QStringLiteral(" ")});
}

QTEST_GUILESS_MAIN(TestReports)
#include "tst_reports.moc"
