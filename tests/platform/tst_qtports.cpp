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
        const QString mounts = QStringLiteral("/dev/sda1 / ext4 rw,relatime 0 0\n"
                                              "//files/vault /mnt/vault cifs rw,vers=3.0 0 0\n"
                                              "server:/export/data /srv/Shared\\040Data nfs4 rw 0 0\n"
                                              "tmpfs /run tmpfs rw 0 0\n"
                                              "alice@host:/home /mnt/alice fuse.sshfs rw 0 0\n");
        const QList<NetworkDrive> drives = MountTableDrives::parse(mounts);
        QCOMPARE(drives.size(), 3);
        QCOMPARE(drives[0].localFolder, QStringLiteral("/mnt/vault"));
        QCOMPARE(drives[0].remoteName, QStringLiteral("//files/vault"));
        QCOMPARE(drives[1].localFolder, QStringLiteral("/srv/Shared Data"));
        QCOMPARE(drives[2].remoteName, QStringLiteral("alice@host:/home"));
        QVERIFY(MountTableDrives::parse(QString()).isEmpty());
    }

    void userSettingsKeepTheirValues() {
        QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        QStandardPaths::setTestModeEnabled(false);
        QtUserSettings settings;
        const QString key = QStringLiteral("Software\\ZuvoConsole");
        QVERIFY(!settings.read(key, QStringLiteral("VK_Hide")).isValid());
        settings.createKey(key);
        settings.write(key, QStringLiteral("VK_Hide"), QStringLiteral("1"));
        settings.write(key, QStringLiteral("VK_Discreet"), QStringLiteral("0"));
        QtUserSettings again;
        QCOMPARE(again.read(key, QStringLiteral("VK_Hide")).toString(), QStringLiteral("1"));
        QCOMPARE(again.read(key, QStringLiteral("VK_Discreet")).toString(), QStringLiteral("0"));
        QVERIFY(!again.read(key, QStringLiteral("Other")).isValid());
    }

    void secondLockIsRefused() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vorakeep.lock"));
        FileInstanceLock first(path);
        FileInstanceLock second(path);
        QVERIFY(first.tryAcquire());
        QVERIFY(first.tryAcquire()); // the holder asking again keeps it
        QVERIFY(!second.tryAcquire());
    }

    void aLockLeftByACrashedInstanceIsTakenOver() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vorakeep.lock"));
        // The lock file of a process that ended without removing it.
        QProcess gone;
        gone.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(pid) + "\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                   QSysInfo::machineHostName().toUtf8() + "\n");
        file.close();
        FileInstanceLock next(path);
        QVERIFY(next.tryAcquire());
    }
};

QTEST_GUILESS_MAIN(QtPortsTest)
#include "tst_qtports.moc"
