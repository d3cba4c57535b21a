// `vorakeep --version`: the project's version on standard output and exit code 0, with no display, no
// session bus and nothing else started.
#include <QProcess>
#include <QtTest>

class VersionE2E : public QObject {
    Q_OBJECT

private slots:
    void versionWithoutADisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("printsVersion");
        QTest::newRow("--version") << QStringList{"--version"} << 0 << true;
        // Only on its own: anything else is not a version request.
        QTest::newRow("with more after it") << QStringList{"--version", "--automation-x"} << 2 << false;
        QTest::newRow("misspelt") << QStringList{"-version"} << 2 << false;
    }
    void versionWithoutADisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(bool, printsVersion);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(QString::fromLatin1(name));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VK_E2E_BIN_DIR "/vorakeep"), arguments);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        if (printsVersion) {
            QCOMPARE(out, QStringLiteral("vorakeep " VK_E2E_VERSION "\n"));
            QVERIFY(p.readAllStandardError().isEmpty());
        } else {
            QVERIFY(!out.contains(QStringLiteral(VK_E2E_VERSION)));
        }
    }
};

QTEST_GUILESS_MAIN(VersionE2E)
#include "tst_version_e2e.moc"
