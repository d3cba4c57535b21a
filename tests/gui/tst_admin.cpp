#include "GuiSite.h"
#include "admin/BackupRestore.h"
#include "entries/MainWindowNames.h"
#include "entries/gui/EntryBrowser.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

using namespace vk;
namespace n = entries::names::frmMain;

namespace {

QPair<QString, QString> sysPaths(test::GuiSite& site) {
    store::Database db(site.engine, site.file(store::PathsDbFile));
    store::Recordset rs = db.openRecordset(QStringLiteral("Select ActivePT, BackupPT from sysPaths"));
    return {rs.field(0).toString(), rs.field(1).toString()};
}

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
    void cleanupScreenScansAsksAndDeletes_data();
    void cleanupScreenScansAsksAndDeletes();
};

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
    QCOMPARE(modal.ran, (QStringList{QStringLiteral("frmAdmin"), QStringLiteral("frmAdmin")}));
    QVERIFY(m.site.ports.messageBox.shown.isEmpty());
}

void AdminScreenTest::saveChecks_data() {
    QTest::addColumn<QString>(
        "text1"); // "NEW" for a new folder, "HALF" for one without the security database
    QTest::addColumn<QString>("text2");
    QTest::addColumn<QString>("title"); // empty: saved
    QTest::addColumn<QString>("focus");
    QTest::newRow("no active path") << QStringLiteral("  ") << QStringLiteral("/tmp")
                                    << QStringLiteral("Missing Path") << QStringLiteral("Text1");
    QTest::newRow("no backup path") << QStringLiteral("$APP") << QString() << QStringLiteral("Missing Path")
                                    << QStringLiteral("Text2");
    QTest::newRow("folder without databases") << QStringLiteral("/nonexistent/vk") << QStringLiteral("/tmp")
                                              << QStringLiteral("Invalid Path") << QStringLiteral("Text1");
    QTest::newRow("folder without the security database")
        << QStringLiteral("HALF") << QStringLiteral("/tmp") << QStringLiteral("Invalid Path")
        << QStringLiteral("Text1");
    QTest::newRow("new folder with both, apostrophe")
        << QStringLiteral("NEW") << QStringLiteral("/srv/Bob's Backup") << QString() << QString();
    QTest::newRow("token in lower case")
        << QStringLiteral("$app") << QStringLiteral("$APP") << QString() << QString();
}

void AdminScreenTest::saveChecks() {
    QFETCH(QString, text1);
    QFETCH(QString, text2);
    QFETCH(QString, title);
    QFETCH(QString, focus);
    test::MainOnSite m({}, true);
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
        d.activateWindow();
        test::child<QLineEdit>(d, QStringLiteral("Text1"))->setText(text1);
        test::child<QLineEdit>(d, QStringLiteral("Text2"))->setText(text2);
        test::child<QCheckBox>(d, QStringLiteral("Check6"))->setChecked(true); // RegDelete
        click(d, QStringLiteral("Command1"));
        accepted = d.result() == QDialog::Accepted;
        if (QWidget* f = d.focusWidget())
            focused = f->objectName();
        if (!accepted)
            d.reject();
    });
    m.window->button(n::Command16)->click();
    const auto& shown = m.site.ports.messageBox.shown;
    QCOMPARE(shown.size(), 1);
    if (title.isEmpty()) {
        QVERIFY(accepted);
        QCOMPARE(shown[0].text, QStringLiteral("Administrative options updated."));
        QCOMPARE(sysPaths(m.site).first,
                 text1.trimmed().toUpper() == QStringLiteral("$APP") ? QStringLiteral("$APP") : text1);
        QCOMPARE(sysPaths(m.site).second, text2);
        QVERIFY(m.site.st().options.RegDelete);
    } else {
        QVERIFY(!accepted);
        QCOMPARE(shown[0].title, title);
        QCOMPARE(focused, focus);
        QCOMPARE(sysPaths(m.site), qMakePair(QStringLiteral("$APP"), QStringLiteral("$APP")));
        QVERIFY(!m.site.st().options.RegDelete);
        if (text1.endsWith(QStringLiteral("Half")))
            QVERIFY(shown[0].text.contains(QStringLiteral("ZQVKSEC.MDB")));
    }
}

void AdminScreenTest::folderButtonsFillThePathBoxes() {
    test::MainOnSite m;
    m.site.ports.files.answers = {QStringLiteral("/srv/Data/zvkdfsc.mdb"),
                                  QStringLiteral("/srv/Data/notes.txt"),
                                  QStringLiteral("/srv/Back/ZVKDFSC.BAK"), QString()};
    m.site.ports.modal.callbacks.append([](QDialog& d) {
        auto* text1 = test::child<QLineEdit>(d, QStringLiteral("Text1"));
        auto* text2 = test::child<QLineEdit>(d, QStringLiteral("Text2"));
        click(d, QStringLiteral("Command8"));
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
    QCOMPARE(shown[0].title, QStringLiteral("Invalid Database"));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/srv/Data")));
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
    QTest::newRow("repair, bypass set") << QStringLiteral("Command5") << QString()
                                        << QStringLiteral("Databases succesfully compacted & repaired.");
}

void AdminScreenTest::functionButtonsOpenTheirScreens() {
    QFETCH(QString, button);
    QFETCH(QString, screen);
    QFETCH(QString, message);
    test::MainOnSite m;
    m.site.st().bypassConfirm = true;
    m.site.setOption(QStringLiteral("CNFBYP"), QStringLiteral("YES"));
    auto& modal = m.site.ports.modal;
    modal.callbacks.append([&](QDialog& d) {
        click(d, button);
        d.reject();
    });
    modal.callbacks.append([](QDialog& d) { d.reject(); });
    m.window->button(n::Command16)->click();
    QStringList ran{QStringLiteral("frmAdmin")};
    if (!screen.isEmpty())
        ran << screen;
    QCOMPARE(modal.ran, ran);
    const auto& shown = m.site.ports.messageBox.shown;
    QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(shown[0].text, message);
}

void AdminScreenTest::restoreThroughTheScreens() {
    test::MainOnSite m({}, true);
    auto& st = m.site.st();
    QVERIFY(admin::BackupDatabase(st.store, admin::backupFilesFor(m.site.folder(), m.site.folder())));
    // An entry added after the backup, shown and selected.
    m.site.add({QStringLiteral("Added Later"), QStringLiteral("HOME"), {}, QString()});
    m.window->browser().refillFilter();
    QVERIFY(m.items().contains(QStringLiteral("ADDED LATER")));
    m.select(QStringLiteral("ADDED LATER"));
    QCOMPARE(st.selected.description, QStringLiteral("ADDED LATER"));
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
        test::child<QRadioButton>(d, QStringLiteral("Option2"))->setChecked(true);
        click(d, QStringLiteral("Command1"));
    });
    m.window->button(n::Command16)->click();
    QCOMPARE(modal.ran, (QStringList{QStringLiteral("frmAdmin"), QStringLiteral("frmBackup")}));
    const auto& shown = m.site.ports.messageBox.shown;
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
    QCOMPARE(shown[1].text, QStringLiteral("Restoration has been completed."));
    // The main window shows the restored data: the later entry is gone from the list and the selection.
    QVERIFY(!m.items().contains(QStringLiteral("ADDED LATER")));
    QVERIFY(m.items().contains(QStringLiteral("BANK LOGIN")));
    QVERIFY(st.selected.valid());
    QCOMPARE(st.selected.description, m.list()->currentItem()->text());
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
    QVERIFY2(before[0].endsWith(QString::fromUtf8("\xc2\xb7 : ADMIN")), qPrintable(before[0]));
    const auto& shown = m.site.ports.messageBox.shown;
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
    QVERIFY(shown[0].text.contains(QStringLiteral("1 orphan")));
    QVERIFY(!scanEnabled);
    if (agree) {
        QCOMPARE(after, QStringList{QStringLiteral("System is clean.")});
        QVERIFY(!deleteEnabled);
    } else {
        QCOMPARE(after, before);
        QVERIFY(deleteEnabled);
    }
}

QTEST_MAIN(AdminScreenTest)
#include "tst_admin.moc"
