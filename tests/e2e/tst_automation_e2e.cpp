// The add-in as the console meets it: a private session bus starts `vorakeep --automation` on the first
// call to VORASTOR.CLSMAIN and the calls go through the bus to that process.
#include "store/Engine.h"
#include "store/Schema.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace vk;

namespace {

const QString Service = QStringLiteral("VORASTOR.CLSMAIN");
const QString BinDir = QStringLiteral(VK_E2E_BIN_DIR);
const QString SessionConf = QStringLiteral(VK_E2E_SESSION_CONF);
const QString BusName = QStringLiteral("e2e-session");

// A dbus-daemon of our own with the build's session configuration; stopped when the object goes.
class PrivateBus {
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus() { stop(); }

    // The bus address, or an empty text (and the reason in error) when the daemon did not start.
    QString start(QString* error) {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + SessionConf, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted()) {
            *error = m_daemon.errorString();
            return {};
        }
        while (!m_daemon.canReadLine()) {
            if (!m_daemon.waitForReadyRead(30000)) {
                *error = QStringLiteral("dbus-daemon printed no address: ") +
                         QString::fromLocal8Bit(m_daemon.readAllStandardError());
                return {};
            }
        }
        return QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
    }
    qint64 pid() const { return m_daemon.processId(); }
    void stop() {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_daemon.processId()), SIGCONT); // a bus a test froze ends as any other
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(10000))
            m_daemon.kill();
        m_daemon.waitForFinished();
    }

private:
    QProcess m_daemon;
};

bool processExists(uint pid) {
    return pid != 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Whether the process has ended, also when its parent (a frozen bus that started it) has not reaped it.
bool processEnded(uint pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) == "Z";
}

} // namespace

class AutomationE2E : public QObject {
    Q_OBJECT

    PrivateBus m_daemon;
    QString m_address;
    uint m_addinPid = 0;
    QTemporaryDir m_site{QDir::tempPath() + QStringLiteral("/Vorakeep Site-XXXXXX")};

    QDBusConnection bus() const { return QDBusConnection(BusName); }

    QDBusMessage call(const QString& method, const QVariantList& args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(Service, QStringLiteral("/clsMain"), Service, method);
        m.setArguments(args);
        return bus().call(m, QDBus::Block, 60000);
    }
    QString text(const QString& method, const QVariantList& args = {}) {
        const QDBusMessage reply = call(method, args);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("<%1: %2>").arg(reply.errorName(), reply.errorMessage());
        return reply.arguments().value(0).toString();
    }
    QProcessEnvironment busEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        return env;
    }

private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo(BinDir + QStringLiteral("/vorakeep")).isExecutable(),
                 "build the vorakeep target first");
        QVERIFY2(QFileInfo::exists(SessionConf), qPrintable(SessionConf));
        QVERIFY(m_site.isValid());
        QString error;
        m_address = m_daemon.start(&error);
        QVERIFY2(!m_address.isEmpty(), qPrintable(error));
        QDBusConnection c = QDBusConnection::connectToBus(m_address, BusName);
        QVERIFY2(c.isConnected(), qPrintable(c.lastError().message()));
        QVERIFY(!c.interface()->isServiceRegistered(Service));
    }

    void cleanupTestCase() {
        // A run that failed before Drop leaves the add-in behind: end it by its own process ID.
        if (processExists(m_addinPid) && bus().isConnected() &&
            bus().interface()->isServiceRegistered(Service))
            ::kill(pid_t(m_addinPid), SIGKILL);
        QDBusConnection::disconnectFromBus(BusName);
        m_daemon.stop();
    }

    void identifyStartsTheAddin() {
        QCOMPARE(text(QStringLiteral("Identify")), QStringLiteral("&4Z1Vorakeep"));
        const QDBusReply<uint> pid = bus().interface()->servicePid(Service);
        QVERIFY(pid.isValid());
        m_addinPid = pid.value();
        QVERIFY(m_addinPid != 0);
        QCOMPARE(text(QStringLiteral("CLOC")), BinDir);
    }

    void aSecondInstanceCannotTakeTheName() {
        QProcess second;
        second.setProcessEnvironment(busEnvironment());
        second.start(BinDir + QStringLiteral("/vorakeep"), {QStringLiteral("--automation")});
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(QString::fromLocal8Bit(second.readAllStandardError()).contains(Service));
        QCOMPARE(bus().interface()->servicePid(Service).value(), m_addinPid);
    }

    void siteOverrideAndRepair() {
        store::Engine engine;
        store::createDeliveredDatabases(engine, m_site.path());

        // Delivered beside the program: the active folder is the program's own.
        QCOMPARE(text(QStringLiteral("DLOC")), BinDir);

        QVariantList paths;
        for (int n = 1; n <= 8; ++n)
            paths.append(n == 8 ? QString() : QStringLiteral("/srv/console/p%1").arg(n));
        QCOMPARE(call(QStringLiteral("R_PATH"), {QVariant::fromValue(paths)}).type(),
                 QDBusMessage::ReplyMessage);
        QCOMPARE(
            call(QStringLiteral("SetOverride"),
                 {QStringLiteral("  ") + m_site.path() + QStringLiteral(" "), QStringLiteral(" $583917 ")})
                .type(),
            QDBusMessage::ReplyMessage);
        QCOMPARE(text(QStringLiteral("DLOC")), m_site.path());
        QCOMPARE(text(QStringLiteral("ELOC")), m_site.path());

        const QDBusMessage rrp = call(QStringLiteral("RRP"));
        QCOMPARE(rrp.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(rrp.arguments().value(0).value<qint16>(), qint16(1));
        for (const QString& file : {store::PathsDbFile, store::DataDbFile, store::SecurityDbFile}) {
            QVERIFY(!QFileInfo::exists(
                m_site.filePath(QFileInfo(file).completeBaseName() + QStringLiteral("X.mdb"))));
            store::Database db(engine, m_site.filePath(file));
            QVERIFY(!db.openRecordset(QStringLiteral("SELECT * from sqlite_master")).eof());
        }
    }

    void aBadUserCollectionIsAnError() {
        QVariantList user;
        for (int n = 1; n <= 17; ++n)
            user.append(n == 15 ? QStringLiteral("not a date") : QStringLiteral("u%1").arg(n));
        const QDBusMessage reply = call(QStringLiteral("R_USER"), {QVariant::fromValue(user)});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("VORASTOR.CLSMAIN.Error.Failed"));
        QVERIFY2(reply.errorMessage().contains(QStringLiteral("item 15")), qPrintable(reply.errorMessage()));
        // The add-in is still there.
        QCOMPARE(text(QStringLiteral("Identify")), QStringLiteral("&4Z1Vorakeep"));
    }

    void theLauncherReachesTheAddin() {
        const QString zuvo = BinDir + QStringLiteral("/zuvo");
        if (!QFileInfo(zuvo).isExecutable())
            QSKIP("the zuvo launcher is not built");
        QProcess launcher;
        launcher.setProcessEnvironment(busEnvironment());
        launcher.start(zuvo, {QStringLiteral("call"), QStringLiteral("Identify")});
        QVERIFY(launcher.waitForFinished(60000));
        QCOMPARE(launcher.exitCode(), 0);
        QVERIFY2(QString::fromUtf8(launcher.readAllStandardOutput()).contains(QStringLiteral("&4Z1Vorakeep")),
                 qPrintable(QString::fromLocal8Bit(launcher.readAllStandardError())));
    }

    // One huge argument is refused with InvalidArgs, and the add-in goes on answering the next calls.
    void aHugeArgumentIsRefused_data() {
        QTest::addColumn<QString>("method");
        QTest::newRow("eqView") << "eqView";
        QTest::newRow("M_ExecAlert") << "M_ExecAlert";
    }
    void aHugeArgumentIsRefused() {
        QFETCH(QString, method);
        // Far beyond what any operation uses. At 64 MB the session bus library's own queue limit for
        // unread messages (about 63 MB a connection) makes the message take over a minute to get through
        // on a loaded machine, which says nothing about the add-in; 48 MB passes in about two seconds.
        const QString huge(48 << 20, QLatin1Char('X'));
        const QDBusMessage reply = call(method, {huge});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        QCOMPARE(text(QStringLiteral("Identify")), QStringLiteral("&4Z1Vorakeep"));
        QCOMPARE(text(QStringLiteral("Ping")).left(10), QStringLiteral("Vorakeep v"));
        QCOMPARE(bus().interface()->servicePid(Service).value(), m_addinPid);
    }

    void dropEndsTheAddin() {
        QDBusServiceWatcher watcher(Service, bus(), QDBusServiceWatcher::WatchForUnregistration);
        QSignalSpy gone(&watcher, &QDBusServiceWatcher::serviceUnregistered);
        const QDBusMessage reply = call(QStringLiteral("Drop"));
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        QVERIFY(gone.count() > 0 || gone.wait(30000));
        QVERIFY(!bus().interface()->isServiceRegistered(Service));
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(m_addinPid), 30000);
        m_addinPid = 0;
    }

private:
    // Starts a bus of its own, has it start an add-in (which answers Identify) and lets go of the
    // connection, so that only the add-in is left on that bus; pid receives the add-in's process.
    void startAddinOn(PrivateBus& bus, const QString& name, uint& pid) {
        QString error;
        const QString address = bus.start(&error);
        QVERIFY2(!address.isEmpty(), qPrintable(error));
        {
            QDBusConnection c = QDBusConnection::connectToBus(address, name);
            QVERIFY(c.isConnected());
            const QDBusMessage reply =
                c.call(QDBusMessage::createMethodCall(Service, QStringLiteral("/clsMain"), Service,
                                                      QStringLiteral("Identify")),
                       QDBus::Block, 60000);
            QCOMPARE(reply.arguments().value(0).toString(), QStringLiteral("&4Z1Vorakeep"));
            pid = c.interface()->servicePid(Service).value();
        }
        QDBusConnection::disconnectFromBus(name);
        QVERIFY(processExists(pid));
    }

private slots:
    // A bus that no longer answers (frozen: its socket stays open, so the connection still looks
    // connected) is found out by a round trip; an add-in without windows then ends.
    void theAddinEndsWhenItsBusStopsAnswering() {
        PrivateBus other;
        uint pid = 0;
        startAddinOn(other, QStringLiteral("e2e-frozen-session"), pid);
        if (QTest::currentTestFailed())
            return;
        const auto reap = qScopeGuard([pid] {
            if (processExists(pid))
                ::kill(pid_t(pid), SIGKILL);
        });
        QCOMPARE(::kill(pid_t(other.pid()), SIGSTOP), 0);
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(pid), 150000);
        other.stop();
    }

    // When the session bus ends (the user's session, or the console's private bus) nobody can reach
    // clsMain any more; an add-in without windows must not linger.
    void theAddinEndsWithItsBus() {
        PrivateBus other;
        uint pid = 0;
        startAddinOn(other, QStringLiteral("e2e-short-session"), pid);
        if (QTest::currentTestFailed())
            return;
        // Whatever the outcome, no add-in of this test outlives it.
        const auto reap = qScopeGuard([pid] {
            if (processExists(pid))
                ::kill(pid_t(pid), SIGKILL);
        });
        other.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(pid), 30000);
    }
};

QTEST_GUILESS_MAIN(AutomationE2E)
#include "tst_automation_e2e.moc"
