// The main window locking by itself: idle minutes through the test clock, the desktop session's
// signals through the scripted port, and the clipboard a lock leaves.

#include "GuiSite.h"
#include "addin/AutoLock.h"
#include "addin/MainWindow.h"
#include "addin/ShellController.h"
#include "addin/UnlockPage.h"

#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

using namespace vk;
using namespace vk::addin;
using platform::SessionEvent;

namespace {

// The window shown after start-up, with the idle minutes given; the notification area there or not.
struct Shown : test::MainOnSite {
    explicit Shown(int minutes, bool tray = true) : MainOnSite({}, false) {
        site.ports.tray.present = tray;
        site.st().options.LockMinutes = minutes;
        window->show();
    }
    bool locked() { return window->shell().lockedToTray() || window->lockedInPlace(); }
    void pass(qint64 seconds) {
        site.ports.clock.at = site.ports.clock.at.addSecs(seconds);
        window->autoLock().checkIdle();
    }
};

} // namespace

class AutoLockTest : public QObject {
    Q_OBJECT

private slots:
    void idleMinutesLock_data() {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<qint64>("idleSeconds");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("locks");
        QTest::newRow("default, a second short") << 10 << qint64(10 * 60 - 1) << true << false;
        QTest::newRow("default, on the minute") << 10 << qint64(10 * 60) << true << true;
        QTest::newRow("one minute") << 1 << qint64(60) << true << true;
        QTest::newRow("never") << 0 << qint64(7 * 24 * 3600) << true << false;
        QTest::newRow("no notification area: in place") << 10 << qint64(10 * 60) << false << true;
    }
    void idleMinutesLock() {
        QFETCH(int, minutes);
        QFETCH(qint64, idleSeconds);
        QFETCH(bool, tray);
        QFETCH(bool, locks);
        Shown m(minutes, tray);
        m.pass(idleSeconds);
        QCOMPARE(m.locked(), locks);
        if (locks) {
            // The lock button's own lock: into the notification area, or the unlock page in place.
            QCOMPARE(m.window->shell().lockedToTray(), tray);
            QCOMPARE(m.window->lockedInPlace(), !tray);
        }
    }

    // A key or a click in any of the program's windows starts the idle time again.
    void inputStartsTheIdleTimeAgain_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("key") << "key";
        QTest::newRow("click") << "click";
        QTest::newRow("wheel") << "wheel";
    }
    void inputStartsTheIdleTimeAgain() {
        QFETCH(QString, input);
        Shown m(10);
        m.pass(9 * 60);
        QWidget* target = m.list()->viewport();
        if (input == "key") {
            QTest::keyClick(m.list(), Qt::Key_Shift);
        } else if (input == "click") {
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(2, 2));
        } else {
            QWheelEvent wheel(QPointF(2, 2), QPointF(2, 2), {}, QPoint(0, 120), Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
        }
        m.pass(9 * 60);
        QVERIFY(!m.locked());
        m.pass(60);
        QVERIFY(m.locked());
    }

    // A changed option counts at the next check, without a new window.
    void savedMinutesCountAtOnce() {
        Shown m(10);
        m.pass(3 * 60);
        QVERIFY(!m.locked());
        m.site.st().options.LockMinutes = 2;
        m.window->autoLock().checkIdle();
        QVERIFY(m.locked());
    }

    void desktopSessionLocks_data() {
        QTest::addColumn<SessionEvent>("event");
        QTest::newRow("screen saver") << SessionEvent::ScreenSaverOn;
        QTest::newRow("session locked") << SessionEvent::SessionLocked;
        QTest::newRow("about to sleep") << SessionEvent::AboutToSleep;
    }
    void desktopSessionLocks() {
        QFETCH(SessionEvent, event);
        // Even with idle locking off.
        Shown m(0);
        QVERIFY(m.site.ports.session.watched > 0);
        QVERIFY(!m.locked());
        m.site.ports.session.send(event);
        QVERIFY(m.window->shell().lockedToTray());
    }

    // Nothing to lock: a window locked already keeps its lock as it is, and one not yet shown (start-up,
    // the sign-in) is not put into the notification area.
    void nothingToLock() {
        Shown m(10, false);
        m.site.ports.session.send(SessionEvent::SessionLocked);
        QVERIFY(m.window->lockedInPlace());
        // What is typed on the unlock page stays: the page is not prepared again.
        QLineEdit* typed = m.window->unlockPage().passwordBox();
        typed->setText(QStringLiteral("pa"));
        m.site.ports.session.send(SessionEvent::AboutToSleep);
        QVERIFY(m.window->lockedInPlace());
        QCOMPARE(typed->text(), QStringLiteral("pa"));

        test::GuiSite site;
        MainWindow unshown(site.st());
        site.ports.session.send(SessionEvent::ScreenSaverOn);
        site.ports.clock.at = site.ports.clock.at.addSecs(3600);
        unshown.autoLock().checkIdle();
        QVERIFY(!unshown.shell().trayIconVisible());
        QVERIFY(!unshown.lockedInPlace());
    }

    // A lock takes the value the program copied off the clipboard; what the user copied since from
    // elsewhere stays. The lock button does the same.
    void lockClearsOnlyOurCopiedValue_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("copiedElsewhere");
        QTest::newRow("idle, still ours") << "idle" << false;
        QTest::newRow("idle, copied elsewhere") << "idle" << true;
        QTest::newRow("sleep, still ours") << "sleep" << false;
        QTest::newRow("sleep, copied elsewhere") << "sleep" << true;
        QTest::newRow("lock button, still ours") << "button" << false;
    }
    void lockClearsOnlyOurCopiedValue() {
        QFETCH(QString, way);
        QFETCH(bool, copiedElsewhere);
        Shown m(10);
        m.site.st().clipboard.copy(QStringLiteral("s3cret"));
        QCOMPARE(m.site.ports.clipboard.text(), QStringLiteral("s3cret"));
        if (copiedElsewhere)
            m.site.ports.clipboard.setText(QStringLiteral("from another program"));
        if (way == "idle")
            m.pass(10 * 60);
        else if (way == "sleep")
            m.site.ports.session.send(SessionEvent::AboutToSleep);
        else
            m.window->shell().lockToTray();
        QVERIFY(m.locked());
        QCOMPARE(m.site.ports.clipboard.text(),
                 copiedElsewhere ? QStringLiteral("from another program") : QString());
    }
};

QTEST_MAIN(AutoLockTest)
#include "tst_autolock.moc"
