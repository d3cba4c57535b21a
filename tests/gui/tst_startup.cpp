/*
 * Qt Test cases that drive the add-in's start-up sequence against a test site and check what it
 * leaves behind: the step numbers it reports, the message boxes it raises, whether the process
 * ends, and the state of the main window's buttons, list, filter and details panel. The helper
 * Startup bundles a GuiSite, a MainWindow and a StartupSequence built on the site's shared state,
 * and records every reported step through the sequence's observer. Most tests configure the site
 * first (entries, options, user items, and the lock, screen and settings ports), then run, then
 * compare the steps with stepsUpTo of the last step expected, which is 18 for a full start.
 * Data-driven cases use Qt's _data functions, one row per case. Some tests install their own
 * observer to look at state in the middle of the sequence or to make the store fail from a chosen
 * step.
 */
#include "GuiSite.h"
#include "addin/AddinProcess.h"
#include "addin/DisplaySettings.h"
#include "addin/MainWindow.h"
#include "addin/ScreenNames.h"
#include "addin/ShellController.h"
#include "addin/StartupSequence.h"
#include "addin/UnlockPage.h"
#include "addin/VersionUpdateScreen.h"
#include "addin/WaitScreen.h"
#include "entries/MainWindowNames.h"
#include "entries/gui/DetailsPanel.h"
#include "entries/gui/EntryListPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace vk;
using namespace vk::addin;

namespace n = entries::names::frmMain;

namespace {

// A site with its main window and the start-up sequence that prepares it.
struct Startup {
    // The test site whose state st() and ports the window and the sequence both work on, so
    // settings written here before run are what the sequence reads.
    test::GuiSite site;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<StartupSequence> sequence;
    // Step numbers reported by the default observer, in the order reported; tests compare the list
    // with stepsUpTo(n).
    QList<int> steps;

    // The window must exist before the sequence, which takes it by reference. The observer lambda
    // captures this, so it records into this Startup object only.
    void build() {
        window = std::make_unique<MainWindow>(site.st());
        sequence = std::make_unique<StartupSequence>(site.st(), *window);
        // Tests that install their own observer later replace this one, and they append to steps
        // themselves when they need the list.
        sequence->setStepObserver([this](int s) { steps.append(s); });
    }
    // Builds only when there is no window yet. A second run therefore reuses the same window and
    // sequence, and a test that has already built the pair or swapped in its own sequence keeps
    // it.
    void run() {
        if (!window)
            build();
        sequence->run();
    }
    test::TestPorts& ports() { return site.ports; }
    entries::EntryListView* list() { return window->listPanel().list(); }
    // Collects the titles of every message box recorded by the site's message box port, in the
    // order they were shown.
    QStringList titles() const {
        QStringList t;
        for (const auto& m : site.ports.messageBox.shown)
            t.append(m.title);
        return t;
    }
};

// Builds the list 1..last, for example stepsUpTo(3) = {1, 2, 3}. For last below 1 it is empty.
QList<int> stepsUpTo(int last) {
    QList<int> s;
    for (int i = 1; i <= last; ++i)
        s.append(i);
    return s;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // This sequence is built with an external timer that is already running (60 s interval), and
    // the test expects a full start to stop it.
    void runsItsStepsInOrderAndShowsTheFirstEntry() {
        Startup s;
        s.site.addUsualEntries();
        s.build();
        QTimer timer;
        timer.start(60000);
        // Replaces the sequence that build() made, so the test can pass the timer. The old
        // sequence and its observer are destroyed here.
        s.sequence = std::make_unique<StartupSequence>(s.site.st(), *s.window, &timer);
        bool waitShownAtStep3 = false;
        bool hiddenBeforeStep15 = true;
        // This observer replaces the default one, so it appends the steps itself before doing its
        // checks.
        s.sequence->setStepObserver([&](int step) {
            s.steps.append(step);
            // At step 3 the wait screen must already exist and be visible.
            if (step == 3)
                waitShownAtStep3 = s.sequence->waitScreen() && s.sequence->waitScreen()->isVisible();
            // A visible window at any step from 1 to 15 clears the flag, so the window may appear
            // only at step 16 or later.
            if (step < 16 && s.window->isVisible())
                hiddenBeforeStep15 = false;
        });
        s.sequence->run();

        QCOMPARE(s.steps, stepsUpTo(18));
        QVERIFY(waitShownAtStep3);
        QVERIFY(hiddenBeforeStep15);
        // The timer was active before run, so this checks that the sequence stopped it.
        QVERIFY(!timer.isActive());
        // After a full start the wait screen is gone, not just hidden.
        QVERIFY(!s.sequence->waitScreen());
        QVERIFY(s.window->isVisible());
        QVERIFY(s.ports().messageBox.shown.isEmpty());
        QVERIFY(!s.ports().process.ended());
        QCOMPARE(s.window->windowTitle(), QStringLiteral("ZUVO\u2122 Vorakeep"));
        // The filter starts on the all-categories item, leading blank included, and lists five
        // items for the usual entries.
        QCOMPARE(s.window->filter().currentText(), QStringLiteral(" ALL CATEGORIES"));
        QCOMPARE(s.window->filter().count(), 5);
        QCOMPARE(s.list()->count(), 4);
        // The first row is selected, and its description is copied into the shared selected entry.
        QCOMPARE(s.list()->currentRow(), 0);
        QCOMPARE(s.site.st().selected.description, QStringLiteral("BANK LOGIN"));
        QVERIFY(s.window->details().isVisible());
        QVERIFY(s.site.st().console.monthFirst);
        QCOMPARE(s.site.st().store.retryLimit, qint16(1));
    }

    // When paths item 8 points at the site folder, flags text 11 is appended to the caption after
    // " - ".
    void captionNamesTheSite() {
        Startup s;
        s.site.st().console.paths.item[8] = s.site.folder();
        s.site.st().console.flags.text[11] = QStringLiteral("North Plant");
        s.run();
        QCOMPARE(s.window->windowTitle(), QStringLiteral("ZUVO\u2122 Vorakeep - North Plant"));
    }

    // Each row sets the lock port, user item 17, the screen size, the role (user item 14) and the
    // SysClose option. It then names the message box expected (empty for none) and the last step
    // reported.
    void refusals_data() {
        QTest::addColumn<bool>("lockFree");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("sysClose");
        QTest::addColumn<QString>("title"); // empty: starts normally
        QTest::addColumn<int>("lastStep");

        // In these rows only the exact flag text "0" makes a held lock refuse the start at step 3,
        // while "1" and "00" let a second instance run. With the lock free, flag "0" does not
        // refuse either.
        QTest::newRow("second instance, flag 0") << false << "0" << 1024 << 768 << "1"
                                                 << "0"
                                                 << "Multiple Instances Prohibited" << 3;
        QTest::newRow("second instance, flag 1") << false << "1" << 1024 << 768 << "1"
                                                 << "0"
                                                 << "" << 18;
        QTest::newRow("second instance, flag 00") << false << "00" << 1024 << 768 << "1"
                                                  << "0"
                                                  << "" << 18;
        QTest::newRow("first instance, flag 0") << true << "0" << 1024 << 768 << "1"
                                                << "0"
                                                << "" << 18;
        // The screen is refused at step 5 only in the 640 x 480 row. The rows with only one short
        // side (1024 x 500, 700 x 600) start normally.
        QTest::newRow("640 x 480") << true << "1" << 640 << 480 << "2"
                                   << "0"
                                   << "Invalid Resolution" << 5;
        QTest::newRow("1024 x 500 passes") << true << "1" << 1024 << 500 << "2"
                                           << "0"
                                           << "" << 18;
        QTest::newRow("700 x 600 passes") << true << "1" << 700 << 600 << "2"
                                          << "0"
                                          << "" << 18;
        // SysClose refuses at step 14 for role "1" and for the role text "2 " with a trailing
        // blank. Only the exact text "2" gets past it.
        QTest::newRow("system closed, regular") << true << "1" << 1024 << 768 << "1"
                                                << "1"
                                                << "System Closed" << 14;
        QTest::newRow("system closed, other role text") << true << "1" << 1024 << 768 << "2 "
                                                        << "1"
                                                        << "System Closed" << 14;
        QTest::newRow("system closed, administrator") << true << "1" << 1024 << 768 << "2"
                                                      << "1"
                                                      << "" << 18;
    }
    // Sets up one refusal row, runs the sequence, and checks both the refused and the normal
    // outcomes.
    void refusals() {
        QFETCH(bool, lockFree);
        QFETCH(QString, flag);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, role);
        QFETCH(QString, sysClose);
        QFETCH(QString, title);
        QFETCH(int, lastStep);

        Startup s;
        s.site.addUsualEntries();
        s.site.setOption(QStringLiteral("SysClose"), sysClose);
        // A lock that is not available stands for another instance holding it.
        s.ports().lock.available = lockFree;
        s.ports().screen.m.widthPixels = width;
        s.ports().screen.m.heightPixels = height;
        s.site.st().console.user.item[17] = flag;
        s.site.st().console.user.item[14] = role;
        s.run();

        QCOMPARE(s.steps, stepsUpTo(lastStep));
        // The process is ended exactly when a refusal message is expected, and the window is then
        // left hidden.
        QCOMPARE(s.ports().process.ended(), !title.isEmpty());
        QCOMPARE(s.window->isVisible(), title.isEmpty());
        // Even a refused start leaves no wait screen behind.
        QVERIFY(!s.sequence->waitScreen());
        if (title.isEmpty()) {
            QVERIFY(s.ports().messageBox.shown.isEmpty());
            return;
        }
        // A refusal shows exactly one box, always with only an OK button. The text and icon depend
        // on which refusal it was.
        QCOMPARE(s.ports().messageBox.shown.size(), 1);
        const test::ShownMessage& m = s.ports().messageBox.shown.first();
        QCOMPARE(m.title, title);
        QCOMPARE(m.buttons, platform::Buttons::Ok);
        if (title == QStringLiteral("Multiple Instances Prohibited")) {
            QCOMPARE(m.text,
                     QStringLiteral("Welcome to Zuvo is already running.\r\n\r\nYour user settings do not "
                                    "allow you to run more than once instance of this add-in."));
            QCOMPARE(m.icon, platform::Icon::Information);
        } else if (title == QStringLiteral("Invalid Resolution")) {
            QCOMPARE(m.text, QStringLiteral(
                                 "The VORAKEEP add-in does not support your current resolution "
                                 "mode.\r\n\r\nPlease change your resolution to at least 800x600 pixels."));
            QCOMPARE(m.icon, platform::Icon::Error);
        } else {
            QCOMPARE(m.text,
                     QStringLiteral("The System Administrator has closed\r\nVORAKEEP from all "
                                    "accounts.\r\n\r\nContact your System Administrator for details."));
            QCOMPARE(m.icon, platform::Icon::Error);
        }
    }

    // Roles "0", "1" and "2" are named read-only, regular and administrator in the rows. optionsOn
    // lists the options written as "1", and the other four of the six are written as "0". The
    // expected columns map to Command10 (add), Command11 (edit), Command8 (remove), Command4
    // (print), labels 43, 29 and 42 (last change) and Command16 (admin button).
    void buttonRules_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("optionsOn"); // every other of the six is off
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("lastChange");
        QTest::addColumn<bool>("adminButton");

        const QStringList none;
        const QStringList regularAll = {"RegAddCopy", "RegEdit", "RegDelete", "UpdateShow"};
        // Read-only: add, edit and remove are off whatever the options. Printing needs ROPrint
        // without AdminPrint, and the last-change labels follow UpdateShow.
        QTest::newRow("read-only") << "0" << none << false << false << false << false << false << false;
        QTest::newRow("read-only, ROPrint and UpdateShow")
            << "0" << QStringList{"ROPrint", "UpdateShow"} << false << false << false << true << true
            << false;
        QTest::newRow("read-only, AdminPrint overrides ROPrint")
            << "0" << QStringList{"ROPrint", "AdminPrint"} << false << false << false << false << false
            << false;
        // Regular: add, edit and remove follow RegAddCopy, RegEdit and RegDelete. Print is on
        // unless AdminPrint is set.
        QTest::newRow("regular, everything allowed")
            << "1" << regularAll << true << true << true << true << true << false;
        QTest::newRow("regular, nothing allowed")
            << "1" << none << false << false << false << true << false << false;
        QTest::newRow("regular, edit only")
            << "1" << QStringList{"RegEdit"} << false << true << false << true << false << false;
        QTest::newRow("regular, AdminPrint")
            << "1" << QStringList{"AdminPrint"} << false << false << false << false << false << false;
        // Administrator "2" gets everything, including the admin button, whatever the options say.
        QTest::newRow("administrator, options off")
            << "2" << none << true << true << true << true << true << true;
        QTest::newRow("administrator, AdminPrint")
            << "2" << QStringList{"AdminPrint"} << true << true << true << true << true << true;
        // Role text "2 " gets add, edit and remove like an administrator. Print and the
        // last-change labels follow AdminPrint and UpdateShow as for a regular user, and no admin
        // button is shown.
        QTest::newRow("role text \"2 \"")
            << "2 " << QStringList{"AdminPrint"} << true << true << true << false << false << false;
        QTest::newRow("role text \"2 \", UpdateShow")
            << "2 " << QStringList{"UpdateShow"} << true << true << true << true << true << false;
    }
    void buttonRules() {
        QFETCH(QString, role);
        QFETCH(QStringList, optionsOn);
        QFETCH(bool, add);
        QFETCH(bool, edit);
        QFETCH(bool, remove);
        QFETCH(bool, print);
        QFETCH(bool, lastChange);
        QFETCH(bool, adminButton);

        Startup s;
        s.site.addUsualEntries();
        // All six options are written in every row, so a value set elsewhere on the site cannot
        // leak into a row.
        for (const char* key : {"RegAddCopy", "RegEdit", "RegDelete", "ROPrint", "AdminPrint", "UpdateShow"})
            s.site.setOption(QString::fromLatin1(key),
                             optionsOn.contains(QString::fromLatin1(key)) ? "1" : "0");
        s.site.st().console.user.item[14] = role;
        s.run();

        MainWindow& w = *s.window;
        QCOMPARE(w.button(n::Command10)->isEnabled(), add);
        QCOMPARE(w.button(n::Command11)->isEnabled(), edit);
        QCOMPARE(w.button(n::Command8)->isEnabled(), remove);
        QCOMPARE(w.button(n::Command4)->isEnabled(), print);
        // The three last-change labels are all expected to follow the same column.
        for (n::Name name : {n::Label43, n::Label29, n::Label42})
            QCOMPARE(test::child<QLabel>(w, name)->isVisible(), lastChange);
        QCOMPARE(w.button(n::Command16)->isVisible(), adminButton);
        // The buttons this change leaves alone stay enabled for every role.
        for (n::Name name :
             {n::Command2, n::Command6, n::Command22, n::Command3, n::Command1, n::Command13, n::Command26})
            QVERIFY(w.button(name)->isEnabled());
    }

    // pending is the text placed in the state's pendingItem before run, and shown is the
    // description expected to end up selected. invalid rows expect an Invalid Reference box.
    void pendingItem_data() {
        QTest::addColumn<QString>("pending");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("invalid");

        // Matching trims the blanks and compares in upper case, so " boiler controller " selects
        // "BOILER CONTROLLER".
        QTest::newRow("lower case with blanks") << " boiler controller "
                                                << "BOILER CONTROLLER" << false;
        QTest::newRow("with an apostrophe") << "owner's pin"
                                            << "OWNER'S PIN" << false;
        // A euro sign between "Owner" and "s" comes out as an apostrophe. The next row keeps a
        // typed euro sign because the test adds an entry whose text contains one.
        QTest::newRow("with the substitute of an older alert")
            << QStringLiteral("Owner\u20ACs PIN") << "OWNER'S PIN" << false;
        QTest::newRow("with a typed euro sign")
            << QStringLiteral("Price \u20AC5") << QStringLiteral("PRICE \u20AC5") << false;
        // Blanks only counts as no pending item: the first entry is selected, no box is shown and
        // pendingItem is kept unchanged.
        QTest::newRow("blanks only") << "   "
                                     << "BANK LOGIN" << false;
        // An entry of another account and an unknown name both fall back to the first entry, "BANK
        // LOGIN", after the box.
        QTest::newRow("private entry of another account") << "Admin Only"
                                                          << "BANK LOGIN" << true;
        QTest::newRow("no such entry") << "Nothing Here"
                                       << "BANK LOGIN" << true;
    }
    void pendingItem() {
        QFETCH(QString, pending);
        QFETCH(QString, shown);
        QFETCH(bool, invalid);

        Startup s;
        s.site.addUsualEntries();
        // Adds an entry whose text carries a euro sign, so the typed-euro row has something to
        // match.
        s.site.add({QStringLiteral("Price \u20AC5"), QStringLiteral("HOME"), {}, QString()});
        s.site.st().pendingItem = pending;
        s.run();

        // With no current item the comparison uses an empty string instead of dereferencing null.
        QCOMPARE(s.list()->currentItem() ? s.list()->currentItem()->text() : QString(), shown);
        QCOMPARE(s.site.st().selected.description, shown);
        QCOMPARE(s.window->details().header()->text(), shown);
        if (invalid) {
            QCOMPARE(s.ports().messageBox.shown.size(), 1);
            const test::ShownMessage& m = s.ports().messageBox.shown.first();
            QCOMPARE(m.title, QStringLiteral("Invalid Reference"));
            QCOMPARE(m.text,
                     QStringLiteral("The referenced object either no longer exists,\r\nor you do not have "
                                    "access to view it."));
            QCOMPARE(m.icon, platform::Icon::Error);
            // The box clears pendingItem, while every valid or blank case leaves it as it was set.
            QVERIFY(s.site.st().pendingItem.isEmpty());
        } else {
            QVERIFY(s.ports().messageBox.shown.isEmpty());
            QCOMPARE(s.site.st().pendingItem, pending);
        }
    }

    // The observer here records nothing into steps. At step 14 it captures the selected
    // description together with the window's visibility.
    void pendingItemIsShownWhileTheWindowIsStillHidden() {
        Startup s;
        s.site.addUsualEntries();
        s.site.st().pendingItem = QStringLiteral("bank login");
        s.build();
        QString chosenAt13;
        s.sequence->setStepObserver([&](int step) {
            if (step == 14)
                chosenAt13 =
                    s.site.st().selected.description + (s.window->isVisible() ? " visible" : " hidden");
        });
        s.sequence->run();
        // "bank login" has been matched and selected by step 14 while the window is still hidden.
        QCOMPARE(chosenAt13, QStringLiteral("BANK LOGIN hidden"));
    }

    // No entries are added: the list is empty with no current row, the selection is invalid,
    // Picture7 replaces the details panel and Label35 shows the count "0".
    void emptyListShowsTheEmptyPanel() {
        Startup s;
        s.run();
        QVERIFY(s.window->isVisible());
        QCOMPARE(s.list()->count(), 0);
        QCOMPARE(s.list()->currentRow(), -1);
        QVERIFY(!s.site.st().selected.valid());
        QVERIFY(test::child<QWidget>(*s.window, n::Picture7)->isVisible());
        QVERIFY(!s.window->details().isVisible());
        QCOMPARE(test::child<QLabel>(*s.window, n::Label35)->text(), QStringLiteral("0"));
    }

    // discreet and hide are the values stored under RegistryKeyPath before run, and an invalid
    // QVariant means the value is not written. discMode sets the DiscMode option, and the last two
    // columns are the expected check box states.
    void displaySettingsAreRestored_data() {
        QTest::addColumn<QVariant>("discreet");
        QTest::addColumn<QVariant>("hide");
        QTest::addColumn<bool>("discMode");
        QTest::addColumn<bool>("discreetChecked");
        QTest::addColumn<bool>("hideChecked");

        const QVariant nothing;
        QTest::newRow("nothing stored") << nothing << nothing << false << false << false;
        // Only the text "1" or the number 1 checks a box; "yes" does not.
        QTest::newRow("discreet") << QVariant("1") << QVariant("0") << false << true << false;
        QTest::newRow("hide") << QVariant("0") << QVariant("1") << false << false << true;
        // With both stored as "1" discreet wins and hide ends unchecked. DiscMode forces discreet
        // on and hide off even over a stored hide.
        QTest::newRow("both stored as 1") << QVariant("1") << QVariant("1") << false << true << false;
        QTest::newRow("the text yes") << QVariant("yes") << nothing << false << false << false;
        QTest::newRow("the number 1") << QVariant(1) << nothing << false << true << false;
        QTest::newRow("DiscMode over a stored hide")
            << QVariant("0") << QVariant("1") << true << true << false;
        QTest::newRow("DiscMode alone") << nothing << nothing << true << true << false;
    }
    void displaySettingsAreRestored() {
        QFETCH(QVariant, discreet);
        QFETCH(QVariant, hide);
        QFETCH(bool, discMode);
        QFETCH(bool, discreetChecked);
        QFETCH(bool, hideChecked);

        Startup s;
        s.site.addUsualEntries();
        test::MemorySettings& settings = s.ports().settings;
        // The key is created only when some value is written, so the "nothing stored" row starts
        // with no keys at all.
        if (discreet.isValid() || hide.isValid())
            settings.createKey(RegistryKeyPath);
        if (discreet.isValid())
            settings.write(RegistryKeyPath, DiscreetValue, discreet);
        if (hide.isValid())
            settings.write(RegistryKeyPath, HideValue, hide);
        s.site.setOption(QStringLiteral("DiscMode"), discMode ? "1" : "0");
        s.run();

        QCOMPARE(s.window->discreetBox().isChecked(), discreetChecked);
        QCOMPARE(s.window->hideBox().isChecked(), hideChecked);
        // The expected colour follows the same priority, discreet over hidden over normal. It must
        // match both the panel's value colour and the text colour of field 0.
        const QColor colour = discreetChecked ? entries::DetailsPanel::DiscreetColour
                              : hideChecked   ? entries::DetailsPanel::HiddenColour
                                              : entries::DetailsPanel::NormalColour;
        QCOMPARE(s.window->details().valueColour(), colour);
        QCOMPARE(s.window->details().field(0)->palette().color(QPalette::Text), colour);
        if (!discreetChecked && !hideChecked) {
            // Nothing was clicked: nothing is written, not even the key.
            QCOMPARE(settings.keys.isEmpty(), !discreet.isValid() && !hide.isValid());
            return;
        }
        // The handler that ran last wrote both values: at most one of them is "1".
        QCOMPARE(settings.read(RegistryKeyPath, DiscreetValue).toString(), discreetChecked ? "1" : "0");
        QCOMPARE(settings.read(RegistryKeyPath, HideValue).toString(), hideChecked ? "1" : "0");
    }

    // The FullScr option is "1" in one row and "0" in the other.
    void fullScreenOptionMaximises_data() {
        QTest::addColumn<QString>("fullScr");
        QTest::newRow("on") << "1";
        QTest::newRow("off") << "0";
    }
    void fullScreenOptionMaximises() {
        QFETCH(QString, fullScr);
        Startup s;
        s.site.setOption(QStringLiteral("FullScr"), fullScr);
        s.run();
        // Only "1" maximises the window.
        QCOMPARE(s.window->windowState().testFlag(Qt::WindowMaximized), fullScr == "1");
    }

    // A fresh site needs an upgrade. The first start creates the version update window, which is
    // hidden again when run returns, and the site gains the keys V24 and CNFBYP while
    // bypassConfirm stays false.
    void upgradeRunsOnceWithItsWindow() {
        Startup first;
        first.run();
        QVERIFY(first.sequence->versionUpdateScreen());
        QCOMPARE(first.sequence->versionUpdateScreen()->objectName(), names::frmVersionUpdate::Window);
        QVERIFY(!first.sequence->versionUpdateScreen()->isVisible());
        QCOMPARE(test::child<QLabel>(*first.sequence->versionUpdateScreen(), names::frmVersionUpdate::Label1)
                     ->text(),
                 QStringLiteral("Upgrading system... Please wait."));
        QVERIFY(first.site.hasKey(QStringLiteral("V24")));
        QVERIFY(first.site.hasKey(QStringLiteral("CNFBYP")));
        QVERIFY(!first.site.st().bypassConfirm);

        // The same databases again: nothing to upgrade, so no window.
        StartupSequence again(first.site.st(), *first.window);
        again.run();
        QVERIFY(!again.versionUpdateScreen());
        QVERIFY(first.ports().messageBox.shown.isEmpty());
    }

    // Arms a store failure when step 9 is reported and disarms it with failNth(0) at step 10. The
    // result is one VK211 retrieval box, and the start goes on through step 18.
    void failingCategoryListIsReportedAndStartupGoesOn() {
        Startup s;
        s.site.addUsualEntries();
        s.build();
        // Steps 7 and 8 read the retry limit and the locations; the category list's query is the first
        // statement of step 9.
        s.sequence->setStepObserver([&](int step) {
            s.steps.append(step);
            if (step == 9)
                s.site.failNth(1, {QStringLiteral("query")});
            if (step == 10)
                s.site.failNth(0);
        });
        s.sequence->run();
        QCOMPARE(s.steps, stepsUpTo(18));
        QCOMPARE(s.titles(), QStringList{QStringLiteral("VK211 : Retrieval Error")});
        QVERIFY(s.window->isVisible());
        // The filter still holds " ALL CATEGORIES", and choosing it filled the list.
        QCOMPARE(s.window->filter().currentText(), QStringLiteral(" ALL CATEGORIES"));
        // The filter fell back to the all-categories item, and choosing it still filled the list
        // with the four usual entries.
        QCOMPARE(s.list()->count(), 4);
    }

    // The pending item "no such entry" makes the first start show an Invalid Reference box. The
    // single-shot 10 ms timer's timeout starts the sequence again.
    void armedAgainWhileRunningRunsAfterwards() {
        Startup s;
        s.site.addUsualEntries();
        s.site.st().pendingItem = QStringLiteral("no such entry");
        s.build();
        QTimer timer;
        timer.setSingleShot(true);
        timer.setInterval(10);
        s.sequence = std::make_unique<StartupSequence>(s.site.st(), *s.window, &timer);
        s.sequence->setStepObserver([&](int step) { s.steps.append(step); });
        QObject::connect(&timer, &QTimer::timeout, [&] { s.sequence->run(); });
        // The console arms the timer again while the first start-up shows its message: the tick that
        // comes in the message box's loop must not start a second sequence inside the first.
        s.ports().messageBox.onShow = [&](const test::ShownMessage&) {
            // Cleared before the nested run, so only the first box re-enters and later boxes do
            // not recurse.
            s.ports().messageBox.onShow = nullptr;
            s.sequence->run();
        };
        s.sequence->run();
        QCOMPARE(s.steps, stepsUpTo(18));
        QVERIFY(timer.isActive());
        // QTRY_COMPARE spins the event loop until the tick's run has added a second full set of 18
        // steps. The single-shot timer is then inactive.
        QTRY_COMPARE(s.steps.size(), 36);
        QCOMPARE(s.steps.mid(18), stepsUpTo(18));
        QVERIFY(!timer.isActive());
    }

    // The wait window stays on top of other windows: every message box of the start-up, the store's
    // included, finds it hidden, and a start-up that goes on brings it back.
    void messageBoxesAreNotCoveredByTheWaitWindow_data() {
        // cause selects how the start is made to show a box. goesOn says whether the start
        // continues after it or the process ends.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("second instance") << "instance"
                                         << "Multiple Instances Prohibited" << false;
        QTest::newRow("small screen") << "screen"
                                      << "Invalid Resolution" << false;
        QTest::newRow("category list fails") << "database"
                                             << "VK211 : Retrieval Error" << true;
        QTest::newRow("no such pending item") << "pending"
                                              << "Invalid Reference" << true;
        QTest::newRow("system closed") << "closed"
                                       << "System Closed" << false;
    }
    void messageBoxesAreNotCoveredByTheWaitWindow() {
        QFETCH(QString, cause);
        QFETCH(QString, title);
        QFETCH(bool, goesOn);
        Startup s;
        s.site.addUsualEntries();
        // User item 17 is "0" in every row, so only the "instance" row, with its lock taken, is
        // refused as a second instance.
        s.ports().lock.available = cause != "instance";
        s.site.st().console.user.item[17] = QStringLiteral("0");
        if (cause == "screen") {
            s.ports().screen.m.widthPixels = 640;
            s.ports().screen.m.heightPixels = 480;
        }
        if (cause == "pending")
            s.site.st().pendingItem = QStringLiteral("nothing here");
        if (cause == "closed") {
            s.site.setOption(QStringLiteral("SysClose"), QStringLiteral("1"));
            // SysClose on with role "1" is a row the refusal test shows ends at step 14.
            s.site.st().console.user.item[14] = QStringLiteral("1");
        }
        s.build();
        QList<bool> waitShownUnderABox;
        // Records, for each box shown, whether a wait screen existed and was visible at that
        // moment. Exactly one entry, false, is expected.
        s.ports().messageBox.onShow = [&](const test::ShownMessage&) {
            WaitScreen* wait = s.sequence->waitScreen();
            waitShownUnderABox.append(wait && wait->isVisible());
        };
        bool waitBackAfterTheBox = false;
        s.sequence->setStepObserver([&](int step) {
            s.steps.append(step);
            if (cause == "database" && step == 9)
                s.site.failNth(1, {QStringLiteral("query")});
            if (cause == "database" && step == 10)
                s.site.failNth(0);
            // Records the wait screen's visibility at steps 10 and 14, with the later step
            // overwriting. For rows that go on it must be visible again after the box.
            if (step == 14 || step == 10)
                waitBackAfterTheBox = s.sequence->waitScreen() && s.sequence->waitScreen()->isVisible();
        });
        s.sequence->run();

        QCOMPARE(s.titles(), QStringList{title});
        QCOMPARE(waitShownUnderABox, QList<bool>{false});
        QCOMPARE(s.ports().process.ended(), !goesOn);
        if (goesOn) {
            QVERIFY(waitBackAfterTheBox);
            QCOMPARE(s.steps, stepsUpTo(18));
        }
        // Whether refused or complete, no wait screen is left.
        QVERIFY(!s.sequence->waitScreen());
        // Once the start-up is over, message boxes no longer touch it.
        s.ports().messageBox.onShow = nullptr;
        // A box shown later through the state's ports is recorded like any other and is what
        // titles() now ends with.
        s.site.st().ports.messageBox.show(QStringLiteral("Later"), QStringLiteral("Later"),
                                          platform::Icon::None);
        QCOMPARE(s.titles().last(), QStringLiteral("Later"));
    }

    // dpi is the logical resolution given to the wait screen, and size is the pixel size expected.
    // The width is 4380 twips divided by 1440/dpi twips per pixel: 4380 / 15 = 292 at 96 dpi and
    // 4380 / 12 = 365 at 120 dpi.
    void waitScreen_data() {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QSize>("size");
        QTest::newRow("15 twips per pixel") << 96.0 << QSize(292, 40);
        QTest::newRow("large fonts") << 120.0 << QSize(365, 38); // 4380 x 455 twips
    }
    void waitScreen() {
        QFETCH(double, dpi);
        QFETCH(QSize, size);
        // Only the DPI is set. The centring below uses whatever width and height this
        // ScreenMetrics holds, with integer halves.
        platform::ScreenMetrics screen;
        screen.logicalDpiX = dpi;
        screen.logicalDpiY = dpi;
        WaitScreen wait(screen);
        QCOMPARE(wait.objectName(), names::frmWait::Window);
        QCOMPARE(wait.size(), size);
        QCOMPARE(wait.loading()->text(), QStringLiteral("Vorakeep loading..."));
        QCOMPARE(wait.pleaseWait()->text(), QStringLiteral("Please wait."));
        // The "loading" label sits above the "please wait" label.
        QVERIFY(wait.loading()->y() < wait.pleaseWait()->y());
        QCOMPARE(wait.pos(),
                 QPoint((screen.widthPixels - size.width()) / 2, (screen.heightPixels - size.height()) / 2));
    }

    // Opening the add-in again while its window is locked: the window comes back only through the unlock
    // prompt (a wrong or no password leaves it locked), and a window locked in place keeps its unlock page.
    void aLockedWindowStaysLocked_data() {
        // tray says whether a tray is present when the window is locked, typed is the password
        // typed into the prompt (empty closes it), prompted is whether the login dialog is
        // expected, and valuesShown is whether the contents come back.
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("prompted");
        QTest::addColumn<bool>("valuesShown");
        QTest::newRow("tray, right password") << true << "secret" << true << true;
        QTest::newRow("tray, wrong password") << true << "guess" << true << false;
        QTest::newRow("tray, prompt closed") << true << QString() << true << false;
        QTest::newRow("in place") << false << QString() << false << false;
    }
    void aLockedWindowStaysLocked() {
        QFETCH(bool, tray);
        QFETCH(QString, typed);
        QFETCH(bool, prompted);
        QFETCH(bool, valuesShown);
        Startup s;
        s.site.addUsualEntries();
        // User item 5 holds "SECRET", and the row named right password types "secret".
        s.site.st().console.user.item[5] = QStringLiteral("SECRET");
        s.run();
        QVERIFY(s.window->isVisible());
        s.ports().tray.present = tray;
        // With a tray the lock hides the window. Without one it is locked in place and stays
        // visible.
        s.window->shell().lockToTray();
        QCOMPARE(s.window->isVisible(), !tray);
        QCOMPARE(s.window->lockedInPlace(), !tray);

        // Runs when the modal port shows a dialog. An empty typed text rejects the prompt at once;
        // otherwise the text is typed and Return pressed, and a dialog still open afterwards, as
        // after a wrong password, is rejected.
        s.ports().modal.callbacks = {[&](QDialog& d) {
            // The prompt is not covered by the wait window, which has gone by now.
            QVERIFY(!s.sequence->waitScreen());
            QVERIFY(!s.window->isVisible());
            auto* text = test::child<QLineEdit>(d, names::frmLogin::Text1);
            if (typed.isEmpty()) {
                d.reject();
                return;
            }
            QTest::keyClicks(text, typed);
            QTest::keyClick(text, Qt::Key_Return);
            if (d.isVisible())
                d.reject();
        }};
        s.run(); // as M_Execute, a start or the menu entry again
        // modal.ran lists the dialogs that were shown: the login window in the tray rows and
        // nothing for a window locked in place.
        QCOMPARE(s.ports().modal.ran, prompted ? QStringList{names::frmLogin::Window} : QStringList{});
        // The contents count as shown only when the window is visible and not covered by its lock.
        const bool contentsShown = s.window->isVisible() && !s.window->lockedInPlace();
        QCOMPARE(contentsShown, valuesShown);
        // The window stays locked to the tray unless the right password was typed.
        QCOMPARE(s.window->shell().lockedToTray(), tray && !valuesShown);
        // A window locked in place stays visible with its unlock page showing.
        if (!tray) {
            QVERIFY(s.window->isVisible());
            QVERIFY(s.window->unlockPage().isVisible());
        }
    }

    void rearmingRunsTheSequenceAgainOnTheSameWindow() {
        test::GuiSite site;
        site.addUsualEntries();
        // Builds a whole add-in process on the site's ports, with a plugin folder that does not
        // exist and the store's host replaced by a fake host built from the site's.
        AddinProcess process(site.ports.ports(), site.folder(), QStringLiteral("/nonexistent-plugins"));
        auto host = site.host;
        process.state().store.components.overrideHost([host] { return test::makeFakeHost(host); });
        // Copies the console paths, user and flags from the site state, so this process sees the
        // same user as the other tests.
        process.state().console.paths = site.st().console.paths;
        process.state().console.user = site.st().console.user;
        process.state().console.flags = site.st().console.flags;
        // The main window is enabled before M_Execute. The test expects M_Execute to create the
        // window hidden and the sequence to run only on the timer's tick.
        process.enableMainWindow();

        process.clsMain().M_Execute();
        // Touching the timer creates the window; the sequence waits for the tick.
        MainWindow* window = process.mainWindow();
        QVERIFY(window);
        QVERIFY(!window->isVisible());
        // QTRY_VERIFY spins the event loop until the tick's sequence has shown the window with the
        // four usual entries.
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->listPanel().count(), 4);

        QList<int> steps;
        // The observer is installed only now, so steps counts the second run alone.
        process.startupSequence()->setStepObserver([&](int s) { steps.append(s); });
        // M_ExecAlert with "boiler controller" reruns all 18 steps on the very same window,
        // selects the matching entry and leaves the timer stopped.
        process.clsMain().M_ExecAlert(QStringLiteral("boiler controller"));
        QTRY_COMPARE(steps.size(), 18);
        QCOMPARE(process.mainWindow(), window);
        QCOMPARE(process.state().selected.description, QStringLiteral("BOILER CONTROLLER"));
        QVERIFY(!process.startupTimer().isActive());
    }
};

// QTEST_MAIN supplies main, creating the application object and running every private slot. The
// moc include is needed because StartupTest is declared with Q_OBJECT inside this .cpp file.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
