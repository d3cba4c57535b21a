// The main window's keys: each does what its button or copy picture does, through the same paths, and
// nothing where that control is disabled or hidden.

#include "GuiSite.h"
#include "addin/AboutScreen.h"
#include "addin/ScreenNames.h"
#include "addin/UnlockPage.h"
#include "entries/MainWindowNames.h"
#include "entries/gui/DetailsPanel.h"
#include "entries/gui/EntryEditor.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QtTest>

using namespace vk;
using namespace vk::addin;

namespace n = entries::names::frmMain;

namespace {

// The main window of a site with the usual entries, shown and active, the list holding the focus on
// the chosen entry.
struct Keys : test::MainOnSite {
    explicit Keys(const std::function<void(test::GuiSite&)>& prepare = {}) : MainOnSite(prepare, true) {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qFatal("the main window did not become active");
    }
    MainWindow& w() { return *window; }
    QLineEdit* filterBox() { return window->listPanel().filterBox(); }
    void show(const QString& item) {
        select(item);
        list()->setFocus();
        QCoreApplication::processEvents();
    }
    void press(QWidget* at, int key) {
        QTest::keyClick(at, static_cast<Qt::Key>(key), Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    void press(int key) { press(QApplication::focusWidget() ? QApplication::focusWidget() : list(), key); }
    QString clipboard() { return site.ports.clipboard.text(); }
};

void asRole(test::GuiSite& site, const QString& role) {
    site.st().console.user.item[14] = role;
}

} // namespace

class ShortcutsTest : public QObject {
    Q_OBJECT

private slots:
    void keysDoWhatTheirControlsDo_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("effect"); // clipboard, browser, dialog, lock, focus; or nothing
        QTest::addColumn<QString>("expected");
        const QString bank = QStringLiteral("BANK LOGIN");
        const QString boiler = QStringLiteral("BOILER CONTROLLER");
        const QString card = QStringLiteral("OWNER'S PIN");
        QTest::newRow("Ctrl+B, web site: user name") << bank << int(Qt::Key_B) << "clipboard"
                                                     << "jsmith";
        QTest::newRow("Ctrl+B, equipment: login") << boiler << int(Qt::Key_B) << "clipboard"
                                                  << "operator";
        QTest::newRow("Ctrl+B, credit card has no login") << card << int(Qt::Key_B) << "nothing"
                                                          << "";
        QTest::newRow("Ctrl+C, web site: password") << bank << int(Qt::Key_C) << "clipboard"
                                                    << "s3cret";
        QTest::newRow("Ctrl+C, equipment: password") << boiler << int(Qt::Key_C) << "clipboard"
                                                     << "Steam!42";
        QTest::newRow("Ctrl+C, credit card: the PIN") << card << int(Qt::Key_C) << "clipboard"
                                                      << "123";
        QTest::newRow("Ctrl+U, web site") << bank << int(Qt::Key_U) << "browser"
                                          << "http://www.bank.example";
        QTest::newRow("Ctrl+U, equipment") << boiler << int(Qt::Key_U) << "browser"
                                           << "http://10.20.0.15";
        QTest::newRow("Ctrl+U, credit card has no address") << card << int(Qt::Key_U) << "nothing"
                                                            << "";
        QTest::newRow("Ctrl+E") << bank << int(Qt::Key_E) << "dialog"
                                << QString(entries::names::frmEntry::Window);
        QTest::newRow("Ctrl+N") << bank << int(Qt::Key_N) << "dialog"
                                << QString(entries::names::frmEntry::Window);
        QTest::newRow("Ctrl+L") << bank << int(Qt::Key_L) << "lock"
                                << "";
        QTest::newRow("Ctrl+F") << bank << int(Qt::Key_F) << "focus"
                                << "";
    }
    void keysDoWhatTheirControlsDo() {
        QFETCH(QString, item);
        QFETCH(int, key);
        QFETCH(QString, effect);
        QFETCH(QString, expected);
        Keys k;
        k.show(item);
        QCOMPARE(k.w().details().header()->text(), item);
        k.press(key);

        QCOMPARE(k.clipboard(), effect == "clipboard" ? expected : QString());
        // Through the copy pictures' clipboard: marked as a secret, and cleared when its time is up.
        QCOMPARE(k.site.ports.clipboard.secret(), effect == "clipboard");
        QCOMPARE(k.site.host->browsed, effect == "browser" ? QStringList{expected} : QStringList{});
        QCOMPARE(k.site.ports.modal.ran, effect == "dialog" ? QStringList{expected} : QStringList{});
        QCOMPARE(k.w().shell().lockedToTray(), effect == "lock");
        QCOMPARE(k.w().isVisible(), effect != "lock");
        QCOMPARE(k.filterBox()->hasFocus(), effect == "focus");
        QVERIFY(k.site.ports.messageBox.shown.isEmpty());
        if (effect == "clipboard") {
            QMetaObject::invokeMethod(&k.site.st().clipboard.timer(), "timeout");
            QVERIFY(k.clipboard().isEmpty());
        }
    }

    // Ctrl+C copies the first field the category marks secret, whatever the captions say; a category
    // that marks none keeps the captions' rule (the web site's password above).
    void ctrlCFollowsTheMarks() {
        Keys k([](test::GuiSite& site) {
            store::Database db(site.engine, store::joinPath(site.folder(), store::DataDbFile));
            db.execute(QStringLiteral("Insert into CatSecret (vkCat, vkUDF1, vkUDF2, vkUDF3, vkUDF4) values "
                                      "('WEB SITE', 0, 1, 0, 1)"));
            db.close();
        });
        k.show(QStringLiteral("BANK LOGIN"));
        k.press(int(Qt::Key_C));
        QCOMPARE(k.clipboard(), QStringLiteral("jsmith"));
    }

    // A key stands for its button: where the role or the options take the button away, the key does
    // nothing, and the role rule is asked again when the key is pressed.
    void keysFollowTheRoleRules_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("optionsOff"); // switched off in memory after start-up
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("acts");
        QTest::newRow("read-only, Ctrl+E") << "0" << QStringList{} << int(Qt::Key_E) << false;
        QTest::newRow("read-only, Ctrl+N") << "0" << QStringList{} << int(Qt::Key_N) << false;
        QTest::newRow("regular, Ctrl+E") << "1" << QStringList{} << int(Qt::Key_E) << true;
        QTest::newRow("regular, Ctrl+N") << "1" << QStringList{} << int(Qt::Key_N) << true;
        QTest::newRow("regular, editing switched off since")
            << "1" << QStringList{"RegEdit"} << int(Qt::Key_E) << false;
        QTest::newRow("regular, adding switched off since")
            << "1" << QStringList{"RegAddCopy"} << int(Qt::Key_N) << false;
        QTest::newRow("administrator, options off")
            << "2" << QStringList{"RegEdit"} << int(Qt::Key_E) << true;
        // The web links option: the address opens for administrators, for others only with it on.
        QTest::newRow("regular, links off") << "1" << QStringList{"Links"} << int(Qt::Key_U) << false;
        QTest::newRow("read-only, links on") << "0" << QStringList{} << int(Qt::Key_U) << true;
        QTest::newRow("administrator, links off") << "2" << QStringList{"Links"} << int(Qt::Key_U) << true;
        // Copying is for every role.
        QTest::newRow("read-only, Ctrl+C") << "0" << QStringList{} << int(Qt::Key_C) << true;
    }
    void keysFollowTheRoleRules() {
        QFETCH(QString, role);
        QFETCH(QStringList, optionsOff);
        QFETCH(int, key);
        QFETCH(bool, acts);
        Keys k([&role](test::GuiSite& site) { asRole(site, role); });
        store::AdminOptions& options = k.site.st().options;
        for (const QString& off : optionsOff) {
            if (off == "RegEdit")
                options.RegEdit = false;
            else if (off == "RegAddCopy")
                options.RegAddCopy = false;
            else if (off == "Links")
                options.Links = false;
        }
        k.show(QStringLiteral("BANK LOGIN"));
        k.press(key);
        const bool acted =
            !k.site.ports.modal.ran.isEmpty() || !k.site.host->browsed.isEmpty() || !k.clipboard().isEmpty();
        QCOMPARE(acted, acts);
        QVERIFY(k.site.ports.messageBox.shown.isEmpty());
    }

    // Ctrl+C copies a selection made in the details as before; with nothing selected, the password.
    void copyKeyAndSelections_data() {
        QTest::addColumn<int>("box"); // the value box that holds the focus
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("copied");
        QTest::newRow("selection in field 1") << 0 << true << "www.bank.example";
        QTest::newRow("selection in the notes") << 4 << true << "Main account.";
        QTest::newRow("field 1, nothing selected") << 0 << false << "s3cret";
        QTest::newRow("notes, nothing selected") << 4 << false << "s3cret";
        QTest::newRow("filter box, nothing selected") << -1 << false << "s3cret";
    }
    void copyKeyAndSelections() {
        QFETCH(int, box);
        QFETCH(bool, selected);
        QFETCH(QString, copied);
        Keys k;
        k.show(QStringLiteral("BANK LOGIN"));
        entries::DetailsPanel& d = k.w().details();
        QWidget* target = box < 0   ? static_cast<QWidget*>(k.filterBox())
                          : box < 4 ? static_cast<QWidget*>(d.field(box))
                                    : static_cast<QWidget*>(d.notes());
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        if (selected) {
            if (box < 4)
                d.field(box)->selectAll();
            else
                d.notes()->selectAll();
        }
        k.press(target, Qt::Key_C);
        QCOMPARE(k.clipboard(), copied);
        QVERIFY(k.site.ports.clipboard.secret());
    }

    // Keys are for the window the user sees: none acts while it is locked in place or hidden in the tray.
    void keysDoNothingWhileLocked() {
        Keys k;
        k.site.ports.tray.present = false;
        k.show(QStringLiteral("BANK LOGIN"));
        QTest::mouseClick(k.w().button(n::Command6), Qt::LeftButton);
        QVERIFY(k.w().lockedInPlace());
        for (int key : {Qt::Key_B, Qt::Key_C, Qt::Key_U, Qt::Key_E, Qt::Key_N})
            k.press(k.w().unlockPage().passwordBox(), key);
        QVERIFY(k.clipboard().isEmpty());
        QVERIFY(k.site.host->browsed.isEmpty());
        QVERIFY(k.site.ports.modal.ran.isEmpty());
        QVERIFY(k.w().lockedInPlace());
    }

    // The about box lists every key the window has, and only those; the logo opens it.
    void aboutBoxListsTheKeys() {
        Keys k;
        QStringList wired{QStringLiteral("Ctrl+F")}; // the list panel's own
        for (QShortcut* s : k.w().findChildren<QShortcut*>())
            if (s->objectName().startsWith(QLatin1String("key")))
                wired << s->key().toString(QKeySequence::PortableText);
        QStringList listed;
        for (const KeyboardShortcut& s : keyboardShortcuts())
            listed << s.keys;
        wired.sort();
        listed.sort();
        QCOMPARE(wired, listed);

        QString shown;
        k.site.ports.modal.callbacks.append([&shown](QDialog& d) {
            for (QLabel* l : d.findChildren<QLabel*>())
                if (l->objectName().startsWith(ShortcutsLabelName)) {
                    QVERIFY(l->isVisible());
                    QVERIFY(d.rect().contains(l->geometry()));
                    shown += l->text() + QLatin1Char('\n');
                }
        });
        QTest::mouseClick(test::child<QWidget>(k.w(), n::Picture3), Qt::LeftButton);
        QCOMPARE(k.site.ports.modal.ran, QStringList{names::frmAbout::Window});
        for (const KeyboardShortcut& s : keyboardShortcuts())
            QVERIFY2(shown.contains(s.keys + QStringLiteral(": ") + s.action), qPrintable(s.keys));
    }
};

QTEST_MAIN(ShortcutsTest)
#include "tst_shortcuts.moc"
