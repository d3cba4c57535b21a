/*
 * Exercises the entry store on a real data file and, where a test server is set up, on a server
 * connection: inserting, updating and deleting entries with their duplicate tests, retries,
 * transactions and conflict checks, filling the list, showing details, reading for edit, reading
 * captions and scanning. Rows are written and read back by helpers that use a fake host encoder
 * and their own connection rather than the code under test, so tests compare whole stored tables
 * before and after a call. Failures come from the engine's fault hook, the host's failOn or
 * failNth; a second engine stands for another workstation, and most failure tests expect exactly
 * one message box with a VK title.
 */
#include "ServerSite.h"
#include "SiteFixture.h"
#include "automation/Components.h"
#include "entries/EntryStore.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QTest>
#include <sqlcipher/sqlite3.h>

using namespace vk;
using categories::CategoryPicture;

namespace {

// The site, and the selected entry the list and the details fill (the main window's, in the add-in).
struct EntrySite : test::SiteFixture {
    // The list, the details and delete fill and clear this selection; tests read it back after
    // each call.
    entries::SelectedEntry selected;
    // Set when the site's data lives on the test server rather than in the folder's file.
    std::optional<test::ServerSite> server;
    // Creates the server site and points the store's data folder at its connection; it has to run
    // before any row is put, since dataFile switches to the connection once the server is set.
    void placeDataOnServer() {
        server.emplace(engine, QStringLiteral("entrystore"));
        state->store.folders.dataServer = server->connection;
    }
    // Every helper opens this, so helpers and the code under test always reach the same data.
    QString dataFile() const { return server ? server->connection : file(store::DataDbFile); }
};

// One row as stored, with the availability and owner written as given (not only "0" and "1").
struct Row {
    // Brace initialisation in the tests fills these in order: description, category, availability,
    // owner, fields, notes, stamp; the defaults make a public HOME entry owned by the signed-in
    // account.
    QString description;
    QString category = QStringLiteral("HOME");
    QString availability = QStringLiteral("0");
    QString owner = QStringLiteral("jsmith");
    std::array<QString, 4> fields{};
    QString notes{};
    QString stamp = QStringLiteral("03/14/2015 02:05:09 pm");
};

// Encodes the row as a save would, writes it on a connection of its own and returns the key the
// insert was given.
qint64 putRow(EntrySite& f, const Row& r) {
    auto host = test::makeFakeHost(std::make_shared<test::FakeHostLog>());
    entries::EntryValues v;
    v.description = r.description;
    v.fields = r.fields;
    v.notes = r.notes;
    v.category = r.category;
    entries::StoredEntry s = entries::encodeEntry(*host, v, r.owner, r.stamp);
    // The availability is overwritten with the raw text, so rows can hold "", "2" or other values
    // a save never writes.
    s[entries::sAvl] = host->ecode(r.availability);
    store::Database db(f.engine, f.dataFile());
    db.execute(entries::insertStatement(s));
    // The key is read before close, while the insert's connection is still open.
    const qint64 key = db.lastInsertId();
    db.close();
    return key;
}

void execute(EntrySite& f, const QString& sql) {
    store::Database db(f.engine, f.dataFile());
    db.execute(sql);
    db.close();
}

// The decoded columns of every row of PDF, in key order.
QList<QStringList> storedRows(EntrySite& f) {
    // Each row becomes pNum followed by every column decoded in columnNames order, so row[1 +
    // column] addresses a column and whole tables can be compared with ==.
    auto host = test::makeFakeHost(std::make_shared<test::FakeHostLog>());
    store::Database db(f.engine, f.dataFile());
    store::Recordset rs = db.openRecordset(QStringLiteral("Select * from PDF order by pNum"));
    QList<QStringList> rows;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList row{rs.field(QStringLiteral("pNum")).toString()};
        for (const QString& c : entries::columnNames()) {
            // A code the fake host cannot decode becomes "<unreadable>" instead of throwing, so
            // tables holding spoiled rows can still be compared.
            try {
                row << host->dcode(rs.field(c).toString());
            } catch (const Failure&) {
                row << QStringLiteral("<unreadable>");
            }
        }
        rows << row;
    }
    return rows;
}

// The key of the row whose description, decoded, trimmed and upper-cased, is name; a key no row has
// when there is none. Read without the code under test.
qint64 keyOf(EntrySite& f, const QString& name) {
    // 1,000,000 is larger than any key these small tables get; when several rows match, the last
    // in key order wins.
    qint64 key = 1'000'000;
    for (const QStringList& row : storedRows(f))
        if (categories::fromStored(row[1 + entries::PDF1]).trimmed().toUpper() == name)
            key = row[0].toLongLong();
    return key;
}

// What the list shows: the descriptions, in order.
QStringList descriptions(const entries::EntryListing& listing) {
    QStringList out;
    for (const entries::ListedEntry& e : listing.entries)
        out << e.description;
    return out;
}

// Fills the list and passes back only the descriptions and, when asked, the count of rows left
// out; items is replaced even when the fill fails.
bool fill(EntrySite& f, const QString& filter, QStringList& items, int* unreadable = nullptr) {
    entries::EntryListing listing;
    const bool ok = entries::FillEntryList(f.state->store, filter, listing, f.selected);
    items = descriptions(listing);
    if (unreadable)
        *unreadable = listing.unreadable;
    return ok;
}

// Shows the entry named as the list names it, as choosing its list item does.
bool show(EntrySite& f, const QString& name, entries::DetailsView& view) {
    // A name no row has yields the unused key from keyOf, which is how tests ask for an entry that
    // is gone.
    return entries::ShowEntryDetails(f.state->store, keyOf(f, name), view, f.selected);
}

// Replaces one stored column of a row by a text that is no code, as a damaged or foreign row has.
void spoil(EntrySite& f, qint64 key, const QString& column) {
    // Column and key are put straight into the statement text; both come from the tests
    // themselves.
    execute(f, QStringLiteral("Update PDF set %1 = 'not a code' where pNum = %2").arg(column).arg(key));
}

// Makes the engine fail every step named step whose text starts with prefix, up to times times (all when
// negative), as a locked or damaged file would.
void failWhere(EntrySite& f, const QString& step, const QString& prefix, int times = -1) {
    // The counter lives in a shared_ptr so every copy of the hook the engine keeps counts down the
    // same value. A negative times never reaches 0 and so fails every match; times 0 fails none.
    auto left = std::make_shared<int>(times);
    f.engine.setFaultHook([step, prefix, left](const QString& s, const QString& detail) {
        // Steps of another name, with another text, or once the count is used up, run normally.
        if (s != step || !detail.startsWith(prefix) || *left == 0)
            return;
        --*left;
        throw Failure(QStringLiteral("Injected"), 3218, QStringLiteral("Could not update; currently locked"));
    });
}

// The eID of every attachment row, sorted.
QStringList attachmentOwners(EntrySite& f) {
    // eID is read as text and sorted as text, which is the order the tests build their expected
    // lists in.
    store::Database db(f.engine, f.dataFile());
    store::Recordset rs = db.openRecordset(QStringLiteral("Select eID from eAttach order by eID"));
    QStringList out;
    for (; !rs.eof(); rs.moveNext())
        out << rs.field(0).toString();
    return out;
}

void attach(EntrySite& f, qint64 key, const QString& name) {
    // The key is quoted, so eID holds it as text; this is why deleteEntryTakesItsAttachments
    // checks a key that merely begins with the same digits.
    execute(f, QStringLiteral("Insert into eAttach (eID, AttachName, AttachPath, AttachPic) values (%1, %2, "
                              "'/files/a', '1')")
                   .arg(store::quoted(QString::number(key)), store::quoted(name)));
}

// Values with no fields and no notes, in HOME, public unless asked: enough for tests about
// descriptions and categories.
entries::EntryValues valuesOf(const QString& description, bool isPrivate = false) {
    entries::EntryValues v;
    v.description = description;
    v.category = QStringLiteral("HOME");
    v.isPrivate = isPrivate;
    return v;
}

// The shared data set of the list and search tests.
void putListData(EntrySite& f) {
    // Each row tests one rule: alpha public; beta with blanks in description and category; gamma
    // the signed-in account's private entry; delta private with the owner in upper case; epsilon
    // another account's private entry in WEB SITE.
    putRow(f, {QStringLiteral("alpha"), QStringLiteral("HOME"), QStringLiteral("0"), QStringLiteral("root")});
    putRow(f, {QStringLiteral(" beta "), QStringLiteral(" home office "), QStringLiteral("0"),
               QStringLiteral("root")});
    putRow(f,
           {QStringLiteral("gamma"), QStringLiteral("HOME"), QStringLiteral("1"), QStringLiteral("jsmith")});
    putRow(f,
           {QStringLiteral("delta"), QStringLiteral("HOME"), QStringLiteral("1"), QStringLiteral("JSMITH")});
    putRow(f, {QStringLiteral("epsilon"), QStringLiteral("WEB SITE"), QStringLiteral("1"),
               QStringLiteral("root")});
    // zeta has an empty availability, which reads as public; eta availability 2 is private but the
    // signed-in account's; the last row carries an apostrophe in another category.
    putRow(f, {QStringLiteral("zeta"), QStringLiteral("home"), QString(), QStringLiteral("root")});
    putRow(f, {QStringLiteral("eta"), QStringLiteral("HOME"), QStringLiteral("2"), QStringLiteral("jsmith")});
    putRow(f, {QStringLiteral("Owner's pin"), QStringLiteral("CREDIT CARD"), QStringLiteral("0"),
               QStringLiteral("root")});
}

// Another workstation: a connection of its own engine to the same data file.
struct OtherWorkstation {
    // An engine of its own, so this connection does not share the site engine's fault hook or
    // connection.
    store::Engine engine;
    store::Database db;
    std::unique_ptr<automation::HostComponent> host =
        test::makeFakeHost(std::make_shared<test::FakeHostLog>());
    explicit OtherWorkstation(EntrySite& f) : db(engine, f.dataFile()) {
        // With a file, the busy timeout is set to 0 so a write lock held elsewhere fails at once
        // with SQLITE_BUSY instead of waiting.
        if (!f.server)
            sqlite3_busy_timeout(db.handle(), 0);
    }
    // Saves the entry as account would, at stamp.
    void update(qint64 key, const entries::EntryValues& v, const QString& account, const QString& stamp) {
        // Runs the ten single-column updates one after another, outside any transaction.
        for (const QString& sql :
             entries::updateStatements(key, entries::encodeEntry(*host, v, account, stamp)))
            db.execute(sql);
    }
    // Whether this workstation could write now (false while another holds the write lock).
    bool canWrite() {
        // BEGIN IMMEDIATE asks for the write lock straight away, so it fails while another
        // connection holds it; when it succeeds the transaction is rolled back at once.
        try {
            db.execute(QStringLiteral("BEGIN IMMEDIATE"));
        } catch (const Failure&) {
            return false;
        }
        db.execute(QStringLiteral("ROLLBACK"));
        return true;
    }
};

// Stores the texts as given, before encoding: a row written by an earlier build.
qint64 putStoredTexts(EntrySite& f, const QString& description, const std::array<QString, 4>& fields) {
    // Codes are made straight from the texts, without the stored form's substitution, so a euro
    // here stands for an apostrophe as it did before the marker.
    auto host = test::makeFakeHost(std::make_shared<test::FakeHostLog>());
    entries::StoredEntry s;
    s[entries::PDF1] = host->ecode(description);
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(entries::PDF2 + i)] = host->ecode(fields[static_cast<std::size_t>(i)]);
    // The remaining columns get fixed values: empty notes, HOME, public, a fixed stamp and the
    // signed-in account.
    s[entries::PDF6] = host->ecode(QString());
    s[entries::sCat] = host->ecode(QStringLiteral("HOME"));
    s[entries::sAvl] = host->ecode(QStringLiteral("0"));
    s[entries::dtLU] = host->ecode(QStringLiteral("03/14/2015 02:05:09 pm"));
    s[entries::dtLB] = host->ecode(QStringLiteral("jsmith"));
    store::Database db(f.engine, f.dataFile());
    db.execute(entries::insertStatement(s));
    const qint64 key = db.lastInsertId();
    db.close();
    return key;
}

} // namespace

class TestEntryStore : public QObject {
    Q_OBJECT
private slots:
    void insertWritesTheStoredForm_data();
    void insertWritesTheStoredForm();
    void insertWritesAtMostOnce();
    void insertReportsLastFailure();
    void duplicateTest_data();
    void duplicateTest();
    void duplicateTestFailureIsReportedAlone();
    void updateRewritesEveryColumn();
    void updateDuplicateTest_data();
    void updateDuplicateTest();
    void updateRetriesFromFirstStatement();
    void updateOfVanishedRow_data();
    void updateOfVanishedRow();
    void updateFailureLeavesRowUnchanged_data();
    void updateFailureLeavesRowUnchanged();
    void saveHoldsTheWriteLock_data();
    void saveHoldsTheWriteLock();
    void updateChecksTheRowAsRead_data();
    void updateChecksTheRowAsRead();
    void failureInsideTheSaveIsShownAfterIt_data();
    void failureInsideTheSaveIsShownAfterIt();
    void saveIntoDeletedCategory_data();
    void saveIntoDeletedCategory();
    void deleteEntryTakesItsAttachments_data();
    void deleteEntryTakesItsAttachments();
    void deleteOfAnEntryAlreadyGone();
    void typedEuroSurvivesEveryReading();
    void deleteFailureRemovesNothing();
    void fillEntryList_data();
    void fillEntryList();
    void fillEntryListClearsLastChange();
    void fillEntryListRetryStartsEmpty();
    void equalDescriptionsGiveEqualItems();
    void listCarriesKeys();
    void unreadableRowsAreLeftOut_data();
    void unreadableRowsAreLeftOut();
    void componentFailureFailsTheWholeList();
    void details();
    void detailsDateFollowsDateFormat();
    void detailsCaptionsFromDefinition();
    void detailsKeepCaptionsWithoutDefinition();
    void detailsEquipmentButton();
    void detailsAttachmentsAndPrivateMarker();
    void detailsNoMatchClearsSelection();
    void detailsOtherAccountsPrivateEntryNotFound();
    void detailsFailureClearsSelection();
    void readForEditKeepsStoredValues();
    void readForEditOnlyVisibleEntries();
    void categoryCaptions();
    void scan_data();
    void scan();
    void scanFailure();
};

void TestEntryStore::insertWritesTheStoredForm_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("files") << "files";
    QTest::newRow("server") << "server";
}

// Saves one entry with apostrophes, blanks and an empty field, then reads the stored row directly:
// the description and fields are substituted, " b " keeps its blanks, isPrivate is stored as "1",
// and the stamp and owner come from the fixture's clock and signed-in account.
void TestEntryStore::insertWritesTheStoredForm() {
    QFETCH(QString, kind);
    // The server row needs a configured test server; REQUIRE_SERVER leaves the row when there is
    // none.
    if (kind == QLatin1String("server")) {
        REQUIRE_SERVER();
    }
    EntrySite f;
    if (kind == QLatin1String("server"))
        f.placeDataOnServer();
    entries::EntryValues v;
    v.description = QStringLiteral("Owner's PIN");
    v.fields = {QStringLiteral("1234"), QStringLiteral(" b "), QString(), QStringLiteral("x'y")};
    v.notes = QStringLiteral("n");
    v.category = QStringLiteral("CREDIT CARD");
    v.isPrivate = true;
    qint64 key = -1;
    // The key passed back must be the stored row's pNum, which is checked just below.
    QCOMPARE(entries::InsertEntry(f.state->store, v, &key), entries::SaveResult::Saved);
    const QChar sub(0x20AC);
    const QList<QStringList> rows = storedRows(f);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0], QString::number(key));
    QCOMPARE(rows[0].mid(1), (QStringList{QStringLiteral("Owner") + sub + QStringLiteral("s PIN"), "1234",
                                          " b ", "", QStringLiteral("x") + sub + QStringLiteral("y"), "n",
                                          "CREDIT CARD", "1", "03/14/2015 02:05:09 pm", "jsmith"}));
    QVERIFY(f.ports.messageBox.shown.isEmpty());

    // The list then shows the substitute as an apostrophe again.
    QStringList items;
    QVERIFY(fill(f, categories::AllCategories, items));
    QCOMPARE(items, QStringList{QStringLiteral("OWNER'S PIN")});
}

// The close after the insert fails once while up to three attempts are allowed; the save must
// still report Saved with a single row, as a retry that ran the insert again would leave two.
void TestEntryStore::insertWritesAtMostOnce() {
    EntrySite f;
    f.state->store.retryLimit = 3;
    f.failNth(1, {QStringLiteral("close")}); // the close after the insert fails once
    entries::EntryValues v;
    v.description = QStringLiteral("once");
    v.category = QStringLiteral("HOME");
    qint64 key = -1;
    QCOMPARE(entries::InsertEntry(f.state->store, v, &key), entries::SaveResult::Saved);
    f.failNth(0);
    const QList<QStringList> rows = storedRows(f);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0], QString::number(key));
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

// The encoder fails on every call, so both allowed attempts fail and nothing is written. One box
// is shown, after the last attempt, with the failure's source, number and text in brackets.
void TestEntryStore::insertReportsLastFailure() {
    EntrySite f;
    f.state->store.retryLimit = 2;
    f.host->failOn = [](const QString& call) {
        if (call == QStringLiteral("ecode"))
            throw Failure(QStringLiteral("zuvolib"), 5, QStringLiteral("Encoder unavailable"));
    };
    entries::EntryValues v;
    v.description = QStringLiteral("never");
    QCOMPARE(entries::InsertEntry(f.state->store, v), entries::SaveResult::Failed);
    f.host->failOn = nullptr;
    QVERIFY(storedRows(f).isEmpty());
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK212 : Update Failed"));
    QCOMPARE(f.ports.messageBox.shown[0].text,
             QStringLiteral("Could not update database.\r\n(zuvolib: 5: Encoder unavailable)"));
}

// A description is used when, trimmed and upper-cased, it equals a stored one, other accounts'
// private entries included; blanks inside count, and a typed euro and an apostrophe are different
// characters.
void TestEntryStore::duplicateTest_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("used");
    QTest::newRow("another account's private entry") << "bank" << true;
    // "  BANK " trims and upper-cases to the same as the stored "Bank".
    QTest::newRow("blanks and letter case") << "  BANK " << true;
    QTest::newRow("apostrophe") << "owner's pin" << true;
    // The stored "Owner's PIN" holds an apostrophe's substitute, which must not match a typed
    // euro.
    QTest::newRow("a typed euro is no apostrophe") << QString::fromUtf8("OWNER\u20acS PIN") << false;
    // The stored "Caf€" holds a typed euro, which matches a typed euro after trimming and
    // upper-casing.
    QTest::newRow("euro typed as stored") << QString::fromUtf8(" caf\u20ac ") << true;
    // The same stored euro is not an apostrophe.
    QTest::newRow("apostrophe for a stored euro") << "CAF'" << false;
    // "Spaced  out" is stored with two inner blanks, so one blank is another description.
    QTest::newRow("blanks inside count") << "spaced out" << false;
    QTest::newRow("new") << "Bank 2" << false;
}

// DescriptionUnused and InsertEntry must give the same answer for each row; a duplicate writes
// nothing and leaves the key at -1, and neither outcome shows a message.
void TestEntryStore::duplicateTest() {
    QFETCH(QString, description);
    QFETCH(bool, used);
    EntrySite f;
    putRow(f,
           {QStringLiteral("Bank"), QStringLiteral("WEB SITE"), QStringLiteral("1"), QStringLiteral("mary")});
    putRow(f, {QStringLiteral("Owner's PIN"), QStringLiteral("CREDIT CARD")});
    putRow(f, {QStringLiteral(" Spaced  out ")});
    putRow(f, {QString::fromUtf8("Caf\u20ac")});
    // A row whose description cannot be read is passed over, not a failure of the test.
    spoil(f, putRow(f, {QStringLiteral("damaged")}), QStringLiteral("PDF1"));
    const QList<QStringList> before = storedRows(f);

    // The spoiled row is passed over in this test and in the save's, so it neither matches nor
    // fails.
    QCOMPARE(entries::DescriptionUnused(f.state->store, description),
             used ? entries::DescriptionUse::Used : entries::DescriptionUse::Unused);

    qint64 key = -1;
    QCOMPARE(entries::InsertEntry(f.state->store, valuesOf(description), &key),
             used ? entries::SaveResult::Duplicate : entries::SaveResult::Saved);
    const QList<QStringList> after = storedRows(f);
    // On a duplicate the table is unchanged; otherwise one row is added at the end, with the key
    // passed back.
    if (used) {
        QCOMPARE(after, before);
        QCOMPARE(key, qint64(-1));
    } else {
        QCOMPARE(after.size(), before.size() + 1);
        QCOMPARE(after.last()[0], QString::number(key));
    }
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

// The duplicate test's query fails on every attempt. The test alone, a save and an update must
// each report that failure once with the test's code, and nothing is written.
void TestEntryStore::duplicateTestFailureIsReportedAlone() {
    EntrySite f;
    putRow(f, {QStringLiteral("existing")});
    const QList<QStringList> before = storedRows(f);
    f.state->store.retryLimit = 2;
    // With no count, every query starting with this text fails.
    failWhere(f, QStringLiteral("query"), QStringLiteral("Select pNum, PDF1 from PDF"));

    // A failed duplicate test is its own result, not Used or Unused.
    QCOMPARE(entries::DescriptionUnused(f.state->store, QStringLiteral("new")),
             entries::DescriptionUse::Failed);
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK216 : Retrieval Error"));

    // The save shows the test's failure and nothing else: neither its own failure nor a duplicate.
    f.ports.messageBox.shown.clear();
    // The host's log is cleared so the comparison below sees only this save's line.
    f.host->lines.clear();
    QCOMPARE(entries::InsertEntry(f.state->store, valuesOf(QStringLiteral("new"))),
             entries::SaveResult::Failed);
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK216 : Retrieval Error"));
    QCOMPARE(f.ports.messageBox.shown[0].text,
             QStringLiteral("Could not retrieve data from database.\r\n(Injected: 3218: Could not update; "
                            "currently locked)"));
    // The failure is also written to the host's log once, naming the signed-in account and the
    // message title.
    QCOMPARE(f.host->lines, QStringList{QStringLiteral("jsmith|ERROR: VK216 : Retrieval Error (Vorakeep)")});

    f.ports.messageBox.shown.clear();
    const qint64 key = keyOf(f, QStringLiteral("EXISTING"));
    // The update runs the same duplicate test and reports it with the same code, not its own
    // update code.
    QCOMPARE(entries::UpdateEntry(f.state->store, key, valuesOf(QStringLiteral("renamed")),
                                  QStringLiteral("EXISTING")),
             entries::SaveResult::Failed);
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK216 : Retrieval Error"));
    f.engine.setFaultHook({});
    // The hook is cleared first, as storedRows goes through the same engine.
    QCOMPARE(storedRows(f), before);
}

// Saves a private entry again as public under another account at a later time; all ten columns are
// rewritten, and the row written after it stays as it was.
void TestEntryStore::updateRewritesEveryColumn() {
    EntrySite f;
    const qint64 key = putRow(f, {QStringLiteral("old"),
                                  QStringLiteral("HOME"),
                                  QStringLiteral("1"),
                                  QStringLiteral("jsmith"),
                                  {"a", "b", "c", "d"},
                                  QStringLiteral("n"),
                                  QStringLiteral("01/01/2001 01:01:01 am")});
    const qint64 other = putRow(f, {QStringLiteral("untouched")});
    // Another account saves the entry as public: it now names that account.
    f.state->console.user.item[2] = QStringLiteral("mary");
    // The clock gives the stamp expected below, "07/01/2016 12:30:00 am".
    f.ports.clock.at = QDateTime(QDate(2016, 7, 1), QTime(0, 30));
    entries::EntryValues v;
    v.description = QStringLiteral("New's");
    v.fields = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
    v.notes = QStringLiteral("notes");
    v.category = QStringLiteral("WEB SITE");
    // The fourth argument is the description as the list showed it before the edit.
    QCOMPARE(entries::UpdateEntry(f.state->store, key, v, QStringLiteral("OLD")), entries::SaveResult::Saved);
    const QList<QStringList> rows = storedRows(f);
    QCOMPARE(rows[0].mid(1),
             (QStringList{QStringLiteral("New") + QChar(0x20AC) + QStringLiteral("s"), "1", "2", "3", "4",
                          "notes", "WEB SITE", "0", "07/01/2016 12:30:00 am", "mary"}));
    QCOMPARE(rows[1][0], QString::number(other));
    QCOMPARE(rows[1][1], QStringLiteral("untouched"));
}

// A new description that, trimmed and upper-cased, equals the old one is saved without a duplicate
// test against the other rows; any other description is tested against them.
void TestEntryStore::updateDuplicateTest_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("saved");
    // Another stored row is also "ALPHA", yet the save goes through because the description's list
    // form has not changed.
    QTest::newRow("only the letter case changes") << " alpha" << true;
    QTest::newRow("another entry's description") << "beta " << false;
    QTest::newRow("a new description") << "gamma" << true;
}

void TestEntryStore::updateDuplicateTest() {
    QFETCH(QString, description);
    QFETCH(bool, saved);
    EntrySite f;
    const qint64 key = putRow(f, {QStringLiteral("Alpha")});
    putRow(f, {QStringLiteral("BETA")});
    // Stored before descriptions were unique: an edit that keeps the description is not refused for it.
    putRow(f, {QStringLiteral("ALPHA")});
    const QList<QStringList> before = storedRows(f);
    // On Duplicate the row keeps "Alpha"; on Saved it holds the new text as typed, blanks
    // included; other rows stay the same either way.
    QCOMPARE(entries::UpdateEntry(f.state->store, key, valuesOf(description), QStringLiteral("ALPHA")),
             saved ? entries::SaveResult::Saved : entries::SaveResult::Duplicate);
    const QList<QStringList> after = storedRows(f);
    QCOMPARE(after[0][1], saved ? description : QStringLiteral("Alpha"));
    QCOMPARE(after.mid(1), before.mid(1));
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

// The third update statement fails once, and the second attempt must run all ten statements again
// from the first column rather than carry on after the failed one.
void TestEntryStore::updateRetriesFromFirstStatement() {
    EntrySite f;
    const qint64 key = putRow(f, {QStringLiteral("old")});
    f.state->store.retryLimit = 2;
    QStringList executed;
    bool failed = false;
    // The hook sees each statement before it runs and records its column name.
    f.engine.setFaultHook([&](const QString& step, const QString& detail) {
        if (step != QStringLiteral("execute") || !detail.startsWith(QStringLiteral("Update PDF")))
            return;
        executed << detail.section(QLatin1Char(' '), 3, 3); // the column name
        // Fails only the first time the third statement is reached, so the retry gets through.
        if (!failed && executed.size() == 3) {
            failed = true;
            throw Failure(QStringLiteral("Injected"), 3218,
                          QStringLiteral("Could not update; currently locked"));
        }
    });
    entries::EntryValues v;
    v.description = QStringLiteral("new");
    QCOMPARE(entries::UpdateEntry(f.state->store, key, v, QStringLiteral("OLD")), entries::SaveResult::Saved);
    f.engine.setFaultHook({});
    const QStringList columns{"PDF1", "PDF2", "PDF3", "PDF4", "PDF5", "PDF6", "sCat", "sAvl", "dtLU", "dtLB"};
    // Three statements of the first attempt, then all ten of the second: 13 names in all.
    QCOMPARE(executed, QStringList(columns.mid(0, 3)) + columns);
    QCOMPARE(storedRows(f)[0][1], QStringLiteral("new"));
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

void TestEntryStore::updateOfVanishedRow_data() {
    QTest::addColumn<bool>("existed");
    QTest::newRow("deleted on another workstation") << true;
    QTest::newRow("never there") << false;
}

// Updating a key no row has, whether deleted or never stored, fails after its retries and writes
// nothing: the update must not recreate the row.
void TestEntryStore::updateOfVanishedRow() {
    QFETCH(bool, existed);
    EntrySite f;
    putRow(f, {QStringLiteral("kept")});
    // When the row never existed the key stays 0.
    qint64 key = 0;
    if (existed) {
        key = putRow(f, {QStringLiteral("gone")});
        execute(f, QStringLiteral("Delete from PDF where pNum = %1").arg(key));
    }
    const QList<QStringList> before = storedRows(f);
    f.state->store.retryLimit = 2;
    // Both attempts fail, and the box says the record is deleted.
    QCOMPARE(
        entries::UpdateEntry(f.state->store, key, valuesOf(QStringLiteral("gone")), QStringLiteral("GONE")),
        entries::SaveResult::Failed);
    QCOMPARE(storedRows(f), before);
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK223 : Update Failed"));
    QCOMPARE(f.ports.messageBox.shown[0].text,
             QStringLiteral("Could not update database.\r\n(Vorakeep: 3167: Record is deleted.)"));
}

// The statement that fails is the first update, the last update (after the availability and the
// stamp have been written) or the commit; the row must be as before in each case, so all ten
// updates run in one transaction.
void TestEntryStore::updateFailureLeavesRowUnchanged_data() {
    QTest::addColumn<QString>("failing");
    QTest::newRow("first column") << "Update PDF set PDF1 ";
    QTest::newRow("after the availability, before the owner") << "Update PDF set dtLB ";
    QTest::newRow("commit") << "COMMIT";
}

// The row would end up private while still naming its old owner if the statements before the
// failing one were kept.
void TestEntryStore::updateFailureLeavesRowUnchanged() {
    QFETCH(QString, failing);
    EntrySite f;
    const qint64 key = putRow(
        f, {QStringLiteral("shared"), QStringLiteral("HOME"), QStringLiteral("0"), QStringLiteral("jsmith")});
    const QList<QStringList> before = storedRows(f);
    // Another account saves it as private: a half-written row would be private and still jsmith's.
    f.state->console.user.item[2] = QStringLiteral("mary");
    f.state->store.retryLimit = 1;
    // Every matching statement fails, on every attempt.
    failWhere(f, QStringLiteral("execute"), failing);
    QCOMPARE(entries::UpdateEntry(f.state->store, key, valuesOf(QStringLiteral("mine"), true),
                                  QStringLiteral("SHARED")),
             entries::SaveResult::Failed);
    f.engine.setFaultHook({});
    QCOMPARE(storedRows(f), before);
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK223 : Update Failed"));
}

void TestEntryStore::saveHoldsTheWriteLock_data() {
    QTest::addColumn<bool>("update");
    QTest::newRow("insert") << false;
    QTest::newRow("update") << true;
}

// At the moment this save runs its write, another workstation tries to insert the same
// description; it must be refused with SQLITE_BUSY, so the save must hold the write lock from
// before its duplicate test until its write, and only one row with the description is stored.
void TestEntryStore::saveHoldsTheWriteLock() {
    QFETCH(bool, update);
    EntrySite f;
    const qint64 key = putRow(f, {QStringLiteral("old")});
    // Another workstation, with its own engine, saves the same description while this save is between
    // its duplicate test and its write.
    store::Engine otherEngine;
    store::Database other(otherEngine, f.file(store::DataDbFile));
    sqlite3_busy_timeout(other.handle(), 0);
    auto host = test::makeFakeHost(std::make_shared<test::FakeHostLog>());
    const QString otherInsert = entries::insertStatement(
        entries::encodeEntry(*host, valuesOf(QStringLiteral("Twin")), QStringLiteral("mary"),
                             QStringLiteral("03/14/2015 02:05:09 pm")));
    // The hook reacts to the insert, or to the first column update when updating.
    const QString write = update ? QStringLiteral("Update PDF set PDF1 ") : QStringLiteral("Insert into PDF");
    int otherFailure = 0;
    f.engine.setFaultHook([&](const QString& step, const QString& detail) {
        // otherFailure leaves 0 after the first attempt, so the other insert is tried only once;
        // -1 means it got through.
        if (step != QStringLiteral("execute") || !detail.startsWith(write) || otherFailure != 0)
            return;
        try {
            other.execute(otherInsert);
            otherFailure = -1;
        } catch (const Failure& e) {
            otherFailure = e.number();
        }
    });
    const entries::SaveResult result =
        update ? entries::UpdateEntry(f.state->store, key, valuesOf(QStringLiteral("twin")),
                                      QStringLiteral("OLD"))
               : entries::InsertEntry(f.state->store, valuesOf(QStringLiteral("twin")));
    f.engine.setFaultHook({});
    QCOMPARE(result, entries::SaveResult::Saved);
    // The other workstation's number must be the busy code, not 0 or -1.
    QCOMPARE(otherFailure, SQLITE_BUSY);
    int twins = 0;
    for (const QStringList& row : storedRows(f))
        twins += row[1 + entries::PDF1].toUpper() == QStringLiteral("TWIN") ? 1 : 0;
    QCOMPARE(twins, 1);

    // Once the save is done, the other workstation's own duplicate test finds the description used.
    other.close();
    QCOMPARE(entries::DescriptionUnused(f.state->store, QStringLiteral("Twin")),
             entries::DescriptionUse::Used);
}

void TestEntryStore::deleteEntryTakesItsAttachments_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("files") << "files";
    QTest::newRow("server") << "server";
}

// Deleting an entry removes its row and each attachment row whose eID is its key, and leaves the
// other entry and its attachments.
void TestEntryStore::deleteEntryTakesItsAttachments() {
    QFETCH(QString, kind);
    if (kind == QLatin1String("server")) {
        REQUIRE_SERVER();
    }
    EntrySite f;
    if (kind == QLatin1String("server"))
        f.placeDataOnServer();
    const qint64 doomed = putRow(f, {QStringLiteral("doomed")});
    const qint64 kept = putRow(f, {QStringLiteral("kept")});
    for (const char* name : {"A", "B", "C"})
        attach(f, doomed, QString::fromLatin1(name));
    attach(f, kept, QStringLiteral("D"));
    attach(f, kept, QStringLiteral("E"));
    // A key that only begins like the deleted one is another entry's.
    const qint64 longer = doomed * 10;
    // eID holds keys as text, so a key that starts with the same digits (1 and 10, say) must
    // survive the delete.
    attach(f, longer, QStringLiteral("F"));

    QVERIFY(entries::DeleteEntry(f.state->store, doomed));
    const QList<QStringList> rows = storedRows(f);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0], QString::number(kept));
    // Sorted as text to match the order attachmentOwners returns.
    QStringList expected{QString::number(kept), QString::number(kept), QString::number(longer)};
    expected.sort();
    QCOMPARE(attachmentOwners(f), expected);
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

void TestEntryStore::updateChecksTheRowAsRead_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("meanwhile");
    for (const char* kind : {"files", "server"}) {
        QTest::addRow("%s: nothing", kind) << kind << "";
        QTest::addRow("%s: changed by another account", kind) << kind << "changed";
        QTest::addRow("%s: saved again by the same account", kind) << kind << "same account";
        QTest::addRow("%s: deleted", kind) << kind << "deleted";
    }
}

// ReadEntryForEdit keeps the stored codes; UpdateEntry checks the row against them before writing.
// Any change since the read gives Conflict without a message box and writes nothing: another
// account's save, a save by the same account a second later, or a delete.
void TestEntryStore::updateChecksTheRowAsRead() {
    QFETCH(QString, kind);
    QFETCH(QString, meanwhile);
    if (kind == QLatin1String("server")) {
        REQUIRE_SERVER();
    }
    EntrySite f;
    if (kind == QLatin1String("server"))
        f.placeDataOnServer();
    const qint64 key =
        putRow(f, {QStringLiteral("Bank"),
                   QStringLiteral("HOME"),
                   QStringLiteral("0"),
                   QStringLiteral("jsmith"),
                   {QStringLiteral("site"), QStringLiteral("user"), QStringLiteral("old pass"), {}}});
    std::optional<entries::EditableEntry> opened;
    // The stored codes in opened are what the save later checks against.
    QVERIFY(entries::ReadEntryForEdit(f.state->store, key, opened));
    QVERIFY(opened);

    OtherWorkstation other(f);
    entries::EntryValues theirs = valuesOf(QStringLiteral("Bank"));
    theirs.fields = {QStringLiteral("site"), QStringLiteral("user"), QStringLiteral("newer pass"), {}};
    // The same account with a stamp one second later, so a check on the owner alone would miss the
    // change.
    if (meanwhile == QStringLiteral("changed"))
        other.update(key, theirs, QStringLiteral("ADMIN"), QStringLiteral("07/01/2016 12:30:00 am"));
    else if (meanwhile == QStringLiteral("same account"))
        other.update(key, theirs, QStringLiteral("jsmith"), QStringLiteral("03/14/2015 02:05:10 pm"));
    else if (meanwhile == QStringLiteral("deleted"))
        other.db.execute(QStringLiteral("Delete from PDF where pNum = %1").arg(key));
    const QList<QStringList> before = storedRows(f);

    entries::EntryValues mine = valuesOf(QStringLiteral("Bank"));
    mine.fields = {QStringLiteral("site"), QStringLiteral("user"), QStringLiteral("my pass"), {}};
    entries::EditConflict conflict;
    // With nothing changed meanwhile the save writes the new password.
    const entries::SaveResult result =
        entries::UpdateEntry(f.state->store, key, mine, QStringLiteral("BANK"), &opened->stored, &conflict);
    QVERIFY(f.ports.messageBox.shown.isEmpty());
    if (meanwhile.isEmpty()) {
        QCOMPARE(result, entries::SaveResult::Saved);
        QCOMPARE(storedRows(f)[0][1 + entries::PDF4], QStringLiteral("my pass"));
        return;
    }
    // Nothing is written, and the conflict names the last change as the details view does.
    QCOMPARE(result, entries::SaveResult::Conflict);
    QCOMPARE(storedRows(f), before);
    QCOMPARE(conflict.deleted, meanwhile == QStringLiteral("deleted"));
    if (meanwhile == QStringLiteral("changed")) {
        QCOMPARE(conflict.account, QStringLiteral("ADMIN"));
        // The conflict's date is the stamp shown with the console's date picture and month-first
        // flag, as the details view would show it.
        QCOMPARE(conflict.date,
                 entries::shownChangeDate(QStringLiteral("07/01/2016 12:30:00 am"),
                                          f.state->console.flags.dateFormat(), f.state->console.monthFirst));
        QVERIFY(!conflict.date.isEmpty());
    }
    if (meanwhile == QStringLiteral("deleted"))
        return;

    // Overwriting is a step of its own: read again, then save against what is stored now.
    std::optional<entries::EditableEntry> now;
    QVERIFY(entries::ReadEntryForEdit(f.state->store, key, now));
    QVERIFY(now);
    QCOMPARE(now->fields[2], QStringLiteral("newer pass"));
    // Saving against the codes just read writes over the other change.
    QCOMPARE(entries::UpdateEntry(f.state->store, key, mine, QStringLiteral("BANK"), &now->stored, &conflict),
             entries::SaveResult::Saved);
    QCOMPARE(storedRows(f)[0][1 + entries::PDF4], QStringLiteral("my pass"));
}

void TestEntryStore::failureInsideTheSaveIsShownAfterIt_data() {
    QTest::addColumn<bool>("update");
    QTest::newRow("insert") << false;
    QTest::newRow("update") << true;
}

// The duplicate test fails inside the save's transaction. The message box must come only after
// that transaction has ended, so that another workstation can take the write lock while the box is
// shown.
void TestEntryStore::failureInsideTheSaveIsShownAfterIt() {
    QFETCH(bool, update);
    EntrySite f;
    const qint64 key = putRow(f, {QStringLiteral("existing")});
    const QList<QStringList> before = storedRows(f);
    f.state->store.retryLimit = 2;
    // The duplicate test fails inside the save's transaction.
    failWhere(f, QStringLiteral("query"), QStringLiteral("Select pNum, PDF1 from PDF"));
    // OtherWorkstation opens its own engine and connection to the same data.
    OtherWorkstation other(f);
    QList<bool> othersCouldWrite;
    // onShow runs when the box appears, so canWrite reports whether the write lock was free at
    // that moment.
    f.ports.messageBox.onShow = [&](const test::ShownMessage&) { othersCouldWrite << other.canWrite(); };

    const entries::SaveResult result =
        update ? entries::UpdateEntry(f.state->store, key, valuesOf(QStringLiteral("renamed")),
                                      QStringLiteral("EXISTING"))
               : entries::InsertEntry(f.state->store, valuesOf(QStringLiteral("new")));
    f.engine.setFaultHook({});
    QCOMPARE(result, entries::SaveResult::Failed);
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK216 : Retrieval Error"));
    // lastError keeps the failure as source, number and text.
    QCOMPARE(f.state->store.lastError, QStringLiteral("Injected: 3218: Could not update; currently locked"));
    // The box came after the transaction ended: the other workstation was not held waiting behind it.
    QCOMPARE(othersCouldWrite, QList<bool>{true});
    QCOMPARE(storedRows(f), before);
}

void TestEntryStore::saveIntoDeletedCategory_data() {
    QTest::addColumn<bool>("update");
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("saved");
    QTest::newRow("insert, deleted") << false << "OLD STUFF" << false;
    QTest::newRow("update, deleted") << true << "OLD STUFF" << false;
    QTest::newRow("insert, other letter case and blanks") << false << " web site " << true;
    QTest::newRow("update, other letter case and blanks") << true << " web site " << true;
}

// A category deleted after the editor offered it refuses the save with the save's own code, and
// the row stays as it was. A category that still exists is accepted whatever its letter case and
// surrounding blanks.
void TestEntryStore::saveIntoDeletedCategory() {
    QFETCH(bool, update);
    QFETCH(QString, category);
    QFETCH(bool, saved);
    EntrySite f;
    // The category is added first and then deleted on the other connection.
    execute(f, QStringLiteral("Insert into Cats (CatName) values ('OLD STUFF')"));
    const qint64 key = putRow(f, {QStringLiteral("entry"), QStringLiteral("HOME")});
    // The editor offered the category; then another workstation deleted it.
    OtherWorkstation other(f);
    other.db.execute(QStringLiteral("Delete from Cats where CatName = 'OLD STUFF'"));
    const QList<QStringList> before = storedRows(f);
    f.state->store.retryLimit = 1;

    entries::EntryValues v = valuesOf(QStringLiteral("entry 2"));
    // The row's category is written into the values after valuesOf set HOME.
    v.category = category;
    const entries::SaveResult result =
        update ? entries::UpdateEntry(f.state->store, key, v, QStringLiteral("ENTRY"))
               : entries::InsertEntry(f.state->store, v);
    if (saved) {
        QCOMPARE(result, entries::SaveResult::Saved);
        QVERIFY(f.ports.messageBox.shown.isEmpty());
        return;
    }
    QCOMPARE(result, entries::SaveResult::Failed);
    QCOMPARE(storedRows(f), before);
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    // The failure carries the insert's or the update's own code, and its text names the missing
    // category.
    QCOMPARE(f.ports.messageBox.shown[0].title,
             update ? QStringLiteral("VK223 : Update Failed") : QStringLiteral("VK212 : Update Failed"));
    QVERIFY2(
        f.ports.messageBox.shown[0].text.contains(QStringLiteral("The category OLD STUFF no longer exists")),
        qPrintable(f.ports.messageBox.shown[0].text));
}

// Deleting a key that another workstation has already deleted fails and reports the record as
// deleted; the attachment row that still carries that key stays too.
void TestEntryStore::deleteOfAnEntryAlreadyGone() {
    EntrySite f;
    const qint64 gone = putRow(f, {QStringLiteral("gone")});
    putRow(f, {QStringLiteral("kept")});
    OtherWorkstation other(f);
    // Deleted through the other workstation's own connection.
    other.db.execute(QStringLiteral("Delete from PDF where pNum = %1").arg(gone));
    // An attachment row left with the key: the failed deletion removes nothing at all.
    attach(f, gone, QStringLiteral("A"));
    const QList<QStringList> rows = storedRows(f);
    f.state->store.retryLimit = 2;

    bool wasGone = false;
    // wasGone tells the caller that the failure came from a missing row.
    QVERIFY(!entries::DeleteEntry(f.state->store, gone, &wasGone));
    QVERIFY(wasGone);
    QCOMPARE(storedRows(f), rows);
    QCOMPARE(attachmentOwners(f), QStringList{QString::number(gone)});
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK215 : Update Failed"));
    QCOMPARE(f.ports.messageBox.shown[0].text,
             QStringLiteral("Could not update database.\r\n(Vorakeep: 3167: Record is deleted.)"));
}

// Stores typed euros and apostrophes in every value, next to a row written before with the euro
// standing for an apostrophe. The list, the details, the editor, the copy, the search and an
// unchanged save must each keep the typed euros and read the old euro as an apostrophe.
void TestEntryStore::typedEuroSurvivesEveryReading() {
    EntrySite f;
    const QString euro(QChar(0x20AC));
    const QString password = QStringLiteral("P") + euro + QStringLiteral("ss'word");
    entries::EntryValues v = valuesOf(QStringLiteral("Caf") + euro + QStringLiteral(" 'bar'"));
    // The values mix euros and apostrophes in each order, so every marker case of the stored form
    // is written.
    v.fields = {password, euro, euro + euro, QStringLiteral("'") + euro};
    v.notes = euro + QStringLiteral("'");
    qint64 key = -1;
    QCOMPARE(entries::InsertEntry(f.state->store, v, &key), entries::SaveResult::Saved);
    // Written before: the substitute stands for an apostrophe, and keeps reading so.
    const qint64 old = putStoredTexts(f, QStringLiteral("Old") + euro + QStringLiteral("s"),
                                      {QStringLiteral("P") + euro + QStringLiteral("ss"), {}, {}, {}});

    QStringList items;
    QVERIFY(fill(f, categories::AllCategories, items));
    // The list reads the old row's euro as an apostrophe, while the new row's typed euro stays a
    // euro.
    QCOMPARE(items, (QStringList{QStringLiteral("CAF") + euro + QStringLiteral(" 'BAR'"), "OLD'S"}));

    entries::DetailsView view;
    QVERIFY(entries::ShowEntryDetails(f.state->store, key, view, f.selected));
    QCOMPARE(view.header, QStringLiteral("CAF") + euro + QStringLiteral(" 'BAR'"));
    QCOMPARE(view.values, (std::array<QString, 5>{password, euro, euro + euro, QStringLiteral("'") + euro,
                                                  euro + QStringLiteral("'")}));
    QVERIFY(entries::ShowEntryDetails(f.state->store, old, view, f.selected));
    // The details read the old row's field the same way.
    QCOMPARE(view.values[0], QStringLiteral("P'ss"));

    std::optional<entries::EditableEntry> edit;
    QVERIFY(entries::ReadEntryForEdit(f.state->store, key, edit));
    QCOMPARE(edit->description, v.description);
    QCOMPARE(edit->fields, v.fields);
    QCOMPARE(edit->notes, v.notes);
    const std::optional<entries::CopyValues> copied = entries::ReadEntryValues(f.state->store, key);
    QVERIFY(copied);
    QCOMPARE(copied->description, QStringLiteral("CAF") + euro + QStringLiteral(" 'BAR'"));
    QCOMPARE(copied->values[0], password);

    // The search finds a typed euro as a euro, and an old substitute as the apostrophe it stands for.
    QList<entries::ListedEntry> found;
    // "p€" matches the new password "P€ss'word" only, and "p'ss" matches the old "P'ss" only, so
    // the search compares the texts as read.
    QCOMPARE(entries::ScanEntries(f.state->store, QStringLiteral("p") + euro, &found), std::optional<int>(1));
    QCOMPARE(found[0].key, key);
    QCOMPARE(entries::ScanEntries(f.state->store, QStringLiteral("p'ss"), &found), std::optional<int>(1));
    QCOMPARE(found[0].key, old);

    // Saving the entry unchanged keeps every character.
    QCOMPARE(
        entries::UpdateEntry(f.state->store, key, v, edit->description.trimmed().toUpper(), &edit->stored),
        entries::SaveResult::Saved);
    QVERIFY(entries::ReadEntryForEdit(f.state->store, key, edit));
    QCOMPARE(edit->fields, v.fields);
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

// The attachments' delete and the entry's delete run in one transaction, so a failing attachments
// statement must leave both tables unchanged; a retry runs both statements again.
void TestEntryStore::deleteFailureRemovesNothing() {
    EntrySite f;
    const qint64 key = putRow(f, {QStringLiteral("doomed")});
    for (const char* name : {"A", "B", "C"})
        attach(f, key, QString::fromLatin1(name));
    const QList<QStringList> rows = storedRows(f);
    const QStringList attachments = attachmentOwners(f);

    // The attachments' statement fails: the entry's row stays with them.
    f.state->store.retryLimit = 1;
    // The attachments' statement fails on every attempt.
    failWhere(f, QStringLiteral("execute"), QStringLiteral("Delete * from eAttach"));
    QVERIFY(!entries::DeleteEntry(f.state->store, key));
    f.engine.setFaultHook({});
    QCOMPARE(storedRows(f), rows);
    QCOMPARE(attachmentOwners(f), attachments);
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK215 : Update Failed"));
    QCOMPARE(
        f.ports.messageBox.shown[0].text,
        QStringLiteral("Could not update database.\r\n(Injected: 3218: Could not update; currently locked)"));

    // A retry runs both statements again.
    f.state->store.retryLimit = 2;
    // Now it fails only once, and the second attempt removes both the row and its three
    // attachments.
    failWhere(f, QStringLiteral("execute"), QStringLiteral("Delete * from eAttach"), 1);
    QVERIFY(entries::DeleteEntry(f.state->store, key));
    f.engine.setFaultHook({});
    QVERIFY(storedRows(f).isEmpty());
    QVERIFY(attachmentOwners(f).isEmpty());
}

// The list holds the visible entries of the category in ascending order of their list form. The
// filter and each stored category are compared trimmed and upper-cased, and private entries appear
// only for an account equal to the owner, the administrator role included.
void TestEntryStore::fillEntryList_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("expected");
    for (const char* kind : {"files", "server"}) {
        QTest::addRow("%s: all categories", kind)
            << QString::fromLatin1(kind) << categories::AllCategories << "jsmith"
            << "1" << QStringList{"ALPHA", "BETA", "ETA", "GAMMA", "OWNER'S PIN", "ZETA"};
        QTest::addRow("%s: one category", kind) << QString::fromLatin1(kind) << "HOME"
                                                << "jsmith"
                                                << "1" << QStringList{"ALPHA", "ETA", "GAMMA", "ZETA"};
        QTest::addRow("%s: category stored in lower case with blanks", kind)
            << QString::fromLatin1(kind) << "HOME OFFICE"
            << "jsmith"
            << "1" << QStringList{"BETA"};
        QTest::addRow("%s: filter compared trimmed and upper-cased", kind)
            << QString::fromLatin1(kind) << " home "
            << "jsmith"
            << "1" << QStringList{"ALPHA", "ETA", "GAMMA", "ZETA"};
        // "JSMITH" sees delta, whose owner is "JSMITH", but not gamma or eta, whose owner is
        // "jsmith".
        QTest::addRow("%s: owner in other letter case", kind) << QString::fromLatin1(kind) << "HOME"
                                                              << "JSMITH"
                                                              << "1" << QStringList{"ALPHA", "DELTA", "ZETA"};
        // Role 2 does not widen visibility: root sees no private entry it does not own.
        QTest::addRow("%s: administrator sees no other's private entries", kind)
            << QString::fromLatin1(kind) << "HOME"
            << "root"
            << "2" << QStringList{"ALPHA", "ZETA"};
        QTest::addRow("%s: own private entry", kind) << QString::fromLatin1(kind) << "WEB SITE"
                                                     << "root"
                                                     << "2" << QStringList{"EPSILON"};
        QTest::addRow("%s: other's private entry in the category", kind)
            << QString::fromLatin1(kind) << "WEB SITE"
            << "jsmith"
            << "1" << QStringList{};
        QTest::addRow("%s: no such category", kind) << QString::fromLatin1(kind) << "NOTHING"
                                                    << "jsmith"
                                                    << "1" << QStringList{};
    }
}

// console.user item 2 is the signed-in account and item 14 the role.
void TestEntryStore::fillEntryList() {
    QFETCH(QString, kind);
    QFETCH(QString, filter);
    QFETCH(QString, account);
    QFETCH(QString, role);
    QFETCH(QStringList, expected);
    if (kind == QLatin1String("server")) {
        REQUIRE_SERVER();
    }
    EntrySite f;
    if (kind == QLatin1String("server"))
        f.placeDataOnServer();
    putListData(f);
    f.state->console.user.item[2] = account;
    f.state->console.user.item[14] = role;
    // items starts with a stale line to show that the list is replaced, not added to.
    QStringList items{QStringLiteral("stale")};
    QVERIFY(fill(f, filter, items));
    QCOMPARE(items, expected);
}

// Filling the list clears the selection's last-change date and account but keeps its key and
// description.
void TestEntryStore::fillEntryListClearsLastChange() {
    EntrySite f;
    putRow(f, {QStringLiteral("alpha")});
    f.selected.key = QStringLiteral("1");
    f.selected.description = QStringLiteral("ALPHA");
    f.selected.lastChangeDate = QStringLiteral("03/14/2015");
    f.selected.lastChangeAccount = QStringLiteral("jsmith");
    QStringList items;
    QVERIFY(fill(f, QStringLiteral("HOME"), items));
    QVERIFY(f.selected.lastChangeDate.isEmpty());
    QVERIFY(f.selected.lastChangeAccount.isEmpty());
    QCOMPARE(f.selected.key, QStringLiteral("1"));
    QCOMPARE(f.selected.description, QStringLiteral("ALPHA"));
}

// The fifth step to the next row fails once, with up to three attempts. The retried list holds
// each entry once, so a retry starts from an empty list.
void TestEntryStore::fillEntryListRetryStartsEmpty() {
    EntrySite f;
    putListData(f);
    f.state->store.retryLimit = 3;
    f.failNth(5, {QStringLiteral("next")});
    QStringList items;
    QVERIFY(fill(f, categories::AllCategories, items));
    QCOMPARE(items, (QStringList{"ALPHA", "BETA", "ETA", "GAMMA", "OWNER'S PIN", "ZETA"}));

    // Every attempt fails: the message names the list's code; the list is empty, nothing is selected.
    f.failNth(0);
    // The active path now names a file that does not exist, so every attempt fails.
    f.state->store.folders.activePath = f.file(QStringLiteral("gone"));
    f.selected.key = QStringLiteral("3");
    f.selected.description = QStringLiteral("GAMMA");
    QVERIFY(!fill(f, categories::AllCategories, items));
    QVERIFY(items.isEmpty());
    QVERIFY(!f.selected.valid());
    QVERIFY(f.selected.description.isEmpty());
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK213 : Retrieval Error"));
    QCOMPARE(f.host->lines.last(), QStringLiteral("jsmith|ERROR: VK213 : Retrieval Error (Vorakeep)"));
}

// Two descriptions equal in list form each give an item; they are not merged.
void TestEntryStore::equalDescriptionsGiveEqualItems() {
    EntrySite f;
    putRow(f, {QStringLiteral("abc")});
    putRow(f, {QStringLiteral("ABC")});
    QStringList items;
    QVERIFY(fill(f, QStringLiteral("HOME"), items));
    QCOMPARE(items, (QStringList{"ABC", "ABC"}));
}

// Each list item carries its row's key; the keys, not the descriptions, tell the details which row
// to show.
void TestEntryStore::listCarriesKeys() {
    EntrySite f;
    const qint64 first = putRow(f, {QStringLiteral("abc"),
                                    QStringLiteral("HOME"),
                                    QStringLiteral("0"),
                                    QStringLiteral("jsmith"),
                                    {QStringLiteral("one"), {}, {}, {}}});
    const qint64 second = putRow(f, {QStringLiteral("ABC"),
                                     QStringLiteral("HOME"),
                                     QStringLiteral("0"),
                                     QStringLiteral("jsmith"),
                                     {QStringLiteral("two"), {}, {}, {}}});
    const qint64 other = putRow(f, {QStringLiteral("aaa")});
    entries::EntryListing listing;
    QVERIFY(entries::FillEntryList(f.state->store, categories::AllCategories, listing, f.selected));
    // Sorted by list form; the two "ABC" items keep the order of their keys.
    QCOMPARE(listing.entries, (QList<entries::ListedEntry>{{other, "AAA"}, {first, "ABC"}, {second, "ABC"}}));
    QCOMPARE(listing.unreadable, 0);

    // Equal descriptions: each item shows its own entry, not the last one of that name.
    entries::DetailsView view;
    QVERIFY(entries::ShowEntryDetails(f.state->store, first, view, f.selected));
    QCOMPARE(view.values[0], QStringLiteral("one"));
    QCOMPARE(f.selected.key, QString::number(first));
    QVERIFY(entries::ShowEntryDetails(f.state->store, second, view, f.selected));
    QCOMPARE(view.values[0], QStringLiteral("two"));
    QCOMPARE(f.selected.key, QString::number(second));
}

// A spoiled description or availability keeps the row out of the list and counts it; a spoiled
// value field or stamp leaves it listed, since the list does not need them.
void TestEntryStore::unreadableRowsAreLeftOut_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("listed");
    QTest::newRow("description") << "PDF1" << false;
    QTest::newRow("availability") << "sAvl" << false;
    // PDF3 is the second of the four fields.
    QTest::newRow("a value field") << "PDF3" << true;
    QTest::newRow("the stamp") << "dtLU" << true;
}

// The same spoiled row is then checked by the list, the search and the details.
void TestEntryStore::unreadableRowsAreLeftOut() {
    QFETCH(QString, column);
    QFETCH(bool, listed);
    EntrySite f;
    putListData(f);
    const qint64 alpha = keyOf(f, QStringLiteral("ALPHA"));
    const qint64 beta = keyOf(f, QStringLiteral("BETA"));
    spoil(f, alpha, column);

    QStringList items;
    int unreadable = -1;
    QVERIFY(fill(f, categories::AllCategories, items, &unreadable));
    QCOMPARE(items.contains(QStringLiteral("ALPHA")), listed);
    QCOMPARE(unreadable, listed ? 0 : 1);
    QCOMPARE(items.size(), listed ? 6 : 5); // every other visible entry is still there

    // The search reads every value field: the row is left out and counted whatever the column.
    QList<entries::ListedEntry> found;
    int left = -1;
    // A blank phrase matches every visible entry, so the search covers each row.
    const std::optional<int> count = entries::ScanEntries(f.state->store, QStringLiteral(" "), &found, &left);
    QStringList results;
    for (const auto& e : found)
        results.append(e.description);
    QVERIFY(count.has_value());
    // The scan reads a row's value fields only up to the first that holds the phrase, and never the stamp.
    QCOMPARE(results.contains(QStringLiteral("ALPHA")), listed);
    QCOMPARE(*count, listed ? 6 : 5);
    QCOMPARE(left, listed ? 0 : 1);

    // The details read every column: nothing is shown or selected, and the view says why.
    entries::DetailsView view;
    // Beta is shown first so that the selection is valid and the clear can be seen.
    QVERIFY(entries::ShowEntryDetails(f.state->store, beta, view, f.selected));
    QVERIFY(f.selected.valid());
    QVERIFY(entries::ShowEntryDetails(f.state->store, alpha, view, f.selected));
    QVERIFY(!view.found);
    QVERIFY(view.unreadable);
    QVERIFY(view.values[0].isEmpty());
    QVERIFY(!f.selected.valid());
    QVERIFY(f.ports.messageBox.shown.isEmpty());
    // The notice uses the singular for one entry and the plural for more.
    QCOMPARE(entries::unreadableNotice(1), QStringLiteral("1 entry cannot be read and is left out."));
    QCOMPARE(entries::unreadableNotice(3), QStringLiteral("3 entries cannot be read and are left out."));
}

// Unlike an unreadable row, which is left out and counted, a failing decode call fails the fill,
// gives an empty list and shows one box.
void TestEntryStore::componentFailureFailsTheWholeList() {
    EntrySite f;
    putListData(f);
    // A failure of the component itself (no key, say) is not one row's: the convention reports it.
    f.host->failOn = [](const QString& call) {
        if (call == QStringLiteral("dcode"))
            throw Failure(QStringLiteral("zuvolib"), 1001, QStringLiteral("No key"));
    };
    QStringList items;
    QVERIFY(!fill(f, categories::AllCategories, items));
    QVERIFY(items.isEmpty());
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK213 : Retrieval Error"));
}

// Shows an entry owned by another account, public, with blanks and an apostrophe. The view shows
// trimmed values, the category upper-cased, the HOME preset's captions, the HOME picture and the
// last change; the selection mirrors the view and keeps the raw availability.
void TestEntryStore::details() {
    EntrySite f;
    putRow(f, {QStringLiteral("other")});
    const qint64 key = putRow(
        f, {QStringLiteral(" Owner's pin "),
            QStringLiteral("home"),
            QStringLiteral("0"),
            QStringLiteral("mary"),
            {QStringLiteral(" acc'1 "), QStringLiteral("user"), QStringLiteral("pw"), QStringLiteral("555")},
            QStringLiteral("line 1\r\nline 2 ")});
    entries::DetailsView view;
    QVERIFY(show(f, QStringLiteral("OWNER'S PIN"), view));
    QVERIFY(view.found);
    QCOMPARE(view.header, QStringLiteral("OWNER'S PIN"));
    // A category stored as "home" is shown as "HOME".
    QCOMPARE(view.categoryLine, QStringLiteral("HOME"));
    // Each value is trimmed at both ends, but the line break inside the notes is kept.
    QCOMPARE(view.values, (std::array<QString, 5>{"acc'1", "user", "pw", "555", "line 1\r\nline 2"}));
    QCOMPARE(view.captions,
             (std::array<QString, 5>{"Account:", "User Name:", "Password:", "Telephone:", "Notes:"}));
    QCOMPARE(view.descriptionCaption, QStringLiteral("Description:"));
    QCOMPARE(view.picture, CategoryPicture::Home);
    QCOMPARE(view.lastChangeDate, QStringLiteral("03/14/2015"));
    QCOMPARE(view.lastChangeAccount, QStringLiteral("mary"));
    QVERIFY(!view.equipmentButton);
    QVERIFY(!view.hasAttachments);
    QVERIFY(!view.privateMarker);

    const entries::SelectedEntry& s = f.selected;
    QCOMPARE(s.key, QString::number(key));
    QCOMPARE(s.availability, QStringLiteral("0"));
    QCOMPARE(s.description, view.header);
    QCOMPARE(s.category, view.categoryLine);
    QCOMPARE(s.fields, view.values);
    QCOMPARE(s.captions, view.captions);
    QCOMPARE(s.descriptionCaption, view.descriptionCaption);
    QCOMPARE(s.lastChangeDate, view.lastChangeDate);
    QCOMPARE(s.lastChangeAccount, view.lastChangeAccount);
}

// The day-first picture is set together with a false month-first flag; a stamp with no date in
// front of its time is shown as stored.
void TestEntryStore::detailsDateFollowsDateFormat() {
    EntrySite f;
    putRow(f, {QStringLiteral("dated")});
    putRow(f, {QStringLiteral("undated"),
               QStringLiteral("HOME"),
               QStringLiteral("0"),
               QStringLiteral("jsmith"),
               {},
               {},
               QStringLiteral(" 02:05:09 pm")});
    // The fixture keeps the date picture at flags.text[10].
    f.state->console.flags.text[10] = QStringLiteral("DD/MM/YYYY");
    f.state->console.monthFirst = false;
    entries::DetailsView view;
    QVERIFY(show(f, QStringLiteral("DATED"), view));
    QCOMPARE(view.lastChangeDate, QStringLiteral("14/03/2015"));
    QVERIFY(show(f, QStringLiteral("UNDATED"), view));
    QCOMPARE(view.lastChangeDate, QStringLiteral(" 02:05:09 pm"));
}

void TestEntryStore::detailsCaptionsFromDefinition() {
    EntrySite f;
    // The definition's description caption holds the apostrophe's substitute (char(8364)) and
    // blanks; it is shown turned back, trimmed, with ":" added.
    execute(f, QStringLiteral(
                   "Insert into CatDef (vkCat, vkDesc, vkUDF1, vkUDF2, vkUDF3, vkUDF4, vkNotes, vkImg) "
                   "values ('BANK', ' Bank' || char(8364) || 's name ', 'A', 'B', 'C', 'D', 'Remarks', 7)"));
    putRow(f, {QStringLiteral("account"), QStringLiteral("BANK")});
    entries::DetailsView view;
    QVERIFY(show(f, QStringLiteral("ACCOUNT"), view));
    QCOMPARE(view.captions, (std::array<QString, 5>{"A:", "B:", "C:", "D:", "Remarks:"}));
    QCOMPARE(view.descriptionCaption, QStringLiteral("Bank's name:"));
    // This definition's image number gives the Generic picture.
    QCOMPARE(view.picture, CategoryPicture::Generic);
}

// A category with no definition changes no captions: the view and the selection keep the captions,
// description caption and picture of the entry shown before.
void TestEntryStore::detailsKeepCaptionsWithoutDefinition() {
    EntrySite f;
    putRow(f, {QStringLiteral("card"), QStringLiteral("CREDIT CARD")});
    putRow(f, {QStringLiteral("loose"), QStringLiteral("NO DEFINITION")});
    entries::DetailsView view;
    QVERIFY(show(f, QStringLiteral("CARD"), view));
    const auto cardCaptions = view.captions;
    QCOMPARE(cardCaptions[0], QStringLiteral("Card Number:"));
    QVERIFY(show(f, QStringLiteral("LOOSE"), view));
    QVERIFY(view.found);
    QCOMPARE(view.categoryLine, QStringLiteral("NO DEFINITION"));
    QCOMPARE(view.captions, cardCaptions);
    QCOMPARE(view.descriptionCaption, QStringLiteral("Card Name:"));
    QCOMPARE(view.picture, CategoryPicture::CreditCard);
    QCOMPARE(f.selected.captions, cardCaptions);
}

// The equipment button appears only for the exact EQUIPMENT category, not for a name that merely
// starts with it.
void TestEntryStore::detailsEquipmentButton() {
    EntrySite f;
    putRow(f, {QStringLiteral("router"), QStringLiteral("EQUIPMENT")});
    putRow(f, {QStringLiteral("near"), QStringLiteral("EQUIPMENT 2")});
    entries::DetailsView view;
    QVERIFY(show(f, QStringLiteral("ROUTER"), view));
    QVERIFY(view.equipmentButton);
    QCOMPARE(view.picture, CategoryPicture::Equipment);
    QVERIFY(show(f, QStringLiteral("NEAR"), view));
    QVERIFY(!view.equipmentButton);
}

void TestEntryStore::detailsAttachmentsAndPrivateMarker() {
    EntrySite f;
    const qint64 with = putRow(f, {QStringLiteral("with"), QStringLiteral("HOME"), QStringLiteral("1")});
    putRow(f, {QStringLiteral("without"), QStringLiteral("HOME"), QStringLiteral("2")});
    // The attachment row's eID is the key as quoted text, as attach writes it.
    execute(f,
            QStringLiteral(
                "Insert into eAttach (eID, AttachName, AttachPath, AttachPic) values ('%1', 'A', '/a', '1')")
                .arg(with));
    entries::DetailsView view;
    QVERIFY(show(f, QStringLiteral("WITH"), view));
    QVERIFY(view.hasAttachments);
    QVERIFY(view.privateMarker);
    QVERIFY(show(f, QStringLiteral("WITHOUT"), view));
    QVERIFY(view.found);
    QVERIFY(!view.hasAttachments);
    QVERIFY(!view.privateMarker); // private, but not exactly "1"
    QCOMPARE(f.selected.availability, QStringLiteral("2"));
}

// Asking for a name no row has clears the view and the selection but keeps the captions last
// shown, without a message.
void TestEntryStore::detailsNoMatchClearsSelection() {
    EntrySite f;
    putRow(f, {QStringLiteral("shown")});
    entries::DetailsView view;
    QVERIFY(show(f, QStringLiteral("SHOWN"), view));
    QVERIFY(f.selected.valid());
    const auto captions = view.captions;
    // The entry was deleted by another account since the list was filled.
    QVERIFY(show(f, QStringLiteral("GONE"), view));
    QVERIFY(!view.found);
    QVERIFY(view.header.isEmpty());
    QVERIFY(view.categoryLine.isEmpty());
    QCOMPARE(view.values, (std::array<QString, 5>{}));
    // The captions stay those of the entry shown before.
    QCOMPARE(view.captions, captions);
    QVERIFY(view.lastChangeDate.isEmpty());
    const entries::SelectedEntry& s = f.selected;
    QVERIFY(!s.valid());
    QVERIFY(s.availability.isEmpty());
    QVERIFY(s.description.isEmpty());
    QVERIFY(s.lastChangeDate.isEmpty());
    QVERIFY(s.lastChangeAccount.isEmpty());
    QCOMPARE(s.captions, captions);
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

// Another account's private entry is treated as not found; once the signed-in account is changed
// to its owner, it is found and marked private.
void TestEntryStore::detailsOtherAccountsPrivateEntryNotFound() {
    EntrySite f;
    putRow(f,
           {QStringLiteral("secret"), QStringLiteral("HOME"), QStringLiteral("1"), QStringLiteral("mary")});
    entries::DetailsView view;
    QVERIFY(show(f, QStringLiteral("SECRET"), view));
    QVERIFY(!view.found);
    QVERIFY(view.values[0].isEmpty());
    QVERIFY(!f.selected.valid());
    f.state->console.user.item[2] = QStringLiteral("mary");
    QVERIFY(show(f, QStringLiteral("SECRET"), view));
    QVERIFY(view.found);
    QVERIFY(view.privateMarker);
}

// The details query fails once; the call returns false, clears the view and the selection, and
// shows one box with the details' code.
void TestEntryStore::detailsFailureClearsSelection() {
    EntrySite f;
    putRow(f, {QStringLiteral("first")});
    putRow(f, {QStringLiteral("second")});
    entries::DetailsView view;
    QVERIFY(show(f, QStringLiteral("FIRST"), view));
    const qint64 second = keyOf(f, QStringLiteral("SECOND"));
    // The first query fails and the others run normally.
    f.failNth(1, {QStringLiteral("query")});
    QVERIFY(!entries::ShowEntryDetails(f.state->store, second, view, f.selected));
    QVERIFY(!f.selected.valid());
    QVERIFY(!view.found);
    QVERIFY(view.header.isEmpty());
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK214 : Retrieval Error"));
}

// The editor gets values as typed: blanks kept, apostrophes back, a 70-character value whole. Only
// the category comes trimmed and upper-cased, and the availability is the raw text.
void TestEntryStore::readForEditKeepsStoredValues() {
    EntrySite f;
    const QString longValue(70, QLatin1Char('x'));
    const qint64 key = putRow(f, {QStringLiteral(" Joe's card "),
                                  QStringLiteral(" credit card "),
                                  QStringLiteral("1"),
                                  QStringLiteral("jsmith"),
                                  {QStringLiteral("  pass  "), longValue, QString(), QStringLiteral("it's")},
                                  QStringLiteral(" note\n")});
    std::optional<entries::EditableEntry> e;
    QVERIFY(entries::ReadEntryForEdit(f.state->store, key, e));
    QVERIFY(e);
    QCOMPARE(e->description, QStringLiteral(" Joe's card "));
    QCOMPARE(e->fields, (std::array<QString, 4>{"  pass  ", longValue, "", "it's"}));
    QCOMPARE(e->notes, QStringLiteral(" note\n"));
    // " credit card " comes back as "CREDIT CARD".
    QCOMPARE(e->category, QStringLiteral("CREDIT CARD"));
    QCOMPARE(e->availability, QStringLiteral("1"));
}

// Another account's private entry and a key no row has both give true with no entry; only a
// failing query gives false and a box.
void TestEntryStore::readForEditOnlyVisibleEntries() {
    EntrySite f;
    const qint64 mine = putRow(f, {QStringLiteral("mine")});
    const qint64 marys = putRow(
        f, {QStringLiteral("secret"), QStringLiteral("HOME"), QStringLiteral("1"), QStringLiteral("mary")});
    std::optional<entries::EditableEntry> e;
    QVERIFY(entries::ReadEntryForEdit(f.state->store, marys, e));
    QVERIFY(!e);
    QVERIFY(entries::ReadEntryForEdit(f.state->store, 1'000'000, e));
    QVERIFY(!e);
    f.failNth(1, {QStringLiteral("query")});
    QVERIFY(!entries::ReadEntryForEdit(f.state->store, mine, e));
    QVERIFY(!e);
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK214 : Retrieval Error"));
}

// Reads a category's captions: the name is compared trimmed and upper-cased, the substitute in the
// description caption is shown as an apostrophe, and ":" is added to each caption.
void TestEntryStore::categoryCaptions() {
    EntrySite f;
    execute(f, QStringLiteral(
                   "Insert into CatDef (vkCat, vkDesc, vkUDF1, vkUDF2, vkUDF3, vkUDF4, vkNotes, vkImg) "
                   "values ('BANK', 'Bank' || char(8364) || 's name', 'A', 'B', 'C', 'D', 'Remarks', 0)"));
    std::optional<entries::CategoryCaptions> c;
    // " bank " finds the definition stored as "BANK".
    QVERIFY(entries::ReadCategoryCaptions(f.state->store, QStringLiteral(" bank "), c));
    QVERIFY(c);
    QCOMPARE(c->description, QStringLiteral("Bank's name:"));
    QCOMPARE(c->fields, (std::array<QString, 5>{"A:", "B:", "C:", "D:", "Remarks:"}));
    // A missing definition is a success with no captions, which callers must tell apart from a
    // failure.
    QVERIFY(entries::ReadCategoryCaptions(f.state->store, QStringLiteral("NO DEFINITION"), c));
    QVERIFY(!c);
    // A failure leaves what the caller holds.
    c = entries::CategoryCaptions{QStringLiteral("kept:"), {}};
    f.failNth(1, {QStringLiteral("query")});
    QVERIFY(!entries::ReadCategoryCaptions(f.state->store, QStringLiteral("BANK"), c));
    QVERIFY(c);
    QCOMPARE(c->description, QStringLiteral("kept:"));
    QCOMPARE(f.ports.messageBox.shown.last().title, QStringLiteral("VK200 : Retrieval Error"));
}

// The phrase is trimmed and compared case-insensitively, beyond ASCII too, with the description,
// the four fields and the notes. Each entry is found at most once, results follow the list's
// order, and the row whose description is only blanks is never among them.
void TestEntryStore::scan_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("lower case finds upper") << "ALP" << QStringList{"ALPHA"};
    QTest::newRow("upper case finds lower") << "alp" << QStringList{"ALPHA"};
    QTest::newRow("blanks around ignored") << "  alp " << QStringList{"ALPHA"};
    QTest::newRow("apostrophe") << "'s" << QStringList{"OWNER'S PIN"};
    // Alpha matches in two fields but is listed once; "unshared" in gamma's fourth field contains
    // the phrase.
    QTest::newRow("any value field, once per entry") << "shared" << QStringList{"ALPHA", "GAMMA"};
    QTest::newRow("notes") << "remark" << QStringList{"BETA"};
    QTest::newRow("private of another account not found") << "EPSILON" << QStringList{};
    QTest::newRow("letters beyond ASCII, lower finds upper")
        << QString::fromUtf8("caf\u00e9") << QStringList{"CAF\u00c9"};
    QTest::newRow("letters beyond ASCII, upper finds lower")
        << QString::fromUtf8("CAF\u00c9") << QStringList{"CAF\u00c9"};
    // A blank phrase lists each visible entry, all but the blank-description row.
    QTest::newRow("blank lists every visible entry")
        << " " << QStringList{"ALPHA",       "BETA", QString::fromUtf8("CAF\u00c9"), "ETA", "GAMMA",
                              "OWNER'S PIN", "ZETA"};
    QTest::newRow("nothing") << "no such text" << QStringList{};
    // A phrase is found at the end of a value, not only at the start.
    QTest::newRow("at the end of a value") << "pha" << QStringList{"ALPHA"};
    // A partial match that then differs ("alph" then "x") finds nothing.
    QTest::newRow("a prefix that goes on differently") << "alphx" << QStringList{};
    QTest::newRow("longer than every value") << "alpha alpha alpha alpha alpha" << QStringList{};
}

// Ten rows cover visibility, blanks, apostrophes, a letter beyond ASCII and a row with no value;
// the count must equal the number of results.
void TestEntryStore::scan() {
    QFETCH(QString, term);
    QFETCH(QStringList, expected);
    EntrySite f;
    const QString root = QStringLiteral("root");
    const QString home = QStringLiteral("HOME");
    putRow(f, {QStringLiteral("alpha"),
               home,
               QStringLiteral("0"),
               root,
               {QStringLiteral("shared"), QStringLiteral("SHARED too"), {}, {}}});
    putRow(f, {QStringLiteral(" beta "), home, QStringLiteral("0"), root, {}, QStringLiteral("a remark")});
    putRow(f, {QStringLiteral("gamma"), home, QStringLiteral("1"), QStringLiteral("jsmith"),
               std::array<QString, 4>{QString(), QString(), QString(), QStringLiteral("unshared")}});
    putRow(f, {QStringLiteral("delta"), home, QStringLiteral("1"), QStringLiteral("JSMITH")});
    putRow(f, {QStringLiteral("epsilon"), home, QStringLiteral("1"), root});
    putRow(f, {QStringLiteral("zeta"), home, QString(), root});
    putRow(f, {QStringLiteral("eta"), home, QStringLiteral("2"), QStringLiteral("jsmith")});
    putRow(f, {QStringLiteral("Owner's pin"), home, QStringLiteral("0"), root});
    putRow(f, {QString::fromUtf8("Caf\u00e9"), home, QStringLiteral("0"), root});
    putRow(f, {QStringLiteral("  "), home, QStringLiteral("0"), root}); // no value at all
    QList<entries::ListedEntry> found;
    // found receives the matches in order; the count is returned on its own.
    const std::optional<int> count = entries::ScanEntries(f.state->store, term, &found);
    QStringList results;
    for (const auto& e : found)
        results.append(e.description);
    QVERIFY(count.has_value());
    QCOMPARE(*count, expected.size());
    QCOMPARE(results, expected);
}

// With the data file missing, the scan gives no count and shows one box with its own code.
void TestEntryStore::scanFailure() {
    EntrySite f;
    f.state->store.folders.activePath = f.file(QStringLiteral("gone"));
    QVERIFY(!entries::ScanEntries(f.state->store, QStringLiteral("x")).has_value());
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK206 : Retrieval Error"));
}

QTEST_GUILESS_MAIN(TestEntryStore)
#include "tst_entrystore.moc"
