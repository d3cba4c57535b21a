// `zuvo call` as a shell script uses it: inside $(...), whose caller reads the launcher's output until
// every holder of it has closed it. The launcher must return there, whether it starts the add-in itself
// (a session bus that cannot start it), uses a bus of its own, or asks for a screen that never shows.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <unistd.h>

namespace {

const QString Service = QStringLiteral("VORASTOR.CLSMAIN");
const QString BinDir = QStringLiteral(VK_E2E_BIN_DIR);
const QString BusName = QStringLiteral("zuvo-call-e2e");
constexpr int CaptureTimeoutMs = 45000;

// A session bus without service files: nothing can be started on demand, so the launcher starts the
// add-in itself.
const char BusConfig[] =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:tmpdir=/tmp</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

struct Capture {
    bool returned = false;
    QString out, err;
};

// Runs `out=$(zuvo ARGS...)` in bash and gives back what bash printed of it.
Capture captureInShell(const QStringList& zuvoArgs, const QProcessEnvironment& env) {
    QProcessEnvironment e = env;
    e.insert(QStringLiteral("ZUVO"), BinDir + QStringLiteral("/zuvo"));
    QProcess shell;
    shell.setProcessEnvironment(e);
    // A group of its own, so that a launcher that hangs is ended with everything it started in it (its
    // private bus included; the add-in ends with its bus).
    shell.setChildProcessModifier([] { ::setpgid(0, 0); });
    shell.start(QStringLiteral("bash"),
                QStringList{QStringLiteral("-c"),
                            QStringLiteral("out=$(\"$ZUVO\" \"$@\"); printf '[%s] %d\\n' \"$out\" $?"),
                            QStringLiteral("bash")} +
                    zuvoArgs);
    Capture c;
    c.returned = shell.waitForFinished(CaptureTimeoutMs);
    if (!c.returned) {
        ::kill(-static_cast<pid_t>(shell.processId()), SIGKILL);
        shell.waitForFinished();
    }
    c.out = QString::fromUtf8(shell.readAllStandardOutput());
    c.err = QString::fromUtf8(shell.readAllStandardError());
    return c;
}

} // namespace

class ZuvoCallE2E : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;

    QDBusConnection bus() const { return QDBusConnection(BusName); }

    void endAddin() {
        if (!bus().isConnected() || !bus().interface()->isServiceRegistered(Service))
            return;
        const uint pid = bus().interface()->servicePid(Service).value();
        bus().call(QDBusMessage::createMethodCall(Service, QStringLiteral("/clsMain"), Service,
                                                  QStringLiteral("Drop")),
                   QDBus::Block, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)), 30000);
    }

private slots:
    void initTestCase() {
        for (const QString& program : {QStringLiteral("vorakeep"), QStringLiteral("zuvo")})
            QVERIFY2(QFileInfo(BinDir + QLatin1Char('/') + program).isExecutable(), qPrintable(program));
        QVERIFY(m_dir.isValid());
        const QString config = m_dir.filePath(QStringLiteral("session.conf"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(BusConfig);
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address")});
        QVERIFY2(m_daemon.waitForStarted(), qPrintable(m_daemon.errorString()));
        while (!m_daemon.canReadLine())
            QVERIFY2(m_daemon.waitForReadyRead(30000), m_daemon.readAllStandardError().constData());
        m_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
        QVERIFY(QDBusConnection::connectToBus(m_address, BusName).isConnected());
        QVERIFY(!bus().interface()->isServiceRegistered(Service));
    }

    void cleanupTestCase() {
        // An add-in left by a failed run ends with its bus (it has no window).
        endAddin();
        QDBusConnection::disconnectFromBus(BusName);
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(10000))
            m_daemon.kill();
    }

    void returnsInsideCommandSubstitution_data() {
        QTest::addColumn<bool>("ownBus");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("printed");
        // The first row finds no add-in, and the launcher starts it.
        QTest::newRow("session bus, launcher starts the add-in")
            << false << QStringList{QStringLiteral("call"), QStringLiteral("Identify")}
            << QStringLiteral("[&4Z1Vorakeep] 0\n");
        QTest::newRow("session bus, eqView")
            << false << QStringList{QStringLiteral("call"), QStringLiteral("eqView"), QStringLiteral("BLR-3")}
            << QStringLiteral("[1] 0\n");
        QTest::newRow("bus of its own")
            << true << QStringList{QStringLiteral("call"), QStringLiteral("Identify")}
            << QStringLiteral("[&4Z1Vorakeep] 0\n");
        // eqView answers 1 before its view opens: there is no screen to wait for.
        QTest::newRow("bus of its own, eqView")
            << true << QStringList{QStringLiteral("call"), QStringLiteral("eqView"), QStringLiteral("BLR-3")}
            << QStringLiteral("[1] 0\n");
    }

    void returnsInsideCommandSubstitution() {
        QFETCH(bool, ownBus);
        QFETCH(QStringList, args);
        QFETCH(QString, printed);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("ZUVO_PRIVATE_BUS"));
        if (ownBus)
            env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        else
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        const Capture c = captureInShell(args, env);
        QVERIFY2(c.returned, "zuvo did not return inside $(...)");
        QCOMPARE(c.out, printed);
        if (!ownBus)
            QVERIFY(bus().interface()->isServiceRegistered(Service)); // the add-in stays for the session
    }
};

QTEST_GUILESS_MAIN(ZuvoCallE2E)
#include "tst_zuvocall_e2e.moc"
