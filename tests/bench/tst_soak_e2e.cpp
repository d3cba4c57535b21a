// A short soak run: three worker processes share a fresh site and make forty mixed operations each
// (adds, edits, deletions, attachment saves, transfers, backups, compactions); the run's own checks
// must find nothing lost, no silent overwrite and sound files. Only the outcome is judged, never the
// time it took.

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString BinDir = QStringLiteral(VK_SOAK_BIN_DIR);

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(QDir(BinDir).filePath(program), args);
    Run r;
    if (!p.waitForStarted(-1) || !p.waitForFinished(-1)) {
        r.err = p.errorString();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class TestSoakE2e : public QObject {
    Q_OBJECT
private slots:
    void shortRun();
};

void TestSoakE2e::shortRun() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString site = dir.filePath(QStringLiteral("site"));
    const Run made = run(QStringLiteral("zuvo"), {QStringLiteral("site"), QStringLiteral("create"), site});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));

    const Run soak = run(QStringLiteral("vk-bench"),
                         {QStringLiteral("soak"), site, QStringLiteral("3"), QStringLiteral("40")});
    const QString said = soak.out + soak.err;
    static const QRegularExpression line(
        QStringLiteral(
            R"(^soak: (\d+) operations, (\d+) lost, (\d+) silent overwrites, (\d+) conflicts reported, (\d+) errors, )"
            R"(longest wait (\d+) ms$)"),
        QRegularExpression::MultilineOption);
    const auto m = line.match(soak.out);
    QVERIFY2(m.hasMatch(), qPrintable(said));
    QCOMPARE(soak.out.trimmed().count(QLatin1Char('\n')), 0); // one line, nothing else on standard output
    QCOMPARE(m.captured(1).toInt(), 3 * 40);
    QVERIFY2(m.captured(2).toInt() == 0, qPrintable(said));
    QVERIFY2(m.captured(3).toInt() == 0, qPrintable(said));
    // Lost entries and overwrites are in the figures; what else the checks found makes the exit status.
    QVERIFY2(soak.exitCode == 0, qPrintable(said));
}

QTEST_GUILESS_MAIN(TestSoakE2e)
#include "tst_soak_e2e.moc"
