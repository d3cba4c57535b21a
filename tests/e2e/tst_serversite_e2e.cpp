// Server sites from the outside: `zuvo site create --server --demo`, `zuvo site migrate`, what the server
// holds afterwards, and the add-in's own program reading the entries from there. Needs the throwaway
// server of scripts/test.sh (VK_TEST_PG).
#include "store/Engine.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace vk;

namespace {

// SessionConf is the configuration file handed to dbus-daemon in addinStartsOnServerSite.
const QString BinDir = QStringLiteral(VK_E2E_BIN_DIR);
const QString SessionConf = QStringLiteral(VK_E2E_SESSION_CONF);

// Ends the process the same way the other end-to-end tests do: terminate, kill after 10 s, then
// wait.
void stop(QProcess& p) {
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(10000))
        p.kill();
    p.waitForFinished();
}

struct Run {
    // Stays -1 when the program did not finish in time or did not exit normally.
    int code = -1;
    QString out;
    QString err;
};

// PROGRAM is a name inside BinDir, and the child inherits this process's environment. On a 120 s
// timeout it kills the program and returns code -1 with err "did not finish".
Run run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(BinDir + QLatin1Char('/') + program, args);
    Run r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not finish");
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// SHA-256 of the whole file, or an empty array when it cannot be opened. migrateFolderSite checks
// that its first two digests are not empty, so a missing file cannot compare equal to another
// missing file.
QByteArray digestOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The demo entries as zuvo writes them (console/zuvo/DemoEntries.cpp): description, the four fields, the
// notes, and the owner, visible to ADMIN or not.
struct Demo {
    QString description;
    QStringList secrets;
    bool adminSees;
};

// Twelve entries, built once. createOnServer counts the PDF rows against this size, and
// migrateFolderSite expects "Copied 12 entries". migrateFolderSite also expects the first entry to
// be the row with the lowest pNum.
const QList<Demo>& demo() {
    static const QList<Demo> entries = {
        {QStringLiteral("Company Fuel Card"),
         {QStringLiteral("5500 0000 0000 0004"), QStringLiteral("09/2027"), QStringLiteral("731"),
          QStringLiteral("4417"), QStringLiteral("Fleet fuel only.")},
         true},
        {QStringLiteral("John's Travel Visa"),
         {QStringLiteral("4111 1111 1111 1111"), QStringLiteral("12/2026"), QStringLiteral("9021"),
          QStringLiteral("Personal card - do not share.")},
         false},
        {QStringLiteral("Purchasing Card"),
         {QStringLiteral("3782 822463 10005"), QStringLiteral("03/2028"), QStringLiteral("4521"),
          QStringLiteral("1180")},
         true},
        {QStringLiteral("Boiler Room Controller"),
         {QStringLiteral("BLR-3"), QStringLiteral("operator"), QStringLiteral("Steam!Valve42"),
          QStringLiteral("10.20.0.15"), QStringLiteral("Web console on port 8080.")},
         true},
        {QStringLiteral("Feed Pump Service Login"),
         {QStringLiteral("PUMP-101"), QStringLiteral("service"), QStringLiteral("Impeller#2015"),
          QStringLiteral("10.20.0.22")},
         false},
        {QStringLiteral("Compressor Admin Account"),
         {QStringLiteral("CMP-220"), QStringLiteral("Kompr3ssor$West"), QStringLiteral("10.20.0.31"),
          QStringLiteral("The vendor's default password was changed.")},
         true},
        {QStringLiteral("Office Alarm Panel"),
         {QStringLiteral("Site 4471"), QStringLiteral("front-desk"), QStringLiteral("Alarm*7731"),
          QStringLiteral("555-0142")},
         true},
        {QStringLiteral("Home Internet"),
         {QStringLiteral("ACCT-99817"), QStringLiteral("jsmith.home"), QStringLiteral("Blue-Heron-88"),
          QStringLiteral("555-0199"), QStringLiteral("Router at 192.168.1.1")},
         false},
        {QStringLiteral("Cabin Wi-Fi"),
         {QStringLiteral("ACCT-20466"), QStringLiteral("cabin"), QStringLiteral("Pine&Lake&2019"),
          QStringLiteral("555-0177")},
         true},
        {QStringLiteral("Supplier Portal"),
         {QStringLiteral("https://supplier.example.com"), QStringLiteral("maint-dept"),
          QStringLiteral("Portal&Pass11"), QStringLiteral("maint@northwind.example.com")},
         true},
        {QStringLiteral("Parts Catalogue"),
         {QStringLiteral("https://parts.example.org"), QStringLiteral("Catalog%Key5"),
          QStringLiteral("jsmith@northwind.example.com")},
         false},
        {QStringLiteral("Hosting Control Panel"),
         {QStringLiteral("https://hosting.example.net"), QStringLiteral("root-admin"),
          QStringLiteral("Host!ng-Adm1n"), QStringLiteral("admin@northwind.example.com"),
          QStringLiteral("Renewal due in March.")},
         true},
    };
    return entries;
}

} // namespace

// m_schemas records every schema name handed out, so that cleanupTestCase drops each of them.
// m_engine is shared by every Database the test opens.
class ServerSiteE2E : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    store::Engine m_engine;
    QStringList m_schemas;

    // Read on each call. When it is empty, initTestCase skips the whole case and cleanupTestCase
    // does nothing.
    QString server() const { return qEnvironmentVariable("VK_TEST_PG"); }

    // A connection string for a schema of this test's own, dropped at the end.
    QString schema(const QString& name) {
        // For example, name "create" in process 4242 gives vke2e_create_4242, so parallel runs do
        // not share a schema. The name is recorded before any use, so it is dropped even when a
        // test fails part way.
        const QString s = QStringLiteral("vke2e_%1_%2").arg(name).arg(QCoreApplication::applicationPid());
        m_schemas.append(s);
        const QString base = server();
        return base + (base.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
               QStringLiteral("options=-csearch_path%3D") + s;
    }

    // current_schema() is the schema set by the connection string. When that schema does not exist
    // it is null and no row matches, so the result is empty. migrateWithAnotherKeyIsRefused relies
    // on this.
    QStringList tablesOn(const QString& connection) {
        store::Database db(m_engine, connection);
        QStringList names;
        store::Recordset rs = db.openRecordset(
            QStringLiteral("SELECT tablename from pg_tables where schemaname = current_schema()"));
        for (; !rs.eof(); rs.moveNext())
            names.append(rs.field(0).toString());
        rs.close();
        db.close();
        return names;
    }

    // Every value of every table of the schema, as text.
    QStringList valuesOn(const QString& connection) {
        // Lists the tables on one connection, then reads every row of each table on another. Null
        // fields are skipped, and the values of all tables end up in one flat list.
        QStringList values;
        const QStringList tables = tablesOn(connection);
        store::Database db(m_engine, connection);
        for (const QString& t : tables) {
            store::Recordset rs = db.openRecordset(QStringLiteral("SELECT * from %1").arg(t));
            for (; !rs.eof(); rs.moveNext())
                for (int i = 0; i < rs.fieldCount(); ++i)
                    if (!rs.field(i).isNull())
                        values.append(rs.field(i).toString());
            rs.close();
        }
        db.close();
        return values;
    }

    // The entries the add-in's program lists for ADMIN on the site, by description (upper case).
    QString exported(const QString& site) {
        // The name carries the count of schemas handed out so far, so exports from different tests
        // do not share a file. The remove matters because both exports in createOnServer use the
        // same name: it keeps an earlier export from being read after a failed run.
        const QString file = m_dir.filePath(QStringLiteral("export-%1.csv").arg(m_schemas.size()));
        QFile::remove(file);
        const Run r = run(QStringLiteral("vorakeep"),
                          {QStringLiteral("export"), QStringLiteral("--site"), site, QStringLiteral("--user"),
                           QStringLiteral("ADMIN"), QStringLiteral("--format"), QStringLiteral("csv"), file});
        // On failure the result is empty, so verifyAdminSeesTheDemo fails at the first entry ADMIN
        // should see.
        if (r.code != 0) {
            qWarning("vorakeep export: %s", qPrintable(r.err));
            return {};
        }
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll());
    }

    // Descriptions are matched without regard to case. An entry hidden from ADMIN must be absent,
    // not only the visible ones present.
    void verifyAdminSeesTheDemo(const QString& csv) {
        for (const Demo& d : demo()) {
            if (d.adminSees)
                QVERIFY2(csv.contains(d.description, Qt::CaseInsensitive), qPrintable(d.description));
            else
                QVERIFY2(!csv.contains(d.description, Qt::CaseInsensitive), qPrintable(d.description));
        }
        // The Boiler Room Controller's password: seeing it in plain text shows that the export
        // decoded the entries.
        QVERIFY2(csv.contains(QStringLiteral("Steam!Valve42")), "a decoded password");
    }

private slots:
    void initTestCase() {
        if (server().isEmpty())
            QSKIP("VK_TEST_PG is not set: run the tests through scripts/test.sh, which starts a throwaway "
                  "server");
        for (const QString& program : {QStringLiteral("vorakeep"), QStringLiteral("zuvo")})
            QVERIFY2(QFileInfo(BinDir + QLatin1Char('/') + program).isExecutable(), qPrintable(program));
        QVERIFY(m_dir.isValid());
    }

    void cleanupTestCase() {
        if (server().isEmpty())
            return;
        // Any exception while dropping only warns, so cleanup never fails the run. IF EXISTS
        // covers names whose schema was never created, and CASCADE takes the tables with it.
        try {
            store::Database db(m_engine, server());
            for (const QString& s : std::as_const(m_schemas))
                db.execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(s));
            db.close();
        } catch (...) {
            qWarning("the test schemas could not be dropped");
        }
    }

    // The site folder holds no data files; the server's schema holds the demo entries, encoded; the
    // add-in's program lists them; a second site on the same schema is refused and changes nothing.
    void createOnServer() {
        const QString connection = schema(QStringLiteral("create"));
        const QString site = m_dir.filePath(QStringLiteral("Server Site"));
        Run r =
            run(QStringLiteral("zuvo"), {QStringLiteral("site"), QStringLiteral("create"), site,
                                         QStringLiteral("--server"), connection, QStringLiteral("--demo")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // With --server, only the paths database stays in the site folder.
        QVERIFY(!QFileInfo::exists(site + QLatin1Char('/') + store::DataDbFile));
        QVERIFY(!QFileInfo::exists(site + QLatin1Char('/') + store::SecurityDbFile));
        QVERIFY(QFileInfo::exists(site + QLatin1Char('/') + store::PathsDbFile));
        {
            store::Database db(m_engine, connection);
            store::Recordset rs = db.openRecordset(QStringLiteral("SELECT count(*) from PDF"));
            // One PDF row for each demo entry: 12.
            QCOMPARE(rs.field(0).toInteger(), qint64(demo().size()));
            rs.close();
            db.close();
        }
        verifyAdminSeesTheDemo(exported(site));

        // None of the demo entries' values is on the server in plain text: not as a whole value (a short
        // one, such as a card's code, could appear inside a code by chance), not inside one when longer.
        const QStringList values = valuesOn(connection);
        // Without this check, an empty list would let the loops below pass without checking
        // anything.
        QVERIFY(!values.isEmpty());
        for (const Demo& d : demo()) {
            QStringList plain = d.secrets;
            // The description is also tried with each apostrophe replaced by the euro sign:
            // "John's Travel Visa" becomes "John€s Travel Visa".
            plain << d.description << QString(d.description).replace(QLatin1Char('\''), QChar(0x20AC));
            for (const QString& p : std::as_const(plain))
                for (const QString& v : values) {
                    // Each candidate is compared whole, after trimming the value, and without
                    // regard to case. Only candidates of 8 characters or more are also searched
                    // for inside values: "731" is checked whole only, "Steam!Valve42" both ways.
                    QVERIFY2(v.trimmed().compare(p, Qt::CaseInsensitive) != 0, qPrintable(p));
                    if (p.size() >= 8)
                        QVERIFY2(!v.contains(p, Qt::CaseInsensitive),
                                 qPrintable(p + QStringLiteral(" in ") + v));
                }
        }

        const QString second = m_dir.filePath(QStringLiteral("Second Site"));
        // Taken before the refused create, so that the server's values can be shown unchanged
        // afterwards.
        const QStringList before = valuesOn(connection);
        r = run(QStringLiteral("zuvo"), {QStringLiteral("site"), QStringLiteral("create"), second,
                                         QStringLiteral("--server"), connection, QStringLiteral("--demo")});
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QStringLiteral("holds a site's tables already")), qPrintable(r.err));
        // A refused create leaves no folder behind, and the first site still exports as before.
        QVERIFY(!QFileInfo::exists(second));
        QCOMPARE(valuesOn(connection), before);
        verifyAdminSeesTheDemo(exported(site));
    }

    void migrateFolderSite() {
        const QString site = m_dir.filePath(QStringLiteral("Folder Site"));
        Run r = run(QStringLiteral("zuvo"),
                    {QStringLiteral("site"), QStringLiteral("create"), site, QStringLiteral("--demo")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const auto at = [&](const QString& name) { return site + QLatin1Char('/') + name; };
        // These digests show later that migrate leaves the folder's data and security files as
        // they were.
        const QByteArray data = digestOf(at(store::DataDbFile));
        const QByteArray security = digestOf(at(store::SecurityDbFile));
        QVERIFY(!data.isEmpty() && !security.isEmpty());

        // Refused on a schema that holds a site: the site still reads its folder.
        const QString taken = schema(QStringLiteral("taken"));
        // A site created on the schema without --demo, only so that the schema holds a site's
        // tables.
        r = run(QStringLiteral("zuvo"),
                {QStringLiteral("site"), QStringLiteral("create"),
                 m_dir.filePath(QStringLiteral("Taken Site")), QStringLiteral("--server"), taken});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QByteArray paths = digestOf(at(store::PathsDbFile));
        r = run(QStringLiteral("zuvo"), {QStringLiteral("site"), QStringLiteral("migrate"), site, taken});
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QStringLiteral("holds a site's tables already")), qPrintable(r.err));
        // An unchanged paths database means the site still points at its folder.
        QCOMPARE(digestOf(at(store::PathsDbFile)), paths);

        const QString connection = schema(QStringLiteral("migrate"));
        r = run(QStringLiteral("zuvo"),
                {QStringLiteral("site"), QStringLiteral("migrate"), site, connection});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.startsWith(QStringLiteral("Copied 12 entries (")), qPrintable(r.out));
        QCOMPARE(digestOf(at(store::DataDbFile)), data);
        QCOMPARE(digestOf(at(store::SecurityDbFile)), security);

        // The site reads the server now: without its old data file, and with an entry changed there.
        QVERIFY(QFile::rename(at(store::DataDbFile), at(QStringLiteral("moved-away.mdb"))));
        verifyAdminSeesTheDemo(exported(site));
        {
            store::Database db(m_engine, connection);
            // Deletes the row with the lowest pNum. The next export should then lack the first
            // demo entry and still hold the others.
            db.execute(QStringLiteral("Delete from PDF where pNum = (SELECT min(pNum) from PDF)"));
            db.close();
        }
        const QString after = exported(site);
        QVERIFY2(!after.contains(demo().first().description, Qt::CaseInsensitive), qPrintable(after));
        QVERIFY(after.contains(QStringLiteral("Steam!Valve42")));

        // A second migrate of the same site, its files back in place, is refused.
        QVERIFY(QFile::rename(at(QStringLiteral("moved-away.mdb")), at(store::DataDbFile)));
        // The files are back, but the site already points at the server, so migrate to a fresh
        // schema is refused.
        r = run(QStringLiteral("zuvo"),
                {QStringLiteral("site"), QStringLiteral("migrate"), site, schema(QStringLiteral("again"))});
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QStringLiteral("keeps its data on")), qPrintable(r.err));
    }

    // A site whose key (with its check value) is another site's: the entries do not decode, the migrate is
    // refused and the server keeps none of the site's tables.
    void migrateWithAnotherKeyIsRefused() {
        const QString site = m_dir.filePath(QStringLiteral("Keyed Site"));
        const QString other = m_dir.filePath(QStringLiteral("Other Site"));
        for (const QString& s : {site, other}) {
            const Run r = run(QStringLiteral("zuvo"), {QStringLiteral("site"), QStringLiteral("create"), s,
                                                       QStringLiteral("--demo")});
            QVERIFY2(r.code == 0, qPrintable(r.err));
        }
        // Both the key and the host system database are copied from the other site, so the key and
        // its check value agree with each other but not with this site's entries.
        for (const QString& name : {QStringLiteral("zuvo.key"), store::HostSystemDbFile}) {
            QVERIFY(QFile::remove(site + QLatin1Char('/') + name));
            QVERIFY(QFile::copy(other + QLatin1Char('/') + name, site + QLatin1Char('/') + name));
        }
        const QByteArray paths = digestOf(site + QLatin1Char('/') + store::PathsDbFile);
        const QString connection = schema(QStringLiteral("wrongkey"));
        const Run r = run(QStringLiteral("zuvo"),
                          {QStringLiteral("site"), QStringLiteral("migrate"), site, connection});
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QStringLiteral("nothing was changed")), qPrintable(r.err));
        // The refused migrate left no table in the schema.
        QCOMPARE(tablesOn(connection), QStringList());
        QCOMPARE(digestOf(site + QLatin1Char('/') + store::PathsDbFile), paths);
    }

    // The add-in started on the server site as the console starts it, on a virtual display: its main
    // window comes up with no retrieval error (its start-up reads and upgrades the server's tables).
    void addinStartsOnServerSite() {
        const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() || xwininfo.isEmpty())
            QSKIP("Xvfb and xwininfo are needed to see the window");
        const QString site = m_dir.filePath(QStringLiteral("Window Site"));
        const Run made =
            run(QStringLiteral("zuvo"),
                {QStringLiteral("site"), QStringLiteral("create"), site, QStringLiteral("--server"),
                 schema(QStringLiteral("window")), QStringLiteral("--demo")});
        QVERIFY2(made.code == 0, qPrintable(made.err));

        QProcess display;
        display.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")});
        QVERIFY2(display.waitForStarted(), qPrintable(display.errorString()));
        while (!display.canReadLine())
            QVERIFY2(display.waitForReadyRead(30000), "Xvfb printed no display number");
        const QString displayName = QLatin1Char(':') + QString::fromLocal8Bit(display.readLine()).trimmed();
        // This environment goes to dbus-daemon, and so to the add-in the bus starts on demand: the
        // display is given and the inherited platform removed.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), displayName);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("ZUVO_PRIVATE_BUS"));
        QProcess daemon;
        daemon.setProcessEnvironment(env);
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--config-file=") + SessionConf, QStringLiteral("--nofork"),
                      QStringLiteral("--print-address")});
        QVERIFY2(daemon.waitForStarted(), qPrintable(daemon.errorString()));
        while (!daemon.canReadLine())
            QVERIFY2(daemon.waitForReadyRead(30000), daemon.readAllStandardError().constData());
        const QString address = QString::fromLocal8Bit(daemon.readLine()).trimmed();
        // The bus address is added after the daemon has started, for zuvo and xwininfo.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);

        QProcess zuvo;
        zuvo.setProcessEnvironment(env);
        zuvo.start(BinDir + QStringLiteral("/zuvo"), {QStringLiteral("start"), QStringLiteral("--site"), site,
                                                      QStringLiteral("--user"), QStringLiteral("ADMIN")});
        QVERIFY2(zuvo.waitForStarted(), qPrintable(zuvo.errorString()));
        const auto titles = [&] {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(xwininfo, {QStringLiteral("-root"), QStringLiteral("-tree")});
            p.waitForFinished(10000);
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        // Waits up to 60 s for the main window, whose title ends at the closing quote, or for any
        // "Error" text, so that an error window ends the wait early.
        QTRY_VERIFY2_WITH_TIMEOUT(titles().contains(QStringLiteral("Vorakeep - Window Site\"")) ||
                                      titles().contains(QStringLiteral("Error")),
                                  qPrintable(titles()), 60000);
        // The titles are taken before teardown, and the checks come after it: a failing QVERIFY
        // returns from the test, so this order still ends every process started here.
        const QString shown = titles();
        uint addin = 0;
        {
            // A connection of its own to the private bus, used only to ask which process owns the
            // add-in's service. The pid stays 0 when the reply is an error.
            QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("serversite-e2e"));
            addin = bus.interface()->servicePid(QStringLiteral("VORASTOR.CLSMAIN")).value();
        }
        // Disconnected only after the block has destroyed the QDBusConnection object.
        QDBusConnection::disconnectFromBus(QStringLiteral("serversite-e2e"));
        if (addin != 0)
            ::kill(pid_t(addin), SIGTERM);
        stop(zuvo);
        stop(daemon);
        stop(display);
        // The window title is required and any "Error" text is refused.
        QVERIFY2(shown.contains(QStringLiteral("Vorakeep - Window Site\"")), qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("Error")), qPrintable(shown));
    }
};

// The test needs no GUI of its own: the windows belong to the child processes on Xvfb.
QTEST_GUILESS_MAIN(ServerSiteE2E)
#include "tst_serversite_e2e.moc"
