// Alerts and reminders as the console meets them: the add-in hands them to the console's own component
// (loaded by program identifier), and `zuvo inbox` lists them for the account they are for.

#include "TestPorts.h"
#include "alerts/AlertConditions.h"
#include "alerts/AlertStore.h"
#include "alerts/Reminders.h"
#include "automation/ComponentRegistry.h"
#include "store/Engine.h"
#include "store/Schema.h"
#include "store/Upgrade.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vk;

namespace {

// Outcome of one run of the command-line program; exitCode is -1 when the process did not exit
// normally.
struct Run {
    int exitCode = -1;
    QString out, err;
};

// Runs the program whose path the build supplies and waits up to 60 seconds. On a timeout it kills
// the process and waits again before reading the output, and the abnormal exit status makes the
// code -1.
Run runZuvo(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(ZUVO_PROGRAM), args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestReminderInbox : public QObject {
    Q_OBJECT
private slots:
    void reachTheInbox_data();
    void reachTheInbox();
};

// The inbox finds an account however its name is written, letters outside ASCII included.
void TestReminderInbox::reachTheInbox_data() {
    QTest::addColumn<QString>("account"); // the console's account, signed in
    QTest::addColumn<QString>("asked");   // the name given to `zuvo inbox --user`
    QTest::newRow("as listed") << "jsmith"
                               << "jsmith";
    QTest::newRow("in capitals") << "jsmith"
                                 << "JSMITH";
    // The account is stored with ü and asked for with Ü, with other letters also swapped in case,
    // so the lookup has to fold case beyond ASCII.
    QTest::newRow("outside ASCII, other letters") << "Jürgen"
                                                  << "jÜRGEN";
}

void TestReminderInbox::reachTheInbox() {
    QFETCH(QString, account);
    QFETCH(QString, asked);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString site = dir.filePath(QStringLiteral("site"));
    // The site comes from the program's own create command, so the store below opens the same
    // files that the inbox command reads later.
    const Run made = runZuvo({QStringLiteral("site"), QStringLiteral("create"), site});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));

    store::Engine engine;
    {
        // Adds a user record for the non-ASCII account before the alert and the reminder are made
        // for it.
        store::Database users(engine, store::joinPath(site, store::HostUserDbFile));
        users.execute(QStringLiteral("Insert into EMPS (empName, empRole) values (%1, '1')")
                          .arg(store::quoted(QStringLiteral("Jürgen"))));
        users.close();
    }
    // Every console path points at the site, so the alert, the reminder and the user records all
    // land where the inbox command looks.
    automation::HostContext console;
    console.paths.item[2] = site;
    console.paths.item[5] = site;
    console.paths.item[6] = site;
    console.user.item[1] = QStringLiteral("1002");
    console.user.item[2] = account;
    console.user.item[14] = QStringLiteral("1");
    console.flags.byte[7] = 2;
    // Seven days from the stamp date 03/14/2015 gives the 03/21/2015 due date that is checked
    // below.
    console.flags.text[8] = QStringLiteral("7");
    console.flags.text[10] = QStringLiteral("MM/dd/yyyy");
    test::TestPorts ports;
    automation::ComponentRegistry registry;
    registry.setHostSite(site);
    store::StoreContext ctx(ports.messageBox, ports.busy, ports.clock, registry, engine, console);
    ctx.folders.activePath = site;
    // One attempt is enough here, because no failure is injected.
    ctx.retryLimit = 1;
    store::AddAlertsTable(ctx);

    // Saves an ADDED condition for the signed-in account at HIGH, so the Added raise below sends
    // one alert with priority 2.
    QCOMPARE(alerts::SaveAlertCondition(ctx, {QStringLiteral("ADDED"), account, QStringLiteral("HIGH")},
                                        std::nullopt),
             alerts::SaveOutcome::Saved);
    alerts::RaiseAlert(ctx, alerts::AlertAction::Added, QStringLiteral("BOILER ROOM"));
    // The blanks around the description are trimmed, as the inbox line shows.
    QVERIFY(alerts::CreateReminder(ctx, QStringLiteral(" BOILER ROOM ")));
    QCOMPARE(ports.messageBox.shown.size(), 0);

    const Run inbox =
        runZuvo({QStringLiteral("inbox"), QStringLiteral("--site"), site, QStringLiteral("--user"), asked});
    QVERIFY2(inbox.exitCode == 0, qPrintable(inbox.err));
    QVERIFY2(inbox.out.contains(QStringLiteral("due 03/21/2015, priority 2, from ")), qPrintable(inbox.out));
    QVERIFY2(inbox.out.contains(QStringLiteral("item: BOILER ROOM")), qPrintable(inbox.out));
    QVERIFY2(inbox.out.contains(QStringLiteral("[1] due 03/21/2015 (made 03/14/2015): BOILER ROOM\n")),
             qPrintable(inbox.out));

    // Nobody else's inbox holds them.
    const Run other = runZuvo({QStringLiteral("inbox"), QStringLiteral("--site"), site,
                               QStringLiteral("--user"), QStringLiteral("viewer")});
    // A name with nothing waiting still gets both headings, each followed by none.
    QVERIFY2(
        other.out.endsWith(QStringLiteral("Alerts for viewer:\n  none\nReminders for viewer:\n  none\n")),
        qPrintable(other.out));
}

QTEST_GUILESS_MAIN(TestReminderInbox)
#include "tst_reminderinbox.moc"
