/*
 * Checks the administration cleanup that finds private entries whose owner the console no longer
 * lists, deletes them with their attachment rows, and turns chosen private entries public.
 * CleanupSite writes a host user database for the given accounts, points console path item 5 at
 * that folder, and adds entries whose fields are stored encoded through a host's ecode, each with
 * one eAttach row. Each test first scans with ScanOrphans or lists with ListPrivateEntries, then
 * passes the result to DeleteOrphans or MakeEntriesPublic, sometimes changing the store in
 * between. Results are read back from the data database, the host's log lines and the fixture's
 * message boxes.
 */
#include "SiteFixture.h"
#include "admin/Cleanup.h"
#include "automation/Components.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QTest>

using namespace vk;

namespace {

// One entry to add, with availability and owner as plain text; add encodes both before writing
// them.
struct Row {
    QString availability;
    QString owner;
};

// A site whose console knows the given accounts, with private and public entries written encoded.
struct CleanupSite {
    test::SiteFixture f;
    // Every account gets the same fixed values after its name; an empty list still creates the
    // database, which scanRefusesWithoutAccounts relies on.
    explicit CleanupSite(const QStringList& accounts) {
        QList<store::ConsoleAccount> list;
        for (const QString& a : accounts)
            list.append({a, QStringLiteral("pw"), QStringLiteral("1"), {}, {}, {}, {}, {}, {}});
        store::createHostUserDb(f.engine, f.folder(), list);
        // ScanOrphans finds the accounts through console path item 5;
        // scanReportsUnreadableAccounts points it at a missing file instead.
        f.state->console.paths.item[5] = f.folder();
    }
    // Returns the new entry's number, which the attachment row then uses as its eID, so every
    // entry starts with exactly one attachment.
    qint64 add(const Row& r) {
        auto host = f.registry.createHost();
        store::Database db(f.engine, f.file(store::DataDbFile));
        // PDF1, sAvl and dtLB are all written encoded, so the cleanup has to decode the
        // availability and the owner before it can compare them.
        db.execute(QStringLiteral("Insert into PDF (PDF1, sAvl, dtLB) values (%1, %2, %3)")
                       .arg(store::quoted(host->ecode(QStringLiteral("entry"))),
                            store::quoted(host->ecode(r.availability)), store::quoted(host->ecode(r.owner))));
        const qint64 key = db.lastInsertId();
        db.execute(
            QStringLiteral("Insert into eAttach (eID, AttachName, AttachPath, AttachPic) values (%1, 'A', "
                           "'/tmp/a', '0')")
                .arg(store::quoted(QString::number(key))));
        return key;
    }
    void execute(const QString& file, const QString& sql) {
        store::Database db(f.engine, f.file(file));
        db.execute(sql);
    }
    // Decodes the stored availability of one entry; an entry that no longer exists gives an empty
    // string.
    QString availabilityOf(qint64 key) {
        store::Database db(f.engine, f.file(store::DataDbFile));
        store::Recordset rs =
            db.openRecordset(QStringLiteral("Select sAvl from PDF where pNum = %1").arg(key));
        return rs.eof() ? QString() : f.registry.createHost()->dcode(rs.field(0).toString());
    }
    // Reads the first column of the first row, so it suits only single-value queries such as
    // count(*).
    int rows(const QString& sql) {
        store::Database db(f.engine, f.file(store::DataDbFile));
        store::Recordset rs = db.openRecordset(sql);
        return int(rs.field(0).toInteger());
    }
};

} // namespace

class TestCleanup : public QObject {
    Q_OBJECT
private slots:
    void orphanRule_data();
    void orphanRule();
    void lineFormat();
    void scanAndDelete();
    void scanRefusesWithoutAccounts();
    void scanReportsUnreadableAccounts();
    void deleteRechecksUnderTheLock_data();
    void deleteRechecksUnderTheLock();
    void privateEntriesMadePublic();
};

// Known accounts are " JSmith", "Jürgen", "O'Brien" and an empty name. Only availability exactly
// "1" can make an orphan ("1 " and "2" cannot). Owners match after trimming and letter case
// folding, also beyond ASCII. Only "SYSTEM" in capitals is exempt, so "system" is an orphan.
void TestCleanup::orphanRule_data() {
    QTest::addColumn<QString>("availability");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("orphan");
    QTest::newRow("public of a removed account") << QStringLiteral("0") << QStringLiteral("GONE") << false;
    QTest::newRow("private of an existing account")
        << QStringLiteral("1") << QStringLiteral("JSMITH") << false;
    QTest::newRow("private of a removed account") << QStringLiteral("1") << QStringLiteral("GONE") << true;
    QTest::newRow("SYSTEM") << QStringLiteral("1") << QStringLiteral("SYSTEM") << false;
    QTest::newRow("system in lower case") << QStringLiteral("1") << QStringLiteral("system") << true;
    QTest::newRow("letter case and blanks") << QStringLiteral("1") << QStringLiteral("  jSmith ") << false;
    QTest::newRow("letters beyond ASCII") << QStringLiteral("1") << QStringLiteral("jürgen") << false;
    QTest::newRow("apostrophe") << QStringLiteral("1") << QStringLiteral("o'brien") << false;
    QTest::newRow("empty owner") << QStringLiteral("1") << QString() << false;
    QTest::newRow("blank owner") << QStringLiteral("1") << QStringLiteral("   ") << false;
    QTest::newRow("availability 2") << QStringLiteral("2") << QStringLiteral("GONE") << false;
    QTest::newRow("availability with a blank") << QStringLiteral("1 ") << QStringLiteral("GONE") << false;
}

void TestCleanup::orphanRule() {
    QFETCH(QString, availability);
    QFETCH(QString, owner);
    QFETCH(bool, orphan);
    // The known set holds identities from accountIdentity rather than raw names, which is how "
    // JSmith" matches an owner of "  jSmith ".
    QSet<QString> known;
    for (const QString& a :
         {QStringLiteral(" JSmith"), QStringLiteral("Jürgen"), QStringLiteral("O'Brien"), QString()})
        known.insert(admin::accountIdentity(a));
    QCOMPARE(admin::isOrphan(availability, owner, known), orphan);
}

void TestCleanup::lineFormat() {
    // The line holds the key between two separator characters, then " : " and the owner. keyOfLine
    // reads 17 back from it, and a line without that shape, such as the clean-system message,
    // gives no key.
    const QString line = admin::orphanLine({17, QStringLiteral("JSMITH")});
    QCOMPARE(line, QString::fromUtf8(" \xc2\xb7"
                                     "17\xc2\xb7 : JSMITH"));
    QCOMPARE(admin::keyOfLine(line), std::optional<qint64>(17));
    QCOMPARE(admin::keyOfLine(QStringLiteral("System is clean.")), std::nullopt);
}

void TestCleanup::scanAndDelete() {
    // Two of the six entries are orphans: "O'Brien" is unknown, and "system" is not the exempt
    // "SYSTEM". JSMITH and JÜRGEN match jsmith and Jürgen despite letter case, and the GONE entry
    // is public.
    CleanupSite s({QStringLiteral("jsmith"), QStringLiteral("Jürgen")});
    s.add({QStringLiteral("0"), QStringLiteral("GONE")});
    s.add({QStringLiteral("1"), QStringLiteral("JSMITH")});
    const qint64 gone = s.add({QStringLiteral("1"), QStringLiteral("O'Brien")});
    s.add({QStringLiteral("1"), QStringLiteral("JÜRGEN")});
    const qint64 system = s.add({QStringLiteral("1"), QStringLiteral("system")});
    s.add({QStringLiteral("1"), QStringLiteral("SYSTEM")});
    QList<admin::Orphan> orphans;
    QCOMPARE(admin::ScanOrphans(s.f.state->store, orphans), admin::ScanOutcome::Scanned);
    // Orphans come in the order the entries were added and keep the owner's spelling as stored.
    QCOMPARE(orphans.size(), 2);
    QCOMPARE(orphans[0].key, gone);
    QCOMPARE(orphans[0].owner, QStringLiteral("O'Brien"));
    QCOMPARE(orphans[1].key, system);

    // Deleting two of six leaves 4 entries and 4 attachment rows, so each orphan's attachment goes
    // with it; exactly one log line is written per deleted entry.
    QVERIFY(admin::DeleteOrphans(s.f.state->store, orphans));
    QCOMPARE(s.rows(QStringLiteral("Select count(*) from PDF")), 4);
    QCOMPARE(s.rows(QStringLiteral("Select count(*) from eAttach")), 4);
    QCOMPARE(
        s.f.host->lines,
        (QStringList{
            QStringLiteral(
                "jsmith|System cleanup deleted entry %1 of the removed account O'Brien. (Vorakeep)")
                .arg(gone),
            QStringLiteral("jsmith|System cleanup deleted entry %1 of the removed account system. (Vorakeep)")
                .arg(system)}));
    // The rescan empties the list it is given rather than appending, and finds nothing left.
    QCOMPARE(admin::ScanOrphans(s.f.state->store, orphans), admin::ScanOutcome::Scanned);
    QVERIFY(orphans.isEmpty());
}

void TestCleanup::scanRefusesWithoutAccounts() {
    // With no accounts the scan refuses instead of reporting every private entry as an orphan, and
    // shows one message box.
    CleanupSite s({});
    s.add({QStringLiteral("1"), QStringLiteral("GONE")});
    QList<admin::Orphan> orphans;
    QCOMPARE(admin::ScanOrphans(s.f.state->store, orphans), admin::ScanOutcome::NoAccounts);
    QVERIFY(orphans.isEmpty());
    QCOMPARE(s.f.ports.messageBox.shown.size(), 1);
    QCOMPARE(s.f.ports.messageBox.shown[0].title, QStringLiteral("System Cleanup"));
}

void TestCleanup::scanReportsUnreadableAccounts() {
    test::SiteFixture f;
    // One attempt only, so the failure is reported without retries.
    f.state->store.retryLimit = 1;
    // Item 5 names a file that does not exist, so the accounts cannot be read; the outcome is
    // Failed, not NoAccounts.
    f.state->console.paths.item[5] = f.file(QStringLiteral("nowhere"));
    QList<admin::Orphan> orphans;
    QCOMPARE(admin::ScanOrphans(f.state->store, orphans), admin::ScanOutcome::Failed);
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK209 : Retrieval Error"));
}

// Between the scan and the deletion another workstation changes what the scan saw; the deletion reads
// the accounts and the entry again and deletes only what is still an orphan.
void TestCleanup::deleteRechecksUnderTheLock_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("nothing changed") << QString() << true;
    QTest::newRow("the account is back") << QStringLiteral("account") << false;
    QTest::newRow("the account is back in another letter case") << QStringLiteral("account, lower") << false;
    QTest::newRow("the entry was made public") << QStringLiteral("public") << false;
    QTest::newRow("the entry was deleted") << QStringLiteral("deleted") << false;
}

void TestCleanup::deleteRechecksUnderTheLock() {
    QFETCH(QString, meanwhile);
    QFETCH(bool, deleted);
    // ADMIN is the only account, so all four JSMITH entries and the GONE entry are orphans at scan
    // time; only the four JSMITH entries are changed afterwards.
    CleanupSite s({QStringLiteral("ADMIN")});
    QList<qint64> keys;
    for (int i = 0; i < 4; ++i)
        keys << s.add({QStringLiteral("1"), QStringLiteral("JSMITH")});
    const qint64 other = s.add({QStringLiteral("1"), QStringLiteral("GONE")});
    QList<admin::Orphan> orphans;
    QCOMPARE(admin::ScanOrphans(s.f.state->store, orphans), admin::ScanOutcome::Scanned);
    QCOMPARE(orphans.size(), 5);

    auto host = s.f.registry.createHost();
    // Restores the account in EMPS either as "JSMITH" or as "jsmith " with a trailing blank, which
    // still matches after trimming and case folding.
    if (meanwhile.startsWith(QStringLiteral("account")))
        s.execute(store::HostUserDbFile, QStringLiteral("Insert into EMPS (empName) values (%1)")
                                             .arg(store::quoted(meanwhile.endsWith(QStringLiteral("lower"))
                                                                    ? QStringLiteral("jsmith ")
                                                                    : QStringLiteral("JSMITH"))));
    for (qint64 key : keys) {
        if (meanwhile == QStringLiteral("public"))
            s.execute(store::DataDbFile, QStringLiteral("Update PDF set sAvl = %1 where pNum = %2")
                                             .arg(store::quoted(host->ecode(QStringLiteral("0"))))
                                             .arg(key));
        else if (meanwhile == QStringLiteral("deleted"))
            s.execute(store::DataDbFile, QStringLiteral("Delete from PDF where pNum = %1").arg(key));
    }
    // Drops the lines logged so far, so the last check counts only lines from DeleteOrphans.
    s.f.host->lines.clear();

    QList<admin::Orphan> gone;
    // gone receives the orphans actually deleted, which can be fewer than those passed in.
    QVERIFY(admin::DeleteOrphans(s.f.state->store, orphans, &gone));
    // The entry of the account that is still missing goes whatever happened to the others.
    QList<qint64> goneKeys;
    for (const admin::Orphan& o : gone)
        goneKeys << o.key;
    QVERIFY(goneKeys.contains(other));
    QCOMPARE(goneKeys.size(), deleted ? 5 : 1);
    // PDF keeps 0 rows when nothing changed or when the entries were deleted meanwhile, and 4
    // otherwise. In the "deleted" case eAttach still holds 4 rows, because the test removed only
    // the entries and the cleanup did not delete them.
    const int kept = meanwhile == QStringLiteral("deleted") ? 0 : (deleted ? 0 : 4);
    QCOMPARE(s.rows(QStringLiteral("Select count(*) from PDF")), kept);
    // Their attachment rows stay with them.
    QCOMPARE(s.rows(QStringLiteral("Select count(*) from eAttach")), deleted ? 0 : 4);
    QCOMPARE(s.f.host->lines.size(), goneKeys.size()); // one log line per entry deleted, none for the kept
}

void TestCleanup::privateEntriesMadePublic() {
    // Availability "0" is public; the entries with "1" and "2" are both listed as private.
    CleanupSite s({QStringLiteral("ADMIN"), QStringLiteral("JSMITH")});
    const qint64 publicOne = s.add({QStringLiteral("0"), QStringLiteral("JSMITH")});
    const qint64 mine = s.add({QStringLiteral("1"), QStringLiteral("jsmith")});
    const qint64 admins = s.add({QStringLiteral("1"), QStringLiteral("ADMIN")});
    const qint64 second = s.add({QStringLiteral("2"), QStringLiteral("JSMITH")});
    QList<admin::PrivateEntry> found;
    // The order ignores letter case in the owner. ADMIN comes first, then jsmith and JSMITH tie
    // and fall back to the key, putting mine before second. A case-sensitive order would put
    // JSMITH ahead of jsmith.
    QVERIFY(admin::ListPrivateEntries(s.f.state->store, found));
    // By owner, then key; public entries are not listed.
    QList<qint64> keys;
    for (const admin::PrivateEntry& e : found)
        keys << e.key;
    QCOMPARE(keys, (QList<qint64>{admins, mine, second}));
    QCOMPARE(found[1].owner, QStringLiteral("jsmith"));
    QVERIFY(
        admin::privateEntryLine(found[1]).startsWith(admin::orphanLine({mine, QStringLiteral("jsmith")})));

    // One of the two chosen is made public by its owner meanwhile: it is not changed again nor logged.
    auto host = s.f.registry.createHost();
    // Second is made public outside the cleanup, so MakeEntriesPublic has to reread its
    // availability and skip it.
    s.execute(store::DataDbFile, QStringLiteral("Update PDF set sAvl = %1 where pNum = %2")
                                     .arg(store::quoted(host->ecode(QStringLiteral("0"))))
                                     .arg(second));
    s.f.host->lines.clear();
    QList<admin::PrivateEntry> changed;
    // Only mine is reported. Admins was not chosen and publicOne was already public, so both keep
    // their availability.
    QVERIFY(admin::MakeEntriesPublic(s.f.state->store, {found[1], found[2]}, &changed));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0].key, mine);
    QCOMPARE(s.availabilityOf(mine), QStringLiteral("0"));
    QCOMPARE(s.availabilityOf(admins), QStringLiteral("1"));
    QCOMPARE(s.availabilityOf(publicOne), QStringLiteral("0"));
    QCOMPARE(s.f.host->lines,
             QStringList{QStringLiteral("jsmith|System cleanup made the private entry %1 of jsmith public. "
                                        "(Vorakeep)")
                             .arg(mine)});

    // A failure rolls the whole change back.
    s.f.state->store.retryLimit = 1;
    // Injects a failure into an execute step while admins is being made public, with a single
    // attempt allowed; failNth(0) turns the injection off again.
    s.f.failNth(2, {QStringLiteral("execute")});
    QVERIFY(!admin::MakeEntriesPublic(s.f.state->store, {found[0]}, &changed));
    s.f.failNth(0);
    // changed is emptied even though it held mine from the previous call, and admins stays
    // private, so the whole change was undone.
    QVERIFY(changed.isEmpty());
    QCOMPARE(s.availabilityOf(admins), QStringLiteral("1"));
}

QTEST_GUILESS_MAIN(TestCleanup)
#include "tst_cleanup.moc"
