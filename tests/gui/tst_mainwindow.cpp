/*
 * GUI tests of the main window: which entries each account and category lists, the details panel
 * and its captions, the display modes, the geometry worked out in twips, the shell buttons,
 * locking to the tray or in place, and the list's keyboard search and filter box. Each slot builds
 * its own site and window through the Main fixture, so no state passes from one test to the next.
 * A setup callback handed to Main changes the site's database or console values before the window
 * first fills its list. Dialogs are answered by callbacks queued on site.ports.modal, and message
 * boxes, settings, shell calls and the process end are recorded on site.ports for the asserts to
 * read.
 */
#include "GuiSite.h"
#include "addin/AddinProcess.h"
#include "addin/DisplaySettings.h"
#include "addin/MainWindow.h"
#include "addin/ScreenNames.h"
#include "addin/ShellController.h"
#include "addin/StartupSequence.h"
#include "addin/UnlockPage.h"
#include "entries/MainWindowNames.h"
#include "entries/gui/DetailsPanel.h"
#include "entries/gui/DisplayModeSwitch.h"
#include "entries/gui/EntryBrowser.h"
#include "entries/gui/EntryEditor.h"
#include "entries/gui/EntryListPanel.h"
#include "entries/gui/MainLayoutApplier.h"
#include "widgets/Pictures.h"
#include "widgets/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

using namespace vk;
using namespace vk::addin;

namespace n = entries::names::frmMain;

namespace {

// The main window of a site with the usual entries, after start-up.
struct Main : test::MainOnSite {
    using MainOnSite::MainOnSite;
    // Thin accessors so a test can write m.w().button(...) or m.details(); they dereference the
    // fixture's window with no null check, so they assume the base class has built it.
    MainWindow& w() { return *window; }
    entries::DetailsPanel& details() { return window->details(); }
    QLabel* label(const QString& name) { return test::child<QLabel>(*window, name); }
    QWidget* control(const QString& name) { return test::child<QWidget>(*window, name); }
    // Picks a category the way a user would; a category missing from the combo fails with its name
    // as the message instead of choosing index -1.
    void choose(const QString& category) {
        QComboBox& filter = window->filter();
        const int index = filter.findText(category);
        QVERIFY2(index >= 0, qPrintable(category));
        filter.setCurrentIndex(index);
        // setCurrentIndex alone never emits activated, which Qt sends only for a user's choice;
        // the explicit emit lets whatever listens to activated refill the list, and tests that
        // expect no refill rely on this too.
        emit filter.activated(index);
    }
    QLineEdit* filterBox() { return window->listPanel().filterBox(); }
    // Key stored under Qt::UserRole for an item with this exact text; anything other than exactly
    // one match, none or duplicates, gives -1.
    qint64 keyOf(const QString& item) {
        const auto found = list()->findItems(item, Qt::MatchExactly);
        return found.size() == 1 ? found.first()->data(Qt::UserRole).toLongLong() : -1;
    }
    // Converts twips with the fake screen's logical DPI, the Y value when vertical is set. At 96
    // dpi an inch is 1440 twips, so 15 twips make a pixel and px(1500) is 100.
    int px(int twips, bool vertical = false) {
        const auto m = site.ports.screen.m;
        return widgets::twipsToPixels(twips, vertical ? m.logicalDpiY : m.logicalDpiX);
    }
};

// The text a tooltip shows: Qt draws one that might be markup as rich text.
QString shownToolTip(const QString& tip) {
    // Qt::mightBeRichText is a guess, so a tooltip such as "<u>gen</u>-7:" would be drawn
    // underlined unless escaped; running it through a QTextDocument the same way gives the
    // characters a user actually sees.
    QTextDocument doc;
    if (Qt::mightBeRichText(tip))
        doc.setHtml(tip);
    else
        doc.setPlainText(tip);
    return doc.toPlainText();
}

// QIcon has no value equality, so icons are compared as images drawn at one fixed size.
QImage iconImage(const QIcon& icon) {
    return icon.pixmap(QSize(24, 24)).toImage();
}

// Types the text key by key, letters beyond ASCII too.
void typeInto(QWidget* w, const QString& text) {
    // Each character is sent as the event's text with Key_unknown, so the widget gets exactly that
    // character, an accented one included, without first mapping it to a key code.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The usual entries and one with an accented letter.
void withCafe(test::GuiSite& site) {
    // Makes five entries in all, which is why the filter tests count "n of 5"; the description is
    // stored mixed case and listed upper case as CAFÉ MENU.
    site.add({QStringLiteral("Café Menu"), QStringLiteral("HOME"), {QStringLiteral("tables")}, {}});
}

// Writes the category straight into the Cats table of the data database, around the application.
// It only counts when run from a Main setup callback, before the window reads the categories, and
// the database is closed before the window opens it.
void addCategory(test::GuiSite& site, const QString& name) {
    store::Database db(site.engine, store::joinPath(site.folder(), store::DataDbFile));
    db.execute(QStringLiteral("Insert into Cats (CatName) values (%1)").arg(store::quoted(name)));
    db.close();
}

} // namespace

// Every slot makes a fresh Main or GuiSite, and the _data slots feed their matching slot once per
// row.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a control's object name with its tooltip, compared character for character,
    // so any edit to a tooltip's wording has to be made here too.
    void controlsCarryTheirNamesAndTooltips_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("exit") << QString(n::Command2) << "Exit Vorakeep.";
        QTest::newRow("add") << QString(n::Command10) << "Create a new password entry.";
        QTest::newRow("edit") << QString(n::Command11) << "Edit the selected password entry.";
        QTest::newRow("delete") << QString(n::Command8) << "Delete the selected password entry.";
        QTest::newRow("lock") << QString(n::Command6) << "Click to lock vorakeep to system tray.";
        QTest::newRow("administrator") << QString(n::Command16) << "Click for the Administrator's menu.";
        QTest::newRow("help") << QString(n::Command22) << "Click for additional help.";
        QTest::newRow("search") << QString(n::Command3) << "Click to perform a detalied SEARCH.";
        QTest::newRow("print") << QString(n::Command4) << "Click to PRINT current entry.";
        QTest::newRow("attachments") << QString(n::Command13) << "View attachments.";
        QTest::newRow("calendar") << QString(n::Command26) << "Click to view calendar.";
        QTest::newRow("show all") << QString(n::Command61) << "Show all categories.";
        QTest::newRow("logo") << QString(n::Picture3) << "Click to view the ABOUT screen.";
        QTest::newRow("filter") << QString(n::Combo1) << "Select category to only view associated items.";
        QTest::newRow("count")
            << QString(n::Label35)
            << "Displays the number of entries within the current category. (Click for graph.)";
        QTest::newRow("discreet") << QString(n::Check1) << "Select to discreetly view information.";
        QTest::newRow("hide") << QString(n::Check2) << "Select to hide information.";
        QTest::newRow("busy") << QString(n::Picture9) << "Decrypting message.";
        QTest::newRow("change date") << QString(n::Label29) << "Date this entry was last updated.";
        QTest::newRow("change account") << QString(n::Label42) << "Last user to update this entry.";
        QTest::newRow("equipment") << QString(n::Command49) << "Click to view equipment details.";
        // Index 0 is the copy picture beside the first value box and index 4 the one beside the
        // notes.
        QTest::newRow("copy field 1") << QString(n::CopyPictures[0]) << "Copy this field to your clipboard.";
        QTest::newRow("copy notes") << QString(n::CopyPictures[4]) << "Copy this field to your clipboard.";
    }
    // test::child finds the control by object name under the window, so one row checks both the
    // name and the tooltip.
    void controlsCarryTheirNamesAndTooltips() {
        QFETCH(QString, name);
        QFETCH(QString, tooltip);
        Main m;
        QCOMPARE(test::child<QWidget>(m.w(), name)->toolTip(), tooltip);
    }

    // Fixed captions and fonts the window is built with, checked before any interaction.
    void captionsOfTheWindow() {
        Main m;
        QCOMPARE(m.w().objectName(), n::Window);
        QCOMPARE(m.label(n::Label12)->text(), QStringLiteral(" Category:"));
        QCOMPARE(m.label(n::Label2)->text(), QStringLiteral("P A S S W O R D S"));
        QCOMPARE(m.label(n::Label1)->text(), QStringLiteral("P A S S W O R D      D E T A I L S"));
        QCOMPARE(m.label(n::Label43)->text(), QStringLiteral("LAST UPDATED ON / BY:"));
        QCOMPARE(m.w().discreetBox().text(), QStringLiteral("&Display information discreetly."));
        QCOMPARE(m.w().hideBox().text(), QStringLiteral("&Hide information."));
        QCOMPARE(m.list()->font().family(), QStringLiteral("Arial"));
        // 8.25 points is the point size the list's Arial font must carry exactly, not rounded to
        // 8.
        QCOMPARE(m.list()->font().pointSizeF(), 8.25);
        const QStringList listed = m.items();
        // The items come back in ascending order, which the expected lists in later rows depend
        // on.
        QVERIFY(std::is_sorted(listed.cbegin(), listed.cend()));
        QCOMPARE(m.details().field(0)->font().family(), QStringLiteral("Courier New"));
        QCOMPARE(m.details().notes()->font().pointSizeF(), 9.0);
    }

    // Private and admin-only entries depend on the account: the lower-case account sees its own
    // private entry, ADMIN sees the admin-only one, and the upper-case spelling of the first
    // account sees neither, so accounts are compared with letter case.
    void listShowsWhatTheAccountMaySee_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("jsmith") << "jsmith"
                                << QStringList{"BANK LOGIN", "BOILER CONTROLLER", "MY OWN SECRET",
                                               "OWNER'S PIN"};
        QTest::newRow("ADMIN") << "ADMIN"
                               << QStringList{"ADMIN ONLY", "BANK LOGIN", "BOILER CONTROLLER", "OWNER'S PIN"};
        QTest::newRow("JSMITH is another account")
            << "JSMITH" << QStringList{"BANK LOGIN", "BOILER CONTROLLER", "OWNER'S PIN"};
    }
    // The setup callback runs before the window fills, so item[2] of the console user, the
    // account, is already in place when the list is first read.
    void listShowsWhatTheAccountMaySee() {
        QFETCH(QString, account);
        QFETCH(QStringList, items);
        Main m([&](test::GuiSite& site) { site.st().console.user.item[2] = account; });
        QCOMPARE(m.items(), items);
        // Label35 holds the count of listed entries as plain digits.
        QCOMPARE(m.label(n::Label35)->text(), QString::number(items.size()));
    }

    // SPARE is added with no entries; the CREDIT CARD row shows a category stored in lower case
    // still being matched by its upper-case name.
    void filterChoosesACategory_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("web site") << "WEB SITE" << QStringList{"BANK LOGIN"};
        QTest::newRow("stored in lower case") << "CREDIT CARD" << QStringList{"OWNER'S PIN"};
        QTest::newRow("own private entry") << "HOME" << QStringList{"MY OWN SECRET"};
        QTest::newRow("no entries") << "SPARE" << QStringList{};
        // The all-categories entry starts with a space, and the combo's text must match it exactly
        // for findText to succeed.
        QTest::newRow("all") << " ALL CATEGORIES"
                             << QStringList{"BANK LOGIN", "BOILER CONTROLLER", "MY OWN SECRET",
                                            "OWNER'S PIN"};
    }
    // The SPARE category is added in every row, so the combo always holds it even when another row
    // is being run.
    void filterChoosesACategory() {
        QFETCH(QString, category);
        QFETCH(QStringList, items);
        Main m([](test::GuiSite& site) { addCategory(site, QStringLiteral("SPARE")); });
        m.choose(category);

        QCOMPARE(m.items(), items);
        QCOMPARE(m.label(n::Label35)->text(), QString::number(items.size()));
        // The window is visible: the first item is chosen and shown.
        QCOMPARE(m.list()->currentRow(), items.isEmpty() ? -1 : 0);
        // The details panel shows only when a first item could be chosen, and Picture7 is visible
        // exactly when the list is empty.
        QCOMPARE(m.details().isVisible(), !items.isEmpty());
        QCOMPARE(m.control(n::Picture7)->isVisible(), items.isEmpty());
        if (!items.isEmpty())
            QCOMPARE(m.details().header()->text(), items.first());
    }

    // Starts filtered to one category so that Show All has something to undo.
    void showAllReturnsToAllCategories() {
        Main m;
        m.choose(QStringLiteral("WEB SITE"));
        QTest::mouseClick(m.w().button(n::Command61), Qt::LeftButton);
        QCOMPARE(m.w().filter().currentText(), QStringLiteral(" ALL CATEGORIES"));
        QCOMPARE(m.items().size(), 4);

        // Already showing every category: the list is not read again.
        const int decoded = m.site.host->decodeCalls;
        QTest::mouseClick(m.w().button(n::Command61), Qt::LeftButton);
        QCOMPARE(m.site.host->decodeCalls.load(), decoded);
    }

    // While the category editor is shown, choosing a category leaves all four entries listed; only
    // once it is hidden does the same choice filter down to one.
    void categoryEditorHoldsTheList() {
        Main m;
        m.w().browser().setCategoryEditorShown(true);
        m.choose(QStringLiteral("WEB SITE"));
        QCOMPARE(m.items().size(), 4);
        m.w().browser().setCategoryEditorShown(false);
        m.choose(QStringLiteral("WEB SITE"));
        QCOMPARE(m.items(), QStringList{"BANK LOGIN"});
    }

    // With the backup screen shown the list is refilled but no row is chosen, so the details keep
    // the entry chosen at start-up.
    void backupScreenRefillsWithoutChoosing() {
        Main m;
        m.w().browser().setBackupShown(true);
        m.choose(QStringLiteral("WEB SITE"));
        QCOMPARE(m.items(), QStringList{"BANK LOGIN"});
        QCOMPARE(m.list()->currentRow(), -1);
        QCOMPARE(m.details().header()->text(), QStringLiteral("BANK LOGIN")); // still the entry shown before
    }

    // A query is made to fail only around the category choice, so the asserts that follow read the
    // state it left.
    void failingListKeepsTheCount() {
        Main m;
        m.site.failNth(1, {QStringLiteral("query")});
        m.choose(QStringLiteral("WEB SITE"));
        m.site.failNth(0);
        QCOMPARE(m.site.ports.messageBox.shown.size(), 1);
        // One message with the code VK213 in its title is all the user sees of the failure.
        QCOMPARE(m.site.ports.messageBox.shown.first().title, QStringLiteral("VK213 : Retrieval Error"));
        QCOMPARE(m.items(), QStringList{});
        // The list is empty but the count still shows the four entries from before the failed
        // fill.
        QCOMPARE(m.label(n::Label35)->text(), QStringLiteral("4"));
    }

    // Entry 1 is written first, so it is the bank entry; overwriting its PDF1 column with text
    // that is no code makes only that entry unreadable.
    void unreadableEntryIsLeftOutAndSaidOnce() {
        Main m;
        QVERIFY(m.items().contains(QStringLiteral("BANK LOGIN")));
        // Another workstation, or a damaged disk, left a value that does not decode.
        {
            store::Database db(m.site.engine, store::joinPath(m.site.folder(), store::DataDbFile));
            // The statement replaces one stored column value of entry 1 and nothing else.
            db.execute(QStringLiteral("Update PDF set PDF1 = 'not a code' where pNum = 1"));
            db.close();
        }
        m.choose(QStringLiteral("WEB SITE"));
        QCOMPARE(m.items(), QStringList{});
        // Either the empty-list picture shows or the window itself is not on screen, in which case
        // no child can be visible.
        QVERIFY(m.control(n::Picture7)->isVisible() || !m.w().isVisible());
        m.choose(categories::AllCategories);
        QVERIFY(!m.items().contains(QStringLiteral("BANK LOGIN")));
        // Four entries less the unreadable one leaves three.
        QCOMPARE(m.items().size(), 3); // the others are all there
        // Said once, however often the list is filled again.
        QCOMPARE(m.site.ports.messageBox.shown.size(), 1);
        QCOMPARE(m.site.ports.messageBox.shown.first().text,
                 QStringLiteral("1 entry cannot be read and is left out."));
        // The host log records the same warning once, in the form account|WARNING: text (product).
        QVERIFY(m.site.host->lines.contains(
            QStringLiteral("jsmith|WARNING: 1 entry cannot be read and is left out. (Vorakeep)")));
    }

    // Each row sets whether the delete button is enabled and whether the Delete key should then
    // raise a request.
    void deleteKeyOnlyWhileTheButtonIsEnabled_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("requested");
        QTest::newRow("enabled") << true << true;
        QTest::newRow("disabled") << false << false;
    }
    void deleteKeyOnlyWhileTheButtonIsEnabled() {
        QFETCH(bool, enabled);
        QFETCH(bool, requested);
        Main m;
        m.w().button(n::Command8)->setEnabled(enabled);
        // deleteRequested carries the description of the chosen entry as its first argument.
        QSignalSpy asked(&m.w().browser(), &entries::EntryBrowser::deleteRequested);
        QTest::keyClick(m.list(), Qt::Key_Delete);
        QCOMPARE(asked.size(), requested ? 1 : 0);
        if (requested)
            QCOMPARE(asked.first().first().toString(), QStringLiteral("BANK LOGIN"));
        QCOMPARE(m.items().size(), 4); // the question's default answer, No, deletes nothing
    }

    // Each row gives an entry, its category, the five captions of that category, the values shown,
    // its category picture, whether it has an equipment button and whether it is private.
    void detailsShowTheEntryUnderItsCategorysCaptions_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("equipment");
        QTest::addColumn<bool>("isPrivate");

        QTest::newRow("equipment") << "BOILER CONTROLLER"
                                   << "EQUIPMENT"
                                   << QStringList{"Equipment ID:", "Login:", "Password:", "Address:",
                                                  "Notes:"}
                                   << QStringList{"BLR-3", "operator", "Steam!42", "10.20.0.15", "Port 8080."}
                                   << "category-equipment" << true << false;
        QTest::newRow("credit card, apostrophe")
            << "OWNER'S PIN"
            << "CREDIT CARD"
            << QStringList{"Card Number:", "Expiry Date:", "Security Code:", "PIN:", "Notes:"}
            << QStringList{"Fuel Card", "4111", "12/27", "123", "Keep safe."} << "category-credit-card"
            << false << false;
        QTest::newRow("private") << "MY OWN SECRET"
                                 << "HOME"
                                 << QStringList{"Account:", "User Name:", "Password:", "Telephone:", "Notes:"}
                                 << QStringList{"", "", "", "", ""} << "category-home" << false << true;
    }
    // The fifth caption and value belong to the notes box, which is why the loop reads the notes
    // tooltip at i equal to 4.
    void detailsShowTheEntryUnderItsCategorysCaptions() {
        QFETCH(QString, item);
        QFETCH(QString, category);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, values);
        QFETCH(QString, picture);
        QFETCH(bool, equipment);
        QFETCH(bool, isPrivate);
        Main m;
        m.select(item);

        entries::DetailsPanel& d = m.details();
        QVERIFY(d.isVisible());
        QCOMPARE(d.header()->text(), item);
        QCOMPARE(d.headerShadow()->text(), item);
        QCOMPARE(d.categoryLine()->text(), category);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(d.caption(i)->text(), captions[i]);
            QCOMPARE(d.value(i), values[i]);
            QCOMPARE(i < 4 ? d.field(i)->toolTip() : d.notes()->toolTip(), captions[i]);
        }
        // The category picture is compared drawn at 96 by 48 pixels, the size the panel shows it
        // at.
        QCOMPARE(d.categoryPicture()->pixmap().toImage(), widgets::picture(picture, QSize(96, 48)).toImage());
        QCOMPARE(d.equipmentButton()->isVisible(), equipment);
        // With the equipment button shown the first value box gives up 500 twips to it, about 33
        // pixels at 96 dpi, compared to the second box's width.
        QCOMPARE(d.field(0)->width(), d.field(1)->width() - (equipment ? m.px(500) : 0));
        // Picture17 shows only for a private entry.
        QCOMPARE(m.control(n::Picture17)->isVisible(), isPrivate);
        QVERIFY(!m.control(n::Picture9)->isVisible());
        QVERIFY(!m.control(n::Picture7)->isVisible());
        // Showing an entry also records its description as the selected one in the site's state.
        QCOMPARE(m.site.st().selected.description, item);
    }

    // Stored text that looks like markup is shown as the characters it is, in the details and in the
    // editor, and a caption used as a tooltip is not drawn as markup either.
    void storedTextIsShownAsText() {
        // Makes a category whose captions hold markup and an entry whose name holds markup, so
        // every place that shows stored text is exercised.
        Main m([](test::GuiSite& site) {
            addCategory(site, QStringLiteral("MARKUP"));
            store::Database db(site.engine, store::joinPath(site.folder(), store::DataDbFile));
            // The column order matters: vkDesc is the description's caption, the four vkUDF
            // columns are the field captions, and vkImg picks the category picture by number.
            db.execute(
                QStringLiteral("Insert into CatDef (vkCat, vkDesc, vkUDF1, vkUDF2, vkUDF3, vkUDF4, vkNotes, "
                               "vkImg) values ('MARKUP', '<i>Name</i>', '<u>gen</u>-7', "
                               "'<img src=\"file:///tmp/x.png\">', 'c', 'd', 'e', 9)"));
            db.close();
            // The entry is stored as typed and listed upper case, so the select below looks for
            // "<B>MARK</B>".
            site.add({QStringLiteral("<b>Mark</b>"), QStringLiteral("MARKUP"), {}, QString()});
        });
        m.w().show();
        m.select(QStringLiteral("<B>MARK</B>"));
        entries::DetailsPanel& d = m.details();
        QCOMPARE(d.header()->text(), QStringLiteral("<B>MARK</B>"));
        // Every label that shows stored text must be plain text, so nothing inside it can be drawn
        // as markup.
        for (QLabel* l : {d.header(), d.headerShadow(), d.categoryLine(), d.caption(0), d.caption(1),
                          m.label(n::Label29), m.label(n::Label42)})
            QCOMPARE(l->textFormat(), Qt::PlainText);
        // A caption is the stored text with a colon added.
        QCOMPARE(d.caption(0)->text(), QStringLiteral("<u>gen</u>-7:"));
        QCOMPARE(shownToolTip(d.field(0)->toolTip()), QStringLiteral("<u>gen</u>-7:"));
        QCOMPARE(shownToolTip(d.field(1)->toolTip()), QStringLiteral("<img src=\"file:///tmp/x.png\">:"));

        // Runs when the editor opens and checks its captions the same way as the details.
        m.site.ports.modal.callbacks.append([](QDialog& dialog) {
            auto* editor = qobject_cast<entries::EntryEditor*>(&dialog);
            QVERIFY(editor);
            QCOMPARE(editor->caption(0)->text(), QStringLiteral("<u>gen</u>-7:"));
            QCOMPARE(editor->caption(0)->textFormat(), Qt::PlainText);
            QCOMPARE(editor->descriptionCaption()->textFormat(), Qt::PlainText);
            QCOMPARE(shownToolTip(editor->field(0)->toolTip()), QStringLiteral("<u>gen</u>-7:"));
        });
        QTest::mouseClick(m.w().button(n::Command11), Qt::LeftButton);
        // The modal log holds exactly the editor's window name, which proves the callback above
        // was called.
        QCOMPARE(m.site.ports.modal.ran, QStringList{QStringLiteral("frmEntry")});
    }

    // The equipment button belongs to the entry shown: the next entry without one hides it and
    // gives the first box back its full width.
    void equipmentButtonGoesWithTheNextEntry() {
        Main m;
        m.select(QStringLiteral("BOILER CONTROLLER"));
        QVERIFY(m.details().equipmentButton()->isVisible());
        m.select(QStringLiteral("BANK LOGIN"));
        QVERIFY(!m.details().equipmentButton()->isVisible());
        QCOMPARE(m.details().field(0)->width(), m.details().field(1)->width());
    }

    // The bank entry is the first written, key 1, so it alone has an attachment.
    void attachmentsButtonTellsWhetherThereAreAny() {
        Main m([](test::GuiSite& site) {
            site.addAttachment(1); // Bank Login was written first
        });
        QAbstractButton* button = m.w().button(n::Command13);
        m.select(QStringLiteral("BANK LOGIN"));
        // The icon differs between an entry with attachments and one without, and is compared as
        // drawn images.
        QCOMPARE(iconImage(button->icon()), iconImage(widgets::icon("attachments")));
        m.select(QStringLiteral("OWNER'S PIN"));
        QCOMPARE(iconImage(button->icon()), iconImage(widgets::icon("attachments-none")));
    }

    // The query fails only while the PIN entry is shown.
    void failingDetailsKeepThePanelHiddenAndTheBusyPicture() {
        Main m;
        m.site.failNth(1, {QStringLiteral("query")});
        m.select(QStringLiteral("OWNER'S PIN"));
        m.site.failNth(0);
        // The failure is told with code VK214, and the panel stays hidden with the busy picture
        // showing instead.
        QCOMPARE(m.site.ports.messageBox.shown.first().title, QStringLiteral("VK214 : Retrieval Error"));
        QVERIFY(!m.details().isVisible());
        QVERIFY(m.control(n::Picture9)->isVisible());
        // No entry counts as selected after the failed read.
        QVERIFY(!m.site.st().selected.valid());

        // A later entry that reads well clears the failure's state.
        m.select(QStringLiteral("BANK LOGIN"));
        QVERIFY(m.details().isVisible());
        QVERIFY(!m.control(n::Picture9)->isVisible());
    }

    // Each row sets the console's date picture and the date expected for the PIN entry's last
    // change; the picture's letters are matched regardless of case.
    void lastChangeLineUsesTheConsolesDatePicture_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("shown");
        QTest::newRow("day first") << "DD/MM/YYYY"
                                   << "14/03/2015";
        QTest::newRow("month first") << "MM/dd/yyyy"
                                     << "03/14/2015";
    }
    void lastChangeLineUsesTheConsolesDatePicture() {
        QFETCH(QString, picture);
        QFETCH(QString, shown);
        // text[10] of the console flags is the date picture, set before the window fills.
        Main m([&](test::GuiSite& site) { site.st().console.flags.text[10] = picture; });
        m.select(QStringLiteral("OWNER'S PIN"));
        QCOMPARE(m.label(n::Label29)->text(), shown);
        // Label42 shows the account of the last change.
        QCOMPARE(m.label(n::Label42)->text(), QStringLiteral("jsmith"));

        // A new fill empties the line until an entry is shown again.
        m.w().browser().setBackupShown(true);
        m.choose(QStringLiteral("WEB SITE"));
        QVERIFY(m.label(n::Label29)->text().isEmpty());
        QVERIFY(m.label(n::Label42)->text().isEmpty());
    }

    // Discreet and hidden modes exclude each other; each change is stored under the registry key
    // as "1" or "0", and the guard returns to Idle once the switching is done.
    void displayModesSwitchWithTheGuard() {
        Main m;
        test::MemorySettings& settings = m.site.ports.settings;
        auto stored = [&](const QString& name) { return settings.read(RegistryKeyPath, name).toString(); };
        QCheckBox& discreet = m.w().discreetBox();
        QCheckBox& hide = m.w().hideBox();

        discreet.click();
        QVERIFY(discreet.isChecked());
        // The colour of the values tells the mode, and it carries over to the next entry shown.
        QCOMPARE(m.details().valueColour(), entries::DetailsPanel::DiscreetColour);
        QCOMPARE(stored("VK_Discreet"), QStringLiteral("1"));
        QCOMPARE(stored("VK_Hide"), QStringLiteral("0"));

        // The mode survives the display of another entry.
        m.select(QStringLiteral("OWNER'S PIN"));
        QCOMPARE(m.details().field(1)->palette().color(QPalette::Text),
                 entries::DetailsPanel::DiscreetColour);

        hide.click();
        QVERIFY(hide.isChecked());
        QVERIFY(!discreet.isChecked());
        QCOMPARE(m.details().valueColour(), entries::DetailsPanel::HiddenColour);
        // In hidden mode the notes' background stays white.
        QCOMPARE(m.details().notes()->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(stored("VK_Discreet"), QStringLiteral("0"));
        QCOMPARE(stored("VK_Hide"), QStringLiteral("1"));
        // Hidden, the boxes still hold the values.
        QCOMPARE(m.details().value(0), QStringLiteral("Fuel Card"));

        hide.click();
        QVERIFY(!hide.isChecked());
        QVERIFY(!discreet.isChecked());
        QCOMPARE(m.details().valueColour(), entries::DetailsPanel::NormalColour);
        QCOMPARE(stored("VK_Hide"), QStringLiteral("0"));
        // A guard other than Idle after the last click would mean a switch was still in progress.
        QCOMPARE(m.w().displayMode().guard(), int(entries::DisplayModeSwitch::Idle));
    }

    // Focus moves only in an active window, so the window is activated and waited on first.
    void enterMovesToTheNextValueBox() {
        Main m;
        m.w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m.w()));
        entries::DetailsPanel& d = m.details();
        for (int i = 0; i < 4; ++i) {
            d.field(i)->setFocus();
            QTest::keyClick(d.field(i), Qt::Key_Return);
            // Return in the fourth box moves focus to the notes box, which is not one of the four
            // fields.
            QWidget* next = i < 3 ? static_cast<QWidget*>(d.field(i + 1)) : d.notes();
            QVERIFY2(next->hasFocus(), qPrintable(QString::number(i)));
        }
    }

    // Builds the window straight on a site with no Main fixture and never shows it, so the
    // design's frame sizes are used.
    void layoutAtTheDesignedSize() {
        // Before it is first shown the window system tells nothing about the frame: the design's
        // borders and caption bar stand in, and every control lands where it was designed.
        test::GuiSite site;
        MainWindow w(site.st());
        auto px = [](int twips) { return widgets::twipsToPixels(twips, 96); };
        const QSize client = entries::MainLayoutApplier::designClientSize(site.ports.screen.m);
        QCOMPARE(w.size(), client);
        // At 96 dpi the designed client area is 911 by 565 pixels.
        QCOMPARE(client, QSize(911, 565));
        // Centred on the 1024 x 768 screen: the outer window is 919 x 596 pixels.
        QCOMPARE(w.pos(), QPoint((1024 - 919) / 2, (768 - 596) / 2));
        // The help button lands at 13005 twips, 867 pixels, and is 580 by 480 twips.
        QCOMPARE(w.button(n::Command22)->geometry(), QRect(px(13005), px(7955), px(580), px(480)));
        // Buttons are 675 twips apart: five steps left of help is 9630 twips, 642 pixels.
        QCOMPARE(w.button(n::Command26)->x(), px(13005 - 5 * 675));
        // The left group starts at 135 twips; five steps along is 3510 twips, 234 pixels.
        QCOMPARE(w.button(n::Command16)->x(), px(135 + 5 * 675));
        // 13785 twips is the 919-pixel outer width, so the logo is placed from the outer right
        // edge, at 10830 twips, 722 pixels.
        QCOMPARE(test::child<QWidget>(w, n::Picture3)->x(), px(13785 - 2955));
        // The work area is the outer width less 280 twips, 13505 twips, about 900 pixels.
        QCOMPARE(test::child<QWidget>(w, n::Picture1)->width(), px(13785 - 280));
        QCOMPARE(test::child<QWidget>(w, n::Picture4)->width(), px(4187));
        QCOMPARE(test::child<QWidget>(w, n::Picture5)->x(), px(4382));
    }

    // At 1250 by 900 the list box takes 31 percent of the work area, and the details fill the
    // rest, 75 twips after the list and 125 twips short of the right edge.
    void layoutFollowsTheWindowsSize() {
        Main m;
        m.w().resize(1250, 900);
        QWidget* work = m.control(n::Picture1);
        QWidget* box = m.control(n::Picture4);
        QWidget* details = m.control(n::Picture5);
        QVERIFY(qAbs(box->width() - qRound(0.31 * work->width())) <= 1);
        QVERIFY(qAbs(details->x() - (box->x() + box->width() + m.px(75))) <= 1);
        QVERIFY(qAbs(details->x() + details->width() - (work->width() - m.px(125))) <= 1);
        // The button row sits at the bottom, the right group at the right edge: with the frame's
        // width F in twips, the help button's left edge is SW + F - 780 and the row's top SH + F - 640.
        const int frame = 15 * (m.w().frameGeometry().width() - m.w().width());
        QPushButton* help = m.w().button(n::Command22);
        QVERIFY(qAbs(help->y() - m.px(900 * 15 + frame - 640, true)) <= 1);
        QVERIFY(qAbs(help->x() - m.px(1250 * 15 + frame - 780)) <= 1);
        // The exit button keeps its designed 135 twips from the left and shares the help button's
        // row.
        QCOMPARE(m.w().button(n::Command2)->x(), m.px(135));
        QCOMPARE(m.w().button(n::Command2)->y(), help->y());
        // The check boxes stay under the details panel.
        QCOMPARE(m.w().discreetBox().x(), details->x());
        QVERIFY(m.w().discreetBox().y() > details->y() + details->height());
    }

    // Maximising is asynchronous, so QTRY waits for both the state and a new size before any
    // geometry is read.
    void layoutWhenMaximised() {
        Main m;
        const QSize before = m.w().size();
        m.w().showMaximized();
        QTRY_VERIFY(m.w().isMaximized());
        QTRY_VERIFY(m.w().size() != before);
        QWidget* work = m.control(n::Picture1);
        QWidget* box = m.control(n::Picture4);
        QWidget* details = m.control(n::Picture5);
        // The list takes 31 percent of the work area, the details the rest, the work area the window's width.
        QVERIFY(qAbs(work->width() -
                     (m.w().width() - m.px(280) + (m.w().frameGeometry().width() - m.w().width()))) <= 1);
        QVERIFY(qAbs(box->width() - qRound(0.31 * work->width())) <= 1);
        QVERIFY(qAbs(details->x() + details->width() - (work->width() - m.px(125))) <= 1);
        // The right group follows the right edge, the left group keeps its places, the row stays at the
        // bottom.
        QPushButton* help = m.w().button(n::Command22);
        QVERIFY(help->x() + help->width() <= m.w().width());
        // The help button stays within 400 twips of the right edge, and the search button one
        // 675-twip step to its left.
        QVERIFY(m.w().width() - (help->x() + help->width()) < m.px(400));
        QCOMPARE(m.w().button(n::Command3)->x(), help->x() - m.px(675));
        QCOMPARE(m.w().button(n::Command2)->x(), m.px(135));
        QVERIFY(help->y() + help->height() <= m.w().height());
        // The button row stays within 400 twips of the bottom.
        QVERIFY(m.w().height() - (help->y() + help->height()) < m.px(400, true));
    }

    // At 120 dpi a pixel is 12 twips, so the design's 13665 by 8475 twips become about 1139 by 706
    // pixels, and the fonts step down to 8 points.
    void layoutWithLargeFonts() {
        test::GuiSite site;
        site.ports.screen.m.logicalDpiX = 120;
        site.ports.screen.m.logicalDpiY = 120;
        site.ports.screen.m.widthPixels = 1280;
        site.ports.screen.m.heightPixels = 1024;
        MainWindow w(site.st());
        auto px = [](int twips) { return widgets::twipsToPixels(twips, 120); };
        QCOMPARE(w.size(), QSize(px(13665), px(8475)));
        // The outer width in twips is the client width times 12, the twips per pixel at this dpi,
        // plus the design's frame width.
        const int outerWidth = w.width() * 12 + entries::MainLayoutApplier::DesignFrameWidthTwips;
        // The logo sits 2500 twips in from the outer right edge and 200 twips down.
        QCOMPARE(test::child<QWidget>(w, n::Picture3)->pos(), QPoint(px(outerWidth - 2500), px(200)));
        // Designed tops of the five copy pictures, in twips, one per value box, the notes' last.
        const int tops[5] = {795, 1390, 1965, 2550, 3090};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(w.details().copyPicture(i)->y(), px(tops[i]));
        QCOMPARE(test::child<QWidget>(w, n::Label12)->font().pointSizeF(), 8.0);
        QCOMPARE(w.discreetBox().font().pointSizeF(), 8.0);
        QCOMPARE(w.hideBox().font().pointSizeF(), 8.0);
        QCOMPARE(w.details().categoryLine()->y(), px(470));
    }

    // The window is shown so clicks reach the buttons; each button should reach its own port.
    void shellButtonsReachTheShell() {
        Main m;
        m.w().show();
        QTest::mouseClick(m.w().button(n::Command22), Qt::LeftButton);
        // Help opens the admin help file in the site folder's helpVK directory.
        QCOMPARE(m.site.ports.shell.opened, QStringList{m.site.folder() + "/helpVK/vkhelpadmin.pdf"});

        QTest::mouseClick(m.control(n::Picture3), Qt::LeftButton);
        QCOMPARE(m.site.ports.modal.ran, QStringList{names::frmAbout::Window});

        // The host throws on the calendar call, and the failure should come back as a message
        // instead of ending the run.
        m.site.host->failOn = [](const QString& call) {
            if (call == QStringLiteral("gLoadCal"))
                throw Failure(QStringLiteral("zuvolib"), 438, QStringLiteral("Calendar failed"));
        };
        QTest::mouseClick(m.w().button(n::Command26), Qt::LeftButton);
        QCOMPARE(m.site.ports.messageBox.shown.last().title, QStringLiteral("VK700 : DLL Call Failure"));

        // Locking to the tray hides the window and shows the icon, and leaves the process running.
        QTest::mouseClick(m.w().button(n::Command6), Qt::LeftButton);
        QVERIFY(!m.w().isVisible());
        QVERIFY(m.w().shell().trayIconVisible());
        QVERIFY(!m.site.ports.process.ended());
    }

    // Three ways out: the exit button, closing the window, and shutdown from the tray's menu.
    void everyWayOutRemovesTheIconAndEndsTheProcess_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("exit button") << "exit";
        QTest::newRow("closing the window") << "close";
        QTest::newRow("tray menu") << "shutdown";
    }
    void everyWayOutRemovesTheIconAndEndsTheProcess() {
        QFETCH(QString, way);
        Main m;
        // The tray icon is shown first so that each way out is seen to remove it.
        m.w().shell().lockToTray();
        QVERIFY(m.w().shell().trayIconVisible());
        // The first two ways need the window on screen; shutdown works with it hidden.
        if (way == "exit") {
            m.w().show();
            QTest::mouseClick(m.w().button(n::Command2), Qt::LeftButton);
        } else if (way == "close") {
            m.w().show();
            m.w().close();
        } else {
            m.w().shell().shutdown();
        }
        QVERIFY(m.site.ports.process.ended());
        QVERIFY(!m.w().shell().trayIconVisible());
    }

    // The window is destroyed when the process winds down; destruction releases (the tray icon goes) and
    // leaves ending the process to the shut-down paths.
    void destroyingTheWindowDoesNotEndTheProcess() {
        // The window lives only inside the first block, so its destructor runs with the tray icon
        // showing.
        test::GuiSite site;
        {
            MainWindow w(site.st());
            w.show();
            w.shell().lockToTray();
            QVERIFY(w.shell().trayIconVisible());
        }
        {
            // A plugin folder that does not exist leaves the process with nothing to load, so only
            // the main window's start-up runs.
            AddinProcess process(site.ports.ports(), site.folder(), QStringLiteral("/nonexistent-plugins"));
            process.enableMainWindow();
            process.clsMain().M_Execute();
            QVERIFY(process.mainWindow());
        }
        // Neither destroying the window nor destroying the process marked the process as ended.
        QVERIFY(!site.ports.process.ended());
    }

    // Without a notification area the window stays, and the unlock page takes the place of its contents.
    void lockWithoutNotificationAreaHidesTheContents() {
        // item[5] of the console user is the login password the unlock page checks.
        Main m([](test::GuiSite& site) { site.st().console.user.item[5] = QStringLiteral("OPEN"); });
        // With no notification area, locking keeps the window on screen instead of hiding it to a
        // tray icon.
        m.site.ports.tray.present = false;
        m.w().show();
        m.w().activateWindow();
        // The page's focus asserts need the window active before the lock.
        QVERIFY(QTest::qWaitForWindowActive(&m.w()));
        UnlockPage& page = m.w().unlockPage();
        QVERIFY(!page.isVisible());
        QTest::mouseClick(m.w().button(n::Command6), Qt::LeftButton);

        QVERIFY(m.w().isVisible());
        QVERIFY(m.w().lockedInPlace());
        QVERIFY(!m.w().shell().trayIconVisible());
        QVERIFY(page.isVisible());
        // The page covers the window's whole client rectangle.
        QCOMPARE(page.geometry(), m.w().rect());
        // Nothing of an entry is on screen: the contents are hidden, not covered.
        for (n::Name name : {n::Contents, n::Picture1, n::List1, n::Picture5, n::Combo1, n::Label35,
                             n::Label29, n::Label42, n::Text1, n::Text3, n::Text5, n::Command2})
            QVERIFY2(!m.control(name)->isVisible(), name.data());
        QCOMPARE(page.prompt()->text(),
                 QStringLiteral("Vorakeep is locked. Type your login password to unlock it."));
        QCOMPARE(page.prompt()->objectName(), n::UnlockPrompt);
        // Focus arrives asynchronously after the page is shown, so QTRY polls for it.
        QTRY_VERIFY(page.passwordBox()->hasFocus());
        QCOMPARE(page.passwordBox()->echoMode(), QLineEdit::Password);
        QVERIFY(!page.error()->isVisible());

        // A wrong password is told on the page, which keeps the window locked.
        QTest::keyClicks(page.passwordBox(), QStringLiteral("shut"));
        QTest::keyClick(page.passwordBox(), Qt::Key_Return);
        QVERIFY(m.w().lockedInPlace());
        QVERIFY(page.error()->isVisible());
        QCOMPARE(page.error()->text(), QStringLiteral("The password is not correct."));
        // The password box is emptied after a wrong try.
        QVERIFY(page.passwordBox()->text().isEmpty());
        QVERIFY(!m.details().isVisible());

        // The right one brings the contents back as they were.
        QTest::keyClicks(page.passwordBox(), QStringLiteral("open"));
        // Typed "open" unlocks against stored "OPEN": typed text is compared upper case.
        QTest::keyClick(page.passwordBox(), Qt::Key_Return);
        QVERIFY(!m.w().lockedInPlace());
        QVERIFY(!page.isVisible());
        QVERIFY(m.list()->isVisible());
        QVERIFY(m.details().isVisible());
        QCOMPARE(m.details().header()->text(), QStringLiteral("BANK LOGIN"));
        // Unlocking shows no message box, and the process keeps running.
        QVERIFY(m.site.ports.messageBox.shown.isEmpty());
        QVERIFY(!m.site.ports.process.ended());

        // The next lock starts afresh: an empty box and no message from the last one.
        QTest::mouseClick(m.w().button(n::Command6), Qt::LeftButton);
        // The page's error and box from the last lock are both reset.
        QVERIFY(m.w().lockedInPlace());
        QVERIFY(!page.error()->isVisible());
        QVERIFY(page.passwordBox()->text().isEmpty());
    }

    // The page checks as frmLogin does; Enter and the Unlock button do the same.
    void unlockPageUsesTheLoginCheck_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<bool>("unlocks");
        QTest::newRow("lower case with blanks, Enter") << "OPEN"
                                                       << " open " << false << true;
        QTest::newRow("lower case with blanks, button") << "OPEN"
                                                        << " open " << true << true;
        QTest::newRow("wrong, button") << "OPEN"
                                       << "opne" << true << false;
        QTest::newRow("nothing typed") << "OPEN"
                                       << "" << false << false;
        QTest::newRow("stored lower case, typed alike") << "Open"
                                                        << "Open" << false << false;
    }
    void unlockPageUsesTheLoginCheck() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, byButton);
        QFETCH(bool, unlocks);
        Main m([&](test::GuiSite& site) { site.st().console.user.item[5] = stored; });
        // With no tray, lockToTray locks in place and shows the page.
        m.site.ports.tray.present = false;
        m.w().show();
        m.w().shell().lockToTray();
        UnlockPage& page = m.w().unlockPage();
        QTest::keyClicks(page.passwordBox(), typed);
        if (byButton)
            QTest::mouseClick(page.unlockButton(), Qt::LeftButton);
        else
            QTest::keyClick(page.passwordBox(), Qt::Key_Enter);
        QCOMPARE(m.w().lockedInPlace(), !unlocks);
        QCOMPARE(m.details().isVisible(), unlocks);
        QCOMPARE(page.error()->isVisible(), !unlocks);
        // Every row, right or wrong, leaves the password box empty.
        QVERIFY(page.passwordBox()->text().isEmpty());
    }

    // Without a login password a click on the tray icon restores at once; here the Unlock button does.
    void unlockPageWithoutPasswordNeedsOnlyTheButton() {
        // A password of only blanks counts as none once trimmed, so no password is asked for.
        Main m([](test::GuiSite& site) { site.st().console.user.item[5] = QStringLiteral("  "); });
        m.site.ports.tray.present = false;
        m.w().show();
        m.w().shell().lockToTray();
        UnlockPage& page = m.w().unlockPage();
        QVERIFY(m.w().lockedInPlace());
        QCOMPARE(page.prompt()->text(), QStringLiteral("Vorakeep is locked. Click Unlock to open it."));
        QVERIFY(!page.passwordBox()->isVisible());
        // The Unlock button takes the focus, since there is no box to type in.
        QTRY_VERIFY(page.unlockButton()->hasFocus());
        QTest::mouseClick(page.unlockButton(), Qt::LeftButton);
        QVERIFY(!m.w().lockedInPlace());
        QVERIFY(m.details().isVisible());
    }

    // The console may start the add-in again while the window is locked in place: it stays locked.
    void startupAgainKeepsTheWindowLockedInPlace() {
        // A console call can start the add-in again with an entry to show while the window is
        // locked in place.
        Main m([](test::GuiSite& site) { site.st().console.user.item[5] = QStringLiteral("OPEN"); });
        m.site.ports.tray.present = false;
        m.w().shell().lockToTray();
        // The pending item is lower case and still picks out the upper-case entry, so this lookup
        // ignores case.
        m.site.st().pendingItem = QStringLiteral("boiler controller");
        StartupSequence(m.site.st(), m.w()).run();
        QVERIFY(m.w().isVisible());
        QVERIFY(m.w().lockedInPlace());
        // The entry is selected in the state, yet neither the list nor the details come on screen
        // while locked.
        QCOMPARE(m.site.st().selected.description, QStringLiteral("BOILER CONTROLLER"));
        QVERIFY(!m.details().isVisible());
        QVERIFY(!m.list()->isVisible());
    }

    // A button the window lacks is a fault of the caller: an assertion in debug builds; released builds
    // hand out a button on no window, so the caller's next call is harmless.
    void missingButtonIsNeverNull() {
#if !defined(QT_NO_DEBUG) || defined(QT_FORCE_ASSERTS)
        // Debug builds and builds with forced asserts assert on a missing button, so there is
        // nothing to check there.
        QSKIP("a missing button asserts where assertions are on (debug and hardened builds)");
#else
        Main m;
        // The critical message must be emitted with exactly this text, or ignoreMessage fails the
        // test.
        QTest::ignoreMessage(QtCriticalMsg, "frmMain has no button Command99");
        QPushButton* missing = m.w().button(QStringLiteral("Command99"));
        QVERIFY(missing);
        // The button handed out has no place on the window.
        QVERIFY(!m.w().isAncestorOf(missing));
        missing->setEnabled(false);
        missing->show();
        QVERIFY(!missing->isVisible());
        QVERIFY(m.w().button(n::Command10)->isEnabled());
#endif
    }

    // Every control the layout rules place is on the window, under the parent they place it in; a name
    // that is not one of the window's controls is an error.
    void everyPlaceOfTheLayoutHasItsControl() {
        // Built without showing, which is enough for the layout's map of places.
        test::GuiSite site;
        MainWindow w(site.st());
        const entries::MainLayoutApplier& layout = w.layoutApplier();
        const QStringList placed = layout.places().keys();
        // Both key lists come from maps kept in order, so equal lists mean the same names in the
        // same order.
        QCOMPARE(placed, entries::designGeometry().keys());
        for (const QString& name : placed) {
            QWidget* control = layout.control(name);
            QVERIFY2(control, qPrintable(name));
            QCOMPARE(control->objectName(), name);
            const QString parent = entries::parentOf(name);
            // A name placed directly on the window is parented to the Contents widget, not the
            // window itself.
            QCOMPARE(control->parentWidget()->objectName(),
                     parent == n::Window ? QString(n::Contents) : parent);
        }
        // Asking for a name with no control is a logic error thrown, not a null returned.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, layout.control(QStringLiteral("Command99")));
    }

    // Typing in the list chooses the next item that starts with the letters typed, as before.
    void typingInTheListChoosesByFirstLetters_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("first letter") << "m"
                                      << "MY OWN SECRET";
        QTest::newRow("two letters") << "bo"
                                     << "BOILER CONTROLLER";
        QTest::newRow("accented") << "caf"
                                  << "CAFÉ MENU";
    }
    void typingInTheListChoosesByFirstLetters() {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        // The second argument to Main is passed as true here and in the other slots that depend on
        // the chosen row or on focus.
        Main m(withCafe, true);
        QTest::keyClicks(m.list(), typed);
        QCOMPARE(m.w().listPanel().currentText(), chosen);
        QCOMPARE(m.details().header()->text(), chosen);
    }

    // Arrow keys move the choice; a double click on an item leaves it chosen and opens nothing.
    void keysAndDoubleClickKeepWorking() {
        Main m(withCafe, true);
        // The list starts on row 0, BANK LOGIN.
        QCOMPARE(m.list()->currentRow(), 0);
        // Sorted, the five items are BANK LOGIN, BOILER CONTROLLER, CAFÉ MENU, MY OWN SECRET and
        // OWNER'S PIN, so two steps down land on row 2.
        QTest::keyClick(m.list(), Qt::Key_Down);
        QTest::keyClick(m.list(), Qt::Key_Down);
        QCOMPARE(m.w().listPanel().currentText(), QStringLiteral("CAFÉ MENU"));
        QTest::keyClick(m.list(), Qt::Key_End);
        QCOMPARE(m.w().listPanel().currentText(), QStringLiteral("OWNER'S PIN"));
        QCOMPARE(m.details().header()->text(), QStringLiteral("OWNER'S PIN"));
        // Row 1, BOILER CONTROLLER, is clicked and then double-clicked at the centre of its
        // rectangle.
        const QRect second = m.list()->visualRect(m.list()->model()->index(1, 0));
        QTest::mouseClick(m.list()->viewport(), Qt::LeftButton, {}, second.center());
        QTest::mouseDClick(m.list()->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(m.w().listPanel().currentText(), QStringLiteral("BOILER CONTROLLER"));
        QCOMPARE(m.details().header()->text(), QStringLiteral("BOILER CONTROLLER"));
        // No callback was queued, and the queue is still empty at the end.
        QVERIFY(m.site.ports.modal.callbacks.isEmpty());
    }

    // The filter box narrows the listed entries as the user types, from what is already listed.
    void filterBoxNarrowsTheList_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("part of a word") << "ank" << QStringList{"BANK LOGIN"};
        QTest::newRow("letter case ignored") << "own" << QStringList{"MY OWN SECRET", "OWNER'S PIN"};
        QTest::newRow("apostrophe and space") << "er's p" << QStringList{"OWNER'S PIN"};
        QTest::newRow("accent in either case") << "é" << QStringList{"CAFÉ MENU"};
        QTest::newRow("accents as typed") << "cafe" << QStringList{};
        QTest::newRow("nothing matches") << "zz" << QStringList{};
    }
    void filterBoxNarrowsTheList() {
        QFETCH(QString, typed);
        QFETCH(QStringList, items);
        Main m(withCafe);
        // Filtering works on the items already listed, so the host decodes nothing more.
        const int decoded = m.site.host->decodeCalls;
        typeInto(m.filterBox(), typed);
        QCOMPARE(m.items(), items);
        // While filtered, the count reads "shown of listed".
        QCOMPARE(m.label(n::Label35)->text(), QStringLiteral("%1 of 5").arg(items.size()));
        // Nothing is read again for a keystroke.
        QCOMPARE(m.site.host->decodeCalls.load(), decoded);
    }

    // Each keystroke shows what the whole text matches, whether it adds to the text or takes from it.
    void filterFollowsEveryKeystroke() {
        Main m(withCafe);
        const QStringList typed = {"o", "ow", "own", "owne", "own", "ow"};
        // "o" matches every entry but CAFÉ MENU, and "owne" matches only OWNER'S PIN.
        const QList<QStringList> shown = {{"BANK LOGIN", "BOILER CONTROLLER", "MY OWN SECRET", "OWNER'S PIN"},
                                          {"MY OWN SECRET", "OWNER'S PIN"},
                                          {"MY OWN SECRET", "OWNER'S PIN"},
                                          {"OWNER'S PIN"},
                                          {"MY OWN SECRET", "OWNER'S PIN"},
                                          {"MY OWN SECRET", "OWNER'S PIN"}};
        for (qsizetype i = 0; i < typed.size(); ++i) {
            // A shorter target string means one letter is taken off with Backspace; otherwise its
            // last letter is typed.
            if (i > 0 && typed[i].size() < typed[i - 1].size())
                QTest::keyClick(m.filterBox(), Qt::Key_Backspace);
            else
                QTest::keyClick(m.filterBox(), typed[i].back().toLatin1());
            QCOMPARE(m.filterBox()->text(), typed[i]);
            QCOMPARE(m.items(), shown[i]);
        }
    }

    // Escape empties the box and lists all five entries again.
    void escapeEmptiesTheFilterBox() {
        Main m(withCafe);
        QTest::keyClicks(m.filterBox(), QStringLiteral("bank"));
        QCOMPARE(m.items().size(), 1);
        QTest::keyClick(m.filterBox(), Qt::Key_Escape);
        QVERIFY(m.filterBox()->text().isEmpty());
        QCOMPARE(m.items().size(), 5);
        // With no filter the count is back to a bare number, without "of".
        QCOMPARE(m.label(n::Label35)->text(), QStringLiteral("5"));
    }

    // Ctrl+F works only while the window is active, so it is activated and waited on first.
    void findKeyFocusesTheFilterBox() {
        Main m({}, true);
        m.w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m.w()));
        m.list()->setFocus();
        QTest::keyClick(m.list(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(m.filterBox()->hasFocus());
        // The box is above the list's lines, inside its frame.
        QVERIFY(m.filterBox()->isVisible());
        // The list's lines start below the filter box, so the box hides none of them.
        QVERIFY(m.list()->viewport()->geometry().top() >= m.filterBox()->geometry().bottom());
    }

    // Another category starts without the filter; the same category filled again (after a save) keeps it.
    void categoryChangeEmptiesTheFilterBox() {
        Main m(withCafe);
        QTest::keyClicks(m.filterBox(), QStringLiteral("o"));
        QCOMPARE(m.label(n::Label35)->text(), QStringLiteral("4 of 5"));
        // A new category empties the filter box, and the count is a bare "1" again.
        m.choose(QStringLiteral("WEB SITE"));
        QVERIFY(m.filterBox()->text().isEmpty());
        QCOMPARE(m.items(), QStringList{"BANK LOGIN"});
        QCOMPARE(m.label(n::Label35)->text(), QStringLiteral("1"));

        QTest::keyClicks(m.filterBox(), QStringLiteral("zz"));
        // Choosing the same category again refills it and keeps "zz", so the count reads "0 of 1".
        m.choose(QStringLiteral("WEB SITE"));
        QCOMPARE(m.filterBox()->text(), QStringLiteral("zz"));
        QCOMPARE(m.items(), QStringList{});
        QCOMPARE(m.label(n::Label35)->text(), QStringLiteral("0 of 1"));
    }

    // The chosen entry stays chosen while the filter shows it; once hidden, its details go too.
    void filterKeepsTheChosenEntryWhileShown() {
        Main m(withCafe, true);
        m.select(QStringLiteral("BOILER CONTROLLER"));
        const std::optional<qint64> chosen = m.w().listPanel().currentKey();
        QVERIFY(chosen);
        // "ol" matches only BOILER CONTROLLER, through CONTROLLER.
        QTest::keyClicks(m.filterBox(), QStringLiteral("ol"));
        QCOMPARE(m.items(), (QStringList{"BOILER CONTROLLER"}));
        QCOMPARE(m.w().listPanel().currentKey(), chosen);
        QVERIFY(m.details().isVisible());
        QCOMPARE(m.details().header()->text(), QStringLiteral("BOILER CONTROLLER"));

        m.filterBox()->clear();
        // "bank" hides the chosen entry, so nothing is chosen, the details go and the empty-list
        // picture shows.
        QTest::keyClicks(m.filterBox(), QStringLiteral("bank"));
        QCOMPARE(m.w().listPanel().currentKey(), std::nullopt);
        QVERIFY(!m.details().isVisible());
        QVERIFY(m.control(n::Picture7)->isVisible());
        // Choosing what is shown shows it again.
        m.list()->setCurrentRow(0);
        QCOMPARE(m.details().header()->text(), QStringLiteral("BANK LOGIN"));
        QVERIFY(m.details().isVisible());
    }

    // An entry the filter hid is chosen again, with its details, once the filter shows it again,
    // unless another entry was chosen meanwhile.
    void clearingTheFilterChoosesTheHiddenEntryAgain_data() {
        QTest::addColumn<bool>("chooseAnother");
        QTest::addColumn<QString>("chosenAfter");
        QTest::newRow("nothing chosen meanwhile") << false << QStringLiteral("BOILER CONTROLLER");
        QTest::newRow("another chosen meanwhile") << true << QStringLiteral("BANK LOGIN");
    }
    void clearingTheFilterChoosesTheHiddenEntryAgain() {
        QFETCH(bool, chooseAnother);
        QFETCH(QString, chosenAfter);
        Main m(withCafe, true);
        m.select(QStringLiteral("BOILER CONTROLLER"));
        QTest::keyClicks(m.filterBox(), QStringLiteral("bank"));
        QVERIFY(!m.details().isVisible());
        if (chooseAnother)
            m.list()->setCurrentRow(0);
        QTest::keyClick(m.filterBox(), Qt::Key_Escape);
        QVERIFY(m.filterBox()->text().isEmpty());
        QCOMPARE(m.w().listPanel().currentText(), chosenAfter);
        QVERIFY(m.details().isVisible());
        QCOMPARE(m.details().header()->text(), chosenAfter);
    }

    // The search chooses an entry the filter hides: the filter gives way.
    void choosingAHiddenEntryEmptiesTheFilterBox() {
        Main m(withCafe, true);
        const qint64 pin = m.keyOf(QStringLiteral("OWNER'S PIN"));
        QTest::keyClicks(m.filterBox(), QStringLiteral("bank"));
        // The entry is hidden by the filter, so choosing it empties the box and brings back all
        // five.
        m.w().listPanel().choose(pin, QStringLiteral("OWNER'S PIN"), Qt::CaseSensitive);
        QVERIFY(m.filterBox()->text().isEmpty());
        QCOMPARE(m.items().size(), 5);
        QCOMPARE(m.label(n::Label35)->text(), QStringLiteral("5"));
        QCOMPARE(m.w().listPanel().currentKey(), std::optional<qint64>(pin));
        QCOMPARE(m.details().header()->text(), QStringLiteral("OWNER'S PIN"));
    }

    // Saving an entry refills the list: it stays scrolled where it was, the saved entry chosen by its key.
    void refillAfterASaveKeepsTheScrollPosition() {
        // The setup adds 120 entries, "Entry 000" to "Entry 119", as arg pads i to three digits
        // with zeros, so the list is long enough to scroll.
        Main m(
            [](test::GuiSite& site) {
                for (int i = 0; i < 120; ++i)
                    site.add({QStringLiteral("Entry %1").arg(i, 3, 10, QLatin1Char('0')),
                              QStringLiteral("HOME"),
                              {QStringLiteral("f")},
                              {}});
            },
            true);
        // Scrolling needs the list laid out on screen, so the test waits for the window to be
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&m.w()));
        m.list()->verticalScrollBar()->setValue(60);
        // The value actually set is read back, since the scroll bar may clamp the 60 asked for.
        const int top = m.list()->verticalScrollBar()->value();
        QVERIFY(top > 0);
        // A line in sight, a few lines under the top.
        const QString wanted = m.list()->item(top + 3).text();
        m.select(wanted);
        const std::optional<qint64> key = m.w().listPanel().currentKey();
        // Choosing an item that is already in sight does not scroll the list.
        QCOMPARE(m.list()->verticalScrollBar()->value(), top);

        // The editor is answered by clicking Command21, saving the entry unchanged.
        m.site.ports.modal.callbacks.append([&](QDialog& d) {
            QTest::mouseClick(test::child<QPushButton>(d, QStringLiteral("Command21")), Qt::LeftButton);
        });
        QTest::mouseClick(m.w().button(n::Command11), Qt::LeftButton);
        // The callback was used, so the editor did open.
        QCOMPARE(m.site.ports.modal.callbacks.size(), 0);

        QCOMPARE(m.w().listPanel().currentKey(), key);
        QCOMPARE(m.w().listPanel().currentText(), wanted);
        // After the refill, the same key, text and scroll position are back.
        QCOMPARE(m.list()->verticalScrollBar()->value(), top);
        QCOMPARE(m.details().header()->text(), wanted);
    }
};

// QTEST_MAIN builds the application and runs every private slot, and the moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
