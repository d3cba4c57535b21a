// Which fields of a category are secret: the presets' marks, a category's own row, files made before
// the table existed, and the writes that keep the table in step with the categories.

#include "SiteFixture.h"
#include "categories/Categories.h"
#include "categories/CategoryStore.h"
#include "entries/EntryStore.h"
#include "store/Engine.h"
#include "store/Schema.h"
#include "store/Upgrade.h"

#include <QTest>

using namespace vk;
using categories::SaveResult;
using categories::SecretFields;

// Registers SecretFields with Qt's meta-type system so that addColumn and QFETCH can carry it as a
// column of test data.
Q_DECLARE_METATYPE(SecretFields)

namespace {

// Value-initialised marks, used as the expected result wherever a category should come back with
// no field marked.
const SecretFields None{};

// Opens a connection of its own to the data file for one raw statement and closes it before
// returning, so the statement stands apart from the fixture's store.
void execute(test::SiteFixture& f, const QString& sql) {
    store::Database db(f.engine, f.file(store::DataDbFile));
    db.execute(sql);
    db.close();
}

// Opens and closes a separate connection, as execute does, so that asking about the table holds
// nothing open for the checks that follow.
bool hasSecretTable(test::SiteFixture& f) {
    store::Database db(f.engine, f.file(store::DataDbFile));
    const bool has = db.hasTable(store::CategorySecretsTable);
    db.close();
    return has;
}

// The data file as releases before the table left it.
void makeOldFile(test::SiteFixture& f) {
    // If QVERIFY fails here, Qt records the failure and returns only from this helper, so the
    // calling test goes on past the call.
    execute(f, QStringLiteral("DROP TABLE CatSecret"));
    QVERIFY(!hasSecretTable(f));
}

// The marks as the category editor, the details view and the entry editor each read them; all three
// must agree.
SecretFields readMarks(test::SiteFixture& f, const QString& name, const QString& entryDescription = {}) {
    // Starts with every field marked, so a read that never fills the marks shows up as all marked
    // instead of passing for None.
    SecretFields byEditor{true, true, true, true};
    std::optional<categories::CaptionSet> captions;
    // Uses qFatal rather than QVERIFY because QVERIFY can only return from a function that returns
    // void, and this helper returns the marks.
    if (!categories::ReadCategoryDefinition(f.state->store, name, captions, &byEditor))
        qFatal("category definition not read");
    std::optional<entries::CategoryCaptions> forEntryEditor;
    if (!entries::ReadCategoryCaptions(f.state->store, name, forEntryEditor))
        qFatal("captions not read");
    // The entry editor's marks are compared only when it returned captions; an empty optional
    // skips this check.
    if (forEntryEditor && forEntryEditor->secret != byEditor)
        qFatal("the entry editor reads other marks than the category editor");
    // An entry is written and shown only when a description is passed, which is the only way the
    // details view is checked.
    if (!entryDescription.isEmpty()) {
        entries::EntryValues v;
        v.description = entryDescription;
        v.category = name;
        // Four field values, one for each of the four marks.
        v.fields = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
        qint64 key = -1;
        if (entries::InsertEntry(f.state->store, v, &key) != entries::SaveResult::Saved)
            qFatal("entry not written");
        entries::DetailsView view;
        entries::SelectedEntry selected;
        if (!entries::ShowEntryDetails(f.state->store, key, view, selected) || !view.found)
            qFatal("entry not shown");
        if (view.secret != byEditor)
            qFatal("the details view reads other marks than the category editor");
    }
    return byEditor;
}

} // namespace

// Each xxx_data slot fills the rows that QTest feeds, one by one, to the slot of the same name.
class TestSecretFields : public QObject {
    Q_OBJECT

private slots:
    void marksByCategory_data();
    void marksByCategory();
    void savedMarksReadBack_data();
    void savedMarksReadBack();
    void saveOnAnOldFileMakesTheTable();
    void saveAllOrNothing_data();
    void saveAllOrNothing();
    void deletionAndCreationLeaveNoMarks();
    void upgradeAddsTheTableToEveryFile();
};

void TestSecretFields::marksByCategory_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("oldFile");
    QTest::addColumn<SecretFields>("expected");
    const SecretFields password{false, false, true, false};
    const SecretFields pin{false, false, false, true};
    // Each of the five cases runs once on a new file and once on an old one, giving ten rows.
    for (const bool old : {false, true}) {
        const char* file = old ? "old file" : "new file";
        QTest::addRow("%s, EQUIPMENT: its password", file) << QStringLiteral("EQUIPMENT") << old << password;
        QTest::addRow("%s, HOME: its password", file) << QStringLiteral("HOME") << old << password;
        QTest::addRow("%s, WEB SITE: its password", file) << QStringLiteral("WEB SITE") << old << password;
        QTest::addRow("%s, CREDIT CARD: its PIN", file) << QStringLiteral("CREDIT CARD") << old << pin;
        QTest::addRow("%s, user-defined: nothing", file) << QStringLiteral("SERVERS") << old << None;
    }
}

void TestSecretFields::marksByCategory() {
    QFETCH(QString, category);
    QFETCH(bool, oldFile);
    QFETCH(SecretFields, expected);
    test::SiteFixture f;
    // The presets already exist in a fresh site; a user-defined name has to be created first, and
    // that must report Created.
    if (!categories::isPreset(category))
        QCOMPARE(categories::AddCategory(f.state->store, category), categories::AddResult::Created);
    if (oldFile)
        makeOldFile(f);
    // The entry's description is built from the category name, so each row writes an entry of its
    // own.
    QCOMPARE(readMarks(f, category, QStringLiteral("ONE OF ") + category), expected);
    // Reading never makes the table.
    QCOMPARE(hasSecretTable(f), !oldFile);
    // An empty list of shown message boxes means nothing was reported to the user, on either kind
    // of file.
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

void TestSecretFields::savedMarksReadBack_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<SecretFields>("saved");
    QTest::newRow("user-defined, two fields")
        << QStringLiteral("SERVERS") << SecretFields{true, false, false, true};
    QTest::newRow("user-defined, all unmarked again") << QStringLiteral("SERVERS") << None;
    // A preset's own row wins over its marks by delivery, even one that marks nothing.
    QTest::newRow("preset, nothing") << QStringLiteral("WEB SITE") << None;
    QTest::newRow("preset, other fields")
        << QStringLiteral("CREDIT CARD") << SecretFields{false, true, true, true};
}

void TestSecretFields::savedMarksReadBack() {
    QFETCH(QString, category);
    QFETCH(SecretFields, saved);
    test::SiteFixture f;
    if (!categories::isPreset(category)) {
        QCOMPARE(categories::AddCategory(f.state->store, category), categories::AddResult::Created);
        // A first save with other marks, so the second must replace a row.
        QCOMPARE(categories::SaveCategoryDefinition(f.state->store, category, {QStringLiteral("Name")},
                                                    SecretFields{false, true, true, false}),
                 SaveResult::Saved);
    }
    std::optional<categories::CaptionSet> captions;
    // Reads the current captions back so the following save changes only the marks.
    QVERIFY(categories::ReadCategoryDefinition(f.state->store, category, captions));
    QCOMPARE(categories::SaveCategoryDefinition(f.state->store, category, *captions, saved),
             SaveResult::Saved);
    QCOMPARE(readMarks(f, category, QStringLiteral("ENTRY")), saved);
    // One row per category.
    store::Database db(f.engine, f.file(store::DataDbFile));
    store::Recordset rs = db.openRecordset(QStringLiteral("Select count(*) from CatSecret"));
    // For SERVERS two saves have run by now, so a count of 1 shows that the second save replaced
    // the first row instead of adding one; a preset is saved only once.
    QCOMPARE(rs.field(0).toInteger(), qint64(1));
    rs.close();
    db.close();
    // A save of the captions alone leaves the marks.
    QCOMPARE(categories::SaveCategoryDefinition(f.state->store, category, *captions), SaveResult::Saved);
    // No entry description is passed here, so no second entry is written.
    QCOMPARE(readMarks(f, category), saved);
}

void TestSecretFields::saveOnAnOldFileMakesTheTable() {
    test::SiteFixture f;
    makeOldFile(f);
    std::optional<categories::CaptionSet> captions;
    QVERIFY(categories::ReadCategoryDefinition(f.state->store, QStringLiteral("HOME"), captions));
    // Captions alone: the file keeps its shape.
    QCOMPARE(categories::SaveCategoryDefinition(f.state->store, QStringLiteral("HOME"), *captions),
             SaveResult::Saved);
    QVERIFY(!hasSecretTable(f));
    const SecretFields marks{true, false, false, false};
    QCOMPARE(categories::SaveCategoryDefinition(f.state->store, QStringLiteral("HOME"), *captions, marks),
             SaveResult::Saved);
    // A save that carries marks is what creates the table on an old file.
    QVERIFY(hasSecretTable(f));
    QCOMPARE(readMarks(f, QStringLiteral("HOME")), marks);
    // The other presets keep their marks by delivery.
    QCOMPARE(readMarks(f, QStringLiteral("WEB SITE")), (SecretFields{false, false, true, false}));
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

void TestSecretFields::saveAllOrNothing_data() {
    QTest::addColumn<bool>("oldFile");
    QTest::addColumn<int>("retryLimit");
    QTest::newRow("new file, no retry") << false << 1;
    QTest::newRow("old file, no retry") << true << 1;
    QTest::newRow("old file, a retry") << true << 3;
}

void TestSecretFields::saveAllOrNothing() {
    QFETCH(bool, oldFile);
    QFETCH(int, retryLimit);
    // The hook fails only the first insert into CatSecret. With a retry limit of 1 that attempt is
    // the only one and the save fails; with 3 the second attempt finds the counter at 1, passes,
    // and the save succeeds.
    const bool saved = retryLimit > 1;
    test::SiteFixture f;
    QCOMPARE(categories::AddCategory(f.state->store, QStringLiteral("SERVERS")),
             categories::AddResult::Created);
    if (oldFile)
        makeOldFile(f);
    f.state->store.retryLimit = static_cast<qint16>(retryLimit);
    // The counter lives behind a shared_ptr, so every copy of the hook lambda that the engine
    // keeps counts on the same value.
    auto failed = std::make_shared<int>(0);
    f.engine.setFaultHook([failed](const QString& step, const QString& sql) {
        if (step == QStringLiteral("execute") && sql.startsWith(QStringLiteral("Insert into CatSecret")) &&
            (*failed)++ == 0)
            throw Failure(QStringLiteral("Injected"), 3146, QStringLiteral("injected"));
    });
    // Six typed captions; index 1, "Host", is the one checked after the save.
    const categories::CaptionSet typed{QStringLiteral("Server"), QStringLiteral("Host"),
                                       QStringLiteral("Login"),  QStringLiteral("Password"),
                                       QStringLiteral("Port"),   QStringLiteral("Notes")};
    const SecretFields marks{false, false, true, false};
    QCOMPARE(categories::SaveCategoryDefinition(f.state->store, QStringLiteral("SERVERS"), typed, marks),
             saved ? SaveResult::Saved : SaveResult::Failed);
    // Clears the hook before reading back, so the checks that follow run without injected faults.
    f.engine.setFaultHook({});
    std::optional<categories::CaptionSet> after;
    QVERIFY(categories::ReadCategoryDefinition(f.state->store, QStringLiteral("SERVERS"), after));
    // The captions and the marks go together: a failed save leaves both, and an old file its shape.
    QCOMPARE((*after)[1], saved ? QStringLiteral("Host") : QStringLiteral("Undefined"));
    QCOMPARE(readMarks(f, QStringLiteral("SERVERS")), saved ? marks : None);
    QCOMPARE(hasSecretTable(f), saved || !oldFile);
    // Exactly one message box appears when the save fails, and none when the retry saves.
    QCOMPARE(f.ports.messageBox.shown.size(), saved ? 0 : 1);
}

void TestSecretFields::deletionAndCreationLeaveNoMarks() {
    test::SiteFixture f;
    const QString name = QStringLiteral("SERVERS");
    QCOMPARE(categories::AddCategory(f.state->store, name), categories::AddResult::Created);
    std::optional<categories::CaptionSet> captions;
    QVERIFY(categories::ReadCategoryDefinition(f.state->store, name, captions));
    QCOMPARE(categories::SaveCategoryDefinition(f.state->store, name, *captions,
                                                SecretFields{true, true, true, true}),
             SaveResult::Saved);
    // Deleting and re-adding under the same name must not bring back the all-marked row written
    // just before.
    QCOMPARE(categories::DeleteCategory(f.state->store, name), categories::DeleteResult::Deleted);
    QCOMPARE(categories::AddCategory(f.state->store, name), categories::AddResult::Created);
    QCOMPARE(readMarks(f, name), None);

    // A row left behind by a release that deleted the category without knowing the table.
    QCOMPARE(categories::DeleteCategory(f.state->store, name), categories::DeleteResult::Deleted);
    execute(f, QStringLiteral("Insert into CatSecret (vkCat, vkUDF1, vkUDF2, vkUDF3, vkUDF4) values "
                              "('SERVERS', 1, 1, 1, 1)"));
    // The stale all-marked row inserted above has to be ignored by the re-created category, which
    // reads None.
    QCOMPARE(categories::AddCategory(f.state->store, name), categories::AddResult::Created);
    QCOMPARE(readMarks(f, name), None);

    // Deleting and creating on an old file neither fails nor makes the table.
    makeOldFile(f);
    // On the old file the delete and the add both still succeed, and the table is not created.
    QCOMPARE(categories::DeleteCategory(f.state->store, name), categories::DeleteResult::Deleted);
    QCOMPARE(categories::AddCategory(f.state->store, name), categories::AddResult::Created);
    QVERIFY(!hasSecretTable(f));
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

void TestSecretFields::upgradeAddsTheTableToEveryFile() {
    test::SiteFixture f;
    makeOldFile(f);
    // The first start runs the whole upgrade; the table comes with it.
    QVERIFY(store::UpgradeSchema(f.state->store, {}));
    QVERIFY(hasSecretTable(f));
    // A file upgraded before the table existed (marked done) gets it at the next start.
    makeOldFile(f);
    QVERIFY(store::UpgradeSchema(f.state->store, {}));
    QVERIFY(hasSecretTable(f));
    // After the upgrade adds the table, HOME still reads its delivered password mark, so the
    // upgrade writes no row that overrides it.
    QCOMPARE(readMarks(f, QStringLiteral("HOME")), (SecretFields{false, false, true, false}));
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

// QTEST_MAIN provides main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestSecretFields)
#include "tst_secretfields.moc"
