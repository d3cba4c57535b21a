// `zuvo call eqView ID` as the equipment add-in calls it: the console's launcher asks the running add-in
// (started on demand by the session bus) to show the passwords of one piece of equipment, and returns at
// once; the view is a real window on a real (virtual) display and keeps the add-in alive after the bus
// goes, until it is closed.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

const QString Service = QStringLiteral("VORASTOR.CLSMAIN");
const QString BinDir = QStringLiteral(VK_E2E_BIN_DIR);
const QString SessionConf = QStringLiteral(VK_E2E_SESSION_CONF);
const QString BusName = QStringLiteral("eqview-e2e");
constexpr int CallTimeoutMs = 30000;

bool processExists(uint pid) {
    return pid != 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

void stop(QProcess& p) {
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(10000))
        p.kill();
    p.waitForFinished();
}

} // namespace

class EqViewE2E : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_site;
    QProcess m_display;
    QString m_displayName;
    QProcess m_daemon;
    QString m_address;
    uint m_addinPid = 0;

    QDBusConnection bus() const { return QDBusConnection(BusName); }

    // The titles of the windows on the display, as xwininfo lists them; empty without xwininfo.
    QString windowTitles() const {
        const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
        if (xwininfo.isEmpty())
            return {};
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_displayName);
        p.setProcessEnvironment(env);
        p.start(xwininfo, {QStringLiteral("-root"), QStringLiteral("-tree")});
        p.waitForFinished(10000);
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }

    // Runs zuvo with ARGS on the private bus; its standard output, or nothing when it did not return.
    std::optional<QString> zuvo(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        env.remove(QStringLiteral("ZUVO_PRIVATE_BUS"));
        p.setProcessEnvironment(env);
        p.start(BinDir + QStringLiteral("/zuvo"), args);
        if (!p.waitForFinished(CallTimeoutMs)) {
            p.kill();
            p.waitForFinished();
            return std::nullopt;
        }
        if (p.exitCode() != 0)
            qWarning("zuvo %s: %s", qPrintable(args.join(QLatin1Char(' '))),
                     p.readAllStandardError().constData());
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }

private slots:
    void initTestCase() {
        for (const QString& program : {QStringLiteral("vorakeep"), QStringLiteral("zuvo")})
            QVERIFY2(QFileInfo(BinDir + QLatin1Char('/') + program).isExecutable(), qPrintable(program));
        QVERIFY(m_dir.isValid());
        m_site = m_dir.filePath(QStringLiteral("Plant Site"));
        QProcess create;
        create.start(BinDir + QStringLiteral("/zuvo"),
                     {QStringLiteral("site"), QStringLiteral("create"), m_site, QStringLiteral("--demo")});
        QVERIFY(create.waitForFinished(60000));
        QVERIFY2(create.exitCode() == 0, create.readAllStandardError().constData());

        // A virtual display of our own: the add-in's windows are real X windows there.
        m_display.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
        QVERIFY2(m_display.waitForStarted(), qPrintable(m_display.errorString()));
        while (!m_display.canReadLine())
            QVERIFY2(m_display.waitForReadyRead(30000), "Xvfb printed no display number");
        m_displayName = QLatin1Char(':') + QString::fromLocal8Bit(m_display.readLine()).trimmed();

        // The bus starts the add-in with its own environment: give it the display, not the offscreen
        // platform the tests run with.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_displayName);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_daemon.setProcessEnvironment(env);
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + SessionConf, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address")});
        QVERIFY2(m_daemon.waitForStarted(), qPrintable(m_daemon.errorString()));
        while (!m_daemon.canReadLine())
            QVERIFY2(m_daemon.waitForReadyRead(30000), m_daemon.readAllStandardError().constData());
        m_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
        QVERIFY(QDBusConnection::connectToBus(m_address, BusName).isConnected());
    }

    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus(BusName);
        stop(m_daemon);
        // The view keeps the add-in after its bus has gone: end it by its own process ID.
        if (processExists(m_addinPid))
            ::kill(pid_t(m_addinPid), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(m_addinPid), 10000);
        stop(m_display);
    }

    // A fresh add-in told only the site (no R_PATH yet) opens the view on that site's files: no
    // retrieval error about a system database at the root of the file system.
    void eqViewAfterOnlyTheSiteOverride() {
        if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
            QSKIP("xwininfo is needed to see the windows");
        QCOMPARE(
            zuvo({QStringLiteral("call"), QStringLiteral("SetOverride"), m_site, QStringLiteral("$583917")}),
            std::optional<QString>(QString()));
        m_addinPid = bus().interface()->servicePid(Service).value();
        QCOMPARE(zuvo({QStringLiteral("call"), QStringLiteral("eqView"), QStringLiteral("blr-3")}),
                 std::optional<QString>(QStringLiteral("1\n")));
        QTRY_VERIFY2_WITH_TIMEOUT(windowTitles().contains(QStringLiteral("\"Associated Passwords\"")),
                                  qPrintable(windowTitles()), 15000);
        QVERIFY2(!windowTitles().contains(QStringLiteral("Retrieval Error")), qPrintable(windowTitles()));
    }

    void eqViewOpensTheViewAndReturns() {
        // The console points the add-in at its site (its folders, then the override) and signs a regular
        // account in.
        QCOMPARE(
            zuvo({QStringLiteral("call"), QStringLiteral("SetOverride"), m_site, QStringLiteral("$583917")}),
            std::optional<QString>(QString()));
        const QString log = m_site + QStringLiteral("/log");
        QVERIFY(zuvo({QStringLiteral("call"), QStringLiteral("R_PATH"), QString(), m_site, QString(), log,
                      m_site, m_site, m_site, m_site}));
        QStringList user{QStringLiteral("call"), QStringLiteral("R_USER"), QStringLiteral("1001"),
                         QStringLiteral("jsmith")};
        for (int item = 3; item <= 13; ++item)
            user << QString();
        user << QStringLiteral("1") << QStringLiteral("03/14/2015") << QString()
             << QString(); // role, 15 to 17
        QVERIFY(zuvo(user));
        m_addinPid = bus().interface()->servicePid(Service).value();
        QVERIFY(processExists(m_addinPid));

        QElapsedTimer took;
        took.start();
        const std::optional<QString> out =
            zuvo({QStringLiteral("call"), QStringLiteral("eqView"), QStringLiteral("blr-3")});
        QVERIFY2(out, "zuvo call eqView did not return");
        QCOMPARE(*out, QStringLiteral("1\n"));
        QVERIFY(took.elapsed() < CallTimeoutMs);

        // The view is a window of the add-in on the display.
        const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
        if (!xwininfo.isEmpty()) {
            auto titles = [&] {
                QProcess p;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QStringLiteral("DISPLAY"), m_displayName);
                p.setProcessEnvironment(env);
                p.start(xwininfo, {QStringLiteral("-root"), QStringLiteral("-tree")});
                p.waitForFinished(10000);
                return QString::fromLocal8Bit(p.readAllStandardOutput());
            };
            QTRY_VERIFY2_WITH_TIMEOUT(titles().contains(QStringLiteral("\"Associated Passwords\"")),
                                      qPrintable(titles()), 15000);
        }

        // Without its bus the add-in stays while a window of its is open: the view is one.
        QDBusConnection::disconnectFromBus(BusName);
        stop(m_daemon);
        QTest::qWait(3000); // the add-in looks at its bus every second
        QVERIFY(processExists(m_addinPid));
    }
};

QTEST_GUILESS_MAIN(EqViewE2E)
#include "tst_eqview_e2e.moc"
