// The equipment add-in's list, its view of one item, and the entries tied to a piece of equipment.

#include "SiteFixture.h"
#include "entries/EntryStore.h"
#include "equipment/EquipmentStore.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QTest>

using namespace vk;
using equipment::ViewResult;

// Registers ViewResult with Qt's meta-type system so it can be a column of the QTest data table in
// askingTheAddinToShowAnItem_data and be read back with QFETCH.
Q_DECLARE_METATYPE(equipment::ViewResult)

namespace {

// Writes one entry through entries::InsertEntry and returns the key it reports. The owner is set
// by switching the signed-in account (console.user.item[2]) to the owner for the insert and then
// switching back. The ID goes in field 1, and the password is "pw-" plus the description. If the
// save fails, qFatal ends the whole test run rather than letting a case go on without its entries.
qint64 addEntry(test::SiteFixture& f, const QString& description, const QString& id, bool isPrivate,
                const QString& owner, const QString& category = QStringLiteral("EQUIPMENT")) {
    // Kept so that the case's own account is put back after the insert; without this, every later
    // step would run as the last owner written.
    const QString signedIn = f.state->console.user.item[2];
    f.state->console.user.item[2] = owner;
    entries::EntryValues v;
    v.description = description;
    v.fields = {id, QStringLiteral("operator"), QStringLiteral("pw-") + description, QString()};
    v.notes = QStringLiteral("notes of ") + description;
    v.category = category;
    v.isPrivate = isPrivate;
    qint64 key = -1;
    const bool saved = entries::InsertEntry(f.state->store, v, &key) == entries::SaveResult::Saved;
    // Restored before the result is checked, so the account is back in place whether or not the
    // save succeeded.
    f.state->console.user.item[2] = signedIn;
    if (!saved)
        qFatal("could not write %s", qPrintable(description));
    return key;
}

// The entries every visibility case starts from.
void addTiedEntries(test::SiteFixture& f) {
    addEntry(f, QStringLiteral("Boiler panel"), QStringLiteral("BLR-3"), false, QStringLiteral("ADMIN"));
    // Stored with blanks around it and in lower case, yet the data rows expect it under "BLR-3",
    // so the match ignores both.
    addEntry(f, QStringLiteral("Smith's boiler login"), QStringLiteral(" blr-3 "), true,
             QStringLiteral("jsmith"));
    addEntry(f, QStringLiteral("Admin boiler root"), QStringLiteral("BLR-3"), true, QStringLiteral("ADMIN"));
    // The one entry with another ID; it must never appear in a BLR-3 listing.
    addEntry(f, QStringLiteral("Pump panel"), QStringLiteral("PUMP-101"), false, QStringLiteral("jsmith"));
    // A private entry whose owner is blank: no account owns it, not even "nobody signed in".
    addEntry(f, QStringLiteral("Ownerless boiler login"), QStringLiteral("BLR-3"), true, QString());
    // Field 1 holds the ID, whatever the category.
    addEntry(f, QStringLiteral("Boiler vendor site"), QStringLiteral("BLR-3"), false,
             QStringLiteral("jsmith"), QStringLiteral("WEB SITE"));
}

// Keeps the listing's order, so a QCOMPARE against an expected list checks both which entries
// appear and their order.
QStringList descriptions(const equipment::AssociatedListing& l) {
    QStringList out;
    for (const auto& e : l.entries)
        out << e.description;
    return out;
}

// The equipment component, scripted: what iView answers or that it fails; the IDs it was given.
struct ViewScript {
    // The value iView returns, cast to quint8. The data rows show 1 giving Shown and 0 giving
    // Missing.
    int answer = 1;
    bool fails = false;
    // Each call the component receives, in order, as "Name(args)", so a case can check both which
    // calls were made and their sequence.
    QStringList calls;
};

// Stands in for the add-in. It writes into the test's ViewScript by reference, so the script must
// outlive the component the registry builds.
class ScriptedEquipment final : public automation::EquipmentComponent {
public:
    explicit ScriptedEquipment(ViewScript& s) : m_s(s) {}
    void SetOverride(const QString& site, const QString& code) override {
        m_s.calls << QStringLiteral("SetOverride(%1,%2)").arg(site, code);
    }
    QString DLOC() override { return {}; }
    quint8 iView(const QString& id) override {
        m_s.calls << QStringLiteral("iView(%1)").arg(id);
        // The "component fails" row expects Missing, so ViewEquipment turns this thrown Failure
        // into Missing rather than letting it escape.
        if (m_s.fails)
            throw Failure(QStringLiteral("gearwright"), 2001, QStringLiteral("no database"));
        return static_cast<quint8>(m_s.answer);
    }

private:
    ViewScript& m_s;
};

} // namespace

class EquipmentStoreTest : public QObject {
    Q_OBJECT

private slots:
    // The expected list shows what FillEquipmentList does to the stored rows. It sorts by ID
    // (BLR-3, LINE:4, PUMP-101, though they were written pump, line, boiler). It upper-cases both
    // ID and description. It keeps the colon inside "LINE:4" as part of the ID.
    void equipmentListKeepsWholeIds() {
        test::SiteFixture f;
        const QString gear = f.file(QStringLiteral("Gear Site"));
        // createEquipmentDb writes into this folder, so the folder has to exist first.
        QDir().mkpath(gear);
        store::createEquipmentDb(f.engine, gear,
                                 {{QStringLiteral("pump-101"), QStringLiteral("Feed water pump")},
                                  {QStringLiteral("LINE:4"), QStringLiteral("Conveyor: north hall")},
                                  {QStringLiteral("BLR-3"), QStringLiteral("Boiler #3")}});
        QList<equipment::EquipmentItem> items;
        QVERIFY(equipment::FillEquipmentList(f.state->store, gear, items));
        const QList<equipment::EquipmentItem> expected{
            {QStringLiteral("BLR-3"), QStringLiteral("BOILER #3")},
            {QStringLiteral("LINE:4"), QStringLiteral("CONVEYOR: NORTH HALL")},
            {QStringLiteral("PUMP-101"), QStringLiteral("FEED WATER PUMP")}};
        QCOMPARE(items, expected);
        // text() joins the ID and the description with " : ". A colon inside either part is kept
        // as it stands.
        QCOMPARE(items[1].text(), QStringLiteral("LINE:4 : CONVEYOR: NORTH HALL"));
        QVERIFY(f.ports.messageBox.shown.isEmpty());
    }

    void equipmentListWithoutTheDatabase() {
        test::SiteFixture f;
        QList<equipment::EquipmentItem> items{{QStringLiteral("OLD"), QStringLiteral("KEPT")}};
        // A path of blanks counts as "no database". The call succeeds, leaves the list as it was,
        // and shows nothing.
        QVERIFY(equipment::FillEquipmentList(f.state->store, QStringLiteral("   "), items));
        QCOMPARE(items.size(), 1);
        QVERIFY(f.ports.messageBox.shown.isEmpty());
        // A path where no database exists is a failure. The call returns false, keeps the old
        // contents, and shows one "VK221 : Retrieval Failed" box.
        QVERIFY(!equipment::FillEquipmentList(f.state->store, f.file(QStringLiteral("none")), items));
        QCOMPARE(items.size(), 1); // what the list held stays
        QCOMPARE(f.ports.messageBox.shown.size(), 1);
        QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK221 : Retrieval Failed"));
    }

    // The rows encode the visibility rule. Public entries show to every account. A private entry
    // shows only to an account whose name equals its owner exactly: "JSMITH" does not match
    // "jsmith". No account, including the empty one, sees the ownerless private entry. The query
    // ID is matched after trimming and ignoring case. Each expected order is the order
    // addTiedEntries adds the entries in.
    void associatedEntriesFollowTheVisibilityRule_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("owner of a private entry")
            << "jsmith"
            << "BLR-3" << QStringList{"BOILER PANEL", "SMITH'S BOILER LOGIN", "BOILER VENDOR SITE"};
        QTest::newRow("another account")
            << "ADMIN"
            << "blr-3 " << QStringList{"BOILER PANEL", "ADMIN BOILER ROOT", "BOILER VENDOR SITE"};
        QTest::newRow("owner's name in another letter case")
            << "JSMITH"
            << "BLR-3" << QStringList{"BOILER PANEL", "BOILER VENDOR SITE"};
        QTest::newRow("no user context") << ""
                                         << "BLR-3" << QStringList{"BOILER PANEL", "BOILER VENDOR SITE"};
        QTest::newRow("an ID no entry carries") << "jsmith"
                                                << "GEN-7" << QStringList{};
    }
    void associatedEntriesFollowTheVisibilityRule() {
        QFETCH(QString, account);
        QFETCH(QString, id);
        QFETCH(QStringList, listed);
        test::SiteFixture f;
        addTiedEntries(f);
        // Setting the account after addTiedEntries, because addEntry switches it per insert and
        // restores the fixture's own.
        f.state->console.user.item[2] = account;
        equipment::AssociatedListing listing;
        QVERIFY(equipment::ListAssociatedEntries(f.state->store, id, listing));
        QCOMPARE(descriptions(listing), listed);
        // Every listed key reads back as the entry the list names.
        for (const auto& e : listing.entries) {
            equipment::AssociatedEntry entry;
            QVERIFY(equipment::ReadAssociatedEntry(f.state->store, e.key, entry));
            QVERIFY(entry.found);
            // The listing shows the header upper-cased, so the read-back header is upper-cased
            // before comparing.
            QCOMPARE(entry.header.toUpper(), e.description);
        }
    }

    // A hidden entry stays hidden when read by key. ReadAssociatedEntry still reports success but
    // sets found to false, and it writes nothing into the caller's entry, as the pre-filled "left
    // over" shows.
    void anotherAccountsPrivateEntryIsNotReadByKey() {
        test::SiteFixture f;
        addTiedEntries(f);
        f.state->console.user.item[2] = QStringLiteral("ADMIN");
        equipment::AssociatedListing listing;
        QVERIFY(equipment::ListAssociatedEntries(f.state->store, QStringLiteral("BLR-3"), listing));
        qint64 adminsKey = 0;
        for (const auto& e : listing.entries)
            if (e.description == QLatin1String("ADMIN BOILER ROOT"))
                adminsKey = e.key;
        QVERIFY(adminsKey > 0);
        // Two accounts that must not see ADMIN's private entry: its real owner's peer and the
        // empty account.
        for (const QString& account : {QStringLiteral("jsmith"), QString()}) {
            f.state->console.user.item[2] = account;
            equipment::AssociatedEntry entry;
            entry.values[2] = QStringLiteral("left over");
            QVERIFY(equipment::ReadAssociatedEntry(f.state->store, adminsKey, entry));
            QVERIFY(!entry.found);
            QCOMPARE(entry.values[2], QStringLiteral("left over")); // nothing of it reached the view
        }
    }

    // The entry as read for display: the stored " blr-3 " comes back trimmed but keeps its lower
    // case, field 3 holds the password, field 1 carries the caption "Equipment ID:", and the
    // EQUIPMENT picture is set.
    void anAssociatedEntryAsShown() {
        test::SiteFixture f;
        const qint64 key = addEntry(f, QStringLiteral("Smith's boiler login"), QStringLiteral(" blr-3 "),
                                    true, QStringLiteral("jsmith"));
        {
            // An eAttach row keyed by the entry's key. Reading it back sets hasAttachments. The
            // database is closed before the read so the store sees the row.
            store::Database db(f.engine, f.file(store::DataDbFile));
            db.execute(
                QStringLiteral("Insert into eAttach (eID, AttachName, AttachPath, AttachPic) values (%1, "
                               "'MANUAL', '/tmp/m.pdf', '5')")
                    .arg(store::quoted(QString::number(key))));
            db.close();
        }
        equipment::AssociatedEntry entry;
        QVERIFY(equipment::ReadAssociatedEntry(f.state->store, key, entry));
        QVERIFY(entry.found);
        QCOMPARE(entry.key, key);
        QCOMPARE(entry.header, QStringLiteral("Smith's boiler login"));
        QCOMPARE(entry.category, QStringLiteral("EQUIPMENT"));
        QCOMPARE(entry.values[0], QStringLiteral("blr-3"));
        QCOMPARE(entry.values[2], QStringLiteral("pw-Smith's boiler login"));
        QCOMPARE(entry.captions[0], QStringLiteral("Equipment ID:"));
        QCOMPARE(entry.picture, categories::CategoryPicture::Equipment);
        QVERIFY(entry.hasAttachments);

        // A typed euro sign comes back as typed, and the blanks around the value still go.
        const qint64 euro = addEntry(f, QStringLiteral("Euro panel"), QStringLiteral(" \u20ACblr-3 "), false,
                                     QStringLiteral("ADMIN"));
        equipment::AssociatedEntry typed;
        QVERIFY(equipment::ReadAssociatedEntry(f.state->store, euro, typed));
        QCOMPARE(typed.values[0], QStringLiteral("\u20ACblr-3"));
    }

    // The DiscMode row of vkKeys in the security database decides listing.discreet. A missing row
    // reads as discreet, "1" as discreet, and "0" as not.
    void discreetOption_data() {
        QTest::addColumn<QString>("stored"); // empty: no row
        QTest::addColumn<bool>("discreet");
        QTest::newRow("missing") << "" << true;
        QTest::newRow("on") << "1" << true;
        QTest::newRow("off") << "0" << false;
    }
    void discreetOption() {
        QFETCH(QString, stored);
        QFETCH(bool, discreet);
        test::SiteFixture f;
        store::Database db(f.engine, f.file(store::SecurityDbFile));
        if (stored.isEmpty())
            db.execute(QStringLiteral("Delete * from vkKeys where Key = 'DiscMode'"));
        else
            db.execute(QStringLiteral("Update vkKeys set KeyValue = %1 where Key = 'DiscMode'")
                           .arg(store::quoted(stored)));
        db.close();
        equipment::AssociatedListing listing;
        // Starts from the opposite value, so the comparison proves ListAssociatedEntries wrote the
        // flag rather than left it. The ID "X" has no entries; the flag is set anyway.
        listing.discreet = !discreet;
        QVERIFY(equipment::ListAssociatedEntries(f.state->store, QStringLiteral("X"), listing));
        QCOMPARE(listing.discreet, discreet);
    }

    void aFailedListingIsReported() {
        test::SiteFixture f;
        addTiedEntries(f);
        // The fixture is armed to fail its first "query" step. The listing then fails, and one
        // "VK229 : Retrieval Error" box is shown. The fixture is disarmed before the checks so
        // they run normally.
        f.failNth(1, {QStringLiteral("query")});
        equipment::AssociatedListing listing;
        QVERIFY(!equipment::ListAssociatedEntries(f.state->store, QStringLiteral("BLR-3"), listing));
        f.failNth(0);
        QCOMPARE(f.ports.messageBox.shown.size(), 1);
        QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK229 : Retrieval Error"));
    }

    // Rows that read the ID from a field (fromField true) are trimmed, upper-cased and have each
    // apostrophe turned into a grave accent. IDs from the picker go to iView unchanged. A
    // non-empty console site sends SetOverride before iView. A blank ID or a missing add-in makes
    // no call at all.
    void askingTheAddinToShowAnItem_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("site");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("fromField");
        QTest::addColumn<ViewResult>("result");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("shown, upper-cased and trimmed") << true << "" << 1 << false << " blr-3 " << true
                                                        << ViewResult::Shown << QStringList{"iView(BLR-3)"};
        QTest::newRow("apostrophe of field 1 as a grave accent")
            << true << "" << 1 << false << "o'neil-1" << true << ViewResult::Shown
            << QStringList{"iView(O`NEIL-1)"};
        QTest::newRow("the picker passes its ID unchanged")
            << true << "" << 1 << false << "O'NEIL-1" << false << ViewResult::Shown
            << QStringList{"iView(O'NEIL-1)"};
        QTest::newRow("on the console's site")
            << true << "/srv/Site" << 1 << false << "BLR-3" << true << ViewResult::Shown
            << QStringList{"SetOverride(/srv/Site,$583917)", "iView(BLR-3)"};
        QTest::newRow("no such item")
            << true << "" << 0 << false << "X" << true << ViewResult::Missing << QStringList{"iView(X)"};
        QTest::newRow("the component fails")
            << true << "" << 1 << true << "X" << true << ViewResult::Missing << QStringList{"iView(X)"};
        QTest::newRow("not installed")
            << false << "" << 1 << false << "X" << true << ViewResult::NotInstalled << QStringList{};
        QTest::newRow("blank ID") << true << "" << 1 << false << "   " << true << ViewResult::Blank
                                  << QStringList{};
    }
    void askingTheAddinToShowAnItem() {
        QFETCH(bool, installed);
        QFETCH(QString, site);
        QFETCH(int, answer);
        QFETCH(bool, fails);
        QFETCH(QString, id);
        QFETCH(bool, fromField);
        QFETCH(ViewResult, result);
        QFETCH(QStringList, calls);
        test::SiteFixture f;
        ViewScript script{answer, fails, {}};
        // Only installed rows register a factory. The lambda captures the local script by
        // reference, so any component it builds records into this case's script.
        if (installed)
            f.registry.overrideEquipment([&script] { return std::make_unique<ScriptedEquipment>(script); });
        // The site path the rows expect as SetOverride's first argument; empty means no
        // SetOverride call.
        f.state->console.paths.item[8] = site;
        QCOMPARE(equipment::ViewEquipment(f.state->store, id, fromField), result);
        QCOMPARE(script.calls, calls);
    }
};

QTEST_MAIN(EquipmentStoreTest)
#include "tst_equipmentstore.moc"
