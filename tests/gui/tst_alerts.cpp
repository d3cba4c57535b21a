/*
 * Tests the alert conditions screen and its editor over a site whose stored conditions are written
 * and read back as type|account|priority strings. Most tests build the screen directly through
 * AlertScreenOnSite, click its buttons, and let queued modal callbacks drive the editor it opens.
 * The fake message box records each message and answers from its queue. One test opens the screen
 * as a modal dialog through runAlertConditions, and the last checks the main window's reminder
 * button against the console's role and flag settings.
 */
#include "../alerts/AlertConditionSite.h"
#include "GuiSite.h"
#include "alerts/gui/AlertConditionEditor.h"
#include "alerts/gui/AlertConditionsScreen.h"
#include "alerts/gui/AlertScreenNames.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace vk;
using test::AlertConditionSite;
using test::child;

namespace {

namespace na = alerts::names::frmAlerts;
namespace ne = alerts::names::frmAlertNew;

// The alert conditions screen over a site, opened as the administration screen opens it.
struct AlertScreenOnSite {
    // Holds the stored conditions and the fake ports the screen is built from.
    AlertConditionSite site;
    // Passed to the screen when it is built. deleteAsksFirst changes it afterwards and expects the
    // screen to follow the change, so it lives here beside the screen.
    bool bypass = false;
    std::unique_ptr<alerts::AlertConditionsScreen> screen;

    // Stores the rows before building the screen, so the screen opens with them.
    explicit AlertScreenOnSite(const QStringList& rows = {}) {
        site.store(rows);
        screen = std::make_unique<alerts::AlertConditionsScreen>(site.state->store, site.ports.modal,
                                                                 platform::ScreenMetrics{}, bypass);
    }
    // Reads what the screen holds, not the grid cells, in the same format as site.stored(), so
    // both can be compared with one list.
    QStringList grid() const {
        QStringList rows;
        for (const alerts::AlertCondition& c : screen->shown())
            rows << c.type + QLatin1Char('|') + c.user + QLatin1Char('|') + c.priority;
        return rows;
    }
    void click(const QString& name) { QTest::mouseClick(child<QPushButton>(*screen, name), Qt::LeftButton); }
    // Makes the row current, as a click on its cell would; edit and delete act on the current row.
    void chooseRow(int row) { screen->grid()->setCurrentCell(row, 1); }
    // The titles of every message shown so far, in order.
    QStringList titles() const {
        QStringList t;
        for (const test::ShownMessage& m : site.ports.messageBox.shown)
            t << m.title;
        return t;
    }
};

QStringList itemsOf(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Picks an item by its exact text. The failure message names the text that was not found.
void choose(QDialog& editor, const QString& name, const QString& text) {
    auto* box = child<QComboBox>(editor, name);
    const int i = box->findText(text, Qt::MatchExactly);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
}

} // namespace

class TestAlertScreens : public QObject {
    Q_OBJECT
private slots:
    void opensWithTheStoredConditions();
    void emptyTableShowsOnlyTheHeader();
    void addThroughTheEditor();
    void duplicateAddKeepsTheEditorOpen();
    void editStartsFromTheRow_data();
    void editStartsFromTheRow();
    void saveNeedsEveryChoice();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void gridKeys();
    void reminderButton_data();
    void reminderButton();
};

// A padded account name in storage is shown trimmed in the grid, and the apostrophe in the other
// name is kept.
void TestAlertScreens::opensWithTheStoredConditions() {
    AlertConditionSite site;
    site.store({"EDITED| Jürgen |HIGH", "ADDED|O'Brien|LOW"});
    bool bypass = false;
    QStringList grid;
    site.ports.modal.callbacks.append([&grid](QDialog& dialog) {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Alert Conditions"));
        auto* m1 = child<QTableWidget>(dialog, na::m1);
        QCOMPARE(m1->columnCount(), 3);
        QCOMPARE(m1->horizontalHeaderItem(0)->text(), QStringLiteral("Action"));
        QCOMPARE(m1->horizontalHeaderItem(1)->text(), QStringLiteral("Notify"));
        QCOMPARE(m1->horizontalHeaderItem(2)->text(), QStringLiteral("Priority"));
        for (int r = 0; r < m1->rowCount(); ++r)
            grid << m1->item(r, 0)->text() + QLatin1Char('|') + m1->item(r, 1)->text() + QLatin1Char('|') +
                        m1->item(r, 2)->text();
        // Command15 leaves the screen so that runAlertConditions returns.
        QTest::mouseClick(child<QPushButton>(dialog, na::Command15), Qt::LeftButton);
    });
    alerts::runAlertConditions(site.state->store, site.ports.modal, platform::ScreenMetrics{}, bypass);
    QCOMPARE(site.ports.modal.ran, QStringList{"frmAlerts"});
    QCOMPARE(grid, (QStringList{"EDITED|Jürgen|HIGH", "ADDED|O'Brien|LOW"}));
}

// With no rows, delete and edit do nothing: no question and no editor.
void TestAlertScreens::emptyTableShowsOnlyTheHeader() {
    AlertScreenOnSite s;
    QCOMPARE(s.screen->grid()->rowCount(), 0);
    s.click(na::Command13);
    s.click(na::Command12);
    QCOMPARE(s.site.ports.messageBox.shown.size(), 0);
    QCOMPARE(s.site.ports.modal.ran, QStringList());
}

void TestAlertScreens::addThroughTheEditor() {
    AlertScreenOnSite s({"ADDED|MARY|LOW"});
    s.site.ports.modal.callbacks.append([](QDialog& editor) {
        QCOMPARE(editor.objectName(), QStringLiteral("frmAlertNew"));
        QCOMPARE(editor.windowTitle(), QStringLiteral("Alert Condition"));
        auto* users = child<QComboBox>(editor, ne::Combo1);
        auto* types = child<QComboBox>(editor, ne::Combo2);
        auto* priorities = child<QComboBox>(editor, ne::Combo3);
        // Accounts come from the console in an order that ignores letter case, and types and
        // priorities come in alphabetical order.
        QCOMPARE(itemsOf(users), (QStringList{"ADMIN", "jsmith", "Jürgen", "MARY", "O'Brien"}));
        QCOMPARE(itemsOf(types), (QStringList{"ADDED", "DELETED", "EDITED"}));
        QCOMPARE(itemsOf(priorities), (QStringList{"HIGH", "LOW", "MEDIUM", "URGENT"}));
        for (QComboBox* box : {users, types, priorities})
            QCOMPARE(box->currentIndex(), -1);
        choose(editor, ne::Combo1, QStringLiteral("O'Brien"));
        choose(editor, ne::Combo2, QStringLiteral("DELETED"));
        choose(editor, ne::Combo3, QStringLiteral("URGENT"));
        QTest::mouseClick(child<QPushButton>(editor, ne::Command16), Qt::LeftButton);
        QCOMPARE(editor.result(), int(QDialog::Accepted));
    });
    s.click(na::Command14);
    QCOMPARE(s.site.ports.modal.ran, QStringList{"frmAlertNew"});
    QCOMPARE(s.grid(), (QStringList{"ADDED|MARY|LOW", "DELETED|O'Brien|URGENT"}));
    // The stored rows match the grid and come back in sorted order.
    QCOMPARE(s.site.stored(), (QStringList{"ADDED|MARY|LOW", "DELETED|O'Brien|URGENT"}));
    QCOMPARE(s.site.ports.messageBox.shown.size(), 0);
}

// The chosen account differs from the stored one only in letter case, and the priority differs. It
// is still a duplicate, because account and type alone decide that.
void TestAlertScreens::duplicateAddKeepsTheEditorOpen() {
    AlertScreenOnSite s({"EDITED|JÜRGEN|HIGH"});
    s.site.ports.modal.callbacks.append([&s](QDialog& editor) {
        choose(editor, ne::Combo1, QStringLiteral("Jürgen"));
        choose(editor, ne::Combo2, QStringLiteral("EDITED"));
        choose(editor, ne::Combo3, QStringLiteral("LOW"));
        QTest::mouseClick(child<QPushButton>(editor, ne::Command16), Qt::LeftButton);
        // A refused save keeps the editor open.
        QVERIFY(editor.isVisible());
        QCOMPARE(s.site.ports.messageBox.shown.size(), 1);
        const test::ShownMessage& m = s.site.ports.messageBox.shown[0];
        QCOMPARE(m.text, QStringLiteral("An alert already exists for this user and type."));
        QCOMPARE(m.title, QStringLiteral("Alert Exists"));
        QCOMPARE(m.icon, platform::Icon::Error);
        // The choices stay for another try.
        QCOMPARE(child<QComboBox>(editor, ne::Combo3)->currentText(), QStringLiteral("LOW"));
        // Command15 cancels, so nothing is stored.
        QTest::mouseClick(child<QPushButton>(editor, ne::Command15), Qt::LeftButton);
        QCOMPARE(editor.result(), int(QDialog::Rejected));
    });
    s.click(na::Command14);
    QCOMPARE(s.site.stored(), QStringList{"EDITED|JÜRGEN|HIGH"});
    QCOMPARE(s.grid(), QStringList{"EDITED|JÜRGEN|HIGH"});
}

// The editor opens on the chosen row's values, found in the lists in any letter case; the save replaces
// the row.
void TestAlertScreens::editStartsFromTheRow_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("chosen"); // account, type, priority as the editor opens
    QTest::addColumn<QString>("newPriority");
    QTest::addColumn<QStringList>("after");
    // The capitalised account is found in the list and saved under the list's spelling, and the
    // lower-case priority opens as URGENT.
    QTest::newRow("account in capitals, priority only")
        << QStringList{"ADDED|MARY|LOW", "EDITED|JSMITH|urgent"} << 1
        << QStringList{"jsmith", "EDITED", "URGENT"} << "LOW"
        << QStringList{"ADDED|MARY|LOW", "EDITED|jsmith|LOW"};
    QTest::newRow("a name outside ASCII")
        << QStringList{"DELETED|JÜRGEN|HIGH"} << 0 << QStringList{"Jürgen", "DELETED", "HIGH"} << "MEDIUM"
        << QStringList{"DELETED|Jürgen|MEDIUM"};
    QTest::newRow("an apostrophe") << QStringList{"ADDED|o'brien|LOW"} << 0
                                   << QStringList{"O'Brien", "ADDED", "LOW"} << "HIGH"
                                   << QStringList{"ADDED|O'Brien|HIGH"};
}

void TestAlertScreens::editStartsFromTheRow() {
    QFETCH(QStringList, before);
    QFETCH(int, row);
    QFETCH(QStringList, chosen);
    QFETCH(QString, newPriority);
    QFETCH(QStringList, after);
    AlertScreenOnSite s(before);
    s.chooseRow(row);
    QStringList opened;
    s.site.ports.modal.callbacks.append([&](QDialog& editor) {
        for (const QString& name : {QString(ne::Combo1), QString(ne::Combo2), QString(ne::Combo3)})
            opened << child<QComboBox>(editor, name)->currentText();
        choose(editor, ne::Combo3, newPriority);
        QTest::mouseClick(child<QPushButton>(editor, ne::Command16), Qt::LeftButton);
    });
    s.click(na::Command12);
    QCOMPARE(opened, chosen);
    // Editing replaces the row and does not add one, and stored rows come back sorted.
    QCOMPARE(s.site.stored(), test::sorted(after));
    QCOMPARE(s.site.ports.messageBox.shown.size(), 0);
}

// An account the console no longer lists opens with no account chosen; a save without every choice
// says nothing and writes nothing.
void TestAlertScreens::saveNeedsEveryChoice() {
    // The row's account is not among the console's accounts.
    AlertScreenOnSite s({"ADDED|Gone Away|HIGH"});
    s.chooseRow(0);
    s.site.ports.modal.callbacks.append([&s](QDialog& editor) {
        auto* users = child<QComboBox>(editor, ne::Combo1);
        QCOMPARE(users->currentIndex(), -1);
        QCOMPARE(child<QComboBox>(editor, ne::Combo2)->currentText(), QStringLiteral("ADDED"));
        // Saving with no account chosen shows nothing and leaves the editor open.
        QTest::mouseClick(child<QPushButton>(editor, ne::Command16), Qt::LeftButton);
        QVERIFY(editor.isVisible());
        QCOMPARE(s.site.ports.messageBox.shown.size(), 0);
        QTest::keyClick(&editor, Qt::Key_Escape);
    });
    s.click(na::Command12);
    QCOMPARE(s.site.stored(), QStringList{"ADDED|Gone Away|HIGH"});
}

void TestAlertScreens::deleteAsksFirst_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("bypass");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("titles");
    const QStringList all{"ADDED|MARY|LOW", "DELETED|jürgen|HIGH"};
    // The question is asked in every row, and only the bypassed row skips the Success notice.
    QTest::newRow("no") << false << false << all << QStringList{"Delete Alert?"};
    QTest::newRow("yes") << true << false << QStringList{"ADDED|MARY|LOW"}
                         << QStringList{"Delete Alert?", "Success"};
    QTest::newRow("yes, confirmations bypassed")
        << true << true << QStringList{"ADDED|MARY|LOW"} << QStringList{"Delete Alert?"};
}

void TestAlertScreens::deleteAsksFirst() {
    QFETCH(bool, yes);
    QFETCH(bool, bypass);
    QFETCH(QStringList, after);
    QFETCH(QStringList, titles);
    AlertScreenOnSite s({"ADDED|MARY|LOW", "DELETED|jürgen|HIGH"});
    // Set after the screen is built, and the screen is expected to see it.
    s.bypass = bypass;
    s.chooseRow(1);
    s.site.ports.messageBox.answers = {yes ? platform::Answer::Yes : platform::Answer::No};
    s.click(na::Command13);
    QCOMPARE(s.titles(), titles);
    const test::ShownMessage& question = s.site.ports.messageBox.shown[0];
    // The first message is always the question. Its text puts the row's fields, joined by " - ",
    // after a CR LF.
    QCOMPARE(question.text, QStringLiteral("Delete the following alert:\r\nDELETED - jürgen - HIGH?"));
    QCOMPARE(question.icon, platform::Icon::Question);
    QCOMPARE(question.buttons, platform::Buttons::YesNo);
    if (titles.size() > 1) {
        QCOMPARE(s.site.ports.messageBox.shown[1].text, QStringLiteral("Alert successfully deleted."));
        QCOMPARE(s.site.ports.messageBox.shown[1].icon, platform::Icon::Information);
    }
    QCOMPARE(s.grid(), after);
    QCOMPARE(s.site.stored(), after);
}

void TestAlertScreens::gridKeys() {
    AlertScreenOnSite s({"ADDED|MARY|LOW"});
    s.chooseRow(0);
    s.site.ports.modal.callbacks.append([](QDialog& editor) { QTest::keyClick(&editor, Qt::Key_Escape); });
    // Return opens the editor on the current row, and Escape then cancels it.
    QTest::keyClick(s.screen->grid(), Qt::Key_Return);
    QCOMPARE(s.site.ports.modal.ran, QStringList{"frmAlertNew"});
    s.site.ports.messageBox.answers = {platform::Answer::Yes};
    // Delete asks, and with Yes queued it removes the only row.
    QTest::keyClick(s.screen->grid(), Qt::Key_Delete);
    QCOMPARE(s.titles(), (QStringList{"Delete Alert?", "Success"}));
    QCOMPARE(s.site.stored(), QStringList());
}

// The main window's reminder button: the refusals' messages, or one reminder of the chosen entry.
void TestAlertScreens::reminderButton_data() {
    QTest::addColumn<QString>("selected"); // empty: no entry chosen
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("disabled");
    QTest::addColumn<int>("readOnlyAllowed");
    QTest::addColumn<QString>("title"); // empty: no message
    QTest::addColumn<int>("reminders");
    QTest::newRow("made") << "BANK LOGIN"
                          << "1" << 0 << 0 << "" << 1;
    QTest::newRow("nothing chosen") << ""
                                    << "1" << 1 << 0 << "" << 0;
    QTest::newRow("disabled") << "BANK LOGIN"
                              << "2" << 1 << 0 << "Inactive Feature" << 0;
    QTest::newRow("read-only") << "BANK LOGIN"
                               << "0" << 0 << 0 << "Invalid Access" << 0;
    QTest::newRow("read-only, allowed") << "OWNER'S PIN"
                                        << "0" << 0 << 1 << "" << 1;
}

void TestAlertScreens::reminderButton() {
    QFETCH(QString, selected);
    QFETCH(QString, role);
    QFETCH(int, disabled);
    QFETCH(int, readOnlyAllowed);
    QFETCH(QString, title);
    QFETCH(int, reminders);
    test::MainOnSite main;
    auto& console = main.site.st().console;
    // The row's role and the two flag values go into the console's slots before the click.
    console.user.item[14] = role;
    console.flags.byte[5] = static_cast<quint8>(disabled);
    console.flags.byte[6] = static_cast<quint8>(readOnlyAllowed);
    console.flags.text[8] = QStringLiteral("7");
    // With no current item, the button shows no message and makes no reminder.
    if (selected.isEmpty())
        main.list()->setCurrentItem(nullptr);
    else
        main.select(selected);
    auto* button = child<QPushButton>(*main.window, alerts::names::frmMain::Command5);
    QCOMPARE(button->toolTip(), QStringLiteral("Create a reminder."));
    button->click();
    const auto& shown = main.site.ports.messageBox.shown;
    QCOMPARE(shown.size(), title.isEmpty() ? 0 : 1);
    if (!title.isEmpty())
        QCOMPARE(shown[0].title, title);
    // The fake host records each reminder made, and a made one carries the selected entry's
    // description.
    QCOMPARE(main.site.host->reminders.size(), reminders);
    if (reminders)
        QCOMPARE(main.site.host->reminders[0].description, selected);
}

QTEST_MAIN(TestAlertScreens)
#include "tst_alerts.moc"
