// The command forms `vorakeep import` and `vorakeep export` as a script runs them: the built program on a
// site the console's launcher made, without a display or a session bus.

#include "exchange/ExchangeCommand.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace vk::exchange;

namespace {

// Outcome of one child run; code stays -1 unless the child exited normally, so a test that expects
// a real exit code fails on a crash or a timeout kill instead of matching a stray value.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Runs program with args in a copy of the system environment, waits up to 60 seconds, and returns
// the exit code and both streams, read only after the child has ended and decoded as UTF-8.
Run run(const QString& program, const QStringList& args) {
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    // Headless: neither a display nor a bus is needed.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // Dropping QT_QPA_PLATFORM too means nothing inherited from the caller's environment picks a
    // platform plugin for the child.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    // On timeout the child is killed and reaped; a killed child reports a crash exit status, which
    // the return below turns into code -1.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// VK_BIN_DIR is a compile-time macro pasted into the literal, so the built binary is run rather
// than whatever PATH finds.
Run vorakeep(const QStringList& args) {
    return run(QStringLiteral(VK_BIN_DIR "/vorakeep"), args);
}

// A failed open makes QVERIFY record the failure and return from this helper only, so the caller
// carries on.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Two rows in group Passwords; the second row's Notes holds a line break inside quotes. The
// passwords Sesame-1 and Sesame-2 are later searched for to show the export command never prints
// them.
const QByteArray GoodCsv = "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\n"
                           "\"Passwords\",\"Door\",\"joe\",\"Sesame-1\",\"\",\"\"\n"
                           "\"Passwords\",\"Gate\",\"ann\",\"Sesame-2\",\"\",\"two\nlines\"\n";

} // namespace

// Slots run in declaration order against one shared site, so every exitCodes row, including a
// refused import, runs before importThenExport, whose exact counts depend on that.
class TestExchangeCommand : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void exitCodes_data();
    void exitCodes();
    void importThenExport();

private:
    // Holds the site and every fixture file; QTemporaryDir removes it with its contents when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    QString m_site;
    QString path(const QString& name) const { return m_dir.filePath(name); }
};

// Creates the site once with zuvo's "site create" and writes one fixture per failure case; all
// later rows use this one site and expect the accounts ADMIN, viewer and jsmith to exist in it.
void TestExchangeCommand::initTestCase() {
    m_site = path(QStringLiteral("site"));
    const Run made =
        run(QStringLiteral(VK_BIN_DIR "/zuvo"), {QStringLiteral("site"), QStringLiteral("create"), m_site});
    QVERIFY2(made.code == 0, qPrintable(made.err));
    write(path(QStringLiteral("good.csv")), GoodCsv);
    write(path(QStringLiteral("long.csv")), "Title,Password\nShort,x\nLong," + QByteArray(51, 'p') + "\n");
    write(path(QStringLiteral("broken.csv")), "Title,Password\n\"never ends,x\n");
    // The lone byte 0xE9 is not valid UTF-8, so the file reads as neither CSV in UTF-8 nor KeePass
    // XML.
    write(path(QStringLiteral("latin1.csv")), "Title,Password\nCaf\xe9,x\n");
    // The header has Login and Password but no column the mapping can take as the title.
    write(path(QStringLiteral("notitle.csv")), "Login,Password\njoe,x\n");
    // An existing but empty directory, so --site points at a real path that holds no site.
    QDir().mkpath(path(QStringLiteral("empty")));
}

// Each row gives the arguments, the expected exit code and a fragment the output must contain; the
// Exit constants come from ExchangeCommand.h.
void TestExchangeCommand::exitCodes_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said"); // in standard error, or standard output for code 0

    const QString site = QStringLiteral("--site=") + path(QStringLiteral("site"));
    const QString good = path(QStringLiteral("good.csv"));
    QTest::newRow("import help") << QStringList{QStringLiteral("import"), QStringLiteral("--help")}
                                 << int(ExitDone)
                                 << QStringLiteral("usage: vorakeep import --site DIR --user NAME");
    QTest::newRow("export help") << QStringList{QStringLiteral("export"), QStringLiteral("-h")}
                                 << int(ExitDone) << QStringLiteral("Exit codes:");
    QTest::newRow("no file") << QStringList{QStringLiteral("import"), site, QStringLiteral("--user=ADMIN")}
                             << int(ExitUsage) << QStringLiteral("FILE is required");
    QTest::newRow("no user") << QStringList{QStringLiteral("import"), site, good} << int(ExitUsage)
                             << QStringLiteral("--user is required");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("import"), site,
                                                   QStringLiteral("--user=ADMIN"), QStringLiteral("--force"),
                                                   good}
                                    << int(ExitUsage) << QStringLiteral("unknown option '--force'");
    QTest::newRow("wrong clash rule")
        << QStringList{QStringLiteral("import"), site, QStringLiteral("--user=ADMIN"),
                       QStringLiteral("--on-clash=merge"), good}
        << int(ExitUsage) << QStringLiteral("--on-clash takes skip or suffix");
    QTest::newRow("wrong format") << QStringList{QStringLiteral("export"), site,
                                                 QStringLiteral("--user=ADMIN"),
                                                 QStringLiteral("--format=json"), path(QStringLiteral("x"))}
                                  << int(ExitUsage) << QStringLiteral("--format takes csv or keepass-xml");
    QTest::newRow("not a site") << QStringList{QStringLiteral("import"),
                                               QStringLiteral("--site=") + path(QStringLiteral("empty")),
                                               QStringLiteral("--user=ADMIN"), good}
                                << int(ExitNotASite) << QStringLiteral("holds no site");
    QTest::newRow("no such account") << QStringList{QStringLiteral("import"), site,
                                                    QStringLiteral("--user=nobody"), good}
                                     << int(ExitNoAccount) << QStringLiteral("there is no account 'nobody'");
    QTest::newRow("read-only imports")
        << QStringList{QStringLiteral("import"), site, QStringLiteral("--user=viewer"), good}
        << int(ExitNotAllowed) << QStringLiteral("may not import");
    // jsmith may import, as importThenExport shows, yet exporting is refused to that account.
    QTest::newRow("regular exports") << QStringList{QStringLiteral("export"), site,
                                                    QStringLiteral("--user=jsmith"),
                                                    QStringLiteral("--format=csv"),
                                                    path(QStringLiteral("x.csv"))}
                                     << int(ExitNotAllowed) << QStringLiteral("only a system administrator");
    QTest::newRow("missing file") << QStringList{QStringLiteral("import"), site,
                                                 QStringLiteral("--user=ADMIN"),
                                                 path(QStringLiteral("none.csv"))}
                                  << int(ExitFileProblem) << QStringLiteral("The file cannot be read");
    QTest::newRow("unended quote") << QStringList{QStringLiteral("import"), site,
                                                  QStringLiteral("--user=ADMIN"),
                                                  QStringLiteral("--category=HOME"),
                                                  path(QStringLiteral("broken.csv"))}
                                   << int(ExitFileProblem) << QStringLiteral("never ends");
    QTest::newRow("not UTF-8") << QStringList{QStringLiteral("import"), site, QStringLiteral("--user=ADMIN"),
                                              QStringLiteral("--category=HOME"),
                                              path(QStringLiteral("latin1.csv"))}
                               << int(ExitFileProblem)
                               << QStringLiteral("neither KeePass 2 XML nor CSV in UTF-8");
    QTest::newRow("no title column") << QStringList{QStringLiteral("import"), site,
                                                    QStringLiteral("--user=ADMIN"),
                                                    QStringLiteral("--category=HOME"),
                                                    path(QStringLiteral("notitle.csv"))}
                                     << int(ExitFileProblem)
                                     << QStringLiteral("No column is mapped to the title.");
    // A refused row gives its own exit code, not the file-problem one, and leaves the site
    // unchanged; the first count in importThenExport relies on that.
    QTest::newRow("a row refused") << QStringList{QStringLiteral("import"), site,
                                                  QStringLiteral("--user=ADMIN"),
                                                  QStringLiteral("--category=HOME"),
                                                  path(QStringLiteral("long.csv"))}
                                   << int(ExitRowsRefused)
                                   << QStringLiteral("line 3: The password is 51 characters long");
    // The folders no/such do not exist in the temporary directory, so the export cannot create its
    // file there.
    QTest::newRow("folder not writable")
        << QStringList{QStringLiteral("export"), site, QStringLiteral("--user=ADMIN"),
                       QStringLiteral("--format=csv"), path(QStringLiteral("no/such/x.csv"))}
        << int(ExitFileProblem) << QStringLiteral("cannot write");
}

// Help goes to standard output with ExitDone; every other row searches standard error and also
// needs standard output to be empty. The failure message prints both streams.
void TestExchangeCommand::exitCodes() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, said);
    const Run r = vorakeep(args);
    QCOMPARE(r.code, code);
    const QString& where = code == ExitDone ? r.out : r.err;
    QVERIFY2(where.contains(said), qPrintable(r.out + r.err));
    if (code != ExitDone)
        QVERIFY(r.out.isEmpty());
}

// Imports good.csv three times under one account and then exports, with each call's counts resting
// on what the calls before it stored.
void TestExchangeCommand::importThenExport() {
    const QString site = QStringLiteral("--site=") + m_site;
    // A refused file imported nothing above: the first import stores both rows.
    Run r = vorakeep(
        {QStringLiteral("import"), site, QStringLiteral("--user=jsmith"), path(QStringLiteral("good.csv"))});
    QCOMPARE(r.code, int(ExitDone));
    QCOMPARE(r.out,
             QStringLiteral(
                 "imported 2 entries from good.csv: 0 renamed, 0 skipped, new categories: PASSWORDS\n"));
    // Options also take their value as a separate argument; with --on-clash suffix both clashing
    // titles are renamed, e.g. Gate becomes "Gate (2)" as the XML check below shows.
    r = vorakeep({QStringLiteral("import"), site, QStringLiteral("--user"), QStringLiteral("jsmith"),
                  QStringLiteral("--on-clash"), QStringLiteral("suffix"), path(QStringLiteral("good.csv"))});
    QCOMPARE(r.code, int(ExitDone));
    QCOMPARE(r.out, QStringLiteral("imported 2 entries from good.csv: 2 renamed, 0 skipped\n"));
    // Without --on-clash the clash rule is skip: both titles already exist, so 0 are imported and
    // 2 skipped.
    r = vorakeep(
        {QStringLiteral("import"), site, QStringLiteral("--user=jsmith"), path(QStringLiteral("good.csv"))});
    QCOMPARE(r.out, QStringLiteral("imported 0 entries from good.csv: 0 renamed, 2 skipped\n"));

    const QString out = path(QStringLiteral("out.xml"));
    // The 2 entries from the first import plus the 2 renamed copies give 4; lower-case admin is
    // expected to work here as ADMIN does elsewhere.
    r = vorakeep({QStringLiteral("export"), site, QStringLiteral("--user=admin"),
                  QStringLiteral("--format=keepass-xml"), out});
    QCOMPARE(r.code, int(ExitDone));
    QCOMPARE(r.out, QStringLiteral("exported 4 entries to %1 (keepass-xml)\n").arg(out));
    QVERIFY(!r.out.contains(QStringLiteral("Sesame")) && !r.err.contains(QStringLiteral("Sesame")));
    // The exported file holds passwords in clear text and must be readable and writable by its
    // owner only, mode 0600.
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(out).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    QFile xml(out);
    QVERIFY(xml.open(QIODevice::ReadOnly));
    const QByteArray text = xml.readAll();
    QVERIFY(text.contains("<Value ProtectInMemory=\"True\">Sesame-2</Value>"));
    QVERIFY(text.contains("<Value>Gate (2)</Value>"));
    // The line break from the CSV notes is written into the XML value as a literal newline.
    QVERIFY(text.contains("<Value>two\nlines</Value>"));
}

QTEST_GUILESS_MAIN(TestExchangeCommand)
#include "tst_exchangecommand.moc"
