/*
 * Tests moving entries in and out of the store. rightsFor maps a role and admin options to
 * ExchangeRights. ImportEntries stores source entries the way the editor encodes them, makes
 * categories from groups, and handles clashes by skipping or adding a suffix. It runs inside a
 * transaction that either writes everything or nothing, and it retries from scratch after a failed
 * step. ReadEntriesForExport and ExportEntries return only what the signed-in account may see,
 * round-trip through CSV and KeePass XML, write owner-only files, and refuse text XML cannot hold.
 * ExchangeSite adds an Alerts table with an ADMIN rule, so each import that stores something
 * raises one host alert.
 */
#include "SiteFixture.h"
#include "SourceEntries.h"
#include "categories/Categories.h"
#include "categories/CategoryStore.h"
#include "entries/EntryStore.h"
#include "exchange/Exchange.h"
#include "store/Engine.h"
#include "store/Schema.h"
#include "store/Upgrade.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace vk;
using namespace vk::exchange;

// Lets ExchangeRights be a QTest data column in rights_data.
Q_DECLARE_METATYPE(ExchangeRights)

namespace {

using test::source;

// Entries as a file of another store holds them: apostrophes, the euro sign, other scripts, several
// lines of notes, and two groups.
QList<SourceEntry> sample() {
    // Three entries with two groups. Under perGroup, importStoresAsTheEditorDoes expects
    // "Passwords" to become PASSWORDS and "Passwords/Work" to become WORK. They include
    // apostrophes, an ampersand URL, a non-BMP character, a euro sign at the start of notes, and
    // notes ending in a newline.
    return {
        source(QStringLiteral("Joe's Card"), QStringLiteral("o'brien"), QStringLiteral("secret'1\u20ac"),
               QStringLiteral("https://bank.example/?a=1&b='2'"),
               QStringLiteral("line one\nline 'two', \u00fc"), QStringLiteral("Passwords")),
        source(QStringLiteral("Bank Z\u00fcrich"), QStringLiteral("m\u00fcller"),
               QStringLiteral("Gr\u00fc\u00dfe"), QString(), QString(), QStringLiteral("Passwords/Work")),
        source(QStringLiteral("\u041f\u043e\u0447\u0442\u0430"), QStringLiteral("ivan"),
               QStringLiteral("\U0001F511x"), QStringLiteral("https://mail.example"),
               QStringLiteral("\u20ac at the start\n"), QStringLiteral("Passwords/Work")),
    };
}

// The site fixture plus an Alerts table holding one ADMIN alert row. The tests expect one host
// alert for each import that stores at least one entry.
struct ExchangeSite : test::SiteFixture {
    ExchangeSite() {
        store::AddAlertsTable(state->store);
        store::Database db(engine, file(store::DataDbFile));
        db.execute(
            QStringLiteral("Insert into Alerts (AlertUser, AlertType, AlertPr) values ('ADMIN', 'ADDED', "
                           "'HIGH')"));
        db.close();
        state->console.flags.text[8] = QStringLiteral("3");
    }
    store::StoreContext& ctx() { return state->store; }

    // Every right granted, for cases where rights are not under test.
    ExchangeRights all() const { return {true, true, true}; }

    // Every entry's values as the editor reads them, by description as the list shows it.
    QHash<QString, entries::EditableEntry> stored() {
        entries::EntryListing listing;
        entries::SelectedEntry selected;
        // QVERIFY returns from the function it is in, so it is wrapped in a void lambda; a failure
        // is recorded and stored() goes on with an empty listing.
        [&] { QVERIFY(entries::FillEntryList(ctx(), categories::AllCategories, listing, selected)); }();
        QHash<QString, entries::EditableEntry> out;
        for (const entries::ListedEntry& l : listing.entries) {
            std::optional<entries::EditableEntry> e;
            entries::ReadEntryForEdit(ctx(), l.key, e);
            if (e)
                out.insert(l.description, *e);
        }
        return out;
    }

    // Counts a table's rows in the data database with count(*), opening and closing its own
    // connection each call.
    int rows(const QString& table) {
        store::Database db(engine, file(store::DataDbFile));
        store::Recordset rs = db.openRecordset(QStringLiteral("Select count(*) from ") + table);
        const int n = static_cast<int>(rs.field(0).toInteger());
        rs.close();
        db.close();
        return n;
    }

    // Adds an entry through the editor's own operation.
    void add(const QString& description, const QString& category = QStringLiteral("HOME"),
             bool isPrivate = false) {
        entries::EntryValues v;
        v.description = description;
        v.category = category;
        v.fields = {QStringLiteral("acct"), QStringLiteral("user"), QStringLiteral("pw"),
                    QStringLiteral("555")};
        v.isPrivate = isPrivate;
        QCOMPARE(entries::InsertEntry(ctx(), v), entries::SaveResult::Saved);
    }
};

// Returns a path's permission bits in octal via stat, or "missing" when stat fails; for example
// st_mode 0100644 masked with 07777 gives "644".
QString mode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    return QString::number(st.st_mode & 07777, 8);
}

} // namespace

class TestExchange : public QObject {
    Q_OBJECT

private slots:
    void rights_data();
    void rights();
    void importStoresAsTheEditorDoes();
    void importIntoOneCategory();
    void importClashWithTheSite();
    void importIsAllOrNothing_data();
    void importIsAllOrNothing();
    void importRetryWritesOnce();
    void importRefusedRowsWithAllOrNothing();
    void importNotAllowed();
    void exportShowsWhatTheAccountMaySee();
    void exportRoundTrip();
    void exportFileIsOwnerOnly();
    void exportOfWhatXmlCannotHold();
    void exportNotAllowed();
};

// The importNotAllowed rows show that the first right lets an import run and the second lets it
// create categories. exportNotAllowed shows that a regular account's rights refuse export. The
// administrator row gets every right even with both options off. A regular account without
// RegAddCopy gets none.
void TestExchange::rights_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("regAddCopy");
    QTest::addColumn<bool>("newCat");
    QTest::addColumn<ExchangeRights>("expected");
    QTest::newRow("read-only") << QStringLiteral("0") << true << true << ExchangeRights{false, false, false};
    QTest::newRow("regular") << QStringLiteral("1") << true << true << ExchangeRights{true, true, false};
    QTest::newRow("regular without NewCat")
        << QStringLiteral("1") << true << false << ExchangeRights{true, false, false};
    QTest::newRow("regular without RegAddCopy")
        << QStringLiteral("1") << false << true << ExchangeRights{false, false, false};
    QTest::newRow("administrator") << QStringLiteral("2") << false << false
                                   << ExchangeRights{true, true, true};
}

void TestExchange::rights() {
    QFETCH(QString, role);
    QFETCH(bool, regAddCopy);
    QFETCH(bool, newCat);
    QFETCH(ExchangeRights, expected);
    admin::AdminOptions options;
    options.RegAddCopy = regAddCopy;
    options.NewCat = newCat;
    QCOMPARE(rightsFor(role, options), expected);
}

// Imports the sample by group into a site that already holds one entry, then checks the result as
// the list, the editor and the category screens see it.
void TestExchange::importStoresAsTheEditorDoes() {
    ExchangeSite f;
    f.add(QStringLiteral("Existing"));
    ImportOptions options;
    options.perGroup = true;
    ImportOutcome outcome;
    QCOMPARE(
        ImportEntries(f.ctx(), f.all(), sample(), options, true, QStringLiteral("/tmp/from/pw.csv"), outcome),
        ImportResult::Imported);
    QCOMPARE(outcome.imported, 3);
    QCOMPARE(outcome.plan.newCategories, (QStringList{QStringLiteral("PASSWORDS"), QStringLiteral("WORK")}));

    // Read back as the list and the editor read entries.
    const auto stored = f.stored();
    QCOMPARE(stored.size(), 4);
    // The key is the upper-cased description, as stored() keys it; the description itself keeps
    // its case.
    const entries::EditableEntry joe = stored.value(QStringLiteral("JOE'S CARD"));
    QCOMPARE(joe.description, QStringLiteral("Joe's Card"));
    QCOMPARE(joe.category, QStringLiteral("PASSWORDS"));
    QCOMPARE(joe.fields,
             (std::array<QString, 4>{QStringLiteral("o'brien"), QStringLiteral("secret'1\u20ac"),
                                     QStringLiteral("https://bank.example/?a=1&b='2'"), QString()}));
    QCOMPARE(joe.notes, QStringLiteral("line one\nline 'two', \u00fc"));
    // Not private, so availability is "0"; the owner is the fixture's signed-in account.
    QCOMPARE(joe.availability, QStringLiteral("0"));
    QCOMPARE(joe.owner, QStringLiteral("jsmith"));
    const entries::EditableEntry mail = stored.value(QStringLiteral("\u041f\u041e\u0427\u0422\u0410"));
    QCOMPARE(mail.fields[1], QStringLiteral("\U0001F511x"));
    QCOMPARE(mail.notes, QStringLiteral("\u20ac at the start\n"));
    QCOMPARE(mail.category, QStringLiteral("WORK"));

    // The columns exactly as the editor's insert writes them for the same values.
    auto host = test::makeFakeHost(std::make_shared<test::FakeHostLog>());
    entries::EntryValues v;
    v.description = QStringLiteral("Joe's Card");
    v.fields = joe.fields;
    v.notes = joe.notes;
    v.category = QStringLiteral("PASSWORDS");
    // The stored column must equal encodeEntry's output for the same values, owner and nowStamp,
    // so imported rows cannot be told apart from ones the editor saved.
    QCOMPARE(joe.stored,
             entries::encodeEntry(*host, v, QStringLiteral("jsmith"), entries::nowStamp(f.ctx())));

    // The new categories are rows of Cats and CatDef, as the category screens make them, with named fields.
    std::optional<categories::CaptionSet> def;
    QVERIFY(categories::ReadCategoryDefinition(f.ctx(), QStringLiteral("WORK"), def));
    QVERIFY(def);
    // Categories made by the import get the captions newCategoryCaptions returns.
    QCOMPARE(*def, newCategoryCaptions());
    QStringList items;
    QVERIFY(categories::FillCategoryList(f.ctx(), categories::EntryEditorTarget, items));
    QVERIFY(items.contains(QStringLiteral("WORK")));

    // One alert for the whole import, naming it.
    QCOMPARE(f.host->alerts.size(), 1);
    // One alert names the count and only the file name of the source path, "pw.csv" out of
    // "/tmp/from/pw.csv".
    QCOMPARE(f.host->alerts[0].item, QStringLiteral("3 entries imported from pw.csv"));
    QVERIFY(f.host->alerts[0].message.contains(QStringLiteral("3 entries imported from pw.csv")));
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

// With a fixed category, groups are ignored. The lower-case name is matched to the existing WEB
// SITE, so no category is created, and fields follow that category's layout.
void TestExchange::importIntoOneCategory() {
    ExchangeSite f;
    ImportOptions options;
    options.category = QStringLiteral("web site");
    options.isPrivate = true;
    ImportOutcome outcome;
    QCOMPARE(ImportEntries(f.ctx(), f.all(), sample(), options, true, QStringLiteral("x.xml"), outcome),
             ImportResult::Imported);
    QVERIFY(outcome.plan.newCategories.isEmpty());
    const entries::EditableEntry joe = f.stored().value(QStringLiteral("JOE'S CARD"));
    QCOMPARE(joe.category, QStringLiteral("WEB SITE"));
    // WEB SITE: Address, User Name, Password, E-Mail.
    QCOMPARE(joe.fields[0], QStringLiteral("https://bank.example/?a=1&b='2'"));
    QCOMPARE(joe.fields[2], QStringLiteral("secret'1\u20ac"));
    // isPrivate gives availability "1".
    QCOMPARE(joe.availability, QStringLiteral("1"));
}

// An existing private entry with the same description still clashes. The default rule skips the
// row, so 2 of 3 go in. With AddSuffix, every clashing title gets " (2)", here JOE'S CARD and BANK
// ZÜRICH from the first run.
void TestExchange::importClashWithTheSite() {
    ExchangeSite f;
    f.add(QStringLiteral("JOE'S CARD"), QStringLiteral("HOME"), true); // private: still a clash
    ImportOptions options;
    options.category = QStringLiteral("HOME");
    ImportOutcome outcome;
    QCOMPARE(ImportEntries(f.ctx(), f.all(), sample(), options, true, QStringLiteral("x"), outcome),
             ImportResult::Imported);
    QCOMPARE(outcome.imported, 2);
    QCOMPARE(outcome.plan.count(RowStatus::Skipped), 1);

    options.clash = ClashRule::AddSuffix;
    QCOMPARE(ImportEntries(f.ctx(), f.all(), sample(), options, true, QStringLiteral("x"), outcome),
             ImportResult::Imported);
    QCOMPARE(outcome.imported, 3);
    const auto stored = f.stored();
    QVERIFY(stored.contains(QStringLiteral("JOE'S CARD (2)")));
    QVERIFY(stored.contains(QStringLiteral("BANK Z\u00dcRICH (2)")));
    QCOMPARE(f.host->alerts.size(), 2); // one per import
}

// Numbering for failAt: BEGIN is 1, PASSWORDS takes 2–3, WORK 4–5, the three entries 6–8, and
// COMMIT 9.
void TestExchange::importIsAllOrNothing_data() {
    QTest::addColumn<int>("failAt");
    // The statements the import executes: BEGIN, two per new category (PASSWORDS, WORK), one per entry,
    // COMMIT. Reads are not counted.
    QTest::newRow("creating the first category") << 2;
    QTest::newRow("the second entry") << 7;
    QTest::newRow("the commit") << 9;
}

void TestExchange::importIsAllOrNothing() {
    QFETCH(int, failAt);
    ExchangeSite f;
    f.add(QStringLiteral("Existing"));
    // One attempt only, so the injected failure ends the import instead of being retried.
    f.ctx().retryLimit = 1;
    const int cats = f.rows(QStringLiteral("Cats"));
    ImportOptions options;
    options.perGroup = true;
    ImportOutcome outcome;
    f.failNth(failAt, {QStringLiteral("execute")});
    QCOMPARE(ImportEntries(f.ctx(), f.all(), sample(), options, true, QStringLiteral("x"), outcome),
             ImportResult::Failed);
    f.failNth(0);
    QCOMPARE(outcome.imported, 0);
    // Only the entry added before the import remains, and Cats and CatDef keep their earlier
    // counts, so the failed step undid every earlier statement, including the categories.
    QCOMPARE(f.rows(QStringLiteral("PDF")), 1);
    QCOMPARE(f.rows(QStringLiteral("Cats")), cats);
    QCOMPARE(f.rows(QStringLiteral("CatDef")), cats);
    QVERIFY(f.host->alerts.isEmpty());
    // Reported once, after the transaction ended.
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK212 : Update Failed"));
}

// Step 7 fails once, and the import retries. Exactly 3 PDF rows afterwards shows the first entry,
// inserted at step 6 of the failed attempt, was rolled back and not written twice.
void TestExchange::importRetryWritesOnce() {
    ExchangeSite f;
    f.ctx().retryLimit = 3;
    ImportOptions options;
    options.perGroup = true;
    ImportOutcome outcome;
    // The second entry's insert: the next attempt starts again from nothing.
    f.failNth(7, {QStringLiteral("execute")});
    QCOMPARE(ImportEntries(f.ctx(), f.all(), sample(), options, true, QStringLiteral("x"), outcome),
             ImportResult::Imported);
    f.failNth(0);
    QCOMPARE(f.rows(QStringLiteral("PDF")), 3);
    QCOMPARE(f.stored().size(), 3);
    QCOMPARE(f.host->alerts.size(), 1);
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

void TestExchange::importRefusedRowsWithAllOrNothing() {
    ExchangeSite f;
    QList<SourceEntry> entries = sample();
    // 51 characters is refused, so all-or-nothing refuses the whole file and writes no row.
    entries[1].password = QString(51, QLatin1Char('p'));
    ImportOptions options;
    options.perGroup = true;
    ImportOutcome outcome;
    QCOMPARE(ImportEntries(f.ctx(), f.all(), entries, options, true, QStringLiteral("x"), outcome),
             ImportResult::Refused);
    QCOMPARE(f.rows(QStringLiteral("PDF")), 0);
    QCOMPARE(outcome.plan.count(RowStatus::Refused), 1);
    // Without all-or-nothing the other rows go in.
    QCOMPARE(ImportEntries(f.ctx(), f.all(), entries, options, false, QStringLiteral("x"), outcome),
             ImportResult::Imported);
    QCOMPARE(outcome.imported, 2);
    // Nothing left to store: no alert.
    const int alerts = static_cast<int>(f.host->alerts.size());
    // The two rows stored without all-or-nothing now clash and are skipped, so only the one
    // refused earlier goes in. The next run stores nothing, returns Nothing, and adds no alert.
    QCOMPARE(ImportEntries(f.ctx(), f.all(), sample(), options, true, QStringLiteral("x"), outcome),
             ImportResult::Imported); // the refused one now fits
    QCOMPARE(outcome.imported, 1);
    QCOMPARE(ImportEntries(f.ctx(), f.all(), sample(), options, true, QStringLiteral("x"), outcome),
             ImportResult::Nothing);
    QCOMPARE(f.host->alerts.size(), alerts + 1);
}

void TestExchange::importNotAllowed() {
    ExchangeSite f;
    ImportOptions options;
    options.perGroup = true;
    ImportOutcome outcome;
    const int steps = f.stepsSeen();
    // Counts the engine's steps without failing any of them. The unchanged count proves a
    // NotAllowed import touched the database not at all.
    f.failNth(1000); // counts the engine's steps
    QCOMPARE(
        ImportEntries(f.ctx(), {false, false, false}, sample(), options, false, QStringLiteral("x"), outcome),
        ImportResult::NotAllowed);
    QCOMPARE(f.stepsSeen(), steps);
    f.failNth(0);
    // Allowed to import, not to create categories: entries of new groups are refused.
    QCOMPARE(
        ImportEntries(f.ctx(), {true, false, false}, sample(), options, false, QStringLiteral("x"), outcome),
        ImportResult::Nothing);
    // Every sample row needs a new category, and that right is missing, so all 3 are refused and
    // the result is Nothing.
    QCOMPARE(outcome.plan.count(RowStatus::Refused), 3);
    QCOMPARE(f.rows(QStringLiteral("PDF")), 0);
}

// Imports and one private entry are written as the fixture's account, then two more as ADMIN.
// Exporting as ADMIN must omit only the other account's private entry, and sort by category
// (CREDIT CARD, HOME, PASSWORDS, WORK) and then description.
void TestExchange::exportShowsWhatTheAccountMaySee() {
    ExchangeSite f;
    ImportOptions options;
    options.perGroup = true;
    ImportOutcome outcome;
    QCOMPARE(ImportEntries(f.ctx(), f.all(), sample(), options, true, QStringLiteral("x"), outcome),
             ImportResult::Imported);
    f.add(QStringLiteral("Mine, private"), QStringLiteral("HOME"), true);
    f.state->console.user.item[2] = QStringLiteral("ADMIN");
    f.add(QStringLiteral("Admin's, private"), QStringLiteral("HOME"), true);
    f.add(QStringLiteral("Admin's, public"), QStringLiteral("CREDIT CARD"));

    QList<SourceEntry> seen;
    int unreadable = -1;
    QVERIFY(ReadEntriesForExport(f.ctx(), seen, unreadable));
    QCOMPARE(unreadable, 0);
    QStringList titles;
    for (const SourceEntry& e : seen)
        titles.append(e.title);
    // jsmith's private entry is not the administrator's to see; sorted by category, then description.
    QCOMPARE(titles, (QStringList{QStringLiteral("Admin's, public"), QStringLiteral("Admin's, private"),
                                  QStringLiteral("Joe's Card"), QStringLiteral("Bank Z\u00fcrich"),
                                  QStringLiteral("\u041f\u043e\u0447\u0442\u0430")}));
    // HOME: Account, User Name, Password, Telephone; CREDIT CARD: Card Number, Expiry Date, Security Code,
    // PIN.
    const SourceEntry& home = seen[1];
    QCOMPARE(home.group, QStringLiteral("HOME"));
    QCOMPARE(home.userName, QStringLiteral("user"));
    QCOMPARE(home.password, QStringLiteral("pw"));
    // Fields whose captions are not user name or password go to extra, named by caption and in
    // field order.
    QCOMPARE(home.extra,
             (QList<QPair<QString, QString>>{{QStringLiteral("Account"), QStringLiteral("acct")},
                                             {QStringLiteral("Telephone"), QStringLiteral("555")}}));
    const SourceEntry& card = seen[0];
    // For CREDIT CARD the fourth field, PIN with value 555, is exported as the password, and the
    // other three fields become extras.
    QCOMPARE(card.password, QStringLiteral("555"));
    QCOMPARE(card.extra.size(), 3);

    // A row that does not decode is counted and left out.
    store::Database db(f.engine, f.file(store::DataDbFile));
    // Corrupting the stored column of the row with pNum 1 makes that entry undecodable. It is
    // counted in unreadable and left out, so 5 becomes 4.
    db.execute(QStringLiteral("Update PDF set PDF2 = 'garbage' where pNum = 1"));
    db.close();
    QVERIFY(ReadEntriesForExport(f.ctx(), seen, unreadable));
    QCOMPARE(unreadable, 1);
    QCOMPARE(seen.size(), 4);
}

// As ADMIN, who owns the imported entries, each format's bytes are parsed back. Title, user,
// password, URL and notes must match the sample exactly, and no extras appear, since these
// categories hold only those values.
void TestExchange::exportRoundTrip() {
    ExchangeSite f;
    f.state->console.user.item[2] = QStringLiteral("ADMIN");
    ImportOptions options;
    options.perGroup = true;
    ImportOutcome outcome;
    QCOMPARE(ImportEntries(f.ctx(), f.all(), sample(), options, true, QStringLiteral("x"), outcome),
             ImportResult::Imported);
    for (const ExportFormat format : {ExportFormat::Csv, ExportFormat::KeePassXml}) {
        QList<SourceEntry> seen;
        int unreadable = 0;
        QVERIFY(ReadEntriesForExport(f.ctx(), seen, unreadable));
        const QByteArray bytes = exportBytes(format, seen, QStringLiteral("Site"));
        QList<SourceEntry> back;
        QString error;
        if (format == ExportFormat::Csv) {
            CsvTable table;
            QVERIFY(parseCsv(QString::fromUtf8(bytes), table, &error));
            QVERIFY(entriesFromCsv(table, guessMapping(table.header), back, &error));
        } else {
            QVERIFY2(parseKeePassXml(bytes, back, &error), qPrintable(error));
        }
        QCOMPARE(back.size(), 3);
        const QList<SourceEntry> original = sample();
        for (const SourceEntry& o : original) {
            bool found = false;
            for (const SourceEntry& b : back)
                if (b.title == o.title) {
                    found = true;
                    QCOMPARE(b.userName, o.userName);
                    QCOMPARE(b.password, o.password);
                    QCOMPARE(b.url, o.url);
                    QCOMPARE(b.notes, o.notes);
                    QVERIFY(b.extra.isEmpty());
                }
            QVERIFY2(found, qPrintable(o.title));
        }
    }
}

// ExportEntries replaces an existing world-readable file with one of mode 600 and leaves no other
// file, hidden or not, in the folder. A target whose folder does not exist gives NotWritten with a
// reason and creates nothing.
void TestExchange::exportFileIsOwnerOnly() {
    ExchangeSite f;
    f.state->console.user.item[2] = QStringLiteral("ADMIN");
    f.add(QStringLiteral("Door"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    // A file already there, readable by all, is replaced by one readable by its owner only.
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                           QFileDevice::ReadOther);
    }
    QCOMPARE(mode(path), QStringLiteral("644"));
    ExportOutcome outcome;
    QCOMPARE(ExportEntries(f.ctx(), f.all(), ExportFormat::Csv, path, outcome), ExportResult::Written);
    QCOMPARE(outcome.exported, 1);
    QCOMPARE(mode(path), QStringLiteral("600"));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains("\"HOME\",\"Door\",\"user\",\"pw\""));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.csv")});

    // A folder that cannot take the file: nothing written, nothing left behind, the reason given.
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/out.xml"));
    QCOMPARE(ExportEntries(f.ctx(), f.all(), ExportFormat::KeePassXml, missing, outcome),
             ExportResult::NotWritten);
    QVERIFY(!outcome.error.isEmpty());
    QCOMPARE(mode(missing), QStringLiteral("missing"));
}

// The bell character in the notes makes XML export fail with a message naming the field and entry,
// and no file is created; CSV writes the same entry.
void TestExchange::exportOfWhatXmlCannotHold() {
    ExchangeSite f;
    f.state->console.user.item[2] = QStringLiteral("ADMIN");
    entries::EntryValues v;
    v.description = QStringLiteral("Bell");
    v.category = QStringLiteral("HOME");
    v.notes = QStringLiteral("ring\x07twice");
    QCOMPARE(entries::InsertEntry(f.ctx(), v), entries::SaveResult::Saved);
    QTemporaryDir dir;
    ExportOutcome outcome;
    // XML 1.0 has no way to write the bell: nothing is written rather than the character dropped.
    QCOMPARE(ExportEntries(f.ctx(), f.all(), ExportFormat::KeePassXml, dir.filePath(QStringLiteral("a.xml")),
                           outcome),
             ExportResult::NotWritten);
    QCOMPARE(
        outcome.error,
        QStringLiteral(
            "A character of the notes of the entry BELL cannot be written in XML; export as CSV instead."));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.xml"))));
    QCOMPARE(
        ExportEntries(f.ctx(), f.all(), ExportFormat::Csv, dir.filePath(QStringLiteral("a.csv")), outcome),
        ExportResult::Written);
    QList<SourceEntry> one = {
        source(QStringLiteral("x"), QString(), QStringLiteral("\U0001F511"), QString(), QString())};
    QVERIFY(xmlProblem(one).isEmpty());
    // Dropping the low half of the surrogate pair leaves a lone surrogate, which xmlProblem
    // reports; the whole pair passes.
    one[0].password.chop(1); // half a surrogate pair
    QVERIFY(!xmlProblem(one).isEmpty());
}

// A regular account with every admin option on still may not export, and no file appears.
void TestExchange::exportNotAllowed() {
    ExchangeSite f;
    f.add(QStringLiteral("Door"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    ExportOutcome outcome;
    QCOMPARE(ExportEntries(f.ctx(),
                           rightsFor(QStringLiteral("1"), admin::AdminOptions{true, true, true, true}),
                           ExportFormat::Csv, path, outcome),
             ExportResult::NotAllowed);
    QVERIFY(!QFile::exists(path));
}

// A QCoreApplication main, since no widget is used.
QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"
