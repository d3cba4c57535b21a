// The desktop menu's launcher when it cannot open the add-in: a menu entry has no terminal, so the reason
// reaches the user in a message box of the program's own, not only on standard error.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Both paths come from build-time macros. The launcher is copied into the temporary bin folder
// rather than run where it is, so that the recording vorakeep placed beside it there is the
// program it finds.
const QString BinDir = QStringLiteral(VK_E2E_BIN_DIR);
const QString Launcher = QStringLiteral(VK_E2E_DESKTOP_SCRIPT);

// Asks the process to end, kills it after 10 s without an exit, then waits again so that the
// QProcess is not destroyed while its child runs. A process never started or already ended returns
// at once.
void stop(QProcess& p) {
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(10000))
        p.kill();
    p.waitForFinished();
}

} // namespace

class DesktopE2E : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_bin;  // the installed layout: the launcher beside zuvo and a recording vorakeep
    QString m_site; // a site without the account the launcher is given
    // The file the recording vorakeep writes its arguments to, one per line. It is removed before
    // each data row so that an earlier row's record cannot pass.
    QString m_shown;

    // Points the XDG configuration and data folders into the temporary folder, so that zuvo and
    // the launcher read and write none of the configuration of the user who runs the tests.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        return env;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_bin = m_dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(m_bin));
        QVERIFY(QFile::copy(Launcher, m_bin + QStringLiteral("/vorakeep-desktop")));
        // zuvo is the built program, linked, while vorakeep is replaced below.
        QVERIFY(QFile::link(BinDir + QStringLiteral("/zuvo"), m_bin + QStringLiteral("/zuvo")));
        // The program's message box, recorded: its arguments go to a file.
        m_shown = m_dir.filePath(QStringLiteral("shown.txt"));
        QFile fake(m_bin + QStringLiteral("/vorakeep"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        // printf '%s\n' "$@" writes each argument on its own line and overwrites the file. For
        // example, vorakeep --launch-failed "There is no account 'nobody'" leaves two lines, the
        // flag and then the reason.
        fake.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(m_shown).toUtf8());
        fake.close();
        // Both scripts get owner read, write and execute, so that they can run.
        for (const QString& f : {QStringLiteral("/vorakeep"), QStringLiteral("/vorakeep-desktop")})
            QVERIFY(QFile::setPermissions(m_bin + f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // Made with the same environment the launcher gets. The "no such account" row runs against
        // it.
        m_site = m_dir.filePath(QStringLiteral("Site"));
        QProcess create;
        create.setProcessEnvironment(environment());
        create.start(BinDir + QStringLiteral("/zuvo"),
                     {QStringLiteral("site"), QStringLiteral("create"), m_site});
        QVERIFY(create.waitForFinished(60000));
        QVERIFY2(create.exitCode() == 0, create.readAllStandardError().constData());
    }

    void aFailureIsShownInAMessageBox_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("reason");
        // An empty site stands for m_site. The reason is only the start of the message, and the
        // second row's message goes on after it.
        QTest::newRow("no such account") << ""
                                         << "nobody"
                                         << "There is no account 'nobody'";
        QTest::newRow("no site in the folder") << "/nonexistent/site"
                                               << "ADMIN"
                                               << "There is no site in";
    }
    void aFailureIsShownInAMessageBox() {
        QFETCH(QString, site);
        QFETCH(QString, user);
        QFETCH(QString, reason);
        QFile::remove(m_shown);
        QProcess p;
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("VORAKEEP_SITE"), site.isEmpty() ? m_site : site);
        env.insert(QStringLiteral("VORAKEEP_USER"), user);
        // A display name is given, but the recording script never connects to it, so no X server
        // is needed here.
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":e2e"));
        p.setProcessEnvironment(env);
        p.start(m_bin + QStringLiteral("/vorakeep-desktop"), {});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        // The reason has to appear both on standard error and in the message box's arguments.
        QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains(reason));
        QFile shown(m_shown);
        QVERIFY2(shown.open(QIODevice::ReadOnly), "the program's message box was not asked for");
        // QStringList::value gives an empty string past the end, so a missing argument fails the
        // comparison instead of reading out of range. The empty element after the final newline is
        // never read.
        const QStringList args = QString::fromUtf8(shown.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(args.value(0), QStringLiteral("--launch-failed"));
        QVERIFY2(args.value(1).contains(reason), qPrintable(args.join(QLatin1Char('|'))));
    }

    // The program's own message box is a real window on a display.
    void theProgramShowsTheMessage() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
        if (xvfb.isEmpty() || xwininfo.isEmpty())
            QSKIP("Xvfb and xwininfo are needed to see the window");
        QProcess display;
        // -displayfd 1 makes Xvfb choose a free display and print its number on standard output
        // once it is ready, so no fixed number can clash.
        display.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        QVERIFY(display.waitForStarted());
        while (!display.canReadLine())
            QVERIFY2(display.waitForReadyRead(30000), "Xvfb printed no display number");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // For example, a printed "99\n" becomes DISPLAY ":99".
        env.insert(QStringLiteral("DISPLAY"),
                   QLatin1Char(':') + QString::fromLocal8Bit(display.readLine()).trimmed());
        // Removed so that the program uses this X display and not a platform inherited from the
        // test run.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        QProcess box;
        box.setProcessEnvironment(env);
        box.start(BinDir + QStringLiteral("/vorakeep"),
                  {QStringLiteral("--launch-failed"), QStringLiteral("There is no account 'nobody'")});
        QVERIFY(box.waitForStarted());
        auto windows = [&] {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(xwininfo, {QStringLiteral("-root"), QStringLiteral("-tree")});
            p.waitForFinished(10000);
            return QString::fromLocal8Bit(p.readAllStandardOutput());
        };
        // Retried for up to 15 s. xwininfo prints window names in double quotes, so "\"Vorakeep\""
        // matches that title exactly.
        QTRY_VERIFY2_WITH_TIMEOUT(windows().contains(QStringLiteral("\"Vorakeep\"")), qPrintable(windows()),
                                  15000);
        QCOMPARE(box.state(), QProcess::Running); // it waits for the user
        // The box is stopped before its display goes.
        stop(box);
        stop(display);
    }
};

// The test itself needs no GUI: the window belongs to the child process.
QTEST_GUILESS_MAIN(DesktopE2E)
#include "tst_desktop_e2e.moc"
