// The desktop session's signals as the bus delivers them: a private dbus-daemon stands in for both the
// session and the system bus, and a fake screen saver and logind send on it.
//
// The watcher listens on two connections (the session and the system bus), and the bus keeps no order
// between what two connections receive: a screen saver signal sent after a sleep signal may well be
// reported first. So a test never waits for one event as a sign that another has arrived; each sender
// ends with a mark that the test receives on both connections (see settle()).

#include "platform/QtPorts.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <functional>

using namespace vk;
using platform::SessionEvent;

namespace {

const QString FakeBus = QStringLiteral("fake-desktop");
const QString Restarted = QStringLiteral("fake-desktop-restarted");
const QString WatchSession = QStringLiteral("watch-session");
const QString WatchSystem = QStringLiteral("watch-system");
const QString Impostor = QStringLiteral("impostor");
const QStringList Connections = {FakeBus, Restarted, WatchSession, WatchSystem, Impostor};

const QString ScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString LogindService = QStringLiteral("org.freedesktop.login1");
const QString LogindPath = QStringLiteral("/org/freedesktop/login1");
const QString OurSession = QStringLiteral("/org/freedesktop/login1/session/c7");
const QString MarkPath = QStringLiteral("/test/marks");
const QString MarkInterface = QStringLiteral("org.example.Marks");

// logind's manager as far as the watcher asks it: the path of the caller's session.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    int asked = 0;
    QString askedFor;

public slots:
    QDBusObjectPath GetSession(const QString& id) {
        ++asked;
        askedFor = id;
        return QDBusObjectPath(OurSession);
    }
};

// The marks that reached one receiving connection.
class MarkProbe : public QObject {
    Q_OBJECT

public:
    QStringList seen;

public slots:
    void mark(const QString& token) { seen << token; }
};

bool sendSignal(const QString& connection, const QString& path, const QString& interface, const QString& name,
                const QVariantList& arguments = {}) {
    QDBusMessage m = QDBusMessage::createSignal(path, interface, name);
    m.setArguments(arguments);
    return QDBusConnection(connection).send(m);
}

bool screenSaver(bool active, const QString& from = FakeBus,
                 const QString& path = QStringLiteral("/org/freedesktop/ScreenSaver")) {
    return sendSignal(from, path, ScreenSaverService, QStringLiteral("ActiveChanged"), {active});
}

bool prepareForSleep(bool start, const QString& from = FakeBus) {
    return sendSignal(from, LogindPath, QStringLiteral("org.freedesktop.login1.Manager"),
                      QStringLiteral("PrepareForSleep"), {start});
}

bool sessionLock(const QString& path, const QString& from = FakeBus) {
    return sendSignal(from, path, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"));
}

// What the watcher reported, in a fixed order: reports from the two buses interleave as they please.
QList<SessionEvent> reported(const QSignalSpy& spy) {
    QList<SessionEvent> found;
    for (const QList<QVariant>& call : spy)
        found << call.at(0).value<SessionEvent>();
    std::sort(found.begin(), found.end());
    return found;
}

QList<SessionEvent> sorted(QList<SessionEvent> events) {
    std::sort(events.begin(), events.end());
    return events;
}

} // namespace

class SessionEventsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        m_daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        QVERIFY2(m_daemon.waitForStarted(), qPrintable(m_daemon.errorString()));
        while (!m_daemon.canReadLine())
            QVERIFY2(m_daemon.waitForReadyRead(30000), m_daemon.readAllStandardError().constData());
        const QString address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
        for (const QString& name : Connections)
            QVERIFY(QDBusConnection::connectToBus(address, name).isConnected());
        QVERIFY(QDBusConnection(WatchSession)
                    .connect(QString(), MarkPath, MarkInterface, QStringLiteral("Mark"), &m_sessionMarks,
                             SLOT(mark(QString))));
        QVERIFY(QDBusConnection(WatchSystem)
                    .connect(QString(), MarkPath, MarkInterface, QStringLiteral("Mark"), &m_systemMarks,
                             SLOT(mark(QString))));
    }

    // Each test starts with the fake owning both names and answering as logind.
    void init() {
        for (const QString& name : {FakeBus, Restarted}) {
            QDBusConnection connection(name);
            for (const QString& service : {ScreenSaverService, LogindService})
                if (connection.interface()->serviceOwner(service).value() == connection.baseService())
                    QVERIFY(connection.unregisterService(service));
            connection.unregisterObject(LogindPath);
        }
        QDBusConnection fake(FakeBus);
        QVERIFY(fake.registerService(ScreenSaverService));
        QVERIFY(fake.registerService(LogindService));
        QVERIFY(fake.registerObject(LogindPath, &m_logind, QDBusConnection::ExportAllSlots));
        m_logind.asked = 0;
        m_restartedLogind.asked = 0;
    }

    void cleanupTestCase() {
        for (const QString& name : Connections)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
    }

    // Nothing is reported before watch(), and each signal that means the user has gone is reported once
    // watching; the ones that mean the user is back, or come from elsewhere, are not.
    void signalsThatMeanTheUserHasGone() {
        platform::DBusSessionEvents watcher(WatchSession, WatchSystem);
        QSignalSpy spy(&watcher, &platform::SessionEvents::userAway);
        QVERIFY(screenSaver(true));
        QVERIFY(prepareForSleep(true));
        QVERIFY(sessionLock(OurSession));
        settle({FakeBus});
        QVERIFY(spy.isEmpty());

        watcher.watch();
        watcher.watch(); // a second call adds no second connection
        QTRY_COMPARE(m_logind.asked, 1);
        QCOMPARE(m_logind.askedFor, QStringLiteral("auto"));
        waitForSessionLock(spy);

        struct Step {
            const char* what;
            std::function<bool()> send;
            QStringList senders;
            QList<SessionEvent> expected;
        };
        const QList<Step> steps = {
            {"screen saver on", [] { return screenSaver(true); }, {FakeBus}, {SessionEvent::ScreenSaverOn}},
            {"screen saver on, the other path",
             [] { return screenSaver(true, FakeBus, QStringLiteral("/ScreenSaver")); },
             {FakeBus},
             {SessionEvent::ScreenSaverOn}},
            {"screen saver off", [] { return screenSaver(false); }, {FakeBus}, {}},
            {"about to sleep", [] { return prepareForSleep(true); }, {FakeBus}, {SessionEvent::AboutToSleep}},
            {"awake again", [] { return prepareForSleep(false); }, {FakeBus}, {}},
            {"this session locked",
             [] { return sessionLock(OurSession); },
             {FakeBus},
             {SessionEvent::SessionLocked}},
            // Another session's lock is not ours.
            {"another session locked",
             [] { return sessionLock(QStringLiteral("/org/freedesktop/login1/session/c9")); },
             {FakeBus},
             {}},
            // A program that does not own the names cannot lock the window or feign sleep.
            {"an impostor",
             [] {
                 return prepareForSleep(true, Impostor) && screenSaver(true, Impostor) &&
                        sessionLock(OurSession, Impostor);
             },
             {Impostor},
             {}},
            // Both buses at once: each is reported, in whichever order they come.
            {"sleep, lock and screen saver together",
             [] { return prepareForSleep(true) && sessionLock(OurSession) && screenSaver(true); },
             {FakeBus},
             {SessionEvent::AboutToSleep, SessionEvent::SessionLocked, SessionEvent::ScreenSaverOn}},
        };
        for (const Step& step : steps) {
            spy.clear();
            QVERIFY2(step.send(), step.what);
            settle(step.senders);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(reported(spy) == sorted(step.expected), step.what);
        }
    }

    // The screen saver and logind restart under another unique name: the new owner is heard, the one that
    // let the names go is not.
    void servicesThatRestart() {
        platform::DBusSessionEvents watcher(WatchSession, WatchSystem);
        QSignalSpy spy(&watcher, &platform::SessionEvents::userAway);
        watcher.watch();
        waitForSessionLock(spy);

        QDBusConnection fake(FakeBus);
        QDBusConnection restarted(Restarted);
        QVERIFY(fake.unregisterService(ScreenSaverService));
        QVERIFY(fake.unregisterService(LogindService));
        QVERIFY(restarted.registerService(ScreenSaverService));
        QVERIFY(restarted.registerObject(LogindPath, &m_restartedLogind, QDBusConnection::ExportAllSlots));
        QVERIFY(restarted.registerService(LogindService));

        spy.clear();
        QVERIFY(screenSaver(true, FakeBus));
        QVERIFY(prepareForSleep(true, FakeBus));
        QVERIFY(sessionLock(OurSession, FakeBus));
        settle({FakeBus});
        QVERIFY(spy.isEmpty());

        QVERIFY(screenSaver(true, Restarted));
        QVERIFY(prepareForSleep(true, Restarted));
        QVERIFY(sessionLock(OurSession, Restarted));
        settle({Restarted});
        QCOMPARE(reported(spy), sorted({SessionEvent::ScreenSaverOn, SessionEvent::SessionLocked,
                                        SessionEvent::AboutToSleep}));
    }

    // A desktop without a logind or a screen saver reports nothing and does not fail; when they come
    // later, they are heard, and the lock of this session too.
    void servicesThatComeLater() {
        QDBusConnection fake(FakeBus);
        QVERIFY(fake.unregisterService(ScreenSaverService));
        QVERIFY(fake.unregisterService(LogindService));
        platform::DBusSessionEvents watcher(WatchSession, WatchSystem);
        QSignalSpy spy(&watcher, &platform::SessionEvents::userAway);
        watcher.watch();
        QVERIFY(screenSaver(true));
        QVERIFY(prepareForSleep(true));
        QVERIFY(sessionLock(OurSession));
        settle({FakeBus});
        QVERIFY(spy.isEmpty());

        QDBusConnection restarted(Restarted);
        QVERIFY(restarted.registerObject(LogindPath, &m_restartedLogind, QDBusConnection::ExportAllSlots));
        QVERIFY(restarted.registerService(LogindService));
        QVERIFY(restarted.registerService(ScreenSaverService));
        QTRY_COMPARE(m_restartedLogind.asked, 1);
        waitForSessionLock(spy, Restarted);
        spy.clear();
        QVERIFY(screenSaver(true, Restarted));
        QVERIFY(prepareForSleep(true, Restarted));
        settle({Restarted});
        QCOMPARE(reported(spy), sorted({SessionEvent::ScreenSaverOn, SessionEvent::AboutToSleep}));
        QCOMPARE(m_logind.asked, 0);
    }

private:
    // Returns once the watcher has taken or dropped every signal the senders sent before: each sender
    // sends a mark, and both receiving connections must have it. One sender's messages reach one
    // connection in the order sent, and Qt hands one connection's signals to this thread in that order.
    void settle(const QStringList& senders) {
        const QString token = QString::number(++m_marks);
        for (const QString& sender : senders)
            QVERIFY(sendSignal(sender, MarkPath, MarkInterface, QStringLiteral("Mark"), {token}));
        const auto arrived = [&](const MarkProbe& probe) {
            return probe.seen.count(token) == senders.size();
        };
        QTRY_VERIFY_WITH_TIMEOUT(arrived(m_sessionMarks) && arrived(m_systemMarks), 10000);
    }

    // The watcher connects to this session's Lock once logind has told it the session's path, a moment
    // after watch(): lock until it is heard, then start from nothing.
    void waitForSessionLock(QSignalSpy& spy, const QString& from = FakeBus) {
        for (int attempt = 0; attempt < 200 && spy.isEmpty() && !QTest::currentTestFailed(); ++attempt) {
            QVERIFY(sessionLock(OurSession, from));
            settle({from});
        }
        QCOMPARE(reported(spy), QList<SessionEvent>{SessionEvent::SessionLocked});
        spy.clear();
    }

    QProcess m_daemon;
    FakeLogind m_logind;
    FakeLogind m_restartedLogind;
    MarkProbe m_sessionMarks;
    MarkProbe m_systemMarks;
    int m_marks = 0;
};

QTEST_GUILESS_MAIN(SessionEventsTest)
#include "tst_sessionevents.moc"
