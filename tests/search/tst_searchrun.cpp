/*
 * Tests search::SearchRun against a site fixture whose data sits either in a local file or, for
 * the "server" rows, on a server site. Each test writes entries through the same encoding the
 * application uses. It then drives a search to its end with searchFor, which starts the run and
 * pumps the event loop until finished arrives, and compares the result descriptions. The cases
 * cover case folding, trimming, hiding other accounts' private entries, entries with the same
 * description, a large table with one unreadable row, a failure that shows exactly one message
 * box, and a stopped search that reports nothing.
 */
#include "ServerSite.h"
#include "SiteFixture.h"
#include "entries/EntryRecord.h"
#include "entries/EntryStore.h"
#include "search/SearchRun.h"
#include "store/Engine.h"
#include "store/Retry.h"
#include "store/Schema.h"

#include <QDeadlineTimer>
#include <QTest>

using namespace vk;
using entries::ListedEntry;

namespace {

// done tells the waiting loop that finished has arrived; ok and results copy that signal's
// arguments.
struct Outcome {
    bool done = false;
    bool ok = false;
    QList<ListedEntry> results;
};

// Runs one search to its end on the run's thread and returns what it reported.
Outcome searchFor(search::SearchRun& run, const QString& phrase) {
    Outcome out;
    // The lambda captures out by reference, so the connection is dropped before returning; a later
    // emission would otherwise write into a dead stack frame.
    const auto c =
        QObject::connect(&run, &search::SearchRun::finished, [&](bool ok, const QList<ListedEntry>& results) {
            out.done = true;
            out.ok = ok;
            out.results = results;
        });
    if (!run.start(phrase))
        qFatal("a search was running");
    // qWait processes events, so a finished signal queued to this thread can be delivered; the
    // 30000 ms bound turns a hung search into a qFatal instead of a stuck test.
    QDeadlineTimer deadline(30000);
    while (!out.done && !deadline.hasExpired())
        QTest::qWait(5);
    QObject::disconnect(c);
    if (!out.done)
        qFatal("the search did not end");
    return out;
}

// The site's data: the folder's file, or the connection string when the test placed it on the server.
QString dataOf(test::SiteFixture& f) {
    const QString& server = f.state->store.folders.dataServer;
    // An empty dataServer means the test kept the data in the fixture's data file.
    return server.isEmpty() ? f.file(store::DataDbFile) : server;
}

// Writes entries in one transaction, as InsertEntry encodes them, each saved by its owner.
void writeEntries(test::SiteFixture& f, const QList<std::pair<entries::EntryValues, QString>>& rows) {
    auto host = test::makeFakeHost(f.host);
    store::Database db(f.engine, dataOf(f));
    // BEGIN and COMMIT wrap every insert, so even the 3000-row table is written in one
    // transaction.
    db.execute(QStringLiteral("BEGIN"));
    for (const auto& [values, owner] : rows)
        db.execute(
            entries::insertStatement(entries::encodeEntry(*host, values, owner, QStringLiteral("1/2/2026"))));
    db.execute(QStringLiteral("COMMIT"));
    db.close();
}

// Every entry gets category HOME, and fields defaults to four empty strings.
entries::EntryValues entry(const QString& description, std::array<QString, 4> fields = {},
                           const QString& notes = {}, bool isPrivate = false) {
    entries::EntryValues v;
    v.description = description;
    v.category = QStringLiteral("HOME");
    v.fields = fields;
    v.notes = notes;
    v.isPrivate = isPrivate;
    return v;
}

QStringList descriptions(const QList<ListedEntry>& results) {
    QStringList out;
    for (const auto& r : results)
        out.append(r.description);
    return out;
}

} // namespace

class TestSearchRun : public QObject {
    Q_OBJECT
private slots:
    void edgeCases_data();
    void edgeCases();
    void resultsNameTheirEntries();
    void largeTableOnTwoThreads();
    void failureReportedOnTheOwnersThread();
    void stoppedSearchReportsNothing();
};

void TestSearchRun::edgeCases_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("count");
    // Every case is added once per backend, so the file and server searches must give identical
    // results.
    for (const char* kind : {"files", "server"}) {
        // Results come back upper-cased and trimmed (" Beta " lists as BETA) and sorted by
        // description, which is why MINE precedes OWNER'S PIN although it was written later.
        QTest::addRow("%s: lower case finds upper", kind)
            << QString::fromLatin1(kind) << "alp" << QStringList{"ALPHA"} << "1 Match.";
        QTest::addRow("%s: upper case finds lower", kind)
            << QString::fromLatin1(kind) << "REMARK" << QStringList{"BETA"} << "1 Match.";
        QTest::addRow("%s: blanks around ignored", kind)
            << QString::fromLatin1(kind) << "  alp  " << QStringList{"ALPHA"} << "1 Match.";
        QTest::addRow("%s: blanks inside kept", kind)
            << QString::fromLatin1(kind) << "big  blue" << QStringList{"GAMMA"} << "1 Match.";
        // Gamma's field holds two blanks between "big" and "blue", so a phrase with one blank
        // matches nothing.
        QTest::addRow("%s: blanks inside not merged", kind)
            << QString::fromLatin1(kind) << "big blue" << QStringList{} << "0 Matches.";
        QTest::addRow("%s: apostrophe", kind)
            << QString::fromLatin1(kind) << "'s pin" << QStringList{"OWNER'S PIN"} << "1 Match.";
        QTest::addRow("%s: empty phrase: every visible entry", kind)
            << QString::fromLatin1(kind) << "" << QStringList{"ALPHA", "BETA", "GAMMA", "MINE", "OWNER'S PIN"}
            << "5 Matches.";
        QTest::addRow("%s: blank phrase: the same", kind)
            << QString::fromLatin1(kind) << "   "
            << QStringList{"ALPHA", "BETA", "GAMMA", "MINE", "OWNER'S PIN"} << "5 Matches.";
        // Epsilon is private and owned by ADMIN, so it stays hidden even though it also holds
        // "shared".
        QTest::addRow("%s: another account's private entry never", kind)
            << QString::fromLatin1(kind) << "epsilon" << QStringList{} << "0 Matches.";
        QTest::addRow("%s: one's own private entry", kind)
            << QString::fromLatin1(kind) << "mine" << QStringList{"MINE"} << "1 Match.";
        // Alpha holds "shared" in two fields and Mine in one; each still yields a single result.
        // The count text is singular only for 1: "1 Match." versus "2 Matches."
        QTest::addRow("%s: one result per entry, several fields holding it", kind)
            << QString::fromLatin1(kind) << "shared" << QStringList{"ALPHA", "MINE"} << "2 Matches.";
        // "i" occurs in Gamma's "big  blue sky" and in the Mine and Owner's pin descriptions;
        // Alpha and Beta hold no "i".
        QTest::addRow("%s: three", kind) << QString::fromLatin1(kind) << "i"
                                         << QStringList{"GAMMA", "MINE", "OWNER'S PIN"} << "3 Matches.";
    }
}

void TestSearchRun::edgeCases() {
    QFETCH(QString, kind);
    QFETCH(QString, phrase);
    QFETCH(QStringList, expected);
    QFETCH(QString, count);
    if (kind == QLatin1String("server")) {
        REQUIRE_SERVER();
    }
    test::SiteFixture f;
    // The optional keeps the server site alive for the whole test, but only for server rows.
    std::optional<test::ServerSite> server;
    if (kind == QLatin1String("server")) {
        server.emplace(f.engine, QStringLiteral("search"));
        // The connection string in the store makes both writeEntries (through dataOf) and the
        // search use the server.
        f.state->store.folders.dataServer = server->connection;
    }
    writeEntries(
        f, {{entry(QStringLiteral("Alpha"), {QStringLiteral("shared"), QStringLiteral("SHARED too")},
                   QStringLiteral("see")),
             QStringLiteral("jsmith")},
            {entry(QStringLiteral(" Beta "), {}, QStringLiteral("a remark")), QStringLiteral("root")},
            {entry(QStringLiteral("Gamma"), {QStringLiteral("big  blue sky")}), QStringLiteral("root")},
            {entry(QStringLiteral("Owner's pin")), QStringLiteral("root")},
            {entry(QStringLiteral("Epsilon"), {QStringLiteral("shared")}, {}, true), QStringLiteral("ADMIN")},
            {entry(QStringLiteral("Mine"), {QStringLiteral("shared")}, QStringLiteral("kept"), true),
             QStringLiteral("jsmith")}});
    search::SearchRun run(f.state->store);
    const Outcome out = searchFor(run, phrase);
    QVERIFY(out.ok);
    QCOMPARE(descriptions(out.results), expected);
    QCOMPARE(search::countText(out.results.size()), count);
    // A successful search must not raise any message box.
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

void TestSearchRun::resultsNameTheirEntries() {
    test::SiteFixture f;
    writeEntries(f, {{entry(QStringLiteral("Router")), QStringLiteral("root")},
                     {entry(QStringLiteral("Printer")), QStringLiteral("root")},
                     {entry(QStringLiteral("router")), QStringLiteral("root")}});
    QList<qint64> keys;
    {
        // The database lives in a scope, so it is closed before the search opens the same file.
        store::Database db(f.engine, f.file(store::DataDbFile));
        store::Recordset rs = db.openRecordset(QStringLiteral("Select pNum from PDF order by pNum"));
        // Rows were inserted as Router, Printer, router, so in pNum order keys[0] and keys[2]
        // belong to the two router entries.
        for (; !rs.eof(); rs.moveNext())
            keys.append(rs.field(0).toInteger());
    }
    search::SearchRun run(f.state->store);
    const Outcome out = searchFor(run, QStringLiteral("rout"));
    // Equal descriptions stay two results, each with its own entry's key.
    QCOMPARE(out.results,
             (QList<ListedEntry>{{keys[0], QStringLiteral("ROUTER")}, {keys[2], QStringLiteral("ROUTER")}}));
}

void TestSearchRun::largeTableOnTwoThreads() {
    test::SiteFixture f;
    QList<std::pair<entries::EntryValues, QString>> rows;
    QStringList expected;
    // i%5==0 gives 600 matching rows and i%7==0 hides some of them; the 86 that are both,
    // multiples of 35 from 0 to 2975, are left out, so 514 are expected.
    for (int i = 0; i < 3000; ++i) {
        const bool hidden = i % 7 == 0; // another account's private entries
        const bool match = i % 5 == 0;
        // Zero-padding to four digits makes sorting by description agree with i, so expected,
        // built in i order, matches the sorted results.
        const QString description = QStringLiteral("Entry %1").arg(i, 4, 10, QLatin1Char('0'));
        rows.append(
            {entry(description, {match ? QStringLiteral("needle here") : QStringLiteral("hay")}, {}, hidden),
             hidden ? QStringLiteral("ADMIN") : QStringLiteral("jsmith")});
        if (match && !hidden)
            expected.append(description.toUpper());
    }
    writeEntries(f, rows);
    {
        // A row that cannot be read is left out; the others are still found.
        store::Database db(f.engine, f.file(store::DataDbFile));
        // The row with the largest pNum is entry 2999, whose field is "hay", so garbling it leaves
        // expected unchanged; the check is that the search still succeeds.
        db.execute(
            QStringLiteral("Update PDF set PDF1 = 'garbled' where pNum = (select max(pNum) from PDF)"));
    }
    search::SearchRun run(f.state->store);
    const Outcome out = searchFor(run, QStringLiteral("NEEDLE"));
    QVERIFY(out.ok);
    QCOMPARE(descriptions(out.results), expected);
}

void TestSearchRun::failureReportedOnTheOwnersThread() {
    test::SiteFixture f;
    // A retry limit of 2 keeps the failing open short; activePath names a file that was never
    // created.
    f.state->store.retryLimit = 2;
    f.state->store.folders.activePath = f.file(QStringLiteral("gone"));
    search::SearchRun run(f.state->store);
    const Outcome out = searchFor(run, QStringLiteral("x"));
    QVERIFY(!out.ok);
    // The failure is shown exactly once, with its error title, and the reason is kept in
    // lastError.
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK206 : Retrieval Error"));
    QVERIFY(!f.state->store.lastError.isEmpty());
}

void TestSearchRun::stoppedSearchReportsNothing() {
    test::SiteFixture f;
    writeEntries(f, {{entry(QStringLiteral("Alpha")), QStringLiteral("root")}});
    search::SearchRun run(f.state->store);
    bool reported = false;
    QObject::connect(&run, &search::SearchRun::finished, [&] { reported = true; });
    QVERIFY(run.start(QStringLiteral("a")));
    // start refuses a second phrase while a search is running.
    QVERIFY(!run.start(QStringLiteral("b"))); // one at a time
    run.stop();
    // wait joins the run after stop; processEvents then delivers any queued finished, so reported
    // staying false means none was emitted.
    run.wait();
    QVERIFY(!run.running());
    QCoreApplication::processEvents();
    QVERIFY(!reported);
    // The run can search again afterwards.
    QCOMPARE(descriptions(searchFor(run, QStringLiteral("alp")).results), QStringList{"ALPHA"});
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSearchRun)
#include "tst_searchrun.moc"
