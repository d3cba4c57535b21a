// A short soak run: three worker processes share a fresh site and make forty mixed operations each
// (adds, edits, deletions, attachment saves, transfers, backups, compactions); the run's own checks
// must find nothing lost, no silent overwrite and sound files. Only the outcome is judged, never the
// time it took. Run on a folder site and on a site whose data lies on the test server (VK_TEST_PG).

#include "store/Engine.h"

#include <QCoreApplication>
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

// Drops the test's schema on the server, when it goes.
struct SchemaGuard {
    SchemaGuard() = default;
    SchemaGuard(const SchemaGuard&) = delete;
    SchemaGuard& operator=(const SchemaGuard&) = delete;
    QString connection;
    QString schema;
    ~SchemaGuard() {
        if (connection.isEmpty())
            return;
        try {
            vk::store::Engine engine;
            vk::store::Database db(engine, connection);
            db.execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
            db.close();
        } catch (...) {
            qWarning("the test schema could not be dropped");
        }
    }
};

} // namespace

class TestSoakE2e : public QObject {
    Q_OBJECT
private slots:
    void shortRun_data();
    void shortRun();
};

void TestSoakE2e::shortRun_data() {
    QTest::addColumn<bool>("server");
    QTest::newRow("folder site") << false;
    QTest::newRow("server site") << true;
}

void TestSoakE2e::shortRun() {
    QFETCH(bool, server);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString site = dir.filePath(QStringLiteral("site"));
    QStringList create = {QStringLiteral("site"), QStringLiteral("create"), site};
    SchemaGuard schema;
    if (server) {
        const QString base = qEnvironmentVariable("VK_TEST_PG");
        if (base.isEmpty())
            QSKIP("VK_TEST_PG is not set: run the tests through scripts/test.sh, which starts a throwaway "
                  "server");
        const QString name = QStringLiteral("vk_soak_%1").arg(QCoreApplication::applicationPid());
        const QString connection = base +
                                   (base.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
                                   QStringLiteral("options=-csearch_path%3D") + name;
        schema.connection = connection;
        schema.schema = name;
        create << QStringLiteral("--server") << connection;
    }
    const Run made = run(QStringLiteral("zuvo"), create);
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
