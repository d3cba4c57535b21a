/*
 * Qt Test suite for the category store. Each slot builds a fresh SiteFixture, drives the
 * categories and entries functions against its data database, then reads the tables back with raw
 * SQL to check what was written. Faults come from two places: the engine's fault hook
 * (StatementFault or an inline hook) or the fake host's failOn callback. The store's retry limit
 * then decides whether a failed attempt is retried into success or reported through a message box.
 * The helpers open their own Database on the same data source as the fixture, so they see what the
 * operations left behind.
 */
#include "ServerSite.h"
#include "SiteFixture.h"
#include "automation/ComponentRegistry.h"
#include "categories/Categories.h"
#include "categories/CategoryStore.h"
#include "entries/EntryRecord.h"
#include "entries/EntryStore.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QTest>

using namespace vk;
using categories::AddResult;
using categories::CategoryCount;
using categories::DeleteResult;
using categories::SaveResult;

namespace {

// The site's data: the folder's file, or the connection string when the test placed it on the server.
QString dataOf(test::SiteFixture& f) {
    // An empty dataServer means the file layout; the transfer test fills it with a ServerSite
    // connection so these same helpers reach the server.
    const QString& server = f.state->store.folders.dataServer;
    return server.isEmpty() ? f.file(store::DataDbFile) : server;
}

// Fails every statement (or only the first) whose text starts with prefix; counts the failures.
struct StatementFault {
    // Compared case-insensitively with the start of each executed statement, so a prefix like
    // "Update CatDef set vkUDF2" picks out one statement within a multi-statement operation.
    QString prefix;
    // With once set, only the first matching statement fails, which lets a retry limit above one
    // succeed on the next attempt; without it every match fails.
    bool once = false;
    // A shared pointer, so the hook's captured copy and the test see one counter even after the
    // temporary StatementFault it was installed from is gone.
    std::shared_ptr<int> failed = std::make_shared<int>(0);

    void install(store::Engine& engine) const {
        auto count = failed;
        // Captures copies of prefix and once rather than this, because the hook outlives the
        // temporary struct at every call site.
        engine.setFaultHook([count, p = prefix, o = once](const QString& step, const QString& sql) {
            // Only the execute step is faulted; any other step or non-matching statement passes
            // through untouched.
            if (step != QStringLiteral("execute") || !sql.startsWith(p, Qt::CaseInsensitive))
                return;
            // Example: with once set and the count already 1, the second matching statement
            // returns normally.
            if (o && *count > 0)
                return;
            ++*count;
            // Throwing here makes the statement fail inside the operation under test; the message
            // carries the statement text so a report can show which statement it was.
            throw Failure(QStringLiteral("Injected"), 3146, QStringLiteral("injected at ") + sql);
        });
    }
};

// Inserts through InsertEntry as the given owner by swapping the signed-in account at user.item[2]
// for the call. Aborts the whole run with qFatal if the insert is not Saved, and returns the new
// entry's key.
qint64 addEntry(test::SiteFixture& f, const QString& description, const QString& category,
                bool isPrivate = false, const QString& owner = QStringLiteral("jsmith")) {
    const QString signedIn = f.state->console.user.item[2];
    f.state->console.user.item[2] = owner;
    entries::EntryValues v;
    v.description = description;
    v.category = category;
    v.isPrivate = isPrivate;
    qint64 key = -1;
    const auto result = entries::InsertEntry(f.state->store, v, &key);
    // Restored before the result is checked, so the signed-in account is back in place whichever
    // way the insert went.
    f.state->console.user.item[2] = signedIn;
    if (result != entries::SaveResult::Saved)
        qFatal("entry not written");
    return key;
}

// Writes an entry's category code directly, as another program or an older version may have.
void setStoredCategory(test::SiteFixture& f, qint64 key, const QString& decoded) {
    // A separate fake host with its own log supplies ecode, so planting a code leaves the
    // fixture's host log, which tests inspect, untouched.
    auto host = test::makeFakeHost(std::make_shared<test::FakeHostLog>());
    store::Database db(f.engine, dataOf(f));
    // The decoded text goes in exactly as given, with no trimming or case change, so tests can
    // plant category text in any case and with blanks.
    db.execute(QStringLiteral("Update PDF set sCat = %1 where pNum = %2")
                   .arg(store::quoted(host->ecode(decoded)))
                   .arg(key));
    db.close();
}

// Runs sql and returns the first column of each row as text in recordset order; an empty list
// means no row matched.
QStringList column(test::SiteFixture& f, const QString& sql) {
    QStringList values;
    store::Database db(f.engine, dataOf(f));
    store::Recordset rs = db.openRecordset(sql);
    for (; !rs.eof(); rs.moveNext())
        values.append(rs.field(0).toString());
    rs.close();
    db.close();
    return values;
}

// Every entry's decoded category with its last change, by key.
QStringList categoriesOfEntries(test::SiteFixture& f) {
    // Decodes with its own fake host so the fixture's host log is unchanged; each row reads
    // key|category|dtLU|dtLB, all but the key decoded.
    auto host = test::makeFakeHost(std::make_shared<test::FakeHostLog>());
    QStringList rows;
    store::Database db(f.engine, dataOf(f));
    store::Recordset rs =
        db.openRecordset(QStringLiteral("Select pNum, sCat, dtLU, dtLB from PDF order by pNum"));
    for (; !rs.eof(); rs.moveNext())
        rows.append(QStringLiteral("%1|%2|%3|%4")
                        .arg(rs.field(0).toString(), host->dcode(rs.field(1).toString()),
                             host->dcode(rs.field(2).toString()), host->dcode(rs.field(3).toString())));
    rs.close();
    db.close();
    return rows;
}

// A console component whose codes hold lower-case letters and decode only as written: a code that was
// upper-cased on its way into the database no longer reads.
class LowerCaseCodes final : public automation::HostComponent {
public:
    explicit LowerCaseCodes(std::shared_ptr<test::FakeHostLog> log)
        : m_inner(test::makeFakeHost(std::move(log))) {}
    QString ecode(const QString& text) override { return m_inner->ecode(text).toLower(); }
    QString dcode(const QString& code) override {
        // Any upper-case letter means the code was altered after ecode produced it, so it is
        // refused with NotACodeFailure instead of being decoded.
        if (code != code.toLower())
            throw Failure(QStringLiteral("zuvolib"), automation::NotACodeFailure,
                          QStringLiteral("Not a valid code"));
        // Upper-casing hands the inner host back the form it produced; the transfer test relies on
        // this round trip reading back what ecode was given.
        return m_inner->dcode(code.toUpper());
    }
    void setDTFormat(const QString& p) override { m_inner->setDTFormat(p); }
    void ZuvoPath(const QString& f) override { m_inner->ZuvoPath(f); }
    void writeLog(const QString& l, const QString& a) override { m_inner->writeLog(l, a); }
    void DetUser(const QString& a, const QString& b, const QString& c, const QString& d) override {
        m_inner->DetUser(a, b, c, d);
    }
    void RemCreate(const QString& a, const QString& b, const QString& c, const QString& d, const QString& e,
                   int f, const QString& g, const QString& h, const QString& i, const QString& j) override {
        m_inner->RemCreate(a, b, c, d, e, f, g, h, i, j);
    }
    void CAlert(const QString& a, const QString& b, const QString& c, const QString& d, const QString& e,
                const QString& f, const QString& g, qint16 h, const QString& i, const QString& j,
                const QString& k) override {
        m_inner->CAlert(a, b, c, d, e, f, g, h, i, j, k);
    }
    void setCurDate(const QDateTime& n) override { m_inner->setCurDate(n); }
    void setNoClick(int v) override { m_inner->setNoClick(v); }
    int gLoadCal(int m) override { return m_inner->gLoadCal(m); }
    void gBrowser(const QString& a, int b, int c) override { m_inner->gBrowser(a, b, c); }
    QString compinfo(int i) override { return m_inner->compinfo(i); }
    QString gSupport(int i) override { return m_inner->gSupport(i); }

private:
    std::unique_ptr<automation::HostComponent> m_inner;
};

} // namespace

// Each private slot is one test case; Qt Test pairs a slot with its _data slot and runs it once
// per row.
class TestCategoryStore : public QObject {
    Q_OBJECT
private slots:
    void captionsSavedAndReadBack();
    void captionSaveAllOrNothing_data();
    void captionSaveAllOrNothing();
    void deletion_data();
    void deletion();
    void deletionAllOrNothing();
    void nameRules_data();
    void nameRules();
    void freeNameTestFailureIsNotADuplicate();
    void creationAllOrNothing_data();
    void creationAllOrNothing();
    void transferMovesEveryAccountsEntries_data();
    void transferMovesEveryAccountsEntries();
    void transferStoresTheCodeAsGiven();
    void transferAllOrNothing_data();
    void transferAllOrNothing();
    void captionsOfADeletedCategoryAreNotSaved();
    void breakdownCounts_data();
    void breakdownCounts();
    void topFive_data();
    void topFive();
    void breakdownText_data();
    void breakdownText();
};

// Saves six captions to CREDIT CARD, including an apostrophe, padded text and an empty string,
// then checks the stored first caption and that the read-back set equals the typed one, blanks
// included.
void TestCategoryStore::captionsSavedAndReadBack() {
    test::SiteFixture f;
    const categories::CaptionSet typed{
        QStringLiteral("Owner's PIN"), QStringLiteral(" Card "), QString(),
        QStringLiteral("Expiry"),      QStringLiteral("CVV"),    QStringLiteral("Notes")};
    QCOMPARE(categories::SaveCategoryDefinition(f.state->store, QStringLiteral("CREDIT CARD"), typed),
             SaveResult::Saved);
    // Stored with the substitute, blanks kept; read back with the apostrophe.
    QCOMPARE(column(f, QStringLiteral("Select vkDesc from CatDef where vkCat = 'CREDIT CARD'")),
             QStringList{QString::fromUtf8("Owner\u20ACs PIN")});
    std::optional<categories::CaptionSet> read;
    QVERIFY(categories::ReadCategoryDefinition(f.state->store, QStringLiteral("CREDIT CARD"), read));
    QVERIFY(read);
    QCOMPARE(*read, typed);
    // Other categories keep theirs.
    QVERIFY(categories::ReadCategoryDefinition(f.state->store, QStringLiteral("HOME"), read));
    // read is reused: a successful read of HOME overwrites it, and the comparison shows HOME did
    // not take CREDIT CARD's captions.
    QVERIFY(read && (*read)[0] != typed[0]);
    // A name without a definition reads nothing, and is not a failure.
    QVERIFY(categories::ReadCategoryDefinition(f.state->store, QStringLiteral("NO SUCH"), read));
    // The output is reset to empty for an unknown name even though it held HOME's set a moment
    // ago.
    QVERIFY(!read);
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

void TestCategoryStore::captionSaveAllOrNothing_data() {
    QTest::addColumn<int>("retryLimit");
    QTest::addColumn<bool>("saved");
    // A retry limit of 1 gives a single attempt; 3 lets the once-only fault be followed by a clean
    // retry.
    QTest::newRow("the only attempt fails at the third caption") << 1 << false;
    QTest::newRow("the retry after a failure at the third caption") << 3 << true;
}

// The fault hits the vkUDF2 update, the third caption. A failed save must leave all six captions
// as before, so the updates made earlier in the same attempt cannot survive.
void TestCategoryStore::captionSaveAllOrNothing() {
    QFETCH(int, retryLimit);
    QFETCH(bool, saved);
    test::SiteFixture f;
    f.state->store.retryLimit = static_cast<qint16>(retryLimit);
    std::optional<categories::CaptionSet> before;
    // Captions are taken before the save so a failed save can be compared against them.
    QVERIFY(categories::ReadCategoryDefinition(f.state->store, QStringLiteral("HOME"), before));
    const categories::CaptionSet typed{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                       QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F")};
    StatementFault{QStringLiteral("Update CatDef set vkUDF2"), true}.install(f.engine);
    QCOMPARE(categories::SaveCategoryDefinition(f.state->store, QStringLiteral("HOME"), typed),
             saved ? SaveResult::Saved : SaveResult::Failed);
    f.failNth(0);
    std::optional<categories::CaptionSet> after;
    QVERIFY(categories::ReadCategoryDefinition(f.state->store, QStringLiteral("HOME"), after));
    QCOMPARE(*after, saved ? typed : *before);
    // One message box on failure and none on success: a retry that ends in success reports
    // nothing.
    QCOMPARE(f.ports.messageBox.shown.size(), saved ? 0 : 1);
    if (!saved)
        QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK224 : Update Failed"));
}

void TestCategoryStore::deletion_data() {
    QTest::addColumn<QString>("entryCategory"); // decoded, as stored in the entry; empty: no entry
    QTest::addColumn<bool>("isPrivate");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<int>("expected");
    QTest::newRow("unused") << QString() << false << "jsmith" << int(DeleteResult::Deleted);
    QTest::newRow("used by a public entry") << "WEB SHOP" << false << "jsmith" << int(DeleteResult::InUse);
    // A private entry of another account still blocks deletion, so the in-use check covers every
    // account's entries, not just the visible ones.
    QTest::newRow("used only by another account's private entry")
        << "WEB SHOP" << true << "ADMIN" << int(DeleteResult::InUse);
    // Lower case and a trailing blank still match WEB SHOP in the in-use check.
    QTest::newRow("other letter case and blanks count as the same")
        << "web shop " << false << "jsmith" << int(DeleteResult::InUse);
    // A longer name beginning with WEB SHOP does not count: the match is on the whole name, not a
    // prefix.
    QTest::newRow("another category's entry")
        << "WEB SHOPPING" << false << "jsmith" << int(DeleteResult::Deleted);
}

void TestCategoryStore::deletion() {
    QFETCH(QString, entryCategory);
    QFETCH(bool, isPrivate);
    QFETCH(QString, owner);
    QFETCH(int, expected);
    test::SiteFixture f;
    // Typed in mixed case and stored in upper case, which the Cats and CatDef queries below rely
    // on.
    QCOMPARE(categories::AddCategory(f.state->store, QStringLiteral("Web Shop")), AddResult::Created);
    // The entry is written as HOME through the normal insert, then its stored code is overwritten
    // with the row's text.
    if (!entryCategory.isEmpty())
        setStoredCategory(f,
                          addEntry(f, QStringLiteral("shop login"), QStringLiteral("HOME"), isPrivate, owner),
                          entryCategory);
    // The name to delete has a leading blank and lower case, so DeleteCategory must normalise its
    // argument as AddCategory does.
    QCOMPARE(int(categories::DeleteCategory(f.state->store, QStringLiteral(" web shop"))), expected);
    const bool gone = expected == int(DeleteResult::Deleted);
    // On Deleted, both the Cats row and its CatDef definition go; on InUse, both stay.
    QCOMPARE(column(f, QStringLiteral("Select CatName from Cats where CatName = 'WEB SHOP'")).isEmpty(),
             gone);
    QCOMPARE(column(f, QStringLiteral("Select vkCat from CatDef where vkCat = 'WEB SHOP'")).isEmpty(), gone);
    QVERIFY(f.ports.messageBox.shown.isEmpty()); // the refusal's message is the screen's
}

void TestCategoryStore::deletionAllOrNothing() {
    test::SiteFixture f;
    QCOMPARE(categories::AddCategory(f.state->store, QStringLiteral("Old")), AddResult::Created);
    // No once flag, so every attempt fails at the Cats delete and the operation ends Failed.
    StatementFault{QStringLiteral("Delete * from Cats")}.install(f.engine);
    QCOMPARE(categories::DeleteCategory(f.state->store, QStringLiteral("OLD")), DeleteResult::Failed);
    f.failNth(0);
    // The definition's deletion went back with the failed one: the category is whole.
    QCOMPARE(column(f, QStringLiteral("Select vkCat from CatDef where vkCat = 'OLD'")), QStringList{"OLD"});
    QCOMPARE(column(f, QStringLiteral("Select CatName from Cats where CatName = 'OLD'")), QStringList{"OLD"});
    // Here the store itself reports the failure in one message box, unlike the in-use refusal,
    // which shows none.
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK226 : Update Failed"));
}

void TestCategoryStore::nameRules_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("stored");
    const int created = int(AddResult::Created);
    const int duplicate = int(AddResult::Duplicate);
    const int invalid = int(AddResult::InvalidCharacter);
    QTest::newRow("lower case, stored upper") << "garden" << created << "GARDEN";
    // Example: "  home  office " trims to "home  office" and upper-cases to "HOME  OFFICE",
    // keeping the double blank inside.
    QTest::newRow("blanks around trimmed, inside kept") << "  home  office " << created << "HOME  OFFICE";
    QTest::newRow("blank") << "   " << int(AddResult::Blank) << "";
    QTest::newRow("empty") << "" << int(AddResult::Blank) << "";
    // The apostrophe and the | separator are refused as characters, whether alone or within a
    // name.
    QTest::newRow("apostrophe") << "Bob's" << invalid << "";
    QTest::newRow("separator") << "A|B" << invalid << "";
    QTest::newRow("separator alone") << "|" << invalid << "";
    // Presets are matched regardless of case and surrounding blanks.
    QTest::newRow("preset in lower case") << "web site" << duplicate << "";
    QTest::newRow("preset with blanks") << " EQUIPMENT " << duplicate << "";
    // Reserved for the filter's first item, so it counts as taken in any case.
    QTest::newRow("the filter's first item") << " ALL CATEGORIES" << duplicate << "";
    QTest::newRow("the filter's first item, lower case") << "all categories" << duplicate << "";
    QTest::newRow("an existing name, other case") << "travel" << duplicate << "";
    // ORPHAN is only in Cats and LONELY only in CatDef, both planted by nameRules; either table
    // holding a name makes it a duplicate.
    QTest::newRow("a name only Cats holds") << "orphan" << duplicate << "";
    QTest::newRow("a name only CatDef holds") << "lonely" << duplicate << "";
}

void TestCategoryStore::nameRules() {
    QFETCH(QString, typed);
    QFETCH(int, expected);
    QFETCH(QString, stored);
    test::SiteFixture f;
    QCOMPARE(categories::AddCategory(f.state->store, QStringLiteral("TRAVEL")), AddResult::Created);
    {
        store::Database db(f.engine, dataOf(f));
        db.execute(QStringLiteral("Insert into Cats (catName) values ('ORPHAN')"));
        db.execute(QStringLiteral("Insert into CatDef (vkCat, vkImg) values ('LONELY', 4)"));
        db.close();
    }
    // Cats is read first so a refused name can be shown to change nothing, and a created one to
    // add exactly one row.
    const QStringList catsBefore = column(f, QStringLiteral("Select CatName from Cats order by CatName"));
    QString name;
    QCOMPARE(int(categories::AddCategory(f.state->store, typed, &name)), expected);
    // No outcome, refusals included, makes the store show a message box.
    QVERIFY(f.ports.messageBox.shown.isEmpty());
    QStringList catsAfter = column(f, QStringLiteral("Select CatName from Cats order by CatName"));
    if (expected != int(AddResult::Created)) {
        QCOMPARE(catsAfter, catsBefore);
        return;
    }
    QCOMPARE(name, stored);
    // removeOne must succeed and leave exactly the earlier list, so only the stored name was
    // added.
    QVERIFY(catsAfter.removeOne(stored));
    QCOMPARE(catsAfter, catsBefore);
    std::optional<categories::CaptionSet> read;
    QVERIFY(categories::ReadCategoryDefinition(f.state->store, stored, read));
    QVERIFY(read);
    // A new category gets five Undefined captions, with Notes as the sixth.
    QCOMPARE(*read, (categories::CaptionSet{"Undefined", "Undefined", "Undefined", "Undefined", "Undefined",
                                            "Notes"}));
    // A new definition's vkImg is 4, the same value planted for LONELY.
    QCOMPARE(column(f, QStringLiteral("Select vkImg from CatDef where vkCat = ") + store::quoted(stored)),
             QStringList{"4"});
}

// With a query failure injected through the fixture, AddCategory must return Failed rather than
// Duplicate, show the retrieval error and insert no Cats row.
void TestCategoryStore::freeNameTestFailureIsNotADuplicate() {
    test::SiteFixture f;
    f.failNth(1, {QStringLiteral("query")});
    QCOMPARE(categories::AddCategory(f.state->store, QStringLiteral("garden")), AddResult::Failed);
    f.failNth(0);
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK220 : Retrieval Error"));
    QVERIFY(column(f, QStringLiteral("Select CatName from Cats where CatName = 'GARDEN'")).isEmpty());
}

void TestCategoryStore::creationAllOrNothing_data() {
    QTest::addColumn<int>("retryLimit");
    QTest::addColumn<bool>("created");
    QTest::newRow("the only attempt fails at the second insert") << 1 << false;
    QTest::newRow("the retry after a failure at the second insert") << 3 << true;
}

// The CatDef insert fails once. With one attempt, the Cats insert made before it must not remain;
// with three, the retry creates the category exactly once in each table.
void TestCategoryStore::creationAllOrNothing() {
    QFETCH(int, retryLimit);
    QFETCH(bool, created);
    test::SiteFixture f;
    f.state->store.retryLimit = static_cast<qint16>(retryLimit);
    StatementFault{QStringLiteral("Insert into CatDef"), true}.install(f.engine);
    QCOMPARE(categories::AddCategory(f.state->store, QStringLiteral("garden")),
             created ? AddResult::Created : AddResult::Failed);
    f.failNth(0);
    // Listed once or not at all, and never without its definition.
    const QStringList expected = created ? QStringList{"GARDEN"} : QStringList{};
    QCOMPARE(column(f, QStringLiteral("Select CatName from Cats where CatName = 'GARDEN'")), expected);
    QCOMPARE(column(f, QStringLiteral("Select vkCat from CatDef where vkCat = 'GARDEN'")), expected);
    if (!created)
        QCOMPARE(f.ports.messageBox.shown.last().title, QStringLiteral("VK225 : Update Failed"));
}

// Runs the transfer against both the file layout and a server; the server row is guarded by
// REQUIRE_SERVER.
void TestCategoryStore::transferMovesEveryAccountsEntries_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("files") << "files";
    QTest::newRow("server") << "server";
}

void TestCategoryStore::transferMovesEveryAccountsEntries() {
    QFETCH(QString, kind);
    if (kind == QLatin1String("server")) {
        REQUIRE_SERVER();
    }
    test::SiteFixture f;
    std::optional<test::ServerSite> server;
    if (kind == QLatin1String("server")) {
        // Held in an optional so the server site lives to the end of the test; its connection
        // becomes dataServer, so the store and dataOf both reach the server.
        server.emplace(f.engine, QStringLiteral("categorystore"));
        f.state->store.folders.dataServer = server->connection;
    }
    QCOMPARE(categories::AddCategory(f.state->store, QStringLiteral("travel")), AddResult::Created);
    // Two private entries of different owners, one public entry and one planted as " web site"
    // must all move; the last HOME entry must stay.
    const qint64 mine =
        addEntry(f, QStringLiteral("mine"), QStringLiteral("WEB SITE"), true, QStringLiteral("jsmith"));
    const qint64 theirs =
        addEntry(f, QStringLiteral("theirs"), QStringLiteral("WEB SITE"), true, QStringLiteral("ADMIN"));
    const qint64 shared = addEntry(f, QStringLiteral("shared"), QStringLiteral("WEB SITE"));
    const qint64 odd = addEntry(f, QStringLiteral("odd case"), QStringLiteral("HOME"));
    setStoredCategory(f, odd, QStringLiteral(" web site"));
    addEntry(f, QStringLiteral("stays"), QStringLiteral("HOME"));
    const QStringList before = categoriesOfEntries(f);

    // The count the question names is what the transfer moves: every account's entries.
    QCOMPARE(categories::CountCategoryEntries(f.state->store, QStringLiteral(" web site")),
             std::optional<int>(4));
    QCOMPARE(categories::CountCategoryEntries(f.state->store, QStringLiteral("TRAVEL")),
             std::optional<int>(0));
    // The -1 sentinel shows whether the transfer wrote the count.
    int moved = -1;
    // The source is given in upper case and the target with blanks and lower case; entries end up
    // as TRAVEL while the log keeps the target as passed.
    QVERIFY(categories::TransferCategoryEntries(f.state->store, QStringLiteral("WEB SITE"),
                                                QStringLiteral(" travel "), &moved));
    // 4 = mine + theirs + shared + odd; the HOME entry is not counted.
    QCOMPARE(moved, 4);
    // Only the category changes, to the name as the lists show it: the last change's date and account stay.
    QStringList expected = before;
    for (QString& row : expected) {
        QStringList parts = row.split(QLatin1Char('|'));
        const qint64 key = parts[0].toLongLong();
        if (key == mine || key == theirs || key == shared || key == odd)
            parts[1] = QStringLiteral("TRAVEL");
        row = parts.join(QLatin1Char('|'));
    }
    QCOMPARE(categoriesOfEntries(f), expected);
    // Two blanks after "to": the log text uses " travel " as given, not the normalised name.
    QVERIFY2(f.host->lines.last().contains(QStringLiteral("Performed XFer: WEB SITE to  travel ")),
             qPrintable(f.host->lines.last()));
    // Emptied, the category can go.
    QCOMPARE(categories::DeleteCategory(f.state->store, QStringLiteral("WEB SITE")), DeleteResult::Deleted);
}

// The fixture's host is replaced by LowerCaseCodes, so a code the transfer stores must be exactly
// what ecode produced; an upper-cased code would be refused by dcode when the breakdown reads it.
void TestCategoryStore::transferStoresTheCodeAsGiven() {
    test::SiteFixture f;
    auto log = f.host;
    f.registry.overrideHost([log] { return std::make_unique<LowerCaseCodes>(log); });
    addEntry(f, QStringLiteral("first"), QStringLiteral("HOME"));
    addEntry(f, QStringLiteral("second"), QStringLiteral("HOME"));
    QVERIFY(categories::TransferCategoryEntries(f.state->store, QStringLiteral("home"),
                                                QStringLiteral(" web site ")));
    // Every moved entry still reads, with the name as the lists show it.
    const auto counts = entries::ReadCategoryBreakdown(f.state->store);
    QVERIFY(counts);
    // Every other category, HOME included, must read 0 after both entries moved.
    for (const CategoryCount& c : *counts)
        QCOMPARE(c.count, c.name == QStringLiteral("WEB SITE") ? 2 : 0);
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

void TestCategoryStore::transferAllOrNothing_data() {
    QTest::addColumn<int>("retryLimit");
    QTest::addColumn<bool>("midway");
    QTest::addColumn<bool>("done");
    QTest::newRow("the only attempt fails at the update") << 1 << false << false;
    QTest::newRow("the retry after a failure at the update") << 3 << false << true;
    QTest::newRow("the component fails halfway through the rows") << 1 << true << false;
    QTest::newRow("the retry after the component failed halfway") << 3 << true << true;
}

void TestCategoryStore::transferAllOrNothing() {
    QFETCH(int, retryLimit);
    QFETCH(bool, midway);
    QFETCH(bool, done);
    test::SiteFixture f;
    f.state->store.retryLimit = static_cast<qint16>(retryLimit);
    {
        // Writes 1200 HOME entries in a single BEGIN/COMMIT, bypassing InsertEntry, each encoded
        // with a separate fake host for the default owner.
        auto host = test::makeFakeHost(std::make_shared<test::FakeHostLog>());
        store::Database db(f.engine, dataOf(f));
        db.execute(QStringLiteral("BEGIN"));
        for (int i = 0; i < 1200; ++i) {
            entries::EntryValues v;
            v.description = QStringLiteral("entry %1").arg(i);
            v.category = QStringLiteral("HOME");
            db.execute(entries::insertStatement(
                entries::encodeEntry(*host, v, QStringLiteral("jsmith"), QStringLiteral("1/2/2026"))));
        }
        db.execute(QStringLiteral("COMMIT"));
        db.close();
    }
    auto failed = std::make_shared<int>(0);
    if (midway) {
        // The rows are chosen as the update passes over them: half of them are rewritten already when
        // the component fails, and the failure reaches the operation as the component's own.
        auto decoded = std::make_shared<int>(0);
        f.host->failOn = [failed, decoded](const QString& call) {
            // 600 is half of the 1200 rows; the check on failed makes it fire only once, so a
            // retry decodes past it.
            if (call == QStringLiteral("dcode") && ++*decoded == 600 && *failed == 0) {
                ++*failed;
                throw Failure(QStringLiteral("zuvolib"), 1001, QStringLiteral("No key midway"));
            }
        };
    } else {
        // Otherwise the first Update PDF statement fails, once.
        f.engine.setFaultHook([failed](const QString& step, const QString& sql) {
            if (step == QStringLiteral("execute") && sql.startsWith(QStringLiteral("Update PDF")) &&
                *failed == 0) {
                ++*failed;
                throw Failure(QStringLiteral("Injected"), 3146, QStringLiteral("injected"));
            }
        });
    }
    int moved = -1;
    QCOMPARE(categories::TransferCategoryEntries(f.state->store, QStringLiteral("HOME"),
                                                 QStringLiteral("WEB SITE"), &moved),
             done);
    // Exactly one failure in every row: the fault fires once even when the transfer retries.
    QCOMPARE(*failed, 1);
    // Cleared so that no later decode can trip the fault.
    f.host->failOn = nullptr;
    f.failNth(0);
    // moved keeps -1 on failure, so the count is only written by a completed transfer.
    QCOMPARE(moved, done ? 1200 : -1);
    const QString expected = done ? QStringLiteral("WEB SITE") : QStringLiteral("HOME");
    // Every one of the 1200 rows must hold the same category: all moved or none.
    for (const QString& row : categoriesOfEntries(f))
        QCOMPARE(row.section(QLatin1Char('|'), 1, 1), expected);
    // The log line appears only after a completed transfer.
    QCOMPARE(f.host->lines.join(QLatin1Char('\n')).contains(QStringLiteral("Performed XFer")), done);
    if (!done) {
        QCOMPARE(f.ports.messageBox.shown.last().title, QStringLiteral("VK202 : Transfer Failed"));
        const QString text = f.ports.messageBox.shown.last().text;
        // The failure's own text, from the engine or the component, reaches the message box.
        QVERIFY2(text.contains(midway ? QStringLiteral("No key midway") : QStringLiteral("injected")),
                 qPrintable(text));
    }
}

void TestCategoryStore::captionsOfADeletedCategoryAreNotSaved() {
    test::SiteFixture f;
    QCOMPARE(categories::AddCategory(f.state->store, QStringLiteral("GARDEN")), AddResult::Created);
    std::optional<categories::CaptionSet> read;
    QVERIFY(categories::ReadCategoryDefinition(f.state->store, QStringLiteral("GARDEN"), read) && read);
    // Another workstation deletes the category while this one edits its captions.
    QCOMPARE(categories::DeleteCategory(f.state->store, QStringLiteral("GARDEN")), DeleteResult::Deleted);
    const categories::CaptionSet typed{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                       QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F")};
    // Missing rather than Saved: the save finds no definition, creates none in either table and
    // shows no message.
    QCOMPARE(categories::SaveCategoryDefinition(f.state->store, QStringLiteral("GARDEN"), typed),
             SaveResult::Missing);
    QVERIFY(column(f, QStringLiteral("Select vkCat from CatDef where vkCat = 'GARDEN'")).isEmpty());
    QVERIFY(column(f, QStringLiteral("Select CatName from Cats where CatName = 'GARDEN'")).isEmpty());
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

void TestCategoryStore::breakdownCounts_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("home");
    QTest::addColumn<int>("webSite");
    // Public entries count for everyone, private ones only for their owner.
    QTest::newRow("jsmith") << "jsmith" << 1 << 2;
    QTest::newRow("ADMIN") << "ADMIN" << 2 << 1;
    QTest::newRow("viewer, who owns none") << "viewer" << 1 << 1;
    // Lower-case admin does not own ADMIN's private entry, so the owner comparison is
    // case-sensitive.
    QTest::newRow("letter case of the owner counts") << "admin" << 1 << 1;
}

void TestCategoryStore::breakdownCounts() {
    QFETCH(QString, account);
    QFETCH(int, home);
    QFETCH(int, webSite);
    test::SiteFixture f;
    addEntry(f, QStringLiteral("a"), QStringLiteral("HOME"));
    addEntry(f, QStringLiteral("b"), QStringLiteral("HOME"), true, QStringLiteral("ADMIN"));
    addEntry(f, QStringLiteral("c"), QStringLiteral("WEB SITE"));
    addEntry(f, QStringLiteral("f"), QStringLiteral("WEB SITE"), true, QStringLiteral("jsmith"));
    // Stored as lower-case "home", this entry is counted under no category: the viewer's HOME
    // count of 1 is entry a alone.
    setStoredCategory(f, addEntry(f, QStringLiteral("d"), QStringLiteral("HOME")), QStringLiteral("home"));
    // A category absent from Cats is not listed at all.
    setStoredCategory(f, addEntry(f, QStringLiteral("e"), QStringLiteral("HOME")), QStringLiteral("NOWHERE"));
    // Counts are for the signed-in account, set only after all inserts so the inserts keep their
    // own owners.
    f.state->console.user.item[2] = account;
    const auto counts = entries::ReadCategoryBreakdown(f.state->store);
    QVERIFY(counts);
    QList<CategoryCount> expected;
    // The expected list follows Cats' own order, with 0 for every category but HOME and WEB SITE.
    for (const QString& name : column(f, QStringLiteral("Select CatName from Cats")))
        expected.append({name, name == QStringLiteral("HOME")       ? home
                               : name == QStringLiteral("WEB SITE") ? webSite
                                                                    : 0});
    QCOMPARE(*counts, expected);

    // A query failure makes the breakdown come back empty and shows the retrieval error.
    f.failNth(1, {QStringLiteral("query")});
    QVERIFY(!entries::ReadCategoryBreakdown(f.state->store));
    QCOMPARE(f.ports.messageBox.shown.last().title, QStringLiteral("VK201 : Retrieval Error"));
}

void TestCategoryStore::topFive_data() {
    QTest::addColumn<QList<int>>("counts"); // in table order, categories C0, C1, ...
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("ties keep table order")
        << QList<int>{12, 9, 9, 3, 0, 0, 1} << QStringList{"C0", "C1", "C2", "C3", "C6"};
    // Counts compare as numbers: 10 ranks above 9.
    QTest::newRow("ten above nine") << QList<int>{9, 10} << QStringList{"C1", "C0"};
    // With fewer than five categories, zero counts still show, after the non-zero ones.
    QTest::newRow("fewer than five, empty ones shown")
        << QList<int>{0, 2, 0} << QStringList{"C1", "C0", "C2"};
    QTest::newRow("all equal") << QList<int>{1, 1, 1, 1, 1, 1} << QStringList{"C0", "C1", "C2", "C3", "C4"};
    QTest::newRow("none") << QList<int>{} << QStringList{};
}

// Builds categories C0, C1 and so on from the row's counts and checks the names topCategories
// returns, in order.
void TestCategoryStore::topFive() {
    QFETCH(QList<int>, counts);
    QFETCH(QStringList, shown);
    QList<CategoryCount> all;
    for (int i = 0; i < counts.size(); ++i)
        all.append({QStringLiteral("C%1").arg(i), counts[i]});
    QStringList names;
    for (const CategoryCount& c : categories::topCategories(all))
        names.append(c.name);
    QCOMPARE(names, shown);
}

void TestCategoryStore::breakdownText_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    // A count of 1 takes the singular "entry"; 0 and 12 take the plural.
    QTest::newRow("one") << 1 << "The HOME category has 1 entry.";
    QTest::newRow("none") << 0 << "The HOME category has 0 entries.";
    QTest::newRow("many") << 12 << "The HOME category has 12 entries.";
}

void TestCategoryStore::breakdownText() {
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(categories::breakdownText({QStringLiteral("HOME"), count}), text);
}

// Runs the suite without a GUI application; the moc include supplies the code generated for the
// Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestCategoryStore)
#include "tst_categorystore.moc"
