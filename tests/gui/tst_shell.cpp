/*
 * Tests the add-in shell and two pure helpers, trayMessageFor and twipsToPixels. The shell covers
 * locking to the tray and unlocking with a password prompt, the tray menu, exit, the owner and
 * help messages, the calendar and the About screen. Each test builds a Shell: an AddinFixture
 * site, a shown QWidget as the main window and a RecordingLock, joined in one ShellController.
 * Tests set console user fields first: item[5] the password, item[14] the role, item[2] the name.
 * Dialogs run through callbacks queued on the fixture's modal port. Message boxes, opened files,
 * process end and host calls are recorded by the ports and read afterwards.
 */
#include "AddinFixture.h"
#include "addin/AboutScreen.h"
#include "addin/LoginScreen.h"
#include "addin/LogoScreen.h"
#include "addin/ScreenNames.h"
#include "addin/ShellController.h"
#include "entries/MainWindowNames.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace vk;
using namespace vk::addin;

namespace login = names::frmLogin;
namespace about = names::frmAbout;

namespace {

// A console component that records every call with its arguments, for the calls whose arguments matter.
class RecordingHost final : public automation::HostComponent {
public:
    // Holds a reference to the caller's list, which must outlive every host made; Shell passes its
    // own hostCalls.
    explicit RecordingHost(QStringList& calls) : m_calls(calls) {}
    // Each recorded call is written as name(arguments), so a test compares the whole ordered list
    // in one QCOMPARE.
    void setDTFormat(const QString& picture) override { m_calls.append("setDTFormat(" + picture + ")"); }
    void ZuvoPath(const QString&) override {}
    void writeLog(const QString&, const QString&) override {}
    // ecode and dcode hand their input back unchanged.
    QString ecode(const QString& text) override { return text; }
    QString dcode(const QString& code) override { return code; }
    void DetUser(const QString&, const QString&, const QString&, const QString&) override {}
    void RemCreate(const QString&, const QString&, const QString&, const QString&, const QString&, int,
                   const QString&, const QString&, const QString&, const QString&) override {}
    void CAlert(const QString&, const QString&, const QString&, const QString&, const QString&,
                const QString&, const QString&, qint16, const QString&, const QString&,
                const QString&) override {}
    void setCurDate(const QDateTime& now) override {
        // The time is recorded in ISO form, so the expected entry can be written as text.
        m_calls.append("CurDate(" + now.toString(Qt::ISODate) + ")");
    }
    void setNoClick(int value) override { m_calls.append(QStringLiteral("NoClick(%1)").arg(value)); }
    int gLoadCal(int mode) override {
        m_calls.append(QStringLiteral("gLoadCal(%1)").arg(mode));
        // Always reports 0 to the caller.
        return 0;
    }
    void gBrowser(const QString& address, int a, int b) override {
        m_calls.append(QStringLiteral("gBrowser(%1,%2,%3)").arg(address).arg(a).arg(b));
    }
    // Both return empty strings whatever the argument.
    QString compinfo(int) override { return {}; }
    QString gSupport(int) override { return {}; }

private:
    QStringList& m_calls;
};

// Records the window's locks in place.
struct RecordingLock final : InPlaceLock {
    // Counts calls so tests can tell whether the shell locked in place instead of going to the
    // tray.
    void lockInPlace() override { ++locks; }
    int locks = 0;
};

// A site, a stand-in main window on screen and the shell around it.
struct Shell {
    test::AddinFixture site;
    QWidget main;
    RecordingLock inPlace;
    // Must stay after site, main and inPlace: members are built in declaration order, and the
    // controller takes references to all three.
    ShellController shell{*site.state, main, inPlace};
    QStringList hostCalls; // filled once recordHostCalls() is on
    // Counts the hosts the overridden factory made, so a test can see whether a host was needed at
    // all.
    int hostsCreated = 0;

    Shell() {
        main.setObjectName(entries::names::frmMain::Window);
        main.resize(400, 300);
        // Shown at once, so tests start from a visible window that lockToTray must hide.
        main.show();
    }
    AddinState& state() { return *site.state; }
    test::TestPorts& ports() { return site.ports; }
    void recordHostCalls() {
        // Replaces the registry's host factory. Each created host appends to hostCalls and bumps
        // hostsCreated. Tests that skip this use the fixture's site.host instead.
        site.registry.overrideHost([this] {
            ++hostsCreated;
            return std::make_unique<RecordingHost>(hostCalls);
        });
    }
    // Runs the next modal dialog through check.
    void onNextDialog(std::function<void(QDialog&)> check) {
        // Callbacks are queued in order, one per modal dialog, so a test expecting two prompts
        // queues two.
        site.ports.modal.callbacks.append(std::move(check));
    }
};

// findChild searches all descendants and returns null when no child of that type and name exists.
template <typename T> T* child(QWidget& parent, const QString& name) {
    return parent.findChild<T*>(name);
}

// Expected text of both DLL failure messages; VK702 appends the last error to it, VK700 does not.
const QString DllMessage = QStringLiteral("An incompatibility problem has been experienced with your "
                                          "DLL.\r\nYour ZUVOLIB.DLL file needs to be updated.");

} // namespace

class ShellTest : public QObject {
    Q_OBJECT

private slots:
    // Trigger, DoubleClick and Context map to 514, 515 and 517. MiddleClick and Unknown give 0,
    // which otherMessagesDoNothing shows is ignored.
    void trayReasonsBecomeMessages_data() {
        QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
        QTest::addColumn<int>("message");
        QTest::newRow("left release") << QSystemTrayIcon::Trigger << 514;
        QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << 515;
        QTest::newRow("right release") << QSystemTrayIcon::Context << 517;
        QTest::newRow("middle") << QSystemTrayIcon::MiddleClick << 0;
        QTest::newRow("unknown") << QSystemTrayIcon::Unknown << 0;
    }
    void trayReasonsBecomeMessages() {
        QFETCH(QSystemTrayIcon::ActivationReason, reason);
        QFETCH(int, message);
        QCOMPARE(trayMessageFor(reason), message);
    }

    // The rows fit pixels = twips × dpi / 1440, rounded half to even. For example, 15 × 96 / 1440
    // = 1, 22.5 × 96 / 1440 = 1.5 → 2, 30 × 120 / 1440 = 2.5 → 2, and 1370 × 120 / 1440 ≈ 114.2 →
    // 114.
    void twipsToPixelsRoundsHalvesToEven_data() {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("twips");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("pixels");
        QTest::newRow("15 twips at 96") << 96.0 << 15.0 << false << 1;
        QTest::newRow("1.5 up to 2") << 96.0 << 22.5 << false << 2;
        QTest::newRow("2.5 down to 2") << 120.0 << 30.0 << true << 2;
        QTest::newRow("large fonts 1370") << 120.0 << 1370.0 << false << 114;
    }
    void twipsToPixelsRoundsHalvesToEven() {
        QFETCH(double, dpi);
        QFETCH(double, twips);
        QFETCH(bool, vertical);
        QFETCH(int, pixels);
        test::TestPorts ports;
        // Only the asked direction counts.
        (vertical ? ports.screen.m.logicalDpiY : ports.screen.m.logicalDpiX) = dpi;
        (vertical ? ports.screen.m.logicalDpiX : ports.screen.m.logicalDpiY) = 1440.0;
        QCOMPARE(twipsToPixels(ports.ports(), twips, vertical), pixels);
    }

    // Locking to the tray hides the window and shows an icon with a tooltip and a non-null image,
    // without any message or in-place lock.
    void lockHidesTheWindowAndShowsTheIcon() {
        Shell s;
        QVERIFY(!s.shell.trayIconVisible());
        s.shell.lockToTray();
        QVERIFY(!s.main.isVisible());
        QVERIFY(s.shell.trayIconVisible());
        QCOMPARE(s.shell.trayIcon().toolTip(), QStringLiteral("Vorakeep"));
        QVERIFY(!s.shell.trayIcon().icon().isNull());
        QVERIFY(s.ports().messageBox.shown.isEmpty());
        QCOMPARE(s.inPlace.locks, 0);
    }

    // Without a notification area nothing could bring a hidden window back: it stays and locks in place.
    void lockWithoutNotificationAreaLocksInPlace() {
        Shell s;
        // With no tray present, lockToTray locks in place exactly once, keeps the window shown,
        // shows no icon and leaves the process running.
        s.ports().tray.present = false;
        s.shell.lockToTray();
        QCOMPARE(s.inPlace.locks, 1);
        QVERIFY(s.main.isVisible());
        QVERIFY(!s.shell.trayIconVisible());
        QVERIFY(!s.shell.trayIcon().isVisible());
        QVERIFY(s.ports().messageBox.shown.isEmpty());
        QVERIFY(!s.ports().process.ended());
    }

    // A password made only of blanks counts as none, just as an empty one does.
    void clickWithoutPasswordRestoresAtOnce_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
        QTest::newRow("empty, click") << QString() << QSystemTrayIcon::Trigger;
        QTest::newRow("blanks, double click") << QStringLiteral("   ") << QSystemTrayIcon::DoubleClick;
    }
    void clickWithoutPasswordRestoresAtOnce() {
        QFETCH(QString, password);
        QFETCH(QSystemTrayIcon::ActivationReason, reason);
        Shell s;
        s.state().console.user.item[5] = password;
        // Maximized before locking: restoring brings the window back in the normal state, not
        // maximized.
        s.main.setWindowState(Qt::WindowMaximized);
        s.shell.lockToTray();

        // The activated signal is emitted directly, as the tray icon would on a click.
        emit s.shell.trayIcon().activated(reason);

        QVERIFY(s.main.isVisible());
        QCOMPARE(s.main.windowState(), Qt::WindowNoState);
        QVERIFY(s.shell.trayIconVisible()); // the icon stays
        // No modal dialog may run: no password means no prompt.
        QVERIFY(s.ports().modal.ran.isEmpty());
    }

    // Each row fits this rule: the typed text is trimmed and upper-cased, and the stored password
    // is compared as it is. So "  Secret " becomes "SECRET" and matches "SECRET". "Secret" typed
    // against stored "Secret" becomes "SECRET" and fails. " secret" becomes "SECRET", which
    // differs from " SECRET".
    void passwordUnlocks_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("unlocks");
        QTest::newRow("typed in lower case") << "SECRET"
                                             << "secret" << true;
        QTest::newRow("typed with blanks") << "SECRET"
                                           << "  Secret " << true;
        QTest::newRow("wrong") << "SECRET"
                               << "secre" << false;
        QTest::newRow("nothing typed") << "SECRET"
                                       << "" << false;
        QTest::newRow("stored lower case, typed alike") << "Secret"
                                                        << "Secret" << false;
        QTest::newRow("stored lower case, typed upper") << "Secret"
                                                        << "SECRET" << false;
        QTest::newRow("stored with a blank") << " SECRET"
                                             << " secret" << false;
    }
    void passwordUnlocks() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, unlocks);
        Shell s;
        s.state().console.user.item[5] = stored;
        s.shell.lockToTray();
        bool hadFocus = false;
        bool closedByEnter = false;
        QString prompt, error;
        bool errorShown = false;
        QString leftInTheBox;
        s.onNextDialog([&](QDialog& d) {
            auto* text = child<QLineEdit>(d, login::Text1);
            QVERIFY(text);
            prompt = child<QLabel>(d, login::Label1)->text();
            QVERIFY(!child<QLabel>(d, login::Label2)->isVisible());
            // Focus may arrive after the dialog shows, so the test polls for it with qWaitFor
            // instead of reading it once.
            hadFocus = QTest::qWaitFor([&] { return text->hasFocus(); });
            QTest::keyClicks(text, typed);
            QTest::keyClick(text, Qt::Key_Return);
            // Enter closes the prompt only on the right password; otherwise it stays open with
            // Label2 shown.
            closedByEnter = !d.isVisible();
            errorShown = child<QLabel>(d, login::Label2)->isVisible();
            error = child<QLabel>(d, login::Label2)->text();
            leftInTheBox = text->text();
            if (!closedByEnter)
                QTest::keyClick(text, Qt::Key_Escape); // gives up: the window stays locked
        });

        // 514 is the value the tray table above pairs with Trigger, a single click.
        s.shell.trayMessage(514);

        QCOMPARE(s.ports().modal.ran, QStringList{login::Window});
        QVERIFY(hadFocus);
        QCOMPARE(prompt, QStringLiteral("Vorakeep is locked. Type your login password to unlock it."));
        // A wrong password is told on the prompt, which stays open with an empty box.
        QCOMPARE(closedByEnter, unlocks);
        QCOMPARE(errorShown, !unlocks);
        if (!unlocks)
            QCOMPARE(error, QStringLiteral("The password is not correct."));
        // The box is empty afterwards in both outcomes, right or wrong password.
        QVERIFY(leftInTheBox.isEmpty());
        QCOMPARE(s.main.isVisible(), unlocks);
        QCOMPARE(s.shell.trayIconVisible(), !unlocks);
        QVERIFY(s.ports().messageBox.shown.isEmpty());
    }

    // Escape after a wrong password leaves the window locked. A later message opens a fresh prompt
    // with Label2 hidden again, and that prompt accepts several tries.
    void wrongPasswordCanBeRetried() {
        Shell s;
        s.state().console.user.item[5] = QStringLiteral("OPEN");
        s.shell.lockToTray();
        // The first prompt: a wrong password, then Esc. The second: another wrong one, then the right one.
        s.onNextDialog([](QDialog& d) {
            QTest::keyClicks(child<QLineEdit>(d, login::Text1), QStringLiteral("shut"));
            // Key_Enter submits just as Key_Return does in the other tests.
            QTest::keyClick(child<QLineEdit>(d, login::Text1), Qt::Key_Enter);
            QVERIFY(d.isVisible());
            QTest::keyClick(child<QLineEdit>(d, login::Text1), Qt::Key_Escape);
        });
        s.onNextDialog([](QDialog& d) {
            QVERIFY(!child<QLabel>(d, login::Label2)->isVisible()); // a new prompt starts without the message
            for (const QString& typed : {QStringLiteral("ajar"), QStringLiteral("open")}) {
                QTest::keyClicks(child<QLineEdit>(d, login::Text1), typed);
                QTest::keyClick(child<QLineEdit>(d, login::Text1), Qt::Key_Enter);
            }
        });
        s.shell.trayMessage(514);
        QVERIFY(!s.main.isVisible());
        QVERIFY(s.shell.trayIconVisible());
        // 515 is the value paired with DoubleClick; it opens the second queued prompt.
        s.shell.trayMessage(515);
        QVERIFY(s.main.isVisible());
        QVERIFY(!s.shell.trayIconVisible());
        QCOMPARE(s.ports().modal.ran.size(), 2);
    }

    // A tray message arriving while a prompt is open opens no second prompt, and the window stays
    // hidden.
    void secondClickWhileThePromptIsOpenOpensNoOther() {
        Shell s;
        s.state().console.user.item[5] = QStringLiteral("OPEN");
        s.shell.lockToTray();
        s.onNextDialog([&](QDialog&) {
            // A double click arrives as a click and then a double click.
            s.shell.trayMessage(515);
        });
        // Queued only to catch a second prompt: it fails the test if any further dialog runs.
        s.onNextDialog([](QDialog&) { QFAIL("a second prompt was opened"); });
        s.shell.trayMessage(514);
        QCOMPARE(s.ports().modal.ran.size(), 1);
        QVERIFY(!s.main.isVisible());
    }

    // Without lockToTray the window is still shown, so a tray click prompts for nothing.
    void passwordPromptIsNotShownWhileTheWindowIsVisible() {
        Shell s;
        s.state().console.user.item[5] = QStringLiteral("OPEN");
        s.shell.trayMessage(514);
        QVERIFY(s.ports().modal.ran.isEmpty());
        QVERIFY(s.main.isVisible());
    }

    // Builds the prompt at 120 dpi on a 1280 × 1024 screen and checks its box, its size, its
    // centred position and where its two labels sit.
    void loginScreen() {
        test::AddinFixture site;
        site.ports.screen.m.logicalDpiX = 120.0;
        site.ports.screen.m.logicalDpiY = 120.0;
        site.ports.screen.m.widthPixels = 1280;
        site.ports.screen.m.heightPixels = 1024;
        LoginScreen login(*site.state);
        QCOMPARE(login.objectName(), names::frmLogin::Window);
        QCOMPARE(login.windowTitle(), QStringLiteral("Vorakeep"));
        auto* text = child<QLineEdit>(login, names::frmLogin::Text1);
        QVERIFY(text);
        QCOMPARE(text->echoMode(), QLineEdit::Password);
        QCOMPARE(text->maxLength(), 80);
        QCOMPARE(text->toolTip(), QStringLiteral("Enter your login password here."));
        // Large fonts: 8 points; 100 high, 980 from the top, 1370 from the left; 4160 by 1820 twips.
        QCOMPARE(text->font().pointSizeF(), 8.0);
        // At 120 dpi, 12 twips make a pixel: 1370 / 12 ≈ 114.2 → 114, 980 / 12 ≈ 81.7 → 82, 100 /
        // 12 ≈ 8.3 → 8.
        QCOMPARE(text->x(), 114);
        QCOMPARE(text->y(), 82);
        QCOMPARE(text->height(), 8);
        // 4160 / 12 ≈ 346.7 → 347 wide and 1820 / 12 ≈ 151.7 → 152 high.
        QCOMPARE(login.size(), QSize(347, 152));
        // Centred with integer division: (933 / 2, 872 / 2) = (466, 436).
        QCOMPARE(login.pos(), QPoint((1280 - 347) / 2, (1024 - 152) / 2));
        // What it wants above the box, the wrong-password message (hidden for now) under it.
        auto* prompt = child<QLabel>(login, names::frmLogin::Label1);
        auto* error = child<QLabel>(login, names::frmLogin::Label2);
        QCOMPARE(prompt->text(), PromptText);
        QVERIFY(prompt->geometry().bottom() < text->y());
        QVERIFY(error->isHidden());
        QVERIFY(error->y() > text->geometry().bottom());
        QVERIFY(login.rect().contains(prompt->geometry()) && login.rect().contains(error->geometry()));
    }

    void rightClickPopsUpTheMenu() {
        Shell s;
        s.shell.lockToTray();
        QMenu* shown = nullptr;
        // With a handler set, a context activation passes the menu to it, and the test keeps the
        // pointer to read its actions.
        s.shell.setPopupHandler([&](QMenu& menu) { shown = &menu; });

        emit s.shell.trayIcon().activated(QSystemTrayIcon::Context);

        QVERIFY(shown);
        QCOMPARE(shown->objectName(), names::tray::menPopup);
        QStringList items;
        // Each action is written as objectName=text, in menu order.
        for (QAction* a : shown->actions())
            items.append(a->objectName() + '=' + a->text());
        QCOMPARE(items, (QStringList{names::tray::menShut + QStringLiteral("=Shutdown Vorakeep"),
                                     names::tray::menOwner + QStringLiteral("=Vorakeep Owner")}));
        QVERIFY(!s.main.isVisible()); // the window stays locked
    }

    // With no handler, 517 shows the menu and trayMessage still returns with the menu visible; a
    // blocking popup would hang here. The menu is hidden afterwards.
    void defaultPopupDoesNotBlock() {
        Shell s;
        s.shell.lockToTray();
        s.shell.trayMessage(517);
        QVERIFY(s.shell.popupMenu().isVisible());
        s.shell.popupMenu().hide();
    }

    void otherMessagesDoNothing() {
        Shell s;
        s.shell.lockToTray();
        int popups = 0;
        s.shell.setPopupHandler([&](QMenu&) { ++popups; });
        // Values next to 514, 515 and 517, and 0, are all ignored while locked.
        for (int message : {0, 512, 513, 516, 518})
            s.shell.trayMessage(message);
        QVERIFY(!s.main.isVisible());
        QVERIFY(s.shell.trayIconVisible());
        QCOMPARE(popups, 0);
        QVERIFY(s.ports().modal.ran.isEmpty());
    }

    // Three routes to exit: the exit call unlocked, and the menu's shutdown action and the
    // shutdown slot while locked.
    void exitRemovesTheIconAndEndsTheProcess_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("locked");
        QTest::newRow("exit button") << "exit" << false;
        QTest::newRow("menu shutdown") << QString(names::tray::menShut) << true;
        QTest::newRow("shutdown slot") << "shutdown" << true;
    }
    void exitRemovesTheIconAndEndsTheProcess() {
        QFETCH(QString, how);
        QFETCH(bool, locked);
        Shell s;
        if (locked)
            s.shell.lockToTray();
        if (how == "exit")
            s.shell.exitAddin();
        else if (how == "shutdown")
            s.shell.shutdown();
        else
            s.shell.popupMenu().findChild<QAction*>(how)->trigger();
        QVERIFY(!s.shell.trayIconVisible());
        QVERIFY(!s.shell.trayIcon().isVisible());
        QVERIFY(s.ports().process.ended());
        // Every route ends the process with exit code 0.
        QCOMPARE(s.ports().process.exitCode, 0);
    }

    void ownerMessage() {
        Shell s;
        // The name from item[2] goes into the owner text with its case kept, unlike the About
        // screen.
        s.state().console.user.item[2] = QStringLiteral("Ann O'Hara");
        s.shell.popupMenu().findChild<QAction*>(names::tray::menOwner)->trigger();
        QCOMPARE(s.ports().messageBox.shown.size(), 1);
        const auto& m = s.ports().messageBox.shown.first();
        QCOMPARE(m.text, QStringLiteral("This vorakeep is owned by Ann O'Hara"));
        QCOMPARE(m.title, QStringLiteral("Owner"));
        QCOMPARE(m.icon, platform::Icon::Information);
        QCOMPARE(m.buttons, platform::Buttons::Ok);
        QVERIFY(!s.ports().process.ended());
    }

    // item[14] is read as a number, allowing a trailing blank and a leading zero. Only 2 picks the
    // administrator guide; text that is not a number, or an empty role, gives the regular guide.
    void helpOpensTheGuideOfTheRole_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("document");
        QTest::newRow("read-only") << "0"
                                   << "vkhelp.pdf";
        QTest::newRow("regular") << "1"
                                 << "vkhelp.pdf";
        QTest::newRow("administrator") << "2"
                                       << "vkhelpadmin.pdf";
        QTest::newRow("2 with a blank, read as a number") << "2 "
                                                          << "vkhelpadmin.pdf";
        QTest::newRow("leading zero") << "02"
                                      << "vkhelpadmin.pdf";
        QTest::newRow("not a number") << "admin"
                                      << "vkhelp.pdf";
        QTest::newRow("empty") << ""
                               << "vkhelp.pdf";
    }
    void helpOpensTheGuideOfTheRole() {
        QFETCH(QString, role);
        QFETCH(QString, document);
        Shell s;
        s.state().store.folders.activePath = QStringLiteral("/srv/vk/data/");
        s.state().console.user.item[14] = role;
        s.shell.openHelp();
        // The opened path is activePath with helpVK/ and the document name appended.
        QCOMPARE(s.ports().shell.opened, QStringList{"/srv/vk/data/helpVK/" + document});
        QVERIFY(s.ports().messageBox.shown.isEmpty());
    }

    // When nothing opens the guide the user learns where it is (or should be).
    void helpThatDoesNotOpenSaysWhereTheGuideIs_data() {
        QTest::addColumn<bool>("guideThere");
        QTest::addColumn<QString>("text");
        QTest::addColumn<platform::Icon>("icon");
        QTest::newRow("no viewer")
            << true
            << "No program on this computer could open the guide.\r\n\r\nThe guide is the "
               "PDF document\r\n%1"
            << platform::Icon::Information;
        QTest::newRow("no guide") << false << "The guide could not be found.\r\n\r\nIt belongs at\r\n%1"
                                  << platform::Icon::Exclamation;
    }
    // With the shell port failing, the message depends on whether the guide file exists; an empty
    // file made here counts as present.
    void helpThatDoesNotOpenSaysWhereTheGuideIs() {
        QFETCH(bool, guideThere);
        QFETCH(QString, text);
        QFETCH(platform::Icon, icon);
        Shell s;
        const QString guide = s.site.file(QStringLiteral("helpVK/vkhelp.pdf"));
        s.state().console.user.item[14] = QStringLiteral("1");
        if (guideThere) {
            // mkpath creates the helpVK folder, and opening the file WriteOnly creates it empty.
            QVERIFY(QDir(s.site.folder()).mkpath(QStringLiteral("helpVK")));
            QFile file(guide);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Setting result to false makes the shell port fail to open the guide, whether the file
        // exists or not.
        s.ports().shell.result = false;
        s.shell.openHelp();
        QCOMPARE(s.ports().shell.opened, QStringList{guide});
        QCOMPARE(s.ports().messageBox.shown.size(), 1);
        const auto& m = s.ports().messageBox.shown.first();
        QCOMPARE(m.text, text.arg(guide));
        QCOMPARE(m.title, QStringLiteral("Help"));
        QCOMPARE(m.icon, icon);
        QCOMPARE(m.buttons, platform::Buttons::Ok);
    }

    // A failure the shell goes past leaves a trace in "vorakeep.swallowed", silent unless asked for. The
    // trace names the place and the failure, nothing of what the step was showing.
    void swallowedFailureLeavesATrace_data() {
        QTest::addColumn<bool>("turnedOn");
        QTest::newRow("off by default") << false;
        QTest::newRow("turned on") << true;
    }
    void swallowedFailureLeavesATrace() {
        QFETCH(bool, turnedOn);
        Shell s;
        s.state().console.user.item[2] = QStringLiteral("Ann O'Hara");
        s.ports().messageBox.onShow = [](const test::ShownMessage&) {
            throw Failure(QStringLiteral("Desktop"), 7, QStringLiteral("No display for the box"));
        };
        // Static because QtMessageHandler is a plain function pointer, so the lambda cannot
        // capture. It is cleared because data rows share it.
        static QStringList traces;
        traces.clear();
        if (turnedOn)
            QLoggingCategory::setFilterRules(QStringLiteral("vorakeep.swallowed.debug=true"));
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
                if (QLatin1StringView(context.category) == QLatin1StringView("vorakeep.swallowed"))
                    traces.append(message);
            });
        s.shell.showOwner();
        // Restored before any QCOMPARE, since a failing comparison returns at once and would leave
        // this handler and the filter rule in place for later tests.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());

        // The box is still recorded although showing it threw, and the throw does not end the
        // process.
        QCOMPARE(s.ports().messageBox.shown.size(), 1);
        QVERIFY(!s.ports().process.ended());
        // The trace joins the place, the failure's source, its code and its text with colons.
        QCOMPARE(traces, turnedOn ? QStringList{"owner message went past: Desktop: 7: No display for the box"}
                                  : QStringList{});
    }

    // Mode 1 in flags.byte[7] loads the calendar with 3; the other modes tried (0, 2 and 255) load
    // with 2.
    void calendarOpensInTheConsoleMode_data() {
        QTest::addColumn<int>("calendarMode");
        QTest::addColumn<int>("loadMode");
        QTest::newRow("mode 1") << 1 << 3;
        QTest::newRow("mode 0") << 0 << 2;
        QTest::newRow("mode 2") << 2 << 2;
        QTest::newRow("mode 255") << 255 << 2;
    }
    void calendarOpensInTheConsoleMode() {
        QFETCH(int, calendarMode);
        QFETCH(int, loadMode);
        Shell s;
        s.recordHostCalls();
        // Stored as quint8, the byte type, so 255 is the highest mode that can be set.
        s.state().console.flags.byte[7] = static_cast<quint8>(calendarMode);
        s.state().console.flags.text[10] = QStringLiteral("DD/MM/YYYY");
        s.shell.openCalendar();
        QCOMPARE(s.hostsCreated, 1);
        // One host is made. It receives the current time, the date format from flags.text[10],
        // NoClick(1) and then gLoadCal, in that order.
        QCOMPARE(s.hostCalls, (QStringList{"CurDate(2015-03-14T14:05:09)", "setDTFormat(DD/MM/YYYY)",
                                           "NoClick(1)", QStringLiteral("gLoadCal(%1)").arg(loadMode)}));
        QVERIFY(s.ports().messageBox.shown.isEmpty());
    }

    void calendarFailureIsReportedAsVK700_data() {
        QTest::addColumn<bool>("componentMissing");
        QTest::newRow("calendar call fails") << false;
        QTest::newRow("component not installed") << true;
    }
    void calendarFailureIsReportedAsVK700() {
        QFETCH(bool, componentMissing);
        Shell s;
        // With retryLimit 3 the failing gLoadCal is tried three times before the single VK700
        // message.
        s.state().store.retryLimit = 3;
        int calendarCalls = 0;
        if (componentMissing)
            s.site.registry.setMissing(QString::fromLatin1(automation::HostProgId));
        else
            s.site.host->failOn = [&](const QString& call) {
                if (call == "gLoadCal") {
                    ++calendarCalls;
                    throw Failure("zuvolib", 438, "Object doesn't support this property or method");
                }
            };
        s.shell.openCalendar();
        QCOMPARE(calendarCalls, componentMissing ? 0 : 3);
        QCOMPARE(s.ports().messageBox.shown.size(), 1);
        const auto& m = s.ports().messageBox.shown.first();
        QCOMPARE(m.text, DllMessage); // without the last error
        QCOMPARE(m.title, QStringLiteral("VK700 : DLL Call Failure"));
        QCOMPARE(m.icon, platform::Icon::Error);
        // Only the case with a host writes the error line to its log.
        QCOMPARE(s.site.host->lines, componentMissing
                                         ? QStringList{}
                                         : QStringList{"jsmith|ERROR: VK700 : DLL Call Failure (Vorakeep)"});
    }

    // The About screen upper-cases the name, account and title from items 2, 1 and 3, and names
    // role 1 REGULAR.
    void aboutScreenShowsTheUser() {
        Shell s;
        s.state().console.user.item[1] = QStringLiteral("js-0042");
        s.state().console.user.item[2] = QStringLiteral("Jan Smith");
        s.state().console.user.item[3] = QStringLiteral("Plant engineer");
        s.state().console.user.item[14] = QStringLiteral("1");
        const QPixmap logo = QPixmap::fromImage(LogoScreen::logo());
        QMap<QString, QString> texts, tips;
        bool closed = false;
        s.onNextDialog([&](QDialog& d) {
            for (QLabel* l : d.findChildren<QLabel*>()) {
                texts.insert(l->objectName(), l->text());
                tips.insert(l->objectName(), l->toolTip());
            }
            texts.insert("title", d.windowTitle());
            QVERIFY(child<QLabel>(d, about::Picture6) &&
                    !child<QLabel>(d, about::Picture6)->pixmap().isNull());
            auto* close = child<QPushButton>(d, about::Command1);
            QVERIFY(close);
            tips.insert(about::Command1, close->toolTip());
            QTest::mouseClick(close, Qt::LeftButton);
            // Command1 closes the dialog by rejecting it.
            closed = !d.isVisible() && d.result() == QDialog::Rejected;
        });

        s.shell.showAbout(logo);

        QCOMPARE(s.ports().modal.ran, QStringList{about::Window});
        QVERIFY(closed);
        QCOMPARE(texts["title"], QStringLiteral("About Vorakeep"));
        QCOMPARE(texts[about::Label2], QStringLiteral("Zuvo\u2122 Vorakeep"));
        QCOMPARE(texts[about::Label4], QStringLiteral("Version 2.8 - B1"));
        QCOMPARE(texts[about::Label9], QStringLiteral("JAN SMITH"));
        QCOMPARE(texts[about::Label13], QStringLiteral("JS-0042"));
        QCOMPARE(texts[about::Label14], QStringLiteral("PLANT ENGINEER"));
        QCOMPARE(texts[about::Label10], QStringLiteral("REGULAR"));
        QCOMPARE(tips[about::Label9], QStringLiteral("Your Account Name."));
        QCOMPARE(tips[about::Label13], QStringLiteral("Your Account Name / Number."));
        QCOMPARE(tips[about::Label14], QStringLiteral("Your Account Title."));
        QCOMPARE(tips[about::Label10], QStringLiteral("Your Role (Access Level)."));
        QCOMPARE(tips[about::Command1], QStringLiteral("Click to close the About screen."));
        // The captions are checked by text only, among all label texts, since their object names
        // are not checked.
        for (const QString caption : {"Name:", "Account Name / No.:", "Title:", "Access:"})
            QVERIFY2(texts.values().contains(caption), qPrintable(caption));
    }

    // The role is read as a whole number, with a blank allowed on either side. 3, 1.5 and -1 give
    // UNKNOWN, while text that is not a number counts as 0.
    void aboutScreenNamesTheRole_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("caption");
        QTest::newRow("0") << "0"
                           << "READ-ONLY";
        QTest::newRow("1") << "1"
                           << "REGULAR";
        QTest::newRow("2") << "2"
                           << "SYSTEM ADMINISTRATOR";
        QTest::newRow("2 with a blank") << "2 "
                                        << "SYSTEM ADMINISTRATOR";
        QTest::newRow("blank and 2") << " 2"
                                     << "SYSTEM ADMINISTRATOR";
        QTest::newRow("3") << "3"
                           << "UNKNOWN";
        QTest::newRow("1.5") << "1.5"
                             << "UNKNOWN";
        QTest::newRow("-1") << "-1"
                            << "UNKNOWN";
        QTest::newRow("not a number reads as 0") << "x"
                                                 << "READ-ONLY";
    }
    void aboutScreenNamesTheRole() {
        QFETCH(QString, role);
        QFETCH(QString, caption);
        test::AddinFixture site;
        site.state->console.user.item[14] = role;
        AboutScreen about(*site.state, QPixmap());
        QCOMPARE(child<QLabel>(about, names::frmAbout::Label10)->text(), caption);
    }

    void aboutScreenWithLargeFonts() {
        test::AddinFixture site;
        site.ports.screen.m.logicalDpiX = 120.0;
        site.ports.screen.m.logicalDpiY = 120.0;
        // Screen dpi is read when each AboutScreen is built, so changing it between the two gives
        // one large-font screen and one standard screen.
        AboutScreen large(*site.state, QPixmap::fromImage(LogoScreen::logo()));
        site.ports.screen.m.logicalDpiX = 96.0;
        site.ports.screen.m.logicalDpiY = 96.0;
        AboutScreen standard(*site.state, QPixmap::fromImage(LogoScreen::logo()));

        QCOMPARE(large.linkLabel()->x(), 283);                                   // 3400 twips
        QCOMPARE(child<QLabel>(large, about::Picture1)->pos(), QPoint(458, 31)); // 5500, 370
        // The logo moves 100 twips right and down from its standard place.
        const QPoint standardLogoTwips = child<QLabel>(standard, about::Picture6)->pos() * 15;
        // Multiplying by 15 turns 96-dpi pixels back into twips. After adding 100 twips each way,
        // dividing by 12 gives 120-dpi pixels, and QPoint's division rounds.
        QCOMPARE(child<QLabel>(large, about::Picture6)->pos(), (standardLogoTwips + QPoint(100, 100)) / 12);
        QVERIFY(!child<QLabel>(large, about::Picture1)->pixmap().isNull()); // the fade picture
    }

    // The link opens when the Links option is on, or when the role is exactly "2". Unlike help and
    // the About caption, "2 " does not count here.
    void aboutLinkOpensTheMakersPage_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("links");
        QTest::addColumn<bool>("opens");
        QTest::newRow("regular, links off") << "1" << false << false;
        QTest::newRow("read-only, links off") << "0" << false << false;
        QTest::newRow("2 with a blank is not 2 here") << "2 " << false << false;
        QTest::newRow("regular, links on") << "1" << true << true;
        QTest::newRow("administrator, links off") << "2" << false << true;
    }
    void aboutLinkOpensTheMakersPage() {
        QFETCH(QString, role);
        QFETCH(bool, links);
        QFETCH(bool, opens);
        Shell s;
        s.recordHostCalls();
        s.state().console.user.item[14] = role;
        s.state().options.Links = links;
        s.onNextDialog([](QDialog& d) {
            auto* about = qobject_cast<AboutScreen*>(&d);
            QVERIFY(about && about->linkLabel()->objectName() == names::frmAbout::Label12);
            QTest::mouseClick(about->linkLabel(), Qt::LeftButton);
        });
        s.shell.showAbout(QPixmap());
        // No host is made at all when the link does not open.
        QCOMPARE(s.hostsCreated, opens ? 1 : 0);
        const QStringList browserCalls{"setDTFormat(MM/dd/yyyy)",
                                       "gBrowser(http://www.zuvosystems.example,1,0)"};
        QCOMPARE(s.hostCalls, opens ? browserCalls : QStringList{});
        QVERIFY(s.ports().messageBox.shown.isEmpty());
    }

    void aboutLinkFailureIsReportedAsVK702() {
        Shell s;
        // With retryLimit 2 the failing gBrowser is tried twice.
        s.state().store.retryLimit = 2;
        int browserCalls = 0;
        s.site.host->failOn = [&](const QString& call) {
            if (call == "gBrowser") {
                ++browserCalls;
                throw Failure("zuvolib", 438, "Object doesn't support this property or method");
            }
        };
        s.onNextDialog([](QDialog& d) {
            QTest::mouseClick(qobject_cast<AboutScreen*>(&d)->linkLabel(), Qt::LeftButton);
        });
        s.shell.showAbout(QPixmap());
        QCOMPARE(browserCalls, 2);
        QCOMPARE(s.ports().messageBox.shown.size(), 1);
        const auto& m = s.ports().messageBox.shown.first();
        // Unlike VK700, the text ends with the last error in parentheses, as source: code:
        // description.
        QCOMPARE(m.text, DllMessage + "\r\n(zuvolib: 438: Object doesn't support this property or method)");
        QCOMPARE(m.title, QStringLiteral("VK702 : DLL Call Failure"));
        QCOMPARE(m.icon, platform::Icon::Error);
        QCOMPARE(s.site.host->lines, QStringList{"jsmith|ERROR: VK702 : DLL Call Failure (Vorakeep)"});
    }
};

// QTEST_MAIN supplies main(); the moc include is needed because ShellTest declares Q_OBJECT in
// this .cpp file.
QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
