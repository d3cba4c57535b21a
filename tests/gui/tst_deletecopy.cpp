/*
 * Qt Test cases that drive the main window's delete command and its clipboard paths: details
 * boxes, copy pictures, the copy screen and the data zoom window. Most tests build a Main fixture
 * whose list holds four entries, click or type with QTest, and then check the scripted message
 * box, the memory clipboard, the host's recorded alerts and the rows left in the data database.
 * Answers for the scripted box must be queued before the click that raises the question. Modal
 * screens are driven by callbacks queued on the modal runner before the button that opens them.
 */
#include "GuiSite.h"
#include "addin/MainWindow.h"
#include "addin/StartupSequence.h"
#include "entries/ClipScreenNames.h"
#include "entries/MainWindowNames.h"
#include "entries/gui/ClipScreen.h"
#include "entries/gui/DataZoomScreen.h"
#include "entries/gui/DetailsPanel.h"
#include "entries/gui/EntryListPanel.h"
#include "entries/gui/SecretBoxes.h"
#include "widgets/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace vk;
using namespace vk::addin;
using platform::Answer;

namespace n = entries::names::frmMain;
namespace clip = entries::names::frmMainClip;
namespace zoom = entries::names::frmDataZoom;

namespace {

// What the timer does when the time is up, at once.
void fireTimer(QTimer& timer) {
    // Invoking the signal by name with a direct connection emits timeout synchronously, so every
    // connected slot has run before this returns; QVERIFY fails the test if no such signal is
    // found.
    QVERIFY(QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection));
}

// The main window of a site with the usual entries, after start-up, with BANK LOGIN chosen.
struct Main : test::MainOnSite {
    using MainOnSite::MainOnSite;
    // Dereferences the fixture's window pointer without a check, so it is only valid once the
    // fixture has built the window.
    MainWindow& w() { return *window; }
    test::ScriptedMessageBox& box() { return site.ports.messageBox; }
    test::MemoryClipboard& clipboard() { return site.ports.clipboard; }
    // Picks a category in the filter combo box the way a user would; a failed lookup names the
    // missing category in the failure message.
    void choose(const QString& category) {
        QComboBox& filter = window->filter();
        const int index = filter.findText(category);
        QVERIFY2(index >= 0, qPrintable(category));
        // setCurrentIndex alone does not emit activated, which Qt sends only for user interaction,
        // so the signal is emitted by hand to reach the window's handler.
        filter.setCurrentIndex(index);
        emit filter.activated(index);
    }
    // The key of a listed item.
    qint64 keyOf(const QString& item) {
        // Gives -1 unless exactly one item carries that text, so both a missing and a duplicated
        // description read as no key; the key is read as a 64-bit number from the item's
        // Qt::UserRole data.
        const auto found = list()->findItems(item, Qt::MatchExactly);
        return found.size() == 1 ? found.first()->data(Qt::UserRole).toLongLong() : -1;
    }
    // Sets the ReminderDays flag and adds a DELETED alert row for user 'boss', so a deletion has
    // someone to notify; tests that call this expect exactly one alert after a successful delete
    // and none otherwise.
    void alertOnDeletion() {
        site.st().console.flags.text[8] = QStringLiteral("3"); // ReminderDays
        // Opens its own connection on the data file and closes it before returning, so the
        // window's later queries are not sharing this handle.
        store::Database db(site.engine, store::joinPath(site.folder(), store::DataDbFile));
        db.execute(
            QStringLiteral("Insert into Alerts (AlertUser, AlertType, AlertPr) values ('boss', 'DELETED', "
                           "'HIGH')"));
        db.close();
    }
};

// Counts matching rows by walking the recordset to eof, opening and closing a fresh connection
// each call; table and where are pasted into the SQL text as given, e.g. table PDF with where
// "pNum = 42" gives "Select * from PDF where pNum = 42".
int rowsWhere(test::GuiSite& site, const QString& table, const QString& where) {
    store::Database db(site.engine, store::joinPath(site.folder(), store::DataDbFile));
    store::Recordset rs =
        db.openRecordset(QStringLiteral("Select * from ") + table + QStringLiteral(" where ") + where);
    int count = 0;
    for (; !rs.eof(); rs.moveNext())
        ++count;
    rs.close();
    db.close();
    return count;
}

bool entryExists(test::GuiSite& site, qint64 key) {
    // An entry counts as present only when exactly one PDF row has that pNum; zero rows or a
    // duplicate both give false.
    return rowsWhere(site, QStringLiteral("PDF"), QStringLiteral("pNum = ") + QString::number(key)) == 1;
}

int attachmentsOf(test::GuiSite& site, qint64 key) {
    // eID is compared with the key as a quoted string, while PDF's pNum above is compared
    // unquoted.
    return rowsWhere(site, QStringLiteral("eAttach"),
                     QStringLiteral("eID = ") + store::quoted(QString::number(key)));
}

// Runs the copy screen through the scripted modal runner; body gets the screen while it is open.
void onCopyScreen(Main& m, std::function<void(entries::ClipScreen&)> body) {
    // The callback is appended to the runner's queue and copies body, so it stays valid after this
    // function returns and runs once the screen opens.
    m.site.ports.modal.callbacks.append([body](QDialog& d) {
        auto* screen = qobject_cast<entries::ClipScreen*>(&d);
        // If the dialog is not a ClipScreen the cast gives null, QVERIFY fails and returns from
        // the lambda, and body is never called.
        QVERIFY(screen);
        body(*screen);
    });
}

QCheckBox* boxOf(QDialog& d, const QString& name) {
    return test::child<QCheckBox>(d, name);
}

} // namespace

// Each slot builds its own fixture, so no state carries from one test to the next except through
// data rows that the _data functions feed in.
class DeleteCopyTest : public QObject {
    Q_OBJECT

private slots:
    // No, and Enter on the default button (No), delete nothing.
    void answeringNoDeletesNothing_data() {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::newRow("button, No") << false << QList<Answer>{Answer::No};
        // An empty answer list leaves the scripted box to give its default reply.
        QTest::newRow("button, default") << false << QList<Answer>{};
        QTest::newRow("Delete key, default") << true << QList<Answer>{};
    }
    void answeringNoDeletesNothing() {
        QFETCH(bool, byKey);
        QFETCH(QList<Answer>, answers);
        Main m;
        // The alert is set up so that an accidental deletion would show up as a recorded alert,
        // which the last check rules out.
        m.alertOnDeletion();
        m.select(QStringLiteral("OWNER'S PIN"));
        const qint64 key = m.keyOf(QStringLiteral("OWNER'S PIN"));
        m.box().answers = answers;
        if (byKey)
            QTest::keyClick(m.list(), Qt::Key_Delete);
        else
            QTest::mouseClick(m.w().button(n::Command8), Qt::LeftButton);

        // Exactly one question, the confirmation, shows that No stopped the command before any
        // success or failure message.
        QCOMPARE(m.box().shown.size(), 1);
        const test::ShownMessage& q = m.box().shown.first();
        QCOMPARE(q.text, QStringLiteral("Are you sure you want to delete OWNER'S PIN?"));
        QCOMPARE(q.title, QStringLiteral("Delete Entry?"));
        QCOMPARE(q.icon, platform::Icon::Exclamation);
        QCOMPARE(q.buttons, platform::Buttons::YesNo);
        QVERIFY(entryExists(m.site, key));
        QCOMPARE(m.items().size(), 4);
        QVERIFY(m.site.host->alerts.isEmpty());
    }

    void deleteKeyDoesNothingWhileTheButtonIsDisabled() {
        Main m;
        // The Delete key follows the button's enabled state: with Command8 disabled no question is
        // asked and the list keeps all four items.
        m.w().button(n::Command8)->setEnabled(false);
        QTest::keyClick(m.list(), Qt::Key_Delete);
        QVERIFY(m.box().shown.isEmpty());
        QCOMPARE(m.items().size(), 4);
    }

    // Yes deletes the entry and its attachment rows, raises the alert with the description as the list
    // names it, refreshes the list and reports, unless success messages are bypassed.
    void yesDeletesTheEntryWithItsAttachments_data() {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("bypass");
        QTest::newRow("button") << false << false;
        QTest::newRow("Delete key") << true << false;
        QTest::newRow("success messages bypassed") << false << true;
    }
    void yesDeletesTheEntryWithItsAttachments() {
        QFETCH(bool, byKey);
        QFETCH(bool, bypass);
        Main m;
        m.alertOnDeletion();
        m.site.st().bypassConfirm = bypass;
        const qint64 key = m.keyOf(QStringLiteral("OWNER'S PIN"));
        const qint64 other = m.keyOf(QStringLiteral("BANK LOGIN"));
        // Three attachment rows go on the entry to delete and one on another entry, so the checks
        // show the attachment delete is limited to the deleted key.
        for (int i = 0; i < 3; ++i)
            m.site.addAttachment(key);
        m.site.addAttachment(other);
        m.select(QStringLiteral("OWNER'S PIN"));
        m.box().answers = {Answer::Yes};
        if (byKey)
            QTest::keyClick(m.list(), Qt::Key_Delete);
        else
            QTest::mouseClick(m.w().button(n::Command8), Qt::LeftButton);

        QVERIFY(!entryExists(m.site, key));
        QCOMPARE(attachmentsOf(m.site, key), 0);
        QCOMPARE(attachmentsOf(m.site, other), 1);
        // After the refresh three items remain, the count label reads 3, and the first remaining
        // item becomes current and fills the details panel.
        QCOMPARE(m.items(), (QStringList{"BANK LOGIN", "BOILER CONTROLLER", "MY OWN SECRET"}));
        QCOMPARE(test::child<QLabel>(m.w(), n::Label35)->text(), QStringLiteral("3"));
        QCOMPARE(m.list()->currentRow(), 0);
        QCOMPARE(m.w().details().header()->text(), QStringLiteral("BANK LOGIN"));

        QCOMPARE(m.site.host->alerts.size(), 1);
        const test::AlertCall& alert = m.site.host->alerts.first();
        // The notify name is compared in upper case, though the Alerts row was written with
        // 'boss'.
        QCOMPARE(alert.notify, QStringLiteral("BOSS"));
        QVERIFY2(alert.message.contains(QStringLiteral("\r\n\r\nOWNER'S PIN\r\nDeleted by jsmith on: ")),
                 qPrintable(alert.message));
        QCOMPARE(alert.item, QString());

        // The confirmation is always shown; with bypass set it is the only message, otherwise the
        // success message follows it, for two in all.
        QCOMPARE(m.box().shown.size(), bypass ? 1 : 2);
        if (!bypass) {
            const test::ShownMessage& done = m.box().shown.last();
            QCOMPARE(done.text, QStringLiteral("Entry successfully deleted."));
            QCOMPARE(done.title, QStringLiteral("Success"));
            QCOMPARE(done.icon, platform::Icon::Information);
            QCOMPARE(done.buttons, platform::Buttons::Ok);
        }
    }

    void deletingTheLastEntryOfACategoryShowsTheEmptyPanel() {
        Main m;
        // WEB SITE holds only BANK LOGIN, so deleting it leaves the filtered list empty.
        m.choose(QStringLiteral("WEB SITE"));
        QCOMPARE(m.items(), QStringList{"BANK LOGIN"});
        m.box().answers = {Answer::Yes};
        QTest::mouseClick(m.w().button(n::Command8), Qt::LeftButton);
        // The filter keeps WEB SITE, the count drops to 0, the details panel hides and Picture7
        // shows in its place.
        QCOMPARE(m.items(), QStringList{});
        QCOMPARE(m.w().filter().currentText(), QStringLiteral("WEB SITE"));
        QCOMPARE(test::child<QLabel>(m.w(), n::Label35)->text(), QStringLiteral("0"));
        QVERIFY(!m.w().details().isVisible());
        QVERIFY(test::child<QWidget>(m.w(), n::Picture7)->isVisible());
        // Nothing chosen any more: the button asks nothing.
        m.box().shown.clear();
        QTest::mouseClick(m.w().button(n::Command8), Qt::LeftButton);
        QVERIFY(m.box().shown.isEmpty());
    }

    // The entry deleted is the one the question names (the list item's key), not whatever the details
    // panel last held.
    void deletesTheEntryTheListNames() {
        Main m;
        m.select(QStringLiteral("OWNER'S PIN"));
        const qint64 named = m.keyOf(QStringLiteral("OWNER'S PIN"));
        const qint64 shownBefore = m.keyOf(QStringLiteral("BANK LOGIN"));
        // Points the stored selection at BANK LOGIN while the list's current item is OWNER'S PIN,
        // so the two sources of a key disagree.
        m.site.st().selected.key = QString::number(shownBefore);
        m.box().answers = {Answer::Yes};
        QTest::mouseClick(m.w().button(n::Command8), Qt::LeftButton);
        QVERIFY(!entryExists(m.site, named));
        QVERIFY(entryExists(m.site, shownBefore));
    }

    void failedDeletionReportsAndKeepsTheList() {
        Main m;
        m.alertOnDeletion();
        // With a retry limit of 1, the execute failure set up next is reported at once rather than
        // after several attempts.
        m.site.st().store.retryLimit = 1;
        m.select(QStringLiteral("OWNER'S PIN"));
        m.box().answers = {Answer::Yes};
        // Arranges for the store's execute to fail during the delete click; it is reset with
        // failNth(0) before the checks.
        m.site.failNth(1, {QStringLiteral("execute")});
        QTest::mouseClick(m.w().button(n::Command8), Qt::LeftButton);
        m.site.failNth(0);
        // Two messages: the confirmation and then the VK215 update failure, with no success
        // message.
        QCOMPARE(m.box().shown.size(), 2);
        QCOMPARE(m.box().shown.last().title, QStringLiteral("VK215 : Update Failed"));
        // The list is not refreshed: four items remain, OWNER'S PIN stays current, and no alert
        // goes out.
        QCOMPARE(m.items().size(), 4);
        QCOMPARE(m.list()->currentItem()->text(), QStringLiteral("OWNER'S PIN"));
        QVERIFY(m.site.host->alerts.isEmpty());
    }

    // Another workstation deleted the entry after the list was filled: the deletion is reported as failed,
    // no alert goes out, and the list stops naming the entry.
    void deletingAnEntryAlreadyGoneFails() {
        Main m;
        m.alertOnDeletion();
        m.site.st().store.retryLimit = 1;
        m.select(QStringLiteral("OWNER'S PIN"));
        const qint64 key = m.keyOf(QStringLiteral("OWNER'S PIN"));
        {
            // A separate engine and connection act as another workstation; the inner block
            // destroys both before the click.
            store::Engine otherEngine;
            store::Database other(otherEngine, store::joinPath(m.site.folder(), store::DataDbFile));
            other.execute(QStringLiteral("Delete from PDF where pNum = %1").arg(key));
            other.close();
        }
        m.box().answers = {Answer::Yes};
        QTest::mouseClick(m.w().button(n::Command8), Qt::LeftButton);

        QCOMPARE(m.box().shown.size(), 2);
        QCOMPARE(m.box().shown.last().title, QStringLiteral("VK215 : Update Failed"));
        // The failure text must carry the store's "Record is deleted." message, and the failure
        // text is printed if the check fails.
        QVERIFY2(m.box().shown.last().text.contains(QStringLiteral("Record is deleted.")),
                 qPrintable(m.box().shown.last().text));
        QVERIFY(m.site.host->alerts.isEmpty());
        // Unlike a plain failure, this case leaves a list that no longer names the removed entry.
        QCOMPARE(m.items(), (QStringList{"BANK LOGIN", "BOILER CONTROLLER", "MY OWN SECRET"}));
    }

    // Ctrl+C, Ctrl+Insert and the context menu's Copy in a details box copy the selection as the copy
    // pictures do: marked as a secret and cleared when the time is up.
    void copyingFromADetailsBoxIsASecretCopy_data() {
        // box is an index into the details boxes: 0 to 3 are the fields and 4 is the notes box.
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("how");
        QTest::newRow("field 3, Ctrl+C") << 2 << "Ctrl+C";
        QTest::newRow("field 1, Ctrl+Insert") << 0 << "Ctrl+Insert";
        QTest::newRow("field 3, context menu") << 2 << "menu";
        QTest::newRow("notes, Ctrl+C") << 4 << "Ctrl+C";
        QTest::newRow("notes, context menu") << 4 << "menu";
    }
    void copyingFromADetailsBoxIsASecretCopy() {
        QFETCH(int, box);
        QFETCH(QString, how);
        Main m({}, true);
        m.select(QStringLiteral("BANK LOGIN"));
        entries::DetailsPanel& details = m.w().details();
        // Indexes below 4 pick a line edit from field(box); 4 picks the notes editor.
        QWidget* widget = box < 4 ? static_cast<QWidget*>(details.field(box)) : details.notes();
        const QString expected = details.value(box);
        QVERIFY(!expected.isEmpty());
        widget->setFocus();
        // Ctrl+A selects the whole value, so the copy takes all of it; the clipboard is then set
        // to "old" so a copy that did not happen would be visible.
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        m.clipboard().setText(QStringLiteral("old"));
        if (how == QStringLiteral("Ctrl+C"))
            QTest::keyClick(widget, Qt::Key_C, Qt::ControlModifier);
        else if (how == QStringLiteral("Ctrl+Insert"))
            QTest::keyClick(widget, Qt::Key_Insert, Qt::ControlModifier);
        else {
            QVERIFY(details.copyGuard());
            // The menu is built for the given widget and held in a unique_ptr, which deletes it
            // when this block ends; its copy action is found by its object name "copy".
            std::unique_ptr<QMenu> menu(details.copyGuard()->contextMenu(widget));
            QAction* copy = menu->findChild<QAction*>(QStringLiteral("copy"));
            QVERIFY(copy);
            QVERIFY(copy->isEnabled());
            copy->trigger();
        }
        // The copied text equals the stored value, is marked secret, starts the clearing timer,
        // and is emptied once the timer fires.
        QCOMPARE(m.clipboard().text(), expected);
        QVERIFY(m.clipboard().secret());
        QVERIFY(m.site.st().clipboard.timer().isActive());
        fireTimer(m.site.st().clipboard.timer());
        QCOMPARE(m.clipboard().text(), QString());
    }

    // Selecting in a details box, by keys or by mouse, takes the program's text off the primary
    // selection straight away.
    void selectingInADetailsBoxLeavesNoPrimarySelection() {
        Main m({}, true);
        m.select(QStringLiteral("BANK LOGIN"));
        entries::DetailsPanel& details = m.w().details();
        QLineEdit* field = details.field(2);
        field->setFocus();
        // selectionClears counts how often the program took its text off the primary selection;
        // each step below must raise it again.
        int before = m.clipboard().selectionClears;
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(field->hasSelectedText());
        QVERIFY(m.clipboard().selectionClears > before);
        before = m.clipboard().selectionClears;
        // Shift+End extends the selection by key, separately from Ctrl+A.
        QTest::keyClick(field, Qt::Key_End, Qt::ShiftModifier);
        QVERIFY(m.clipboard().selectionClears > before);
        before = m.clipboard().selectionClears;
        // A double-click at (8, 8) in the notes viewport selects by mouse; the release completes
        // the click.
        QTest::mouseDClick(details.notes()->viewport(), Qt::LeftButton, {}, QPoint(8, 8));
        QTest::mouseRelease(details.notes()->viewport(), Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(m.clipboard().selectionClears > before);
        // Nothing went to the clipboard itself.
        QCOMPARE(m.clipboard().text(), QString());
    }

    // Each copy picture puts the stored value on the clipboard, blanks included, in every display mode,
    // marked as a secret.
    void copyPictureCopiesTheStoredValue_data() {
        // Rows cover leading and trailing spaces, an apostrophe, an empty field and notes with
        // CRLF line ends; each expected value is the stored text unchanged.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("field 1, normal") << 0 << "normal"
                                         << "  user one ";
        QTest::newRow("field 2, discreet") << 1 << "discreet"
                                           << "x";
        QTest::newRow("field 3, hidden") << 2 << "hidden"
                                         << " pa'ss word ";
        QTest::newRow("field 4, hidden, empty") << 3 << "hidden"
                                                << "";
        QTest::newRow("notes, normal") << 4 << "normal"
                                       << "line one\r\nline two\r\n";
    }
    void copyPictureCopiesTheStoredValue() {
        QFETCH(int, field);
        QFETCH(QString, mode);
        QFETCH(QString, expected);
        // The setup callback adds an entry named Blanks in HOME with four field values and notes;
        // the list shows it as BLANKS.
        Main m([](test::GuiSite& site) {
            site.add({QStringLiteral("Blanks"),
                      QStringLiteral("HOME"),
                      {QStringLiteral("  user one "), QStringLiteral("x"), QStringLiteral(" pa'ss word "),
                       QString()},
                      QStringLiteral("line one\r\nline two\r\n")});
        });
        m.select(QStringLiteral("BLANKS"));
        if (mode == QStringLiteral("discreet"))
            QTest::mouseClick(&m.w().discreetBox(), Qt::LeftButton);
        if (mode == QStringLiteral("hidden"))
            QTest::mouseClick(&m.w().hideBox(), Qt::LeftButton);
        m.clipboard().setText(QStringLiteral("old"));
        QTest::mouseClick(m.w().details().copyPicture(field), Qt::LeftButton);
        QCOMPARE(m.clipboard().text(), expected);
        // Only a non-empty copy is marked secret; the empty field 4 copies an empty string without
        // the mark.
        QCOMPARE(m.clipboard().secret(), !expected.isEmpty());
        // Copy pictures show no message box, even when the value copied is empty.
        QVERIFY(m.box().shown.isEmpty());
    }

    // A copied value leaves the clipboard when its time is up, unless the user copied something else.
    void copiedValueIsClearedLater() {
        Main m;
        m.select(QStringLiteral("BANK LOGIN"));
        QTest::mouseClick(m.w().details().copyPicture(2), Qt::LeftButton);
        QCOMPARE(m.clipboard().text(), QStringLiteral("s3cret"));
        QVERIFY(m.site.st().clipboard.timer().isActive());
        // The clearing delay is 30,000 ms, that is 30 seconds.
        QCOMPARE(m.site.st().clipboard.timer().interval(), 30'000);
        fireTimer(m.site.st().clipboard.timer());
        QCOMPARE(m.clipboard().text(), QString());

        // A second copy is overwritten by text from elsewhere before the timer fires; the
        // clipboard is cleared only while it still holds the program's copied value.
        QTest::mouseClick(m.w().details().copyPicture(1), Qt::LeftButton);
        m.clipboard().setText(QStringLiteral("copied elsewhere"));
        fireTimer(m.site.st().clipboard.timer());
        QCOMPARE(m.clipboard().text(), QStringLiteral("copied elsewhere"));
    }

    void copyScreenOpensWithTheEntrysCaptions() {
        Main m;
        m.select(QStringLiteral("BANK LOGIN"));
        QStringList captions;
        QList<bool> checked;
        onCopyScreen(m, [&](entries::ClipScreen& s) {
            QCOMPARE(s.windowTitle(), QStringLiteral("Copy to Clipboard"));
            // The screen has seven boxes, and their object names follow clip::Boxes in the same
            // order.
            for (int i = 0; i < 7; ++i) {
                captions << s.box(i)->text();
                checked << s.box(i)->isChecked();
                QCOMPARE(s.box(i)->objectName(), QString(clip::Boxes[static_cast<std::size_t>(i)]));
            }
            QCOMPARE(test::child<QLabel>(s, clip::Label1)->text(),
                     QStringLiteral("Select the fields you want to copy:"));
            QCOMPARE(test::child<QPushButton>(s, clip::Command4)->toolTip(),
                     QStringLiteral("Click to select all fields."));
            QCOMPARE(test::child<QPushButton>(s, clip::Command3)->toolTip(),
                     QStringLiteral("Click to deselect all fields."));
            QCOMPARE(test::child<QPushButton>(s, clip::Command20)->toolTip(),
                     QStringLiteral("Click to copy the selected entry information to your clipboard."));
            // Command20, the copy button, is the dialog's default button.
            QVERIFY(test::child<QPushButton>(s, clip::Command20)->isDefault());
            QCOMPARE(test::child<QPushButton>(s, clip::Command5)->toolTip(),
                     QStringLiteral("Click to close the copy screen."));
        });
        QTest::mouseClick(m.w().button(n::Command1), Qt::LeftButton);
        // The modal runner records the screen's window name, showing the copy screen ran exactly
        // once.
        QCOMPARE(m.site.ports.modal.ran, QStringList{QString(clip::Window)});
        QCOMPARE(captions, (QStringList{"Web Site", "Address", "User Name", "Password", "E-Mail", "Notes",
                                        "Category"}));
        // The first six boxes start checked and Category, the seventh, starts unchecked.
        QCOMPARE(checked, (QList<bool>{true, true, true, true, true, true, false}));
    }

    // The copy button asks for titles and copies the checked boxes in their order; the screen stays open.
    void copyScreenCopiesTheCheckedFields_data() {
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<Answer>("titles");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with titles") << QStringList{"Check1", "Check2"} << Answer::Yes
                                     << "WEB SITE: BANK LOGIN\r\nUSER NAME: jsmith\r\n";
        QTest::newRow("without titles")
            << QStringList{"Check1", "Check2"} << Answer::No << "BANK LOGIN\r\njsmith\r\n";
        QTest::newRow("category and notes") << QStringList{"Check5", "Check6"} << Answer::Yes
                                            << "NOTES: Main account.\r\nCATEGORY: WEB SITE\r\n";
        // With nothing checked the clipboard ends up empty rather than keeping "old".
        QTest::newRow("nothing checked") << QStringList{} << Answer::Yes << "";
    }
    void copyScreenCopiesTheCheckedFields() {
        QFETCH(QStringList, boxes);
        QFETCH(Answer, titles);
        QFETCH(QString, expected);
        Main m;
        m.select(QStringLiteral("BANK LOGIN"));
        m.clipboard().setText(QStringLiteral("old"));
        m.box().answers = {titles};
        bool stillOpen = false;
        onCopyScreen(m, [&](entries::ClipScreen& s) {
            // Deselect all comes first, so only the boxes named in the data row are checked when
            // copy is clicked.
            QTest::mouseClick(test::child<QPushButton>(s, clip::Command3), Qt::LeftButton);
            for (const QString& name : boxes)
                boxOf(s, name)->setChecked(true);
            QTest::mouseClick(test::child<QPushButton>(s, clip::Command20), Qt::LeftButton);
            // Read inside the callback, after the copy click, to show the copy button leaves the
            // screen open.
            stillOpen = s.isVisible();
        });
        QTest::mouseClick(m.w().button(n::Command1), Qt::LeftButton);
        QVERIFY(stillOpen);
        // The titles question is the only message: asked once, with an information icon and Yes/No
        // buttons.
        QCOMPARE(m.box().shown.size(), 1);
        QCOMPARE(m.box().shown[0].text, QStringLiteral("Do you want field titles to accompany the data?"));
        QCOMPARE(m.box().shown[0].title, QStringLiteral("Copy to Clipboard"));
        QCOMPARE(m.box().shown[0].icon, platform::Icon::Information);
        QCOMPARE(m.box().shown[0].buttons, platform::Buttons::YesNo);
        QCOMPARE(m.clipboard().text(), expected);
    }

    // The screen copies the stored values of the entry the list names, whatever the boxes show.
    void copyScreenCopiesStoredValuesAndStartsFresh() {
        Main m([](test::GuiSite& site) {
            site.add({QStringLiteral("Blanks"),
                      QStringLiteral("HOME"),
                      {QStringLiteral(" a "), QString(), QString(), QString()},
                      QString()});
        });
        m.select(QStringLiteral("BLANKS"));
        // Hidden mode is on, so the boxes hide the values while the copy still uses the stored
        // text.
        QTest::mouseClick(&m.w().hideBox(), Qt::LeftButton);
        m.box().answers = {Answer::No};
        onCopyScreen(m, [&](entries::ClipScreen& s) {
            QTest::mouseClick(test::child<QPushButton>(s, clip::Command3), Qt::LeftButton);
            // Check17 is checked before Check1, yet Check1's value comes first in the result, so
            // the output follows the screen's box order rather than the order of checking.
            boxOf(s, QStringLiteral("Check17"))->setChecked(true);
            boxOf(s, QStringLiteral("Check1"))->setChecked(true);
            QTest::mouseClick(test::child<QPushButton>(s, clip::Command20), Qt::LeftButton);
            // Select all checks every box.
            QTest::mouseClick(test::child<QPushButton>(s, clip::Command4), Qt::LeftButton);
            for (int i = 0; i < 7; ++i)
                QVERIFY(s.box(i)->isChecked());
            QTest::mouseClick(test::child<QPushButton>(s, clip::Command5), Qt::LeftButton);
            QVERIFY(!s.isVisible());
        });
        QTest::mouseClick(m.w().button(n::Command1), Qt::LeftButton);
        // Without titles each value is followed by CRLF, and the spaces around " a " survive.
        QCOMPARE(m.clipboard().text(), QStringLiteral("BLANKS\r\n a \r\n"));
        QVERIFY(m.clipboard().secret());

        // Opened again, the boxes are back to their defaults.
        QList<bool> checked;
        // The second callback runs on the next opening and only reads the boxes; the screen starts
        // with its default checks and keeps nothing from the first opening.
        onCopyScreen(m, [&](entries::ClipScreen& s) {
            for (int i = 0; i < 7; ++i)
                checked << s.box(i)->isChecked();
        });
        QTest::mouseClick(m.w().button(n::Command1), Qt::LeftButton);
        QCOMPARE(checked, (QList<bool>{true, true, true, true, true, true, false}));
    }

    void copyButtonWithNothingChosenDoesNothing() {
        Main m;
        // Row -1 clears the current item, so the copy button has no entry to open the screen for.
        m.list()->setCurrentRow(-1);
        QTest::mouseClick(m.w().button(n::Command1), Qt::LeftButton);
        QVERIFY(m.site.ports.modal.ran.isEmpty());
    }

    void dataZoomShowsTheCountAndCopies_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("count");
        QTest::newRow("empty") << ""
                               << "0 characters.";
        QTest::newRow("twelve") << "hello world!"
                                << "12 characters.";
        // The newline counts as a character, so "ab\ncd" gives 5.
        QTest::newRow("several lines") << "ab\ncd"
                                       << "5 characters.";
    }
    void dataZoomShowsTheCountAndCopies() {
        QFETCH(QString, text);
        QFETCH(QString, count);
        test::TestPorts ports;
        // This test builds the zoom screen alone from test ports, with no main window, and wraps
        // the memory clipboard in a SecretClipboard.
        platform::SecretClipboard clipboard(ports.clipboard);
        entries::DataZoomScreen screen(ports.screen.metrics(), clipboard, ports.messageBox);
        screen.setText(text);
        QCOMPARE(screen.objectName(), QString(zoom::Window));
        QCOMPARE(screen.windowTitle(), QStringLiteral("Data Zoom"));
        // Before the screen runs the count label still reads "0 characters."; the count for the
        // text is read inside the callback.
        QCOMPARE(test::child<QLabel>(screen, zoom::Label2)->text(), QStringLiteral("0 characters."));
        QString shownCount;
        ports.modal.callbacks.append([&](QDialog& d) {
            shownCount = test::child<QLabel>(d, zoom::Label2)->text();
            // Command1 copies and shows the confirmation; cmdCancel then closes the screen.
            QTest::mouseClick(test::child<QPushButton>(d, zoom::Command1), Qt::LeftButton);
            QTest::mouseClick(test::child<QPushButton>(d, zoom::cmdCancel), Qt::LeftButton);
        });
        ports.modal.run(screen);
        QCOMPARE(shownCount, count);
        QCOMPARE(ports.clipboard.text(), text);
        QCOMPARE(ports.messageBox.shown.size(), 1);
        QCOMPARE(ports.messageBox.shown[0].text,
                 QStringLiteral("Information has been copied to your clipboard."));
        QCOMPARE(ports.messageBox.shown[0].title, QStringLiteral("Copy to Clipboard"));
        QCOMPARE(ports.messageBox.shown[0].icon, platform::Icon::Information);
        QVERIFY(!screen.isVisible());
        QCOMPARE(test::child<QPlainTextEdit>(screen, zoom::Text1)->toolTip(),
                 QStringLiteral("Data contents."));
        QCOMPARE(test::child<QPushButton>(screen, zoom::cmdCancel)->toolTip(),
                 QStringLiteral("Close the zoom window."));
    }

    // Ctrl+C in the zoom window's box is a secret copy too, and its selection leaves no primary selection.
    void dataZoomKeysCopyAsSecret() {
        test::TestPorts ports;
        platform::SecretClipboard clipboard(ports.clipboard);
        entries::DataZoomScreen screen(ports.screen.metrics(), clipboard, ports.messageBox);
        // The text mixes an apostrophe and a non-ASCII character to check that both are copied
        // unchanged.
        screen.setText(QStringLiteral("pa'ss w\u20acrd"));
        screen.show();
        auto* box = test::child<QPlainTextEdit>(screen, zoom::Text1);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        // Ctrl+A alone already takes the selection off the primary selection, before anything is
        // copied.
        QVERIFY(ports.clipboard.selectionClears > 0);
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(ports.clipboard.text(), QStringLiteral("pa'ss w\u20acrd"));
        QVERIFY(ports.clipboard.secret());
        QVERIFY(clipboard.timer().isActive());
    }

    void dataZoomLaysOutOnResize() {
        test::TestPorts ports;
        platform::SecretClipboard clipboard(ports.clipboard);
        entries::DataZoomScreen screen(ports.screen.metrics(), clipboard, ports.messageBox);
        screen.show();
        screen.resize(600, 450);
        // The rules take the outer size, in twips (15 per pixel here).
        const int w = screen.frameGeometry().width() * 15;
        const int h = screen.frameGeometry().height() * 15;
        QVERIFY(w >= 9000 && h >= 6750);
        auto* close = test::child<QPushButton>(screen, zoom::cmdCancel);
        auto* copy = test::child<QPushButton>(screen, zoom::Command1);
        auto* text = test::child<QPlainTextEdit>(screen, zoom::Text1);
        const auto px = [](int twips) { return widgets::twipsToPixels(twips, 96.0); };
        // Each position is computed in twips from the outer size and then converted; e.g. an outer
        // width of 9000 twips puts the close button at 8210 twips, about 547 pixels, and the copy
        // button 660 twips to its left.
        QCOMPARE(close->pos(), QPoint(px(w - 790), px(h - 1100)));
        QCOMPARE(copy->pos(), QPoint(px(w - 790 - 660), px(h - 1100)));
        // The text box is 340 twips narrower and 1360 twips shorter than the outer size, and both
        // labels sit at 1150 twips above the bottom.
        QCOMPARE(text->size(), QSize(px(w - 340), px(h - 1360)));
        QCOMPARE(test::child<QLabel>(screen, zoom::Label2)->y(), px(h - 1150));
        QCOMPARE(test::child<QLabel>(screen, zoom::Label1)->y(), px(h - 1150));
        screen.hide();
    }

    void doubleClickOnTheLastChangeAccountShowsIt() {
        Main m;
        m.select(QStringLiteral("BANK LOGIN"));
        // Label42 shows the account behind the entry's last change, jsmith for BANK LOGIN.
        QLabel* account = test::child<QLabel>(m.w(), n::Label42);
        QCOMPARE(account->text(), QStringLiteral("jsmith"));
        // A double-click shows the full account in a message titled Data Zoom rather than opening
        // the zoom screen.
        QTest::mouseDClick(account, Qt::LeftButton);
        QCOMPARE(m.box().shown.size(), 1);
        QCOMPARE(m.box().shown[0].text, QStringLiteral("jsmith"));
        QCOMPARE(m.box().shown[0].title, QStringLiteral("Data Zoom"));
        QCOMPARE(m.box().shown[0].icon, platform::Icon::Information);
    }
};

// QTEST_MAIN supplies main() for this class, and the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(DeleteCopyTest)
#include "tst_deletecopy.moc"
