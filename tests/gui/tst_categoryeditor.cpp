/*
 * Drives the category screens through a test main window built on a GuiSite. Each test queues one
 * callback per modal dialog it expects, in the order the dialogs open one inside another, then
 * clicks a main-window button or the count label and compares what the callbacks recorded with the
 * message boxes the site captured. Callbacks run while their dialog is open, so they copy what
 * they see into locals captured by reference. A failing QVERIFY or QCOMPARE inside a callback or
 * helper returns only from that function, not from the test slot.
 */
#include "GuiSite.h"
#include "addin/MainWindow.h"
#include "categories/CategoryStore.h"
#include "categories/gui/CategoryChart.h"
#include "categories/gui/CategoryEditor.h"
#include "categories/gui/CategoryTransfer.h"
#include "categories/gui/NewCategory.h"
#include "entries/MainWindowNames.h"
#include "entries/gui/EntryBrowser.h"
#include "entries/gui/EntryEditor.h"
#include "entries/gui/EntryListPanel.h"
#include "widgets/CharacterLimit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace vk;
using categories::CategoryChart;
using categories::CategoryEditor;
using entries::EntryEditor;

namespace ce = categories::names::frmEditor;
namespace ca = categories::names::frmCatAdd;
namespace ch = categories::names::frmResource;
namespace xf = categories::names::frmXFer;
namespace e = entries::names::frmEntry;
namespace m = entries::names::frmMain;

namespace {

struct Main : test::MainOnSite {
    // Passes prepare, which may be empty, to MainOnSite together with true. The tests that supply
    // one use it to add or rewrite stored categories before anything is clicked.
    explicit Main(const std::function<void(test::GuiSite&)>& prepare = {}) : MainOnSite(prepare, true) {}

    // Queues the bodies of the screens that open one inside the other, then clicks the button.
    void run(QLatin1StringView buttonName, QList<std::function<void(QDialog&)>> bodies) {
        // Bodies are appended, not replacing what is queued, so the first body handles the first
        // dialog opened and each later one the dialog opened from inside the one before. An unused
        // body stays queued.
        for (auto& b : bodies)
            site.ports.modal.callbacks.append(std::move(b));
        // The checks after run read values the bodies stored, so they depend on this click having
        // opened, and let the bodies handle, every queued dialog.
        QTest::mouseClick(window->button(buttonName), Qt::LeftButton);
    }
    // Clicking Label35 is how the chart tests open the screen they check by ch::Window, so chart
    // callbacks must be queued before this call.
    void clickCount() { QTest::mouseClick(test::child<QLabel>(*window, m::Label35), Qt::LeftButton); }
    // Returns every text of the main window's filter combo in row order, including its first
    // entry, which the tests expect to be " ALL CATEGORIES".
    QStringList filterItems() {
        QStringList out;
        for (int i = 0; i < window->filter().count(); ++i)
            out.append(window->filter().itemText(i));
        return out;
    }
    // Returns the titles of the message boxes the site recorded, in the order they were shown. An
    // empty list means no box appeared.
    QStringList titles() const {
        QStringList out;
        for (const auto& s : site.ports.messageBox.shown)
            out.append(s.title);
        return out;
    }
};

// Casts the dialog handed to a callback to the screen the test expects. A reference cannot be
// null, so a mismatch stops the whole process with the dialog's objectName instead of letting the
// callback drive the wrong screen.
template <typename T> T& as(QDialog& d) {
    auto* t = qobject_cast<T*>(&d);
    if (!t)
        qFatal("unexpected screen %s", qPrintable(d.objectName()));
    return *t;
}

void click(QWidget& screen, QLatin1StringView name) {
    QTest::mouseClick(test::child<QPushButton>(screen, name), Qt::LeftButton);
}

// findText matches the whole text, case-sensitively. When nothing matches, QVERIFY2 fails with the
// text as its message and returns only from choose, so the caller goes on with the combo left as
// it was.
void choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
}

QStringList listItems(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

} // namespace

// Each private slot is one test. For a slot with a matching _data slot, QtTest first runs the
// _data slot and then runs the test once per row it adds.
class CategoryEditorTest : public QObject {
    Q_OBJECT

private slots:
    // The role goes into the user record as a string. It is the only input besides NewCat, and the
    // last row is the only one where the editor is expected to stay shut.
    void openedFromTheEntryEditor_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("newCat");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("opens");
        QTest::newRow("administrator, button") << "2" << false << false << true;
        QTest::newRow("administrator, F2") << "2" << false << true << true;
        QTest::newRow("regular with NewCat, button") << "1" << true << false << true;
        QTest::newRow("regular with NewCat, F2") << "1" << true << true << true;
        QTest::newRow("regular without NewCat, F2") << "1" << false << true << false;
    }
    void openedFromTheEntryEditor() {
        QFETCH(QString, role);
        QFETCH(bool, newCat);
        QFETCH(bool, byKey);
        QFETCH(bool, opens);
        Main w;
        // Index 14 of the console user's item list takes the row's role. The NewCat option is set
        // from the row too, before any screen opens.
        w.site.st().console.user.item[14] = role;
        w.site.st().options.NewCat = newCat;
        QStringList shownInEditor;
        w.run(m::Command10, {[&](QDialog& d) {
                                 auto& ed = as<EntryEditor>(d);
                                 choose(ed.categoryChoice(), QStringLiteral("HOME"));
                                 if (byKey)
                                     QTest::keyClick(ed.categoryChoice(), Qt::Key_F2);
                                 else
                                     click(ed, e::Command6);
                             },
                             [&](QDialog& d) {
                                 // This body runs only when the category editor really opens. With
                                 // the seed data the count label must read 4, matching the four
                                 // listed categories.
                                 auto& editor = as<CategoryEditor>(d);
                                 shownInEditor = listItems(editor.list());
                                 QCOMPARE(test::child<QLabel>(editor, ce::Label35)->text(),
                                          QStringLiteral("4"));
                                 // Browse mode: the captions are locked, Save and Cancel disabled.
                                 QVERIFY(editor.field(0)->isReadOnly());
                                 QVERIFY(!test::child<QPushButton>(editor, ce::Command21)->isEnabled());
                             }});
        // ran names the windows that actually opened, so this checks the opening itself and not
        // just whether the second body ran.
        QCOMPARE(w.site.ports.modal.ran.contains(QString(ce::Window)), opens);
        if (opens)
            QCOMPARE(shownInEditor, (QStringList{"CREDIT CARD", "EQUIPMENT", "HOME", "WEB SITE"}));
        else
            w.site.ports.modal.callbacks.clear();
        QVERIFY(w.site.ports.messageBox.shown.isEmpty());
    }

    // The first opening in a run shows the first category; later ones the entry editor's.
    void firstOpeningShowsTheFirstCategory() {
        // Both runs share one Main and open the editor through HOME. The first selection is still
        // expected to be CREDIT CARD, the top of the sorted list, and only the second follows
        // HOME.
        Main w;
        QStringList chosen;
        QStringList captions;
        const auto openEditor = [&](QDialog& d) {
            auto& ed = as<EntryEditor>(d);
            choose(ed.categoryChoice(), QStringLiteral("HOME"));
            click(ed, e::Command6);
        };
        const auto look = [&](QDialog& d) {
            auto& editor = as<CategoryEditor>(d);
            chosen.append(editor.list()->currentItem()->text());
            captions.append(editor.field(0)->text());
        };
        w.run(m::Command10, {openEditor, look});
        w.run(m::Command10, {openEditor, look});
        QCOMPARE(chosen, (QStringList{"CREDIT CARD", "HOME"}));
        // Requiring two different first captions shows that field 0 follows the selected category
        // rather than keeping one value across openings.
        QVERIFY(!captions[0].isEmpty() && captions[0] != captions[1]);
    }

    void newCategoryAppearsInEveryList() {
        Main w;
        // The filter is set to WEB SITE and that list is recorded, so the test can show later that
        // adding a category leaves the main window's selection and list alone.
        w.window->browser().chooseFilter(QStringLiteral("WEB SITE"));
        const QStringList listBefore = w.items();
        QComboBox* entryChoice = nullptr;
        QStringList editorItems;
        QString editorChosen;
        QStringList captions;
        w.run(m::Command10, {[&](QDialog& d) {
                                 auto& ed = as<EntryEditor>(d);
                                 entryChoice = ed.categoryChoice();
                                 choose(entryChoice, QStringLiteral("HOME"));
                                 click(ed, e::Command6);
                                 // This runs after click returns, when the editor and add dialog
                                 // have closed. The entry editor's own combo already offers GARDEN
                                 // but keeps HOME chosen.
                                 QVERIFY(entryChoice->findText(QStringLiteral("GARDEN")) >= 0);
                                 QCOMPARE(entryChoice->currentText(), QStringLiteral("HOME"));
                             },
                             [&](QDialog& d) {
                                 auto& editor = as<CategoryEditor>(d);
                                 click(editor, ce::Command10);
                                 editorItems = listItems(editor.list());
                                 editorChosen = editor.list()->currentItem()->text();
                                 // Reads the six caption fields of the freshly added category. The
                                 // add dialog closed before these reads, so they see the state
                                 // after the addition.
                                 for (int i = 0; i < 6; ++i)
                                     captions.append(editor.field(i)->text());
                                 QCOMPARE(test::child<QLabel>(editor, ce::Label35)->text(),
                                          QStringLiteral("5"));
                             },
                             [&](QDialog& d) {
                                 auto& add = as<categories::NewCategory>(d);
                                 // The name is typed with a leading space and in lower case. The
                                 // lists below show it as "GARDEN", so it is stored trimmed and
                                 // upper-cased and sorts between EQUIPMENT and HOME.
                                 QTest::keyClicks(add.nameBox(), QStringLiteral(" garden"));
                                 click(add, ca::Command21);
                             }});
        QCOMPARE(editorItems, (QStringList{"CREDIT CARD", "EQUIPMENT", "GARDEN", "HOME", "WEB SITE"}));
        QCOMPARE(editorChosen, QStringLiteral("GARDEN"));
        // A new category starts with five "Undefined" captions followed by "Notes".
        QCOMPARE(captions,
                 (QStringList{"Undefined", "Undefined", "Undefined", "Undefined", "Undefined", "Notes"}));
        // The main window's filter lists it and still shows WEB SITE, with its list as it was.
        QCOMPARE(w.filterItems(),
                 (QStringList{" ALL CATEGORIES", "CREDIT CARD", "EQUIPMENT", "GARDEN", "HOME", "WEB SITE"}));
        QCOMPARE(w.window->filter().currentText(), QStringLiteral("WEB SITE"));
        QCOMPARE(w.items(), listBefore);
        // Adding shows exactly one message box, titled Success.
        QCOMPARE(w.titles(), QStringList{"Success"});
    }

    // In the rows, "|" is dropped whether typed or pasted, while an apostrophe is dropped only
    // when typed. A pasted one stays in the box and is rejected on Return. "all categories"
    // clashes with the filter's " ALL CATEGORIES" despite case and the leading space. A blank name
    // shows no box at all.
    void newCategoryNameBox_data() {
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("separator typed") << false << "a|b"
                                         << "ab" << QStringList{"Success"};
        QTest::newRow("separator pasted") << true << "a|b"
                                          << "ab" << QStringList{"Success"};
        QTest::newRow("apostrophe typed") << false << "bob's"
                                          << "bobs" << QStringList{"Success"};
        QTest::newRow("apostrophe pasted") << true << "bob's"
                                           << "bob's" << QStringList{"Invalid Character"};
        QTest::newRow("the filter's first item") << false << "all categories"
                                                 << "all categories" << QStringList{"Duplicate Category"};
        QTest::newRow("blank") << false << "   "
                               << "   " << QStringList{};
    }
    // Return submits the add dialog, and inBox is read before that, so it shows the filtering done
    // while entering, separately from the check done on submit.
    void newCategoryNameBox() {
        QFETCH(bool, pasted);
        QFETCH(QString, input);
        QFETCH(QString, shown);
        QFETCH(QStringList, titles);
        Main w;
        QString inBox;
        bool stillOpen = false;
        w.run(m::Command10, {[&](QDialog& d) { click(as<EntryEditor>(d), e::Command6); },
                             [&](QDialog& d) { click(d, ce::Command10); },
                             [&](QDialog& d) {
                                 auto& add = as<categories::NewCategory>(d);
                                 if (pasted) {
                                     QApplication::clipboard()->setText(input);
                                     add.nameBox()->paste();
                                 } else {
                                     QTest::keyClicks(add.nameBox(), input);
                                 }
                                 inBox = add.nameBox()->text();
                                 QTest::keyClick(add.nameBox(), Qt::Key_Return);
                                 stillOpen = add.isVisible();
                             }});
        QCOMPARE(inBox, shown);
        QCOMPARE(w.titles(), titles);
        // The add dialog closes only on a lone Success. Every rejection, including the blank row
        // with no box, leaves it open.
        QCOMPARE(stillOpen, titles != QStringList{"Success"});
    }

    // A name counts characters: an emoji is one, and a paste over the limit is cut between two of them
    // with a word in the box's tooltip.
    void newCategoryNameCountsCharacters_data() {
        // One code point outside the Basic Multilingual Plane, stored as two UTF-16 units.
        const QString grin = QStringLiteral("\U0001F600");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        // "a" plus 25 emoji is 26 characters but 51 UTF-16 units and is kept whole. 60 emoji are
        // cut to 50, so the name's limit is 50 characters, not units.
        QTest::newRow("a letter and 25 emoji fit")
            << QString("a" + grin.repeated(25)) << QString("a" + grin.repeated(25));
        QTest::newRow("60 emoji cut to 50") << grin.repeated(60) << grin.repeated(50);
    }
    void newCategoryNameCountsCharacters() {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        Main w;
        QString inBox;
        QString notice;
        w.run(m::Command10, {[&](QDialog& d) { click(as<EntryEditor>(d), e::Command6); },
                             [&](QDialog& d) { click(d, ce::Command10); },
                             [&](QDialog& d) {
                                 auto& add = as<categories::NewCategory>(d);
                                 QApplication::clipboard()->setText(pasted);
                                 // Ctrl+V pastes through the box's key handling. The notice is
                                 // read from a CharacterLimit found among the name box's children,
                                 // if it has one.
                                 QTest::keyClick(add.nameBox(), Qt::Key_V, Qt::ControlModifier);
                                 inBox = add.nameBox()->text();
                                 if (auto* limit = add.nameBox()->findChild<widgets::CharacterLimit*>())
                                     notice = limit->notice();
                                 click(add, ca::Command21);
                             }});
        QCOMPARE(inBox, kept);
        // The notice is empty only when the paste was kept whole.
        QCOMPARE(notice.isEmpty(), kept == pasted);
        QCOMPARE(w.titles(), QStringList{"Success"});
        // Emoji have no case, so the upper-cased name is what the filter should list. On failure
        // the message shows the whole filter list.
        QVERIFY2(w.filterItems().contains(kept.toUpper()),
                 qPrintable(w.filterItems().join(QLatin1Char(','))));
    }

    // Another workstation deleted the category while its captions were edited: nothing is stored, and
    // the editor says so instead of reporting success.
    void captionsOfACategoryDeletedMeanwhile() {
        // GARDEN is added to the store through prepare so the test can delete it later without
        // touching the editor.
        Main w([](test::GuiSite& s) { categories::AddCategory(s.st().store, QStringLiteral("GARDEN")); });
        bool editing = true;
        QStringList editorItems;
        w.run(m::Command10,
              {[&](QDialog& d) { click(as<EntryEditor>(d), e::Command6); },
               [&](QDialog& d) {
                   auto& editor = as<CategoryEditor>(d);
                   // Command11 starts editing GARDEN. The deletion then goes straight to the store
                   // behind the editor's back, before Command21 tries to save the changed caption.
                   editor.select(QStringLiteral("GARDEN"));
                   click(editor, ce::Command11);
                   editor.field(0)->setText(QStringLiteral("Plant"));
                   QCOMPARE(categories::DeleteCategory(w.site.st().store, QStringLiteral("GARDEN")),
                            categories::DeleteResult::Deleted);
                   click(editor, ce::Command21);
                   editing = editor.editing();
                   editorItems = listItems(editor.list());
               }});
        // The save reports Category Not Found, naming GARDEN, instead of Success. The editor
        // leaves edit mode, and both its list and the main filter drop GARDEN.
        QCOMPARE(w.titles(), QStringList{"Category Not Found"});
        QVERIFY(w.site.ports.messageBox.shown.first().text.contains(QStringLiteral("GARDEN")));
        QVERIFY(!editing);
        QCOMPARE(editorItems, (QStringList{"CREDIT CARD", "EQUIPMENT", "HOME", "WEB SITE"}));
        QVERIFY(!w.filterItems().contains(QStringLiteral("GARDEN")));
        std::optional<categories::CaptionSet> read;
        // The read still succeeds but leaves read empty, so no definition was written back under
        // the deleted name.
        QVERIFY(categories::ReadCategoryDefinition(w.site.st().store, QStringLiteral("GARDEN"), read));
        QVERIFY(!read);
    }

    void equipmentKeepsItsFirstTwoCaptions() {
        Main w;
        QList<bool> locked;
        w.run(m::Command10, {[&](QDialog& d) { click(as<EntryEditor>(d), e::Command6); },
                             [&](QDialog& d) {
                                 auto& editor = as<CategoryEditor>(d);
                                 // While EQUIPMENT is being edited, the category list is disabled
                                 // and its first two captions are read-only. Only fields 2 to 5
                                 // accept text.
                                 editor.select(QStringLiteral("EQUIPMENT"));
                                 click(editor, ce::Command11);
                                 QVERIFY(editor.editing());
                                 QVERIFY(!editor.list()->isEnabled());
                                 for (int i = 0; i < 6; ++i)
                                     locked.append(editor.field(i)->isReadOnly());
                                 editor.field(2)->setText(QStringLiteral("changed"));
                                 // Esc cancels the edit and keeps the editor open.
                                 QTest::keyClick(&editor, Qt::Key_Escape);
                                 QVERIFY(!editor.editing());
                                 QVERIFY(editor.isVisible());
                                 QVERIFY(editor.field(2)->text() != QStringLiteral("changed"));
                             }});
        QCOMPARE(locked, (QList<bool>{true, true, false, false, false, false}));
    }

    void deletingTheFilteredCategory() {
        // GARDEN is added and made the main window's filter so the test can show what the filter
        // does when its category is deleted.
        Main w([](test::GuiSite& s) { categories::AddCategory(s.st().store, QStringLiteral("GARDEN")); });
        w.window->browser().chooseFilter(QStringLiteral("GARDEN"));
        // The only queued answer is Yes, given to the Confirmation box that the delete, Command8,
        // shows first.
        w.site.ports.messageBox.answers = {platform::Answer::Yes};
        QStringList editorItems;
        w.run(m::Command10, {[&](QDialog& d) { click(as<EntryEditor>(d), e::Command6); },
                             [&](QDialog& d) {
                                 auto& editor = as<CategoryEditor>(d);
                                 editor.select(QStringLiteral("GARDEN"));
                                 click(editor, ce::Command8);
                                 editorItems = listItems(editor.list());
                                 // After the delete, the editor selects row 0 and the main filter
                                 // falls back to " ALL CATEGORIES".
                                 QCOMPARE(editor.list()->currentRow(), 0);
                             }});
        QCOMPARE(editorItems, (QStringList{"CREDIT CARD", "EQUIPMENT", "HOME", "WEB SITE"}));
        QCOMPARE(w.window->filter().currentText(), QStringLiteral(" ALL CATEGORIES"));
        QCOMPARE(w.titles(), (QStringList{"Confirmation", "Success"}));
    }

    // The rows cover role and the two options. The administrator row opens and enables Command1
    // with both options off. The regular rows need ViewCat to open and CatTrans for Command1. The
    // read-only row opens with ViewCat, but Command1 stays disabled even with CatTrans.
    void chartOpensByRole_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("viewCat");
        QTest::addColumn<bool>("catTrans");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("transfer");
        QTest::newRow("administrator") << "2" << false << false << true << true;
        QTest::newRow("regular without ViewCat") << "1" << false << true << false << false;
        QTest::newRow("regular with ViewCat, without CatTrans") << "1" << true << false << true << false;
        QTest::newRow("regular with both") << "1" << true << true << true << true;
        QTest::newRow("read-only with both") << "0" << true << true << true << false;
    }
    void chartOpensByRole() {
        QFETCH(QString, role);
        QFETCH(bool, viewCat);
        QFETCH(bool, catTrans);
        QFETCH(bool, opens);
        QFETCH(bool, transfer);
        Main w;
        w.site.st().console.user.item[14] = role;
        w.site.st().options.ViewCat = viewCat;
        w.site.st().options.CatTrans = catTrans;
        // transferEnabled stays false when the chart never opens. The unused callback is then
        // cleared at the end of the test.
        bool transferEnabled = false;
        w.site.ports.modal.callbacks.append(
            [&](QDialog& d) { transferEnabled = test::child<QPushButton>(d, ch::Command1)->isEnabled(); });
        w.clickCount();
        QCOMPARE(w.site.ports.modal.ran.contains(QString(ch::Window)), opens);
        QCOMPARE(transferEnabled, transfer);
        w.site.ports.modal.callbacks.clear();
    }

    void chartJumpsToTheChosenCategory() {
        Main w([](test::GuiSite& s) {
            // A category stored in another form than the filter shows it.
            store::Database db(s.engine, s.file(store::DataDbFile));
            // prepare renames the stored WEB SITE category to ' web site' directly in the
            // database, so the chart and the filter spell the same category differently.
            db.execute(QStringLiteral("Update Cats set CatName = ' web site' where CatName = 'WEB SITE'"));
            db.close();
        });
        w.window->browser().chooseFilter(QStringLiteral("HOME"));
        QStringList bars;
        QString info;
        w.site.ports.modal.callbacks.append([&](QDialog& d) {
            auto& chart = as<CategoryChart>(d);
            for (const auto& c : chart.shown())
                bars.append(QStringLiteral("%1=%2").arg(c.name).arg(c.count));
            // Bars are indexed in the order shown, so bar 1 is HOME=1. Its info label then reads
            // "The HOME category has 1 entry.".
            chart.barChosen(1);
            info = test::child<QLabel>(chart, ch::Label1)->text();
            // With Check1 ticked, choosing bar 3, " web site", closes the chart and moves the main
            // filter to that category.
            test::child<QCheckBox>(chart, ch::Check1)->setChecked(true);
            chart.barChosen(3);
            QVERIFY(!chart.isVisible());
        });
        w.clickCount();
        // Counted by the exact stored names: the entry saved as "credit card" and the one of " web site"
        // count for neither; equal counts keep the table's order. Only what jsmith may see counts: HOME
        // holds jsmith's private entry and ADMIN's, and ADMIN's is not told.
        QCOMPARE(bars, (QStringList{"EQUIPMENT=1", "HOME=1", "CREDIT CARD=0", " web site=0"}));
        QCOMPARE(info, QStringLiteral("The HOME category has 1 entry."));
        // The jump reaches the filter's form of the name, and the list follows.
        QCOMPARE(w.window->filter().currentText(), QStringLiteral("WEB SITE"));
        // Under WEB SITE the main list then holds the one entry stored under the renamed category.
        QCOMPARE(w.items(), QStringList{"BANK LOGIN"});
    }

    // The transfer asks first, naming the count and both categories, with No as the default; after
    // it the main window's list shows the entries where they now are.
    void transferAsksFirst_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("the default answer") << false;
    }
    void transferAsksFirst() {
        QFETCH(bool, yes);
        Main w;
        w.window->browser().chooseFilter(QStringLiteral("HOME"));
        const QStringList before = w.items();
        QCOMPARE(before, QStringList{"MY OWN SECRET"});
        if (yes)
            w.site.ports.messageBox.answers = {platform::Answer::Yes};
        bool stillOpen = false;
        // The chart's Command1 opens the transfer dialog. That dialog moves from Combo1's category
        // to Combo2's when Command2 is clicked.
        w.site.ports.modal.callbacks = {
            [&](QDialog& d) { click(d, ch::Command1); },
            [&](QDialog& d) {
                choose(test::child<QComboBox>(d, xf::Combo1), QStringLiteral("HOME"));
                choose(test::child<QComboBox>(d, xf::Combo2), QStringLiteral("WEB SITE"));
                click(d, xf::Command2);
                stillOpen = d.isVisible();
            }};
        w.clickCount();
        w.site.ports.modal.callbacks.clear();
        QVERIFY(!w.site.ports.messageBox.shown.isEmpty());
        const auto& question = w.site.ports.messageBox.shown.first();
        // Both of HOME's entries move, the other account's private one too, so both are counted.
        QCOMPARE(question.text,
                 QStringLiteral("Move 2 entries from the category HOME to the category WEB SITE?"));
        QCOMPARE(question.title, QStringLiteral("Confirmation"));
        QCOMPARE(question.buttons, platform::Buttons::YesNo);
        QCOMPARE(w.titles(), yes ? (QStringList{"Confirmation", "Success"}) : QStringList{"Confirmation"});
        // After Yes the transfer dialog closes. After the default answer it stays open.
        QCOMPARE(stillOpen, !yes);
        QCOMPARE(w.window->filter().currentText(), QStringLiteral("HOME"));
        // The filter stays on HOME. Its list empties only when the move went ahead, and switching
        // to WEB SITE shows whether the entry arrived.
        QCOMPARE(w.items(), yes ? QStringList{} : before);
        w.window->browser().chooseFilter(QStringLiteral("WEB SITE"));
        QCOMPARE(w.items().contains(QStringLiteral("MY OWN SECRET")), yes);
    }

    void transferFromTheChartShowsTheNewCounts() {
        Main w;
        // OK to the refusal, Yes to the question.
        w.site.ports.messageBox.answers = {platform::Answer::Ok, platform::Answer::Yes};
        QList<QStringList> seen;
        const auto look = [&](QDialog& d) {
            QStringList bars;
            for (const auto& c : as<CategoryChart>(d).shown())
                bars.append(QStringLiteral("%1=%2").arg(c.name).arg(c.count));
            seen.append(bars);
        };
        // Three dialogs are expected: the chart, the transfer dialog opened from it, and then a
        // chart again, whose bars look records as the second snapshot.
        w.site.ports.modal.callbacks = {
            [&](QDialog& d) {
                look(d);
                click(d, ch::Command1);
            },
            [&](QDialog& d) {
                choose(test::child<QComboBox>(d, xf::Combo1), QStringLiteral("HOME"));
                choose(test::child<QComboBox>(d, xf::Combo2), QStringLiteral("HOME"));
                click(d, xf::Command2); // refused: the same twice
                choose(test::child<QComboBox>(d, xf::Combo2), QStringLiteral("WEB SITE"));
                click(d, xf::Command2);
            },
            look};
        w.clickCount();
        QCOMPARE(seen.size(), 2);
        // Bars are sorted by count, highest first, with equal counts in the table's order. After
        // the move WEB SITE leads.
        QCOMPARE(seen[0], (QStringList{"EQUIPMENT=1", "HOME=1", "WEB SITE=1", "CREDIT CARD=0"}));
        // Both of HOME's entries moved; ADMIN's private one is still not counted for jsmith.
        QCOMPARE(seen[1].first(), QStringLiteral("WEB SITE=2"));
        QCOMPARE(w.titles(), (QStringList{"Invalid Selections", "Confirmation", "Success"}));
    }
};

// QTEST_MAIN provides main and runs every slot. The .moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(CategoryEditorTest)
#include "tst_categoryeditor.moc"
