/*
 * Exercises the Qt-based platform ports against the system pieces they use: parsing a mount-table
 * text into network drives, user settings kept under a temporary config home, a file-based
 * single-instance lock including the takeover of a lock left by a process that has ended, and
 * opening a file through the desktop opener found on PATH. Each test makes its own temporary
 * folder, and the environment variables it changes are changed in the test process itself.
 */
#include "platform/QtPorts.h"

#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace vk::platform;

class QtPortsTest : public QObject {
    Q_OBJECT

private slots:
    void networkDrivesFromTheMountTable() {
        // Five lines: a local disk, a cifs share, an nfs4 export, a tmpfs and an sshfs mount; the
        // three drives expected are the cifs, nfs4 and sshfs ones, in table order, so the local
        // disk and tmpfs are left out.
        const QString mounts = QStringLiteral("/dev/sda1 / ext4 rw,relatime 0 0\n"
                                              "//files/vault /mnt/vault cifs rw,vers=3.0 0 0\n"
                                              "server:/export/data /srv/Shared\\040Data nfs4 rw 0 0\n"
                                              "tmpfs /run tmpfs rw 0 0\n"
                                              "alice@host:/home /mnt/alice fuse.sshfs rw 0 0\n");
        const QList<NetworkDrive> drives = MountTableDrives::parse(mounts);
        QCOMPARE(drives.size(), 3);
        // localFolder is the second field of a line and remoteName the first.
        QCOMPARE(drives[0].localFolder, QStringLiteral("/mnt/vault"));
        QCOMPARE(drives[0].remoteName, QStringLiteral("//files/vault"));
        // The mount table writes a blank in a folder name as the octal escape \040, which parse
        // must turn back into a space.
        QCOMPARE(drives[1].localFolder, QStringLiteral("/srv/Shared Data"));
        QCOMPARE(drives[2].remoteName, QStringLiteral("alice@host:/home"));
        // An empty table gives an empty list.
        QVERIFY(MountTableDrives::parse(QString()).isEmpty());
    }

    void userSettingsKeepTheirValues() {
        QTemporaryDir home;
        // Points the settings at an empty temporary config home, so a value left by an earlier run
        // cannot make the first read valid.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        // With test mode off, QStandardPaths follows XDG_CONFIG_HOME rather than its separate test
        // location.
        QStandardPaths::setTestModeEnabled(false);
        QtUserSettings settings;
        const QString key = QStringLiteral("Software\\ZuvoConsole");
        // Nothing has been written yet, so the read gives an invalid QVariant.
        QVERIFY(!settings.read(key, QStringLiteral("VK_Hide")).isValid());
        settings.createKey(key);
        settings.write(key, QStringLiteral("VK_Hide"), QStringLiteral("1"));
        settings.write(key, QStringLiteral("VK_Discreet"), QStringLiteral("0"));
        // A second instance reads back what the first wrote, so the values must have left the
        // first object.
        QtUserSettings again;
        QCOMPARE(again.read(key, QStringLiteral("VK_Hide")).toString(), QStringLiteral("1"));
        QCOMPARE(again.read(key, QStringLiteral("VK_Discreet")).toString(), QStringLiteral("0"));
        // A name never written reads as an invalid QVariant, not as an empty text.
        QVERIFY(!again.read(key, QStringLiteral("Other")).isValid());
    }

    void secondLockIsRefused() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vorakeep.lock"));
        // Both locks name the same file; constructing them takes nothing, since first can still
        // acquire after second exists.
        FileInstanceLock first(path);
        FileInstanceLock second(path);
        QVERIFY(first.tryAcquire());
        QVERIFY(first.tryAcquire()); // the holder asking again keeps it
        // While first holds the file, another lock object on the same path is refused.
        QVERIFY(!second.tryAcquire());
    }

    void aLockLeftByACrashedInstanceIsTakenOver() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vorakeep.lock"));
        // The lock file of a process that ended without removing it.
        QProcess gone;
        // A short-lived process is started and waited out only to get the id of a process known to
        // have ended.
        gone.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Writes the lock file's three lines, process id, application name and host name, each
        // ended by a newline; the name and host are this program's and this machine's, so only the
        // process id differs from a live holder.
        file.write(QByteArray::number(pid) + "\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                   QSysInfo::machineHostName().toUtf8() + "\n");
        file.close();
        FileInstanceLock next(path);
        // The lock must be taken over because the process named in the file is no longer running.
        QVERIFY(next.tryAcquire());
    }

    // The shell's answer is the desktop opener's: a stand-in opener on the PATH answers as told.
    void shellOpenTellsWhetherAProgramTookTheFile_data() {
        QTest::addColumn<QString>("opener"); // the stand-in's body after recording its argument
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<bool>("opened");
        // A zero exit from the opener counts as a program having taken the file.
        QTest::newRow("a program took it") << "exit 0" << true << true;
        // A non-zero exit counts as no program for the file.
        QTest::newRow("no program for the file") << "exit 3" << true << false;
        // The opener keeps running for 30 seconds; the row expects that to count as taken, and the
        // loop at the end of the test kills it.
        QTest::newRow("the opener runs the viewer itself") << "exec sleep 30" << true << true;
        // Without the file, the opener must not run at all, which the absent record file checks.
        QTest::newRow("no such file") << "exit 0" << false << false;
    }
    void shellOpenTellsWhetherAProgramTookTheFile() {
        QFETCH(QString, opener);
        QFETCH(bool, fileThere);
        QFETCH(bool, opened);
        QTemporaryDir dir;
        const QString asked = dir.filePath(QStringLiteral("asked"));
        QFile script(dir.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script records its first argument in the file asked, then runs the row's body;
        // printf '%s' writes the argument without a newline so the record compares equal to the
        // path.
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n%2\n").arg(asked, opener).toUtf8());
        script.close();
        // Owner read, write and execute, so the shell can run the script as a program.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A name with blanks checks that the path reaches the opener as one argument.
        const QString guide = dir.filePath(QStringLiteral("guide of mine.pdf"));
        if (fileThere) {
            QFile file(guide);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QByteArray path = qgetenv("PATH");
        // Puts the temporary folder first on PATH so this xdg-open is found before any installed
        // one.
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + path);

        QtShell shell;
        const bool answer = shell.open(guide);
        // PATH is put back straight after the call, before any QCOMPARE can return early from the
        // test.
        qputenv("PATH", path);

        QCOMPARE(answer, opened);
        if (fileThere) {
            // QTRY_VERIFY because the opener may still be writing its record after open() has
            // returned.
            QTRY_VERIFY(QFile::exists(asked));
            QFile record(asked);
            QVERIFY(record.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(record.readAll()), guide);
        } else {
            QVERIFY(!QFile::exists(asked));
        }
        // A stand-in opener still running is not left behind.
        for (auto* running : QCoreApplication::instance()->findChildren<QProcess*>()) {
            // The loop looks only at QProcess children of the application object; each is killed,
            // waited for and deleted.
            running->kill();
            running->waitForFinished();
            delete running;
        }
    }
};

QTEST_GUILESS_MAIN(QtPortsTest)
#include "tst_qtports.moc"
