/*
 * Drives the administration screen end to end through a main window opened on a test site. Each
 * test queues callbacks on the site's modal port, which receive the dialogs in the order they
 * open, then clicks the main window's Command16 to open the screen. The fake message box records
 * every message shown and answers from a queue, and the fake file dialog answers from its own
 * list. Each test then reads back what the screen said and checks the stored paths, options,
 * backup file or main list. Rows that need a database server skip when none is configured.
 */
#include "../store/ServerSite.h"
#include "GuiSite.h"
#include "admin/BackupRestore.h"
#include "admin/gui/AdminScreen.h"
#include "entries/MainWindowNames.h"
#include "entries/gui/EntryBrowser.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>

using namespace vk;
namespace n = entries::names::frmMain;

namespace {

// Reads the stored active and backup paths straight from the paths database rather than through
// the screen, so a test sees what a save actually wrote.
QPair<QString, QString> sysPaths(test::GuiSite& site) {
    store::Database db(site.engine, site.file(store::PathsDbFile));
    store::Recordset rs = db.openRecordset(QStringLiteral("Select ActivePT, BackupPT from sysPaths"));
    return {rs.field(0).toString(), rs.field(1).toString()};
}

// Clicks a named push button with the mouse, as a user would; the button's handler runs inside the
// click, so its effects are visible to the next line of the callback.
void click(QDialog& d, const QString& name) {
    QTest::mouseClick(test::child<QPushButton>(d, name), Qt::LeftButton);
}

} // namespace

class AdminScreenTest : public QObject {
    Q_OBJECT
private slots:
    void everyOpeningShowsWhatIsStored();
    void saveChecks_data();
    void saveChecks();
    void folderButtonsFillThePathBoxes();
    void functionButtonsOpenTheirScreens_data();
    void functionButtonsOpenTheirScreens();
    void restoreThroughTheScreens();
    void backupAndRestoreOfAServerSiteThroughTheScreens();
    void cleanupScreenScansAsksAndDeletes_data();
    void cleanupScreenScansAsksAndDeletes();
    void cleanupScreenMakesPrivateEntriesPublic_data();
    void cleanupScreenMakesPrivateEntriesPublic();
    void repairKeepsTheWindowAliveAndRefillsTheList();
    void screenFitsASmallDisplay_data();
    void screenFitsASmallDisplay();
    void lockMinutesSavedAndShownAgain();
};

// Setup stores RegDelete as 1 before the window opens. The first opening checks that the boxes
// show it, edits two boxes and closes with Command2. The second opening must show the stored
// values again, which proves the edits were dropped and not kept by the screen.
void AdminScreenTest::everyOpeningShowsWhatIsStored() {
    test::MainOnSite m(
        [](test::GuiSite& s) { s.setOption(QStringLiteral("RegDelete"), QStringLiteral("1")); });
    auto& modal = m.site.ports.modal;
    modal.callbacks.append([](QDialog& d) {
        QCOMPARE(d.objectName(), QStringLiteral("frmAdmin"));
        QCOMPARE(test::child<QLineEdit>(d, QStringLiteral("Text1"))->text(), QStringLiteral("$APP"));
        QVERIFY(test::child<QCheckBox>(d, QStringLiteral("Check6"))->isChecked()); // RegDelete
        QVERIFY(!test::child<QCheckBox>(d, QStringLiteral("Check1"))->isChecked());
        QCOMPARE(test::child<QLabel>(d, QStringLiteral("Label10"))->text(),
                 QStringLiteral("N O   L I N K   A V A I L A B L E"));
        // Edited, then closed without saving.
        test::child<QCheckBox>(d, QStringLiteral("Check1"))->setChecked(true);
        test::child<QCheckBox>(d, QStringLiteral("Check6"))->setChecked(false);
        click(d, QStringLiteral("Command2"));
    });
    modal.callbacks.append([](QDialog& d) {
        QVERIFY(!test::child<QCheckBox>(d, QStringLiteral("Check1"))->isChecked());
        QVERIFY(test::child<QCheckBox>(d, QStringLiteral("Check6"))->isChecked());
        d.reject();
    });
    m.window->button(n::Command16)->click();
    m.window->button(n::Command16)->click();
    // modal.ran lists the object names of the dialogs run, in order: two openings of the same
    // screen and nothing else.
    QCOMPARE(modal.ran, (QStringList{QStringLiteral("frmAdmin"), QStringLiteral("frmAdmin")}));
    // Closing without saving shows no message box.
    QVERIFY(m.site.ports.messageBox.shown.isEmpty());
}

void AdminScreenTest::saveChecks_data() {
    QTest::addColumn<QString>(
        "text1"); // "NEW" for a new folder, "HALF" for one without the security database
    QTest::addColumn<QString>("text2");
    QTest::addColumn<QString>("title"); // empty: saved
    QTest::addColumn<QString>("focus");
    // Two spaces count as no path, so the active box is checked after trimming and the refusal
    // puts the focus on Text1.
    QTest::newRow("no active path") << QStringLiteral("  ") << QStringLiteral("/tmp")
                                    << QStringLiteral("Missing Path") << QStringLiteral("Text1");
    QTest::newRow("no backup path") << QStringLiteral("$APP") << QString() << QStringLiteral("Missing Path")
                                    << QStringLiteral("Text2");
    QTest::newRow("folder without databases") << QStringLiteral("/nonexistent/vk") << QStringLiteral("/tmp")
                                              << QStringLiteral("Invalid Path") << QStringLiteral("Text1");
    QTest::newRow("folder without the security database")
        << QStringLiteral("HALF") << QStringLiteral("/tmp") << QStringLiteral("Invalid Path")
        << QStringLiteral("Text1");
    // A new folder that holds both databases, with an apostrophe in its name and in the backup
    // path, must be saved exactly as typed.
    QTest::newRow("new folder with both, apostrophe")
        << QStringLiteral("NEW") << QStringLiteral("/srv/Bob's Backup") << QString() << QString();
    // The token typed in lower case is still accepted and stored as $APP.
    QTest::newRow("token in lower case")
        << QStringLiteral("$app") << QStringLiteral("$APP") << QString() << QString();
    // The databases are opened under their own names: a folder holding them in capitals would pass a
    // check that ignores letter case, then fail to open.
    QTest::newRow("databases named in capitals") << QStringLiteral("UPPER") << QStringLiteral("/tmp")
                                                 << QStringLiteral("Invalid Path") << QStringLiteral("Text1");
    // A connection string in place of a folder: the server's schema must hold the site's tables.
    QTest::newRow("a server site") << QStringLiteral("SERVER") << QStringLiteral("/tmp") << QString()
                                   << QString();
    QTest::newRow("a server schema without the site's tables")
        << QStringLiteral("EMPTYSCHEMA") << QStringLiteral("/tmp") << QStringLiteral("Invalid Path")
        << QStringLiteral("Text1");
    QTest::newRow("an unreachable server") << QStringLiteral("NOSERVER") << QStringLiteral("/tmp")
                                           << QStringLiteral("Invalid Path") << QStringLiteral("Text1");
}

void AdminScreenTest::saveChecks() {
    QFETCH(QString, text1);
    QFETCH(QString, text2);
    QFETCH(QString, title);
    QFETCH(QString, focus);
    // Rows that need a live server skip when testServer() is empty. The unreachable-server row
    // needs no server, because its connection points at a socket folder where nothing listens.
    if ((text1 == QStringLiteral("SERVER") || text1 == QStringLiteral("EMPTYSCHEMA")) &&
        test::testServer().isEmpty())
        QSKIP(
            "VK_TEST_PG is not set: run the tests through scripts/test.sh, which starts a throwaway server");
    test::MainOnSite m({}, true);
    std::unique_ptr<test::ServerSite> server;
    QString expected; // a part of the refusal
    if (text1 == QStringLiteral("SERVER")) {
        // The server row gets its own schema that holds the site's tables, and its connection
        // string replaces the placeholder.
        server = std::make_unique<test::ServerSite>(m.site.engine, QStringLiteral("adminsave"));
        text1 = server->connection;
    } else if (text1 == QStringLiteral("EMPTYSCHEMA")) {
        // The connection is the test server's, with a percent-encoded option that points the
        // search path at a schema named after this process id, which holds none of the site's
        // tables.
        text1 = test::testServer() + QStringLiteral("&options=-csearch_path%3Dvk_none_") +
                QString::number(QCoreApplication::applicationPid());
        expected = QStringLiteral("does not hold the site's tables: its schema lacks the table CatDef");
    } else if (text1 == QStringLiteral("NOSERVER")) {
        // No server listens there; the password must not be shown.
        text1 = QStringLiteral("postgresql:///vktest?host=/tmp/vk-no-server-here&password=hunter2");
        expected = QStringLiteral("/tmp/vk-no-server-here");
    }
    // Builds a real site folder, then renames both database files to capitals. Only a check that
    // matches file names exactly will refuse it.
    if (text1 == QStringLiteral("UPPER")) {
        const QString folder = m.site.file(QStringLiteral("Upper"));
        QVERIFY(QDir().mkpath(folder));
        store::createDataDb(m.site.engine, folder);
        store::createSecurityDb(m.site.engine, folder);
        for (const QString& name : {store::DataDbFile, store::SecurityDbFile})
            QVERIFY(QFile::rename(store::joinPath(folder, name), store::joinPath(folder, name.toUpper())));
        text1 = folder;
    }
    // NEW creates both databases and HALF only the data database. In either case the placeholder
    // is replaced by the folder's path.
    if (text1 == QStringLiteral("NEW") || text1 == QStringLiteral("HALF")) {
        const QString folder = m.site.file(text1 == QStringLiteral("NEW") ? QStringLiteral("Bob's Data")
                                                                          : QStringLiteral("Half"));
        QVERIFY(QDir().mkpath(folder));
        store::createDataDb(m.site.engine, folder);
        if (text1 == QStringLiteral("NEW"))
            store::createSecurityDb(m.site.engine, folder);
        text1 = folder;
    }
    bool accepted = false;
    QString focused;
    m.site.ports.modal.callbacks.append([&](QDialog& d) {
        // Activates the dialog so that the focus the save check sets can be read back through
        // focusWidget.
        d.activateWindow();
        test::child<QLineEdit>(d, QStringLiteral("Text1"))->setText(text1);
        test::child<QLineEdit>(d, QStringLiteral("Text2"))->setText(text2);
        test::child<QCheckBox>(d, QStringLiteral("Check6"))->setChecked(true); // RegDelete
        click(d, QStringLiteral("Command1"));
        // The click returns after the save check. An accepted save has already closed the dialog,
        // and a refused one leaves it open, so it is rejected here to end the modal run.
        accepted = d.result() == QDialog::Accepted;
        if (QWidget* f = d.focusWidget())
            focused = f->objectName();
        if (!accepted)
            d.reject();
    });
    m.window->button(n::Command16)->click();
    const auto& shown = m.site.ports.messageBox.shown;
    // Exactly one message appears in either outcome: the confirmation or the refusal.
    QCOMPARE(shown.size(), 1);
    if (title.isEmpty()) {
        QVERIFY(accepted);
        QCOMPARE(shown[0].text, QStringLiteral("Administrative options updated."));
        // The token is stored in its canonical form, and anything else is stored as typed. For
        // example, "$app" trims and upper-cases to "$APP", so "$APP" is expected.
        QCOMPARE(sysPaths(m.site).first,
                 text1.trimmed().toUpper() == QStringLiteral("$APP") ? QStringLiteral("$APP") : text1);
        QCOMPARE(sysPaths(m.site).second, text2);
        QVERIFY(m.site.st().options.RegDelete);
    } else {
        QVERIFY(!accepted);
        QCOMPARE(shown[0].title, title);
        QCOMPARE(focused, focus);
        // A refused save leaves both stored paths at the site's $APP defaults and RegDelete off,
        // even though the box was ticked.
        QCOMPARE(sysPaths(m.site), qMakePair(QStringLiteral("$APP"), QStringLiteral("$APP")));
        QVERIFY(!m.site.st().options.RegDelete);
        // The refusal text, printed on failure, must hold the row's expected part, and it must
        // never hold the password from the connection string.
        QVERIFY2(shown[0].text.contains(expected), qPrintable(shown[0].text));
        QVERIFY(!shown[0].text.contains(QStringLiteral("hunter2")));
        // The HALF row's refusal names the missing security database file, and the UPPER row's
        // refusal says how to rename the data file.
        if (text1.endsWith(QStringLiteral("Half")))
            QVERIFY(shown[0].text.contains(QStringLiteral("ZQVKSEC.MDB")));
        if (text1.endsWith(QStringLiteral("Upper")))
            QVERIFY2(shown[0].text.contains(QStringLiteral("rename the file to zvkdfsc.mdb")),
                     qPrintable(shown[0].text));
    }
}

void AdminScreenTest::folderButtonsFillThePathBoxes() {
    test::MainOnSite m;
    // These answers are used in order by the four folder-button clicks below: a data database, a
    // file that is not one, a backup file, and a cancelled pick.
    m.site.ports.files.answers = {QStringLiteral("/srv/Data/zvkdfsc.mdb"),
                                  QStringLiteral("/srv/Data/notes.txt"),
                                  QStringLiteral("/srv/Back/ZVKDFSC.BAK"), QString()};
    m.site.ports.modal.callbacks.append([](QDialog& d) {
        auto* text1 = test::child<QLineEdit>(d, QStringLiteral("Text1"));
        auto* text2 = test::child<QLineEdit>(d, QStringLiteral("Text2"));
        click(d, QStringLiteral("Command8"));
        // Picking the data database fills Text1 with its folder and keeps the trailing separator.
        // The backup file fills Text2 with its folder without one.
        QCOMPARE(text1->text(), QStringLiteral("/srv/Data/"));
        click(d, QStringLiteral("Command8")); // not the database: refused, the box keeps its text
        QCOMPARE(text1->text(), QStringLiteral("/srv/Data/"));
        click(d, QStringLiteral("Command9"));
        QCOMPARE(text2->text(), QStringLiteral("/srv/Back"));
        click(d, QStringLiteral("Command9")); // cancelled
        QCOMPARE(text2->text(), QStringLiteral("/srv/Back"));
        d.reject();
    });
    m.window->button(n::Command16)->click();
    const auto& shown = m.site.ports.messageBox.shown;
    QCOMPARE(shown.size(), 1);
    // The only message is the refusal of the text file.
    QCOMPARE(shown[0].title, QStringLiteral("Invalid Database"));
    // Picking a file never creates its folder on disk.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/srv/Data")));
    // Each dialog only names a file: none asks whether an existing database should be replaced.
    QCOMPARE(m.site.ports.files.kinds, QStringList(4, QStringLiteral("pick")));
}

void AdminScreenTest::functionButtonsOpenTheirScreens_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("screen"); // the dialog run, or empty
    QTest::addColumn<QString>("message");
    QTest::newRow("backup") << QStringLiteral("Command7") << QStringLiteral("frmBackup") << QString();
    QTest::newRow("cleanup") << QStringLiteral("Command3") << QStringLiteral("frmCleanup") << QString();
    QTest::newRow("alert conditions")
        << QStringLiteral("Command12") << QStringLiteral("frmAlerts") << QString();
    QTest::newRow("reporting options")
        << QStringLiteral("Command10") << QStringLiteral("frmReports") << QString();
    // Repair opens no screen. With confirmations bypassed it runs at once and only reports its
    // result.
    QTest::newRow("repair, bypass set") << QStringLiteral("Command5") << QString()
                                        << QStringLiteral("Databases succesfully compacted & repaired.");
}

void AdminScreenTest::functionButtonsOpenTheirScreens() {
    QFETCH(QString, button);
    QFETCH(QString, screen);
    QFETCH(QString, message);
    test::MainOnSite m;
    // Both the running state's flag and the stored CNFBYP option are set, so the repair asks no
    // question.
    m.site.st().bypassConfirm = true;
    m.site.setOption(QStringLiteral("CNFBYP"), QStringLiteral("YES"));
    auto& modal = m.site.ports.modal;
    modal.callbacks.append([&](QDialog& d) {
        click(d, button);
        d.reject();
    });
    // Rejects the screen the button opened. This callback stays unused when the button opens none.
    modal.callbacks.append([](QDialog& d) { d.reject(); });
    m.window->button(n::Command16)->click();
    QStringList ran{QStringLiteral("frmAdmin")};
    if (!screen.isEmpty())
        ran << screen;
    QCOMPARE(modal.ran, ran);
    const auto& shown = m.site.ports.messageBox.shown;
    // Only the repair row shows a message. Opening a screen and rejecting it shows nothing.
    QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(shown[0].text, message);
}

void AdminScreenTest::restoreThroughTheScreens() {
    test::MainOnSite m({}, true);
    auto& st = m.site.st();
    // Backs up the site, using its folder as both the active and the backup folder, before the
    // later entry exists.
    QVERIFY(admin::BackupDatabase(st.store, admin::backupFilesFor(m.site.folder(), m.site.folder())));
    // An entry added after the backup, shown and selected.
    m.site.add({QStringLiteral("Added Later"), QStringLiteral("HOME"), {}, QString()});
    // The entry is written to the store directly, so the filter is refilled to make it appear in
    // the list.
    m.window->browser().refillFilter();
    QVERIFY(m.items().contains(QStringLiteral("ADDED LATER")));
    m.select(QStringLiteral("ADDED LATER"));
    QCOMPARE(st.selected.description, QStringLiteral("ADDED LATER"));
    // Earlier messages are dropped so that the indexes below count only the restore's messages,
    // and the queued Yes answers the restore question.
    m.site.ports.messageBox.shown.clear();
    m.site.ports.messageBox.answers = {platform::Answer::Yes};

    auto& modal = m.site.ports.modal;
    modal.callbacks.append([](QDialog& d) {
        click(d, QStringLiteral("Command7"));
        d.reject();
    });
    const QString folder = m.site.folder();
    modal.callbacks.append([folder](QDialog& d) {
        // The folders as the administration screen's boxes stand, the token replaced.
        QCOMPARE(test::child<QLabel>(d, QStringLiteral("Label4"))->text(), folder);
        // Option2 chooses restore, and Command1 runs the choice.
        test::child<QRadioButton>(d, QStringLiteral("Option2"))->setChecked(true);
        click(d, QStringLiteral("Command1"));
    });
    m.window->button(n::Command16)->click();
    QCOMPARE(modal.ran, (QStringList{QStringLiteral("frmAdmin"), QStringLiteral("frmBackup")}));
    const auto& shown = m.site.ports.messageBox.shown;
    // Two messages appear: the YesNo question answered by the queued Yes, then the completion
    // notice.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
    QCOMPARE(shown[1].text, QStringLiteral("Restoration has been completed."));
    // The main window shows the restored data: the later entry is gone from the list and the selection.
    QVERIFY(!m.items().contains(QStringLiteral("ADDED LATER")));
    QVERIFY(m.items().contains(QStringLiteral("BANK LOGIN")));
    // The selection moves to a valid entry that matches the list's current item and does not stay
    // on the entry the restore removed.
    QVERIFY(st.selected.valid());
    QCOMPARE(st.selected.description, m.list()->currentItem()->text());
}

void AdminScreenTest::backupAndRestoreOfAServerSiteThroughTheScreens() {
    REQUIRE_SERVER();
    std::unique_ptr<test::ServerSite> server;
    QString backupFolder;
    test::MainOnSite m(
        [&](test::GuiSite& s) {
            server = std::make_unique<test::ServerSite>(s.engine, QStringLiteral("adminscreens"));
            backupFolder = s.file(QStringLiteral("back"));
            QVERIFY(QDir().mkpath(backupFolder));
            store::Database db(s.engine, s.file(store::PathsDbFile));
            // Points the stored paths at the server schema and at a local backup folder, each
            // quoted for the SQL statement.
            db.execute(QStringLiteral("Update sysPaths set ActivePT = %1, BackupPT = %2")
                           .arg(store::quoted(server->connection), store::quoted(backupFolder)));
        },
        true);
    auto& st = m.site.st();
    // The store took ActivePT as its data server connection.
    QCOMPARE(st.store.folders.dataServer, server->connection);
    m.site.add({QStringLiteral("On The Server"), QStringLiteral("HOME"), {}, QString()});
    m.window->browser().refillFilter();
    QCOMPARE(m.items(), QStringList{QStringLiteral("ON THE SERVER")});

    auto& modal = m.site.ports.modal;
    const QString connection = server->connection;
    // One pass through the screens. The administration screen's Command7 opens the backup screen,
    // where Option1 backs up, Option2 restores, and Command1 runs the choice.
    auto run = [&](bool restore) {
        modal.callbacks.append([](QDialog& d) {
            click(d, QStringLiteral("Command7"));
            d.reject();
        });
        modal.callbacks.append([connection, restore](QDialog& d) {
            // The backup screen names the server where a folder site's shows its folder.
            QCOMPARE(test::child<QLabel>(d, QStringLiteral("Label4"))->text(), connection);
            test::child<QRadioButton>(d, restore ? QStringLiteral("Option2") : QStringLiteral("Option1"))
                ->setChecked(true);
            click(d, QStringLiteral("Command1"));
        });
        m.window->button(n::Command16)->click();
    };
    run(false);
    QCOMPARE(m.site.ports.messageBox.shown.last().text, QStringLiteral("Backup has been completed."));
    // A server site's backup still writes the backup file into the backup folder.
    QVERIFY(QFileInfo(store::joinPath(backupFolder, store::BackupFile)).isFile());

    m.site.add({QStringLiteral("Added Later"), QStringLiteral("HOME"), {}, QString()});
    m.window->browser().refillFilter();
    QVERIFY(m.items().contains(QStringLiteral("ADDED LATER")));
    m.site.ports.messageBox.shown.clear();
    // Clears the backup's messages and queues the Yes that the restore question needs.
    m.site.ports.messageBox.answers = {platform::Answer::Yes};
    run(true);
    QCOMPARE(m.site.ports.messageBox.shown.last().text, QStringLiteral("Restoration has been completed."));
    // The main window shows the server's restored data.
    QCOMPARE(m.items(), QStringList{QStringLiteral("ON THE SERVER")});
}

void AdminScreenTest::cleanupScreenScansAsksAndDeletes_data() {
    QTest::addColumn<bool>("agree");
    QTest::newRow("agreed") << true;
    QTest::newRow("declined by default") << false;
}

void AdminScreenTest::cleanupScreenScansAsksAndDeletes() {
    QFETCH(bool, agree);
    test::MainOnSite m([](test::GuiSite& s) {
        // ADMIN, the owner of one private entry, is no longer one of the console's accounts.
        store::createHostUserDb(
            s.engine, s.folder(),
            {{QStringLiteral("jsmith"), QStringLiteral("pw"), QStringLiteral("1"), {}, {}, {}, {}, {}, {}}});
        s.st().console.paths.item[5] = s.folder();
    });
    // With no answer queued, the question is declined.
    if (agree)
        m.site.ports.messageBox.answers = {platform::Answer::Yes};
    QStringList before;
    QStringList after;
    bool scanEnabled = true;
    bool deleteEnabled = true;
    auto& modal = m.site.ports.modal;
    modal.callbacks.append([](QDialog& d) {
        click(d, QStringLiteral("Command3"));
        d.reject();
    });
    modal.callbacks.append([&](QDialog& d) {
        auto* list = test::child<QListWidget>(d, QStringLiteral("List1"));
        auto lines = [list] {
            QStringList l;
            for (int i = 0; i < list->count(); ++i)
                l << list->item(i)->text();
            return l;
        };
        // Command1 scans and fills List1, and Command8 deletes what was found after one question.
        // Both lists are captured from the same dialog.
        click(d, QStringLiteral("Command1"));
        before = lines();
        click(d, QStringLiteral("Command8"));
        after = lines();
        scanEnabled = test::child<QPushButton>(d, QStringLiteral("Command1"))->isEnabled();
        deleteEnabled = test::child<QPushButton>(d, QStringLiteral("Command8"))->isEnabled();
        d.reject();
    });
    m.window->button(n::Command16)->click();
    QCOMPARE(before.size(), 1);
    // The single orphan line ends with the given separator and the owner's account name.
    QVERIFY2(before[0].endsWith(QString::fromUtf8("\xc2\xb7 : ADMIN")), qPrintable(before[0]));
    const auto& shown = m.site.ports.messageBox.shown;
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
    // The question counts the orphans it is about to delete.
    QVERIFY(shown[0].text.contains(QStringLiteral("1 orphan")));
    // After the scan, the scan button stays disabled.
    QVERIFY(!scanEnabled);
    // Agreeing clears the list to a single clean line and disables delete, while declining leaves
    // both the list and the delete button as they were.
    if (agree) {
        QCOMPARE(after, QStringList{QStringLiteral("System is clean.")});
        QVERIFY(!deleteEnabled);
    } else {
        QCOMPARE(after, before);
        QVERIFY(deleteEnabled);
    }
}

void AdminScreenTest::cleanupScreenMakesPrivateEntriesPublic_data() {
    QTest::addColumn<bool>("agree");
    QTest::newRow("agreed") << true;
    QTest::newRow("declined by default") << false;
}

// ADMIN's private entry is listed by its owner, without its values, and made public after a question;
// the main window shows it afterwards.
void AdminScreenTest::cleanupScreenMakesPrivateEntriesPublic() {
    QFETCH(bool, agree);
    test::MainOnSite m;
    QVERIFY(!m.items().contains(QStringLiteral("ADMIN ONLY")));
    if (agree)
        m.site.ports.messageBox.answers = {platform::Answer::Yes};
    QStringList listed;
    auto& modal = m.site.ports.modal;
    modal.callbacks.append([](QDialog& d) {
        click(d, QStringLiteral("Command3"));
        d.reject();
    });
    QSize cleanupSize;
    modal.callbacks.append([&](QDialog& d) {
        cleanupSize = d.size();
        // List2 holds the private entries and is filled by Command9.
        auto* list = test::child<QListWidget>(d, QStringLiteral("List2"));
        auto* makePublic = test::child<QPushButton>(d, QStringLiteral("Command10"));
        // Make Public stays disabled until rows are selected.
        QVERIFY(!makePublic->isEnabled());
        click(d, QStringLiteral("Command9"));
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().contains(QStringLiteral(" : ADMIN")))
                list->item(i)->setSelected(true);
        QVERIFY(makePublic->isEnabled());
        click(d, QStringLiteral("Command10"));
        d.reject();
    });
    m.window->button(n::Command16)->click();
    // With the private entries beside the orphans, the screen still fits a 1366 x 768 screen at 125 %.
    QVERIFY2(cleanupSize.height() + admin::FrameAllowance.height() <= 614,
             qPrintable(QStringLiteral("%1 x %2").arg(cleanupSize.width()).arg(cleanupSize.height())));
    QCOMPARE(listed.size(), 2); // jsmith's own and ADMIN's, by owner
    QVERIFY2(listed[0].contains(QStringLiteral(" : ADMIN")), qPrintable(listed.join(QLatin1Char('|'))));
    QVERIFY(listed[1].contains(QStringLiteral(" : jsmith")));
    // Lines name owners only, and an entry's description never appears.
    QVERIFY(!listed.join(QLatin1Char('|')).contains(QStringLiteral("Admin Only"), Qt::CaseInsensitive));
    const auto& shown = m.site.ports.messageBox.shown;
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
    QVERIFY(shown[0].text.contains(QStringLiteral("ADMIN")));
    // The entry enters the main list only when the question was answered Yes.
    QCOMPARE(m.items().contains(QStringLiteral("ADMIN ONLY")), agree);
}

// The repair runs beside the window, not in its place: while it waits for another workstation's write
// lock the window goes on handling its events (here: the one that lets the lock go), and afterwards the
// main list shows the file as it now is.
void AdminScreenTest::repairKeepsTheWindowAliveAndRefillsTheList() {
    test::MainOnSite m;
    // Written straight to the file, so the window's list does not show it yet.
    m.site.add({QStringLiteral("Written Elsewhere"), QStringLiteral("HOME"), {}, QString()});
    QVERIFY(!m.items().contains(QStringLiteral("WRITTEN ELSEWHERE")));
    // A second engine opens its own connection to the data file and takes the write lock before
    // the repair starts.
    store::Engine other;
    store::Database writer(other, m.site.file(store::DataDbFile));
    writer.execute(QStringLiteral("BEGIN IMMEDIATE"));
    bool released = false;
    m.site.ports.modal.callbacks.append([&](QDialog& d) {
        // A zero-delay timer fires only when control reaches the event loop. That happens only if
        // the repair keeps handling events while it waits for the lock. The timer then rolls back
        // and frees the lock, and a repair that blocked the loop would never see the lock
        // released.
        QTimer::singleShot(0, &d, [&] {
            writer.execute(QStringLiteral("ROLLBACK"));
            released = true;
        });
        click(d, QStringLiteral("Command5"));
        d.reject();
    });
    m.window->button(n::Command16)->click();
    // The release ran, and the repair then completed with its success message.
    QVERIFY(released);
    const auto& shown = m.site.ports.messageBox.shown;
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last().text, QStringLiteral("Databases succesfully compacted & repaired."));
    // The list is refilled from the repaired file, so the entry written elsewhere now shows.
    QVERIFY(m.items().contains(QStringLiteral("WRITTEN ELSEWHERE")));
}

void AdminScreenTest::screenFitsASmallDisplay_data() {
    QTest::addColumn<QSize>("screen");
    // Worked number: 1366 / 1.25 = 1092.8, rounded to 1093, and 768 / 1.25 = 614.4, rounded to
    // 614.
    QTest::newRow("1366 x 768 at 125 %") << QSize(1093, 614);
    QTest::newRow("1024 x 600") << QSize(1024, 600);
    QTest::newRow("large") << QSize(1920, 1080);
}

void AdminScreenTest::screenFitsASmallDisplay() {
    QFETCH(QSize, screen);
    test::MainOnSite m;
    // The site's fake screen metrics give the size the screen must fit itself to.
    m.site.ports.screen.m.widthPixels = screen.width();
    m.site.ports.screen.m.heightPixels = screen.height();
    QSize size;
    QList<QRect> buttons;
    bool scrolls = false;
    m.site.ports.modal.callbacks.append([&](QDialog& d) {
        // Makes the layout settle so that the size read is the final one.
        d.layout()->activate();
        size = d.size();
        for (const QString& name : {QStringLiteral("Command1"), QStringLiteral("Command2")}) {
            auto* b = test::child<QPushButton>(d, name);
            QVERIFY(b->isVisible());
            // The Save and Close rectangles are taken in dialog coordinates and checked after the
            // dialog has closed.
            buttons << QRect(b->mapTo(&d, QPoint(0, 0)), b->size());
        }
        // What does not fit scrolls: the last option box can be brought into view.
        auto* scroll = d.findChild<QScrollArea*>();
        QVERIFY(scroll);
        // A positive maximum means the content is taller than the viewport.
        scrolls = scroll->verticalScrollBar()->maximum() > 0;
        // Never sideways: the content gets the whole width it asks for.
        QVERIFY(scroll->widget()->width() >= scroll->widget()->minimumSizeHint().width());
        d.reject();
    });
    m.window->button(n::Command16)->click();
    // With its frame and title bar the window lies within the screen, and so do Save and Close.
    QVERIFY2(size.width() + 2 * admin::FrameAllowance.width() <= screen.width() &&
                 size.height() + admin::FrameAllowance.height() <= screen.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    for (const QRect& b : buttons)
        QVERIFY(QRect(QPoint(0, 0), size).contains(b));
    // A large screen shows it all at once.
    if (screen.height() >= 1000)
        QVERIFY(!scrolls);
}

// The idle minutes: the default on a file from before the option, saved with the other options and
// shown again at the next opening; the running window uses the saved value.
void AdminScreenTest::lockMinutesSavedAndShownAgain() {
    test::MainOnSite m;
    auto& modal = m.site.ports.modal;
    // First opening: a file from before the option shows the default of 10, with 0 allowed as the
    // minimum. The value is set to 25 and saved.
    modal.callbacks.append([](QDialog& d) {
        auto* minutes = test::child<QSpinBox>(d, QStringLiteral("spnLockMinutes"));
        QCOMPARE(minutes->value(), 10);
        QCOMPARE(minutes->minimum(), 0);
        minutes->setValue(25);
        click(d, QStringLiteral("Command1"));
    });
    // Second opening: the saved 25 is shown. It is changed to 0, and the screen is closed without
    // saving, so 0 must not be stored.
    modal.callbacks.append([](QDialog& d) {
        auto* minutes = test::child<QSpinBox>(d, QStringLiteral("spnLockMinutes"));
        QCOMPARE(minutes->value(), 25);
        minutes->setValue(0);
        click(d, QStringLiteral("Command2")); // closed without saving
    });
    modal.callbacks.append([](QDialog& d) {
        QCOMPARE(test::child<QSpinBox>(d, QStringLiteral("spnLockMinutes"))->value(), 25);
        d.reject();
    });
    // Each click opens the screen once, consuming the three callbacks in order.
    for (int i = 0; i < 3; ++i)
        m.window->button(n::Command16)->click();
    QCOMPARE(modal.ran.size(), 3);
    // The running options hold the saved 25, not the discarded 0.
    QCOMPARE(m.site.st().options.LockMinutes, 25);
}

QTEST_MAIN(AdminScreenTest)
#include "tst_admin.moc"
