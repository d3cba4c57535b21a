/*
 * Tests the health report reader against rows written straight into the data database, encoded the
 * same way the insert path encodes them. Each test builds a fresh site fixture and may add a user
 * category with secret marks. It then reads the report and checks which entries are listed and
 * why: a weak secret, a secret reused across entries, or an old last change. Change stamps are
 * derived from the fixture's fixed clock, so ages in days are exact. Lines are looked up by
 * description, which the report gives in upper case. Later tests cover a large site, a failed step
 * that is retried, and a read that fails outright.
 */
#include "SiteFixture.h"
#include "entries/EntryRecord.h"
#include "health/HealthReport.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QTest>

using namespace vk;
using health::HealthLine;

namespace {

using Fields = std::array<QString, 4>;

// Field 1 to 4.
Fields fields(const QString& a, const QString& b, const QString& c, const QString& d) {
    return {a, b, c, d};
}
// The third field alone: the password of the presets but the card's.
Fields password(const QString& value) {
    return {QString(), QString(), value, QString()};
}

// One entry to write. By default it was changed today, gets a stamp derived from the clock, is not
// private, and is owned by "jsmith", the account the report treats as its own.
struct Row {
    Row(const QString& d, const QString& c, const Fields& f, int ago = 0, const QString& s = {},
        bool priv = false, const QString& o = QStringLiteral("jsmith"))
        : description(d), category(c), values(f), daysAgo(ago), stamp(s), isPrivate(priv), owner(o) {}
    QString description;
    QString category;
    Fields values;
    int daysAgo;   // the last change, before the fixed clock's today
    QString stamp; // written as it is instead, when not empty
    // Only another owner's private entries are left out of the report; the owner's own private
    // entries are still weighed.
    bool isPrivate;
    QString owner;
};

// Writes the rows in one transaction, encoded as InsertEntry encodes them, each with its own stamp.
void writeRows(test::SiteFixture& f, const QList<Row>& rows) {
    // The fake host supplies the encoding, so the stored rows look like ones the application
    // itself inserted.
    auto host = test::makeFakeHost(f.host);
    store::Database db(f.engine, f.file(store::DataDbFile));
    // BEGIN and COMMIT wrap every insert so that all rows of a test are written as one
    // transaction.
    db.execute(QStringLiteral("BEGIN"));
    for (const Row& r : rows) {
        entries::EntryValues v;
        v.description = r.description;
        v.category = r.category;
        v.fields = r.values;
        v.isPrivate = r.isPrivate;
        // A negative daysAgo gives a date after today, for example -3 gives three days ahead,
        // which the rules test expects not to count as old.
        const QString stamp =
            r.stamp.isEmpty() ? entries::stampOf(f.ports.clock.at.addDays(-r.daysAgo)) : r.stamp;
        db.execute(entries::insertStatement(entries::encodeEntry(*host, v, r.owner, stamp)));
    }
    db.execute(QStringLiteral("COMMIT"));
    db.close();
}

// A category of the user's own, its captions naming secrets, with the marks given ("1,0,1,0": field 1 and
// field 3 secret), or none.
void addCategory(test::SiteFixture& f, const QString& name, const QString& marks) {
    store::Database db(f.engine, f.file(store::DataDbFile));
    // The category name is quoted before it is put into the SQL text; the marks are not quoted.
    db.execute(QStringLiteral("Insert into Cats (CatName) values (%1)").arg(store::quoted(name)));
    // The captions call field 2 "Root Password" and field 3 "Console PIN", yet only the CatSecret
    // marks decide what is weighed. Tests rely on this mismatch.
    db.execute(QStringLiteral("Insert into CatDef (vkCat, vkDesc, vkUDF1, vkUDF2, vkUDF3, vkUDF4, vkNotes, "
                              "vkImg) values (%1, 'Host', 'Root Password', 'User', 'Console PIN', "
                              "'Address', 'Notes', 4)")
                   .arg(store::quoted(name)));
    // With empty marks no CatSecret row is written, and the category then has no secret field at
    // all. The "own category without marks" row expects that.
    if (!marks.isEmpty())
        db.execute(
            QStringLiteral("Insert into CatSecret (vkCat, vkUDF1, vkUDF2, vkUDF3, vkUDF4) values (%1, %2)")
                .arg(store::quoted(name), marks));
    db.close();
}

// SERVERS marks fields 1 and 3, which are indices 0 and 2 of Fields, as secret.
void addTwoSecretCategory(test::SiteFixture& f) {
    addCategory(f, QStringLiteral("SERVERS"), QStringLiteral("1,0,1,0"));
}

// qFatal ends the whole test run, so the tests below only ever see a report that was read
// successfully.
health::HealthReport reportOf(test::SiteFixture& f, int maxAgeDays = health::DefaultMaxAgeDays) {
    const std::optional<health::HealthReport> report = health::ReadHealthReport(f.state->store, maxAgeDays);
    if (!report)
        qFatal("the report failed");
    return *report;
}

QStringList descriptions(const QList<HealthLine>& lines) {
    QStringList out;
    for (const HealthLine& l : lines)
        out.append(l.description);
    return out;
}

// Returns the first line with that description, or nullptr. The pointer points into the list and
// is valid only while that list lives.
const HealthLine* lineOf(const QList<HealthLine>& lines, const QString& description) {
    for (const HealthLine& l : lines)
        if (l.description == description)
            return &l;
    return nullptr;
}

// Two distinct values that the tests expect never to be judged weak. They are kept apart so reuse
// links only the rows meant to share one.
const QString Strong = QStringLiteral("q7#Vt!9zLw@2mKp$");
const QString Strong2 = QStringLiteral("Xr4%hN8&cJ1^sB6*");

} // namespace

class TestHealthReport : public QObject {
    Q_OBJECT
private slots:
    void secretFieldsFollowTheMarks_data();
    void secretFieldsFollowTheMarks();
    void rules_data();
    void rules();
    void reusedAcrossEntries();
    void othersPrivateEntriesNeverCount();
    void equipmentFirstThenCategoryThenDescription();
    void everyRowOfALargeSiteOnce();
    void failedAttemptLeavesNothingBehind();
    void failureReported();
};

// The fields weighed are the ones the category marks secret, whatever their captions say; a preset that
// marks nothing itself has its password or PIN.
void TestHealthReport::secretFieldsFollowTheMarks_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("marks"); // the row of a category made for the test; empty: no row
    QTest::addColumn<int>("field");     // where the guessable value goes
    QTest::addColumn<bool>("weak");
    // The field column is a 0-based index into Fields. WEB SITE weighs index 2 but not index 3,
    // and CREDIT CARD weighs index 3.
    QTest::newRow("preset's password") << "WEB SITE" << QString() << 2 << true;
    QTest::newRow("preset's e-mail") << "WEB SITE" << QString() << 3 << false;
    QTest::newRow("card's PIN") << "CREDIT CARD" << QString() << 3 << true;
    QTest::newRow("own category without marks") << "VAULT" << QString() << 0 << false;
    QTest::newRow("own category, marked field") << "VAULT"
                                                << "1,0,0,0" << 0 << true;
    QTest::newRow("own category, field not marked") << "VAULT"
                                                    << "0,0,1,0" << 0 << false;
    // With "1,0,1,0", a guessable value at index 2 (vkUDF3) is still found, so every marked field
    // is weighed, not only the first.
    QTest::newRow("every marked field, not only the first") << "VAULT"
                                                            << "1,0,1,0" << 2 << true;
}

void TestHealthReport::secretFieldsFollowTheMarks() {
    QFETCH(QString, category);
    QFETCH(QString, marks);
    QFETCH(int, field);
    QFETCH(bool, weak);
    test::SiteFixture f;
    // Only VAULT is created here; WEB SITE and CREDIT CARD already exist in the fixture with their
    // own secret fields.
    if (category == QLatin1String("VAULT"))
        addCategory(f, category, marks);
    // Fields 0 and 1 start strong and 2 and 3 start empty. The guessable value then overwrites
    // exactly one of them.
    Fields values = fields(Strong, Strong2, {}, {});
    values[static_cast<std::size_t>(field)] = QStringLiteral("password1");
    writeRows(f, {{QStringLiteral("The Entry"), category, values}});
    const health::HealthReport report = reportOf(f);
    const HealthLine* line = lineOf(report.lines, QStringLiteral("THE ENTRY"));
    // A missing line counts as not weak, so the same comparison covers both listed and unlisted
    // cases.
    QCOMPARE(line != nullptr && line->weak, weak);
}

// One entry on the site; what its line says, or that it has none.
void TestHealthReport::rules_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<int>("maxAgeDays");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("weak");
    QTest::addColumn<bool>("old");
    QTest::addColumn<int>("ageDays"); // -1: unknown

    const auto web = [](const QString& password) {
        return QStringList{QStringLiteral("www.example.com"), QStringLiteral("jsmith"), password,
                           QStringLiteral("j@example.com")};
    };
    const QString none;
    // weak
    QTest::newRow("weak password") << "WEB SITE" << web(QStringLiteral("password1")) << 0 << none << 365
                                   << true << true << false << 0;
    // Together these two rows pin the threshold: a value scoring 2 is weak and one scoring 3 is
    // not.
    QTest::newRow("score 2 is weak") << "WEB SITE" << web(QStringLiteral("kitchen42")) << 0 << none << 365
                                     << true << true << false << 0;
    QTest::newRow("score 3 is not weak") << "WEB SITE" << web(QStringLiteral("Kitchen#42")) << 0 << none
                                         << 365 << false << false << false << 0;
    QTest::newRow("strong password") << "WEB SITE" << web(Strong) << 0 << none << 365 << false << false
                                     << false << 0;
    // Empty and all-blank secrets are not judged weak, so such an entry gets no line.
    QTest::newRow("empty secret is not weak")
        << "WEB SITE" << web(QString()) << 0 << none << 365 << false << false << false << 0;
    QTest::newRow("blank secret is not weak")
        << "WEB SITE" << web(QStringLiteral("   ")) << 0 << none << 365 << false << false << false << 0;
    QTest::newRow("weak PIN of a card") << "CREDIT CARD"
                                        << QStringList{QStringLiteral("Fuel"), QStringLiteral("4111"),
                                                       QStringLiteral("12/27"), QStringLiteral("1234")}
                                        << 0 << none << 365 << true << true << false << 0;
    QTest::newRow("guessable value outside a secret field")
        << "WEB SITE"
        << QStringList{QStringLiteral("abc"), QStringLiteral("jsmith"), Strong, QStringLiteral("x")} << 0
        << none << 365 << false << false << false << 0;
    // Without a definition, no field of the category is secret, so even a guessable password goes
    // unlisted.
    QTest::newRow("category without a definition has no secret")
        << "NO SUCH" << web(QStringLiteral("password")) << 0 << none << 365 << false << false << false << 0;
    // old
    QTest::newRow("older than N") << "WEB SITE" << web(Strong) << 412 << none << 365 << true << false << true
                                  << 412;
    QTest::newRow("exactly N is not old")
        << "WEB SITE" << web(Strong) << 365 << none << 365 << false << false << false << 365;
    QTest::newRow("N is the caller's")
        << "WEB SITE" << web(Strong) << 31 << none << 30 << true << false << true << 31;
    QTest::newRow("a date to come is not old")
        << "WEB SITE" << web(Strong) << -3 << none << 365 << false << false << false << -3;
    // This stamp has no date part, so its age is unknown. It still counts as old, and ageDays -1
    // then means the line's ageDays must be empty.
    QTest::newRow("unreadable date counts as old")
        << "WEB SITE" << web(Strong) << 0 << QStringLiteral(" 02:05:09 pm") << 365 << true << false << true
        << -1;
    QTest::newRow("weak and old") << "WEB SITE" << web(QStringLiteral("letmein")) << 800 << none << 365
                                  << true << true << true << 800;
}

void TestHealthReport::rules() {
    QFETCH(QString, category);
    QFETCH(QStringList, values);
    QFETCH(int, daysAgo);
    QFETCH(QString, stamp);
    QFETCH(int, maxAgeDays);
    QFETCH(bool, listed);
    QFETCH(bool, weak);
    QFETCH(bool, old);
    QFETCH(int, ageDays);

    test::SiteFixture f;
    writeRows(f, {{QStringLiteral("The Entry"), category, fields(values[0], values[1], values[2], values[3]),
                   daysAgo, stamp}});
    const health::HealthReport report = reportOf(f, maxAgeDays);
    // checked counts the entry even when it produces no line.
    QCOMPARE(report.checked, 1);
    QCOMPARE(report.lines.size(), listed ? 1 : 0);
    if (!listed)
        return;
    const HealthLine& line = report.lines[0];
    QCOMPARE(line.description, QStringLiteral("THE ENTRY"));
    QCOMPARE(line.category, category);
    QCOMPARE(line.weak, weak);
    QVERIFY(!line.reused());
    QCOMPARE(line.old, old);
    // ageDays is only compared for old lines.
    if (old)
        QCOMPARE(line.ageDays, ageDays < 0 ? std::nullopt : std::optional<qint64>(ageDays));
}

void TestHealthReport::reusedAcrossEntries() {
    test::SiteFixture f;
    addTwoSecretCategory(f);
    // Expected outcome: A, B and C share Strong in a secret field, so each is listed with the
    // other two. D repeats its value only inside itself. E's Strong sits in a non-secret field and
    // its secret differs in letter case, so neither D nor E is listed.
    writeRows(f, {
                     {QStringLiteral("Web A"), QStringLiteral("WEB SITE"), password(Strong)},
                     {QStringLiteral("Home B"), QStringLiteral("HOME"), password(Strong)},
                     // the same value in a PIN field of another category
                     {QStringLiteral("Server C"), QStringLiteral("SERVERS"), fields(Strong2, {}, Strong, {})},
                     // twice in one entry: not reused by that alone
                     {QStringLiteral("Server D"), QStringLiteral("SERVERS"),
                      fields(Strong2 + "x", {}, Strong2 + "x", {})},
                     // letter case counts; a non-secret field holding the value does not
                     {QStringLiteral("Web E"), QStringLiteral("WEB SITE"),
                      fields(Strong, {}, Strong.toLower(), {})},
                 });
    const health::HealthReport report = reportOf(f);
    // All five rows are checked, though only three are listed.
    QCOMPARE(report.checked, 5);
    // Lines come in category order (HOME, SERVERS, WEB SITE), and each reusedWith list is sorted
    // by description.
    QCOMPARE(descriptions(report.lines), (QStringList{"HOME B", "SERVER C", "WEB A"}));
    QCOMPARE(lineOf(report.lines, "HOME B")->reusedWith, (QStringList{"SERVER C", "WEB A"}));
    QCOMPARE(lineOf(report.lines, "SERVER C")->reusedWith, (QStringList{"HOME B", "WEB A"}));
    QCOMPARE(lineOf(report.lines, "WEB A")->reusedWith, (QStringList{"HOME B", "SERVER C"}));
    for (const HealthLine& l : report.lines)
        QVERIFY(!l.weak && !l.old);
}

// Another account's private entries are never decoded: they are not listed, and a visible entry that
// shares a value with one alone is not told it is reused (that would tell the private entry's password).
void TestHealthReport::othersPrivateEntriesNeverCount() {
    test::SiteFixture f;
    // Expected: the two ADMIN rows and "JSMITH" are other owners' private entries and are skipped.
    // "Shared Web" then shares Strong only with skipped rows, so it is not listed. "Own Private
    // Weak" is listed as weak.
    writeRows(f, {
                     {QStringLiteral("Shared Web"), QStringLiteral("WEB SITE"), password(Strong)},
                     {QStringLiteral("Admin Weak Old"),
                      QStringLiteral("WEB SITE"),
                      password(QStringLiteral("1234")),
                      900,
                      {},
                      true,
                      QStringLiteral("ADMIN")},
                     {QStringLiteral("Admin Same"),
                      QStringLiteral("HOME"),
                      password(Strong),
                      0,
                      {},
                      true,
                      QStringLiteral("ADMIN")},
                     // the owner is compared with letter case
                     {QStringLiteral("Upper Same"),
                      QStringLiteral("HOME"),
                      password(Strong),
                      0,
                      {},
                      true,
                      QStringLiteral("JSMITH")},
                     {QStringLiteral("Own Private Weak"),
                      QStringLiteral("HOME"),
                      password(QStringLiteral("qwerty")),
                      0,
                      {},
                      true,
                      QStringLiteral("jsmith")},
                 });
    const health::HealthReport report = reportOf(f);
    // Only "Shared Web" and "Own Private Weak" are checked; the skipped private entries do not
    // count.
    QCOMPARE(report.checked, 2);
    QCOMPARE(descriptions(report.lines), QStringList{"OWN PRIVATE WEAK"});
    QVERIFY(report.lines[0].weak);
    QVERIFY(!report.lines[0].reused());
}

void TestHealthReport::equipmentFirstThenCategoryThenDescription() {
    test::SiteFixture f;
    const QString weak = QStringLiteral("password");
    // Every row holds a weak secret, so all seven are listed and only the order is under test.
    // "equipment " in lower case with a trailing space still sorts with EQUIPMENT.
    writeRows(f, {
                     {QStringLiteral("Zeta"), QStringLiteral("WEB SITE"), password(weak)},
                     {QStringLiteral("Boiler"), QStringLiteral("EQUIPMENT"), password(weak)},
                     {QStringLiteral("Alpha"), QStringLiteral("WEB SITE"), password(weak)},
                     {QStringLiteral("Pump"), QStringLiteral("equipment "), password(weak)},
                     {QStringLiteral("Bank"), QStringLiteral("HOME"), password(weak)},
                     {QStringLiteral("Card"), QStringLiteral("CREDIT CARD"), fields({}, {}, {}, weak)},
                     {QStringLiteral("Air Handler"), QStringLiteral("EQUIPMENT"), password(weak)},
                 });
    const health::HealthReport report = reportOf(f);
    // EQUIPMENT comes first; then the other categories follow in name order (CREDIT CARD, HOME,
    // WEB SITE), with descriptions in name order inside each.
    QCOMPARE(descriptions(report.lines),
             (QStringList{"AIR HANDLER", "BOILER", "PUMP", "CARD", "BANK", "ALPHA", "ZETA"}));
    // The third line is PUMP, and its category is given as EQUIPMENT rather than the stored
    // "equipment ".
    QCOMPARE(report.lines[2].category, QStringLiteral("EQUIPMENT"));
}

// Enough rows for the read to run on both decoders: each row is weighed once, and a value shared by the
// first and the last row is found across them.
void TestHealthReport::everyRowOfALargeSiteOnce() {
    test::SiteFixture f;
    QList<Row> rows;
    for (int i = 0; i < 1500; ++i)
        rows.append({QStringLiteral("Entry %1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("WEB SITE"),
                     password(Strong + QString::number(i)), i % 3 == 0 ? 400 : 10});
    rows[0].values[2] = Strong;
    rows[1499].values[2] = Strong;
    writeRows(f, rows);
    const health::HealthReport report = reportOf(f);
    QCOMPARE(report.checked, 1500);
    // Indices 0, 3, …, 1497 make 500 old rows. Entry 1499 (1499 % 3 == 2) is listed only for
    // reuse, and entry 0 is already counted as old.
    QCOMPARE(report.lines.size(), 500 + 1); // every third is old, and entry 1499 is reused (entry 0 is old)
    QCOMPARE(lineOf(report.lines, "ENTRY 0000")->reusedWith, QStringList{"ENTRY 1499"});
    QCOMPARE(lineOf(report.lines, "ENTRY 1499")->reusedWith, QStringList{"ENTRY 0000"});
}

// A failure half-way through the read is tried again; the second attempt starts from nothing.
void TestHealthReport::failedAttemptLeavesNothingBehind() {
    test::SiteFixture f;
    // Allows up to three attempts, so the one injected failure is retried rather than reported.
    f.state->store.retryLimit = 3;
    QList<Row> rows;
    for (int i = 0; i < 1200; ++i)
        rows.append({QStringLiteral("Entry %1").arg(i), QStringLiteral("HOME"), password(Strong2)});
    writeRows(f, rows);
    // Makes the read fail partway through; stepsSeen confirms it got at least 900 steps in.
    f.failNth(900, {QStringLiteral("next")});
    const health::HealthReport report = reportOf(f);
    QVERIFY(f.stepsSeen() >= 900);
    QCOMPARE(report.checked, 1200);
    QCOMPARE(report.lines.size(), 1200);
    // Each line must name exactly the 1199 other entries. Anything the failed attempt left behind
    // would change these counts.
    QCOMPARE(report.lines[0].reusedWith.size(), 1199);
    // A failure that a retry recovers from shows no message box.
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

void TestHealthReport::failureReported() {
    test::SiteFixture f;
    f.state->store.retryLimit = 2;
    // Pointing the store at a file that does not exist makes every attempt fail.
    f.state->store.folders.activePath = f.file(QStringLiteral("gone"));
    // Once the two attempts are used up, the read returns no report and shows exactly one message
    // box.
    QVERIFY(!health::ReadHealthReport(f.state->store));
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK206 : Retrieval Error"));
}

QTEST_MAIN(TestHealthReport)
#include "tst_healthreport.moc"
