// Entries travel from another credential store through Vorakeep and back: keepassxc-cli makes a small
// database and exports it as CSV, `vorakeep import` brings the CSV in, `vorakeep export --format
// keepass-xml` takes it out again, keepassxc-cli imports that XML into a new database, and every title,
// user name, password, URL and note read back from it equals the original. keepassxc-cli is only ever run,
// never linked.

#include "exchange/ExchangeFormats.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vk::exchange;

namespace {

const QString DbPassword = QStringLiteral("e2e-Pa55");

struct Run {
    int code = -1;
    QByteArray out;
    QString err;
};

Run run(const QString& program, const QStringList& args, const QString& input = {}) {
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.write(input.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

struct Original {
    QString path; // the entry's path in the keepassxc database: group/title
    QString userName;
    QString password;
    QString url;
    QString notes;
    QString title() const { return path.section(QLatin1Char('/'), -1); }
};

// Apostrophes (the store's own stand-in for them), the euro sign that stands in for them, other scripts,
// characters outside the basic plane, quotes, commas and several lines of notes.
const QList<Original>& originals() {
    static const QList<Original> list = {
        {QStringLiteral("Joe's Card"), QStringLiteral("o'brien"), QStringLiteral("it's-\u20ac5,\"x\""),
         QStringLiteral("https://bank.example/?a=1&b='2'"),
         QStringLiteral("line one\nline \"two\", Gr\u00fc\u00dfe")},
        {QStringLiteral("Work/Z\u00fcrich B\u00fcro"), QStringLiteral("m\u00fcller"),
         QStringLiteral("Gr\u00fc\u00dfe\u20ac"), QString(), QStringLiteral("a\nb\n\nc")},
        {QStringLiteral("Work/\u041f\u043e\u0447\u0442\u0430"), QStringLiteral("\u0438\u0432\u0430\u043d"),
         QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c'1"), QStringLiteral("https://mail.example"),
         QStringLiteral("\u0415\u0434\u0438\u043d\u0441\u0442\u0432\u0435\u043d\u043d\u0430\u044f")},
        {QStringLiteral("\u20ac account"), QStringLiteral("x"), QStringLiteral("\u20ac'\u20ac \U0001F511"),
         QString(), QStringLiteral("\u20ac")},
    };
    return list;
}

// Title -> user name, password, URL, notes, from keepassxc-cli's CSV export.
QHash<QString, QStringList> valuesOf(const QByteArray& csv) {
    QHash<QString, QStringList> out;
    CsvTable table;
    QString error;
    QList<SourceEntry> entries;
    if (!parseCsv(QString::fromUtf8(csv), table, &error) ||
        !entriesFromCsv(table, guessMapping(table.header), entries, &error)) {
        qWarning("%s", qPrintable(error));
        return out;
    }
    for (const SourceEntry& e : entries)
        out.insert(e.title, {e.userName, e.password, e.url, e.notes});
    return out;
}

} // namespace

class TestKeePassXcE2e : public QObject {
    Q_OBJECT

private slots:
    void roundTrip();
};

void TestKeePassXcE2e::roundTrip() {
    const QString cli = QStandardPaths::findExecutable(QStringLiteral("keepassxc-cli"));
    if (cli.isEmpty())
        QSKIP(
            "keepassxc-cli is not installed (Debian package keepassxc, which scripts/setup.sh installs): the "
            "round trip through another credential store cannot run.");
    const QString bin = QStringLiteral(VK_E2E_BIN_DIR);
    QTemporaryDir dir;
    const auto at = [&](const QString& name) { return dir.filePath(name); };
    const QString unlock = DbPassword + QLatin1Char('\n');

    // The other store's database, its entries, and its CSV export.
    Run r = run(cli,
                {QStringLiteral("db-create"), QStringLiteral("-p"), QStringLiteral("-t"),
                 QStringLiteral("100"), at(QStringLiteral("source.kdbx"))},
                unlock + unlock);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = run(cli, {QStringLiteral("mkdir"), at(QStringLiteral("source.kdbx")), QStringLiteral("Work")},
            unlock);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    for (const Original& o : originals()) {
        QStringList args = {QStringLiteral("add"), QStringLiteral("-p"), QStringLiteral("-u"), o.userName};
        if (!o.url.isEmpty())
            args << QStringLiteral("--url") << o.url;
        args << QStringLiteral("--notes") << o.notes << at(QStringLiteral("source.kdbx")) << o.path;
        r = run(cli, args, unlock + o.password + QLatin1Char('\n'));
        QVERIFY2(r.code == 0, qPrintable(o.path + QLatin1Char(' ') + r.err));
    }
    r = run(cli,
            {QStringLiteral("export"), QStringLiteral("-f"), QStringLiteral("csv"),
             at(QStringLiteral("source.kdbx"))},
            unlock);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.startsWith("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\""));
    {
        QFile csv(at(QStringLiteral("source.csv")));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write(r.out);
    }
    // What the other store itself holds, so that a value it changed on the way in is not blamed on us.
    const QHash<QString, QStringList> before = valuesOf(r.out);
    QCOMPARE(before.size(), originals().size());
    for (const Original& o : originals())
        QCOMPARE(before.value(o.title()), (QStringList{o.userName, o.password, o.url, o.notes}));

    // Through Vorakeep: a site as the console makes it, the import and the export as a script runs them.
    r = run(bin + QStringLiteral("/zuvo"),
            {QStringLiteral("site"), QStringLiteral("create"), at(QStringLiteral("site"))});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = run(bin + QStringLiteral("/vorakeep"),
            {QStringLiteral("import"), QStringLiteral("--site"), at(QStringLiteral("site")),
             QStringLiteral("--user"), QStringLiteral("ADMIN"), at(QStringLiteral("source.csv"))});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.startsWith("imported 4 entries from source.csv"));
    r = run(bin + QStringLiteral("/vorakeep"),
            {QStringLiteral("export"), QStringLiteral("--site"), at(QStringLiteral("site")),
             QStringLiteral("--user"), QStringLiteral("ADMIN"), QStringLiteral("--format"),
             QStringLiteral("keepass-xml"), at(QStringLiteral("out.xml"))});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(QFile(at(QStringLiteral("out.xml"))).permissions(),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                 QFileDevice::WriteUser);

    // Back into the other store, and read out of it.
    r = run(cli,
            {QStringLiteral("import"), QStringLiteral("-p"), QStringLiteral("-t"), QStringLiteral("100"),
             at(QStringLiteral("out.xml")), at(QStringLiteral("back.kdbx"))},
            unlock + unlock);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = run(cli,
            {QStringLiteral("export"), QStringLiteral("-f"), QStringLiteral("csv"),
             at(QStringLiteral("back.kdbx"))},
            unlock);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QHash<QString, QStringList> after = valuesOf(r.out);
    QCOMPARE(after.size(), originals().size());
    for (const Original& o : originals())
        QCOMPARE(after.value(o.title()), (QStringList{o.userName, o.password, o.url, o.notes}));

    // One entry as `show` gives it, its password included.
    r = run(cli,
            {QStringLiteral("show"), QStringLiteral("-s"), QStringLiteral("-a"), QStringLiteral("Password"),
             at(QStringLiteral("back.kdbx")), QStringLiteral("PASSWORDS/Joe's Card")},
            unlock);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(QString::fromUtf8(r.out), originals()[0].password + QLatin1Char('\n'));
}

QTEST_GUILESS_MAIN(TestKeePassXcE2e)
#include "tst_keepassxc_e2e.moc"
