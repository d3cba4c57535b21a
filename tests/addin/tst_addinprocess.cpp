/*
 * Tests AddinProcess as an assembled whole: how its clsMain() calls reach the single-shot startup
 * timer, the logo screen and clipboard, and the process port. Each test builds TestPorts fakes,
 * gives them and a program folder to an AddinProcess, drives it through clsMain(), and then checks
 * the fakes and the process's state. BrokenClipboard replaces only the clipboard, to show that
 * coLogPic carries on past a clipboard that throws.
 */
#include "TestPorts.h"
#include "addin/AddinProcess.h"
#include "addin/LogoScreen.h"
#include "addin/ScreenNames.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace vk;
using namespace vk::addin;

namespace {

// Every writing method throws a Failure and every reader returns an empty value, so any attempt to
// put the logo on the clipboard fails.
class BrokenClipboard final : public platform::Clipboard {
public:
    void setText(const QString&) override { fail(); }
    void setSecret(const QString&) override { fail(); }
    void clear() override { fail(); }
    QString text() const override { return {}; }
    void setImage(const QImage&) override { fail(); }
    QImage image() const override { return {}; }

private:
    // Shared by all writers, so each write fails with the same source, number and text.
    [[noreturn]] static void fail() {
        throw Failure(QStringLiteral("Clipboard"), 521, QStringLiteral("Can't open Clipboard"));
    }
};

} // namespace

class AddinProcessTest : public QObject {
    Q_OBJECT

private slots:
    // M_Execute and M_ExecAlert only arm the timer; a startup request is counted only when the
    // timer fires, and calling twice before it fires still gives one request.
    void executeArmsTheStartupTimerOnce() {
        test::TestPorts ports;
        AddinProcess process(ports.ports(), QStringLiteral("/opt/vorakeep"));
        QCOMPARE(process.state().store.folders.programFolder, QStringLiteral("/opt/vorakeep"));
        QTimer& timer = process.startupTimer();
        QVERIFY(!timer.isActive());
        // The spy counts timeouts across both waits below, so a final count of two shows one tick
        // for each wait, not one tick for each call.
        QSignalSpy ticks(&timer, &QTimer::timeout);

        // Both calls return before anything runs; the second re-arms the same timer.
        process.clsMain().M_Execute();
        process.clsMain().M_ExecAlert(QStringLiteral(" Bank Login"));
        QVERIFY(timer.isActive());
        QVERIFY(timer.isSingleShot());
        QCOMPARE(timer.interval(), 10);
        // Still zero because nothing has run yet; the alert's item is stored at once and is not
        // trimmed.
        QCOMPARE(process.startupRequests(), 0);
        QCOMPARE(process.state().pendingItem, QStringLiteral(" Bank Login"));

        // Spins the event loop until the 10 ms timer fires (QSignalSpy::wait gives up after five
        // seconds by default).
        QVERIFY(ticks.wait());
        QCOMPARE(process.startupRequests(), 1);
        QVERIFY(!timer.isActive());

        int sequences = 0;
        // The first tick ran no sequence because none was set; from now on each tick also runs
        // this callback.
        process.setStartupSequence([&] { ++sequences; });
        process.clsMain().M_Execute();
        QVERIFY(ticks.wait());
        QCOMPARE(process.startupRequests(), 2);
        QCOMPARE(sequences, 1);
        QCOMPARE(ticks.count(), 2);
    }

    // Each row sets both logical DPI axes; the expected top is -4000 twips divided by the twips
    // per pixel that the DPI gives (1440 / 96 = 15, 1440 / 120 = 12).
    void coLogPicPutsTheLogoOnTheClipboard_data() {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("top");
        QTest::newRow("15 twips per pixel") << 96.0 << -4000 / 15;
        QTest::newRow("large fonts, 12 twips per pixel") << 120.0 << -4000 / 12;
    }
    void coLogPicPutsTheLogoOnTheClipboard() {
        QFETCH(double, dpi);
        QFETCH(int, top);
        test::TestPorts ports;
        // Set before the process is built, so the logo screen is laid out at this DPI.
        ports.screen.m.logicalDpiX = dpi;
        ports.screen.m.logicalDpiY = dpi;
        AddinProcess process(ports.ports(), QStringLiteral("/opt/vorakeep"));
        QCOMPARE(process.clsMain().coLogPic(), QStringLiteral("%"));

        const LogoScreen& logo = process.logoScreen();
        QCOMPARE(logo.objectName(), names::frmLogo::Window);
        QCOMPARE(logo.picture()->objectName(), names::frmLogo::picLogo);
        QVERIFY(!ports.clipboard.image().isNull());
        // The clipboard holds exactly the logo picture's pixmap, converted to an image.
        QCOMPARE(ports.clipboard.image(), logo.picture()->pixmap().toImage());
        QCOMPARE(logo.y(), top);
        // The logo is placed and copied but never shown.
        QVERIFY(!logo.isVisible());
    }

    void coLogPicSkipsAFailingClipboard() {
        test::TestPorts ports;
        BrokenClipboard broken;
        // Aggregate initialisation is positional, so the fakes must follow the order of Ports'
        // members; only the clipboard slot differs from ports.ports().
        const platform::Ports p{ports.messageBox, ports.modal, broken,       ports.shell,  ports.settings,
                                ports.screen,     ports.files, ports.drives, ports.clock,  ports.lock,
                                ports.process,    ports.busy,  ports.tray,   ports.session};
        AddinProcess process(p, QStringLiteral("/opt/vorakeep"));
        QCOMPARE(process.clsMain().coLogPic(), QStringLiteral("%"));
        QVERIFY(!process.logoScreen().isVisible()); // the step after the failing one still ran
    }

    // Drop ends through the fake process port, which records the end instead of leaving the test
    // run.
    void dropEndsThroughTheProcessPort() {
        test::TestPorts ports;
        AddinProcess process(ports.ports(), QStringLiteral("/opt/vorakeep"));
        process.clsMain().Drop();
        QVERIFY(ports.process.ended());
    }
};

QTEST_MAIN(AddinProcessTest)
#include "tst_addinprocess.moc"
