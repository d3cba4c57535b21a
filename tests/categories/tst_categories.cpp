/*
 * Tests the category lists read from the Cats table of a fresh site fixture, which starts with
 * four preset names. It covers reversible caption conversion and the mapping from image numbers
 * and shown names to pictures. It also covers filling the filter, editor and transfer lists,
 * retrying a fill, and reporting the last failure. The remaining slots refresh those lists in
 * place while choices are kept or dropped. The private execute helper changes Cats directly
 * between fills.
 */
#include "SiteFixture.h"
#include "categories/Categories.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QTest>

using namespace vk;
using categories::CategoryPicture;

class TestCategories : public QObject {
    Q_OBJECT
private slots:
    void captionConversion_data();
    void captionConversion();
    void pictureByImage_data();
    void pictureByImage();
    void pictureByName_data();
    void pictureByName();
    void fillTargets();
    void namesShownTrimmedAndUpperCased();
    void emptyCatsTable();
    void retryStartsFromClearedList();
    void lastFailureReported_data();
    void lastFailureReported();
    void refreshKeepsOrDropsChoices();
    void refreshGoesOnAfterFailedStep();

private:
    // Uses the fixture's engine on the data file rather than the store, so later fills see the
    // change like any other edit of the table.
    static void execute(test::SiteFixture& f, const QString& sql) {
        store::Database db(f.engine, f.file(store::DataDbFile));
        db.execute(sql);
        db.close();
    }
};

void TestCategories::captionConversion_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Each apostrophe is stored as a euro sign and turned back on reading, so the round trip holds
    // for captions with no euro sign of their own.
    QTest::newRow("apostrophe") << "Owner's PIN" << QString::fromUtf8("Owner\u20ACs PIN");
    QTest::newRow("several") << "'a' b'" << QString::fromUtf8("\u20ACa\u20AC b\u20AC");
    QTest::newRow("none") << "Notes"
                          << "Notes";
}

void TestCategories::captionConversion() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(categories::toStored(typed), stored);
    QCOMPARE(categories::fromStored(stored), typed);
}

void TestCategories::pictureByImage_data() {
    QTest::addColumn<qint64>("image");
    QTest::addColumn<CategoryPicture>("picture");
    // Image numbers 0 to 3 pick the four preset pictures; any other number, negative ones
    // included, gives Generic.
    QTest::newRow("0") << qint64(0) << CategoryPicture::CreditCard;
    QTest::newRow("1") << qint64(1) << CategoryPicture::Equipment;
    QTest::newRow("2") << qint64(2) << CategoryPicture::Home;
    QTest::newRow("3") << qint64(3) << CategoryPicture::WebSite;
    QTest::newRow("new category") << qint64(4) << CategoryPicture::Generic;
    QTest::newRow("255") << qint64(255) << CategoryPicture::Generic;
    QTest::newRow("negative") << qint64(-1) << CategoryPicture::Generic;
}

void TestCategories::pictureByImage() {
    QFETCH(qint64, image);
    QFETCH(CategoryPicture, picture);
    QCOMPARE(categories::pictureForImage(image), picture);
}

void TestCategories::pictureByName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<CategoryPicture>("picture");
    QTest::newRow("credit card") << "CREDIT CARD" << CategoryPicture::CreditCard;
    QTest::newRow("web site") << "WEB SITE" << CategoryPicture::WebSite;
    QTest::newRow("home") << "HOME" << CategoryPicture::Home;
    QTest::newRow("equipment") << "EQUIPMENT" << CategoryPicture::Equipment;
    QTest::newRow("other") << "HOME OFFICE" << CategoryPicture::Generic;
    // A name matches only in its shown upper-case form; lower case falls to Generic.
    QTest::newRow("not the shown form") << "home" << CategoryPicture::Generic;
}

void TestCategories::pictureByName() {
    QFETCH(QString, name);
    QFETCH(CategoryPicture, picture);
    QCOMPARE(categories::pictureForName(name), picture);
}

void TestCategories::fillTargets() {
    test::SiteFixture f;
    const QStringList presets = {QStringLiteral("CREDIT CARD"), QStringLiteral("EQUIPMENT"),
                                 QStringLiteral("HOME"), QStringLiteral("WEB SITE")};
    QStringList filter{QStringLiteral("stale")};
    // A fill replaces what the list held. The filter list gets AllCategories first, then the names
    // in alphabetical order.
    QVERIFY(categories::FillCategoryList(f.state->store, categories::FilterTarget, filter));
    QCOMPARE(filter, QStringList{categories::AllCategories} + presets);

    QStringList editor{QStringLiteral("stale")};
    QVERIFY(categories::FillCategoryList(f.state->store, categories::EntryEditorTarget, editor));
    QCOMPARE(editor, presets);

    QStringList from{QStringLiteral("x")}, to;
    // Both transfer lists get the same names; "from" is emptied before it is filled.
    QVERIFY(categories::FillTransferLists(f.state->store, from, to));
    QCOMPARE(from, presets);
    QCOMPARE(to, presets);

    QStringList list;
    int count = -1;
    QVERIFY(categories::FillEditorCategoryList(f.state->store, list, count));
    QCOMPARE(list, presets);
    QCOMPARE(count, 4);
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

void TestCategories::namesShownTrimmedAndUpperCased() {
    test::SiteFixture f;
    // The name is stored with blanks and in lower case, and the editor list shows it trimmed and
    // upper-cased.
    execute(f, QStringLiteral("Insert into Cats (CatName) values (' home office ')"));
    QStringList items;
    QVERIFY(categories::FillCategoryList(f.state->store, categories::EntryEditorTarget, items));
    QVERIFY(items.contains(QStringLiteral("HOME OFFICE")));
    QCOMPARE(items.size(), 5);
}

// With Cats empty, the filter list still offers AllCategories, the other lists are emptied and the
// count is 0.
void TestCategories::emptyCatsTable() {
    test::SiteFixture f;
    execute(f, QStringLiteral("Delete * from Cats"));
    QStringList filter, editor, list{QStringLiteral("old")};
    int count = 9;
    QVERIFY(categories::FillCategoryList(f.state->store, categories::FilterTarget, filter));
    QVERIFY(categories::FillCategoryList(f.state->store, categories::EntryEditorTarget, editor));
    QVERIFY(categories::FillEditorCategoryList(f.state->store, list, count));
    QCOMPARE(filter, QStringList{categories::AllCategories});
    QVERIFY(editor.isEmpty());
    QVERIFY(list.isEmpty());
    QCOMPARE(count, 0);
}

void TestCategories::retryStartsFromClearedList() {
    test::SiteFixture f;
    f.state->store.retryLimit = 3;
    // The first attempt fails after it has added two names.
    f.failNth(2, {QStringLiteral("next")});
    QStringList filter;
    QVERIFY(categories::FillCategoryList(f.state->store, categories::FilterTarget, filter));
    QCOMPARE(filter,
             (QStringList{categories::AllCategories, QStringLiteral("CREDIT CARD"),
                          QStringLiteral("EQUIPMENT"), QStringLiteral("HOME"), QStringLiteral("WEB SITE")}));
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

// Each fill reports its own failure title.
void TestCategories::lastFailureReported_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("title");
    QTest::newRow("filter") << 0 << "VK211 : Retrieval Error";
    QTest::newRow("transfer") << 1 << "VK217 : Retrieval Error";
    QTest::newRow("editor") << 2 << "VK218 : Retrieval Error";
}

void TestCategories::lastFailureReported() {
    QFETCH(int, which);
    QFETCH(QString, title);
    test::SiteFixture f;
    f.state->store.retryLimit = 2;
    // With the active folder missing, every attempt fails; with two attempts the test expects one
    // report.
    f.state->store.folders.activePath = f.file(QStringLiteral("missing-folder"));
    QStringList a{QStringLiteral("old")}, b;
    int count = 7;
    bool ok = true;
    switch (which) {
    case 0:
        ok = categories::FillCategoryList(f.state->store, categories::FilterTarget, a);
        // The clearing is part of every attempt.
        QCOMPARE(a, QStringList{categories::AllCategories});
        break;
    case 1:
        ok = categories::FillTransferLists(f.state->store, a, b);
        // The transfer list is emptied even though the fill failed.
        QVERIFY(a.isEmpty());
        break;
    default:
        ok = categories::FillEditorCategoryList(f.state->store, a, count);
        // A failed editor fill leaves the count as it was.
        QCOMPARE(count, 7);
        break;
    }
    QVERIFY(!ok);
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, title);
    QVERIFY(f.ports.messageBox.shown[0].text.startsWith(
        QStringLiteral("Could not retrieve data from database.\r\n(")));
    // The failure is also written to the host log, once, with the same title.
    QCOMPARE(f.host->lines.size(), 1);
    QCOMPARE(f.host->lines[0], QStringLiteral("jsmith|ERROR: ") + title + QStringLiteral(" (Vorakeep)"));
}

void TestCategories::refreshKeepsOrDropsChoices() {
    test::SiteFixture f;
    categories::Choice filter, entryEditor;
    // A fresh filter choice selects AllCategories, while the editor choice starts with nothing
    // selected (-1).
    QVERIFY(categories::refillChoice(f.state->store, categories::FilterTarget, filter));
    QCOMPARE(filter.currentText(), categories::AllCategories);
    QVERIFY(categories::refillChoice(f.state->store, categories::EntryEditorTarget, entryEditor));
    QCOMPARE(entryEditor.current, -1);

    // indexOf returns a qsizetype, which is narrowed to the int that Choice keeps.
    filter.current = static_cast<int>(filter.items.indexOf(QStringLiteral("WEB SITE")));
    entryEditor.current = static_cast<int>(entryEditor.items.indexOf(QStringLiteral("HOME")));
    QStringList editorItems;
    int editorCount = 0;
    const categories::RefreshTargets targets{&editorItems, &editorCount, &filter, &entryEditor};

    // A new category keeps both choices where they were.
    execute(f, QStringLiteral("Insert into Cats (CatName) values ('BANK')"));
    // RefreshCategoryLists fills every non-null target from the table. BANK joins the list, and
    // each choice finds its old text again, not its old index.
    categories::RefreshCategoryLists(f.state->store, targets);
    QCOMPARE(editorCount, 5);
    QVERIFY(filter.items.contains(QStringLiteral("BANK")));
    QCOMPARE(filter.currentText(), QStringLiteral("WEB SITE"));
    QCOMPARE(entryEditor.currentText(), QStringLiteral("HOME"));

    // The chosen categories are deleted: the filter falls back to all categories, the editor to nothing.
    execute(f, QStringLiteral("Delete * from Cats where CatName = 'WEB SITE' or CatName = 'HOME'"));
    // With three categories left, the filter falls back to AllCategories and the editor choice to
    // none.
    categories::RefreshCategoryLists(f.state->store, targets);
    QCOMPARE(editorCount, 3);
    QCOMPARE(filter.currentText(), categories::AllCategories);
    QCOMPARE(entryEditor.current, -1);
    QCOMPARE(entryEditor.items.size(), 3);
}

void TestCategories::refreshGoesOnAfterFailedStep() {
    test::SiteFixture f;
    categories::Choice filter;
    QStringList editorItems;
    int editorCount = 42;
    // Only the editor list's query fails. The refresh reports it and goes on to the filter, whose
    // five items (AllCategories and the four presets) are filled. The editor count stays 42, and
    // the null editor choice is skipped.
    f.failNth(1, {QStringLiteral("query")}); // the editor's list; one attempt only
    categories::RefreshCategoryLists(f.state->store, {&editorItems, &editorCount, &filter, nullptr});
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK218 : Retrieval Error"));
    QCOMPARE(editorCount, 42);
    QCOMPARE(filter.items.size(), 5);
    QCOMPARE(filter.current, 0);
}

QTEST_GUILESS_MAIN(TestCategories)
#include "tst_categories.moc"
