/*
 * Tests for loading and saving the administrative options, which are stored as Key/KeyValue rows
 * of the vkKeys table in the security database, and for the folder paths a save writes to sysPaths
 * in the paths database. OptionsSite adds to the site fixture the AdminOptions and bypass flag the
 * add-in holds, and can move the site's data to a test server. Helpers in the anonymous namespace
 * open those databases directly, to seed rows before a call and read back what a save wrote.
 * Failures are caused through fixture hooks (failNth, the engine fault hook) and checked through
 * the message boxes and host log lines the fixture records.
 */
#include "ServerSite.h"
#include "SiteFixture.h"
#include "admin/AdminOptions.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QDir>
#include <QTest>

using namespace vk;
using admin::AdminOptions;

namespace {

// The site, and the options and BypassConfirm the add-in holds once loaded.
struct OptionsSite : test::SiteFixture {
    AdminOptions options;
    bool bypassConfirm = false;
    // Set when the site's data (the security tables with it) lives on the test server.
    std::optional<test::ServerSite> server;
    // The store uses the server once dataServer holds its connection, so the security helpers
    // below follow it through securityDb.
    void placeDataOnServer() {
        server.emplace(engine, QStringLiteral("adminoptions"));
        state->store.folders.dataServer = server->connection;
    }
    // With no folder given, this is the server connection for a server site and the fixture
    // folder's security file otherwise; a given folder always means that folder's security file.
    QString securityDb(const QString& other) const {
        if (other.isEmpty() && server)
            return server->connection;
        return store::joinPath(other.isEmpty() ? folder() : other, store::SecurityDbFile);
    }
};

// Closing right after the statement releases the database before the code under test opens it.
void executeSecurity(OptionsSite& f, const QString& sql, const QString& folder = {}) {
    store::Database db(f.engine, f.securityDb(folder));
    db.execute(sql);
    db.close();
}

// KeyValue of every row of a key, in table order.
QStringList keyValues(OptionsSite& f, const QString& key, const QString& folder = {}) {
    store::Database db(f.engine, f.securityDb(folder));
    // store::quoted wraps the key so that it is safe to put in the SQL text.
    store::Recordset rs =
        db.openRecordset(QStringLiteral("Select KeyValue from vkKeys where Key = ") + store::quoted(key));
    QStringList values;
    for (; !rs.eof(); rs.moveNext())
        values << rs.field(0).toString();
    return values;
}

// Only the first sysPaths row is read.
QPair<QString, QString> sysPaths(OptionsSite& f) {
    store::Database db(f.engine, f.file(store::PathsDbFile));
    store::Recordset rs = db.openRecordset(QStringLiteral("Select ActivePT, BackupPT from sysPaths"));
    return {rs.field(0).toString(), rs.field(1).toString()};
}

// Every load-order option, CNFBYP included, is set on through its pointer-to-member, so a test can
// see which ones a call overwrote.
AdminOptions allOn() {
    AdminOptions o;
    for (const auto& k : admin::loadOrder())
        o.*k.member = true;
    return o;
}

} // namespace

class TestAdminOptions : public QObject {
    Q_OBJECT
private slots:
    void keyLists();
    void loadDelivered();
    void loadReadsExactValues_data();
    void loadReadsExactValues();
    void loadFailureKeepsUnreadOptions();
    void saveThenLoadRoundTrip_data();
    void saveThenLoadRoundTrip();
    void saveWithoutBypassRowCreatesNothing();
    void saveWithSitePathLeavesPathsAlone();
    void saveAppTokenInAnyCase();
    void savePathKeepsTextAsTyped();
    void saveFailsWithoutSecurityDb();
    void saveFailureWritingPathsLeavesThem();
    void lockMinutesReadAndSaved_data();
    void lockMinutesReadAndSaved();
};

void TestAdminOptions::keyLists() {
    // loadOrder has 14 keys and saveOrder has 13.
    QCOMPARE(admin::loadOrder().size(), 14);
    QCOMPARE(admin::saveOrder().size(), 13);
    QStringList load;
    for (const auto& k : admin::loadOrder())
        load << k.key;
    // This order matters: loadFailureKeepsUnreadOptions relies on Links being the fifth key read.
    QCOMPARE(load,
             (QStringList{"AdminPrint", "CatTrans", "DiscMode", "FullScr", "Links", "NewCat", "RegAddCopy",
                          "RegDelete", "RegEdit", "ROPrint", "SysClose", "UpdateShow", "ViewCat", "CNFBYP"}));
}

void TestAdminOptions::loadDelivered() {
    OptionsSite f;
    f.options = allOn();
    f.bypassConfirm = true;
    // Load overwrites every option from the delivered rows and shows no message, so values that
    // start out on can end up off.
    QVERIFY(admin::LoadAdminOptions(f.state->store, f.options, f.bypassConfirm));
    // As delivered; CNFBYP has no row until the upgrade.
    AdminOptions expected;
    expected.NewCat = true;
    expected.UpdateShow = true;
    expected.RegAddCopy = true;
    expected.RegEdit = true;
    expected.Links = true;
    expected.ViewCat = true;
    QVERIFY(f.options == expected);
    // With no CNFBYP row, the bypass flag reads as off.
    QVERIFY(!f.bypassConfirm);
    QVERIFY(f.ports.messageBox.shown.isEmpty());
}

void TestAdminOptions::loadReadsExactValues_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("sql"); // sets the row
    QTest::addColumn<bool>("on");
    const auto set = [](const char* key, const char* value) {
        return QStringLiteral("Update vkKeys set KeyValue = '%1' where Key = '%2'")
            .arg(QLatin1String(value), QLatin1String(key));
    };
    // Only the exact text "1" turns an option on; blanks, other words and NULL all read as off.
    QTest::newRow("1 is on") << "RegDelete" << set("RegDelete", "1") << true;
    QTest::newRow("1 and a blank is off") << "RegEdit" << set("RegEdit", "1 ") << false;
    QTest::newRow("blank and 1 is off") << "RegEdit" << set("RegEdit", " 1") << false;
    QTest::newRow("YES is not 1") << "ViewCat" << set("ViewCat", "YES") << false;
    QTest::newRow("null is off") << "ViewCat"
                                 << QStringLiteral("Update vkKeys set KeyValue = NULL where Key = 'ViewCat'")
                                 << false;
    QTest::newRow("missing row is off")
        << "Links" << QStringLiteral("Delete * from vkKeys where Key = 'Links'") << false;
    // The bypass row counts only as exactly "YES" in upper case; "yes" and "1" read as off.
    QTest::newRow("bypass YES") << "CNFBYP"
                                << QStringLiteral(
                                       "Insert into vkKeys ([Key], [KeyValue]) values ('CNFBYP','YES')")
                                << true;
    QTest::newRow("bypass lower-case yes")
        << "CNFBYP" << QStringLiteral("Insert into vkKeys ([Key], [KeyValue]) values ('CNFBYP','yes')")
        << false;
    QTest::newRow("bypass 1") << "CNFBYP"
                              << QStringLiteral(
                                     "Insert into vkKeys ([Key], [KeyValue]) values ('CNFBYP','1')")
                              << false;
}

void TestAdminOptions::loadReadsExactValues() {
    QFETCH(QString, key);
    QFETCH(QString, sql);
    QFETCH(bool, on);
    OptionsSite f;
    executeSecurity(f, sql);
    QVERIFY(admin::LoadAdminOptions(f.state->store, f.options, f.bypassConfirm));
    for (const auto& k : admin::loadOrder())
        if (k.key == key)
            QCOMPARE(f.options.*k.member, on);
    // CNFBYP also sets the separate bypassConfirm flag the caller holds.
    if (key == QStringLiteral("CNFBYP"))
        QCOMPARE(f.bypassConfirm, on);
}

void TestAdminOptions::loadFailureKeepsUnreadOptions() {
    OptionsSite f;
    f.options = allOn();
    f.bypassConfirm = true;
    // The fifth query fails and only one attempt is allowed, so the load stops at Links.
    f.failNth(5, {QStringLiteral("query")}); // one attempt; Links is the fifth key
    QVERIFY(!admin::LoadAdminOptions(f.state->store, f.options, f.bypassConfirm));
    // Read before the failure: AdminPrint, CatTrans, DiscMode, FullScr are off as stored.
    QVERIFY(!f.options.AdminPrint);
    QVERIFY(!f.options.CatTrans);
    QVERIFY(!f.options.DiscMode);
    QVERIFY(!f.options.FullScr);
    // Not read: they keep what they had.
    QVERIFY(f.options.RegDelete);
    QVERIFY(f.options.CNFBYP);
    QVERIFY(f.bypassConfirm);
    // Exactly one retrieval error box is shown for the failed read.
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK231 : Retrieval Error"));
}

void TestAdminOptions::saveThenLoadRoundTrip_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("bypass");
    // Each bypass setting runs once against file storage and once against the test server, which
    // makes four rows.
    for (const char* kind : {"files", "server"}) {
        QTest::addRow("%s: messages shown", kind) << QString::fromLatin1(kind) << false;
        QTest::addRow("%s: messages bypassed", kind) << QString::fromLatin1(kind) << true;
    }
}

void TestAdminOptions::saveThenLoadRoundTrip() {
    QFETCH(QString, kind);
    QFETCH(bool, bypass);
    if (kind == QLatin1String("server")) {
        // Server rows need the test server, and REQUIRE_SERVER guards them before the fixture is
        // built.
        REQUIRE_SERVER();
    }
    OptionsSite f;
    if (kind == QLatin1String("server"))
        f.placeDataOnServer();
    // A CNFBYP row is seeded so that the save has a bypass row to update.
    executeSecurity(f, QStringLiteral("Insert into vkKeys ([Key], [KeyValue]) values ('CNFBYP','NO')"));
    AdminOptions o;
    o.SysClose = true;
    o.RegDelete = true;
    o.AdminPrint = true;
    o.DiscMode = true;
    o.CNFBYP = bypass;
    // The data folder box names the server for a server site, the program's folder otherwise.
    const QString active = f.server ? f.server->connection : QStringLiteral("$APP");
    // The save takes the data and backup folder texts and the new options, and on success copies
    // them into the held options and bypass flag.
    QVERIFY(admin::SaveAdminOptions(f.state->store, active, QStringLiteral("$APP"), o, f.options,
                                    f.bypassConfirm));
    QCOMPARE(f.bypassConfirm, bypass);
    QVERIFY(f.options == o);
    // The bypass option is stored as YES or NO, and the other options as 1 or 0.
    QCOMPARE(keyValues(f, QStringLiteral("CNFBYP")), QStringList{bypass ? "YES" : "NO"});
    QCOMPARE(keyValues(f, QStringLiteral("SysClose")), QStringList{"1"});
    QCOMPARE(keyValues(f, QStringLiteral("NewCat")), QStringList{"0"});
    QCOMPARE(f.host->lines, QStringList{"jsmith|Updated administrative options. (Vorakeep)"});
    // The success box is shown only when the newly saved bypass setting is off.
    if (bypass) {
        QVERIFY(f.ports.messageBox.shown.isEmpty());
    } else {
        QCOMPARE(f.ports.messageBox.shown.size(), 1);
        QCOMPARE(f.ports.messageBox.shown[0].text, QStringLiteral("Administrative options updated."));
        QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("Success"));
        QCOMPARE(f.ports.messageBox.shown[0].icon, platform::Icon::Information);
    }
    // The held options are reset and reloaded, to prove the saved values came back from the
    // database.
    f.options = AdminOptions{};
    QVERIFY(admin::LoadAdminOptions(f.state->store, f.options, f.bypassConfirm));
    QVERIFY(f.options == o);
}

void TestAdminOptions::saveWithoutBypassRowCreatesNothing() {
    OptionsSite f;
    AdminOptions o;
    // With no CNFBYP row the save writes none, so the held flag follows the new option only until
    // the next load reads the missing row as off.
    o.CNFBYP = true;
    QVERIFY(admin::SaveAdminOptions(f.state->store, QStringLiteral("$APP"), QStringLiteral("$APP"), o,
                                    f.options, f.bypassConfirm));
    QVERIFY(f.bypassConfirm);
    QVERIFY(f.ports.messageBox.shown.isEmpty());
    QVERIFY(keyValues(f, QStringLiteral("CNFBYP")).isEmpty());
    QVERIFY(admin::LoadAdminOptions(f.state->store, f.options, f.bypassConfirm));
    QVERIFY(!f.options.CNFBYP);
    QVERIFY(!f.bypassConfirm);
}

void TestAdminOptions::saveWithSitePathLeavesPathsAlone() {
    OptionsSite f;
    QTemporaryDir program;
    store::createPathsDb(f.engine, program.path());
    f.state->store.folders.programFolder = program.path();
    // When a site folder is set, both paths follow it and the typed folders are ignored.
    f.state->console.paths.item[8] = f.folder();
    QVERIFY(admin::SaveAdminOptions(f.state->store, QStringLiteral("/elsewhere"),
                                    QStringLiteral("/elsewhere"), AdminOptions{}, f.options,
                                    f.bypassConfirm));
    QCOMPARE(f.state->store.folders.activePath, f.folder());
    QCOMPARE(f.state->store.folders.backupPath, f.folder());
    // The paths database in the program folder still holds $APP, so the save did not write paths.
    store::Database db(f.engine, store::joinPath(program.path(), store::PathsDbFile));
    store::Recordset rs = db.openRecordset(QStringLiteral("Select ActivePT, BackupPT from sysPaths"));
    QCOMPARE(rs.field(0).toString(), QStringLiteral("$APP"));
    QCOMPARE(rs.field(1).toString(), QStringLiteral("$APP"));
}

void TestAdminOptions::saveAppTokenInAnyCase() {
    OptionsSite f;
    f.state->store.folders.activePath = QStringLiteral("/stale");
    f.state->store.folders.backupPath = QStringLiteral("/stale");
    // The token in any case, with blanks around it, is stored as "$APP" and resolved in memory to
    // the program folder.
    QVERIFY(admin::SaveAdminOptions(f.state->store, QStringLiteral(" $app "), QStringLiteral("$App"),
                                    AdminOptions{}, f.options, f.bypassConfirm));
    QCOMPARE(sysPaths(f), qMakePair(QStringLiteral("$APP"), QStringLiteral("$APP")));
    QCOMPARE(f.state->store.folders.activePath, f.folder());
    QCOMPARE(f.state->store.folders.backupPath, f.folder());
}

void TestAdminOptions::savePathKeepsTextAsTyped() {
    OptionsSite f;
    // A folder whose name holds an apostrophe and mixed letter case.
    const QString data = f.file(QStringLiteral("Bob's Data"));
    // A name with an apostrophe and mixed case checks that the paths are quoted and kept as typed.
    const QString backup = f.file(QStringLiteral("Backup Here"));
    QVERIFY(QDir().mkpath(data));
    QVERIFY(QDir().mkpath(backup));
    // Only the new data folder gets a security database, and the options must be written there,
    // not to the old folder.
    store::createSecurityDb(f.engine, data);
    QVERIFY(
        admin::SaveAdminOptions(f.state->store, data, backup, AdminOptions{}, f.options, f.bypassConfirm));
    QCOMPARE(sysPaths(f), qMakePair(data, backup));
    QCOMPARE(f.state->store.folders.activePath, data);
    QCOMPARE(f.state->store.folders.backupPath, backup);
    // The options went to the security database of the new folder.
    QCOMPARE(keyValues(f, QStringLiteral("NewCat"), data), QStringList{"0"});
    QCOMPARE(keyValues(f, QStringLiteral("NewCat")), QStringList{"1"});
    QVERIFY(f.ports.messageBox.shown.size() == 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("Success"));
}

void TestAdminOptions::saveFailsWithoutSecurityDb() {
    OptionsSite f;
    // A low retry limit keeps the failing open from retrying for long.
    f.state->store.retryLimit = 2;
    const QString empty = f.file(QStringLiteral("Empty"));
    QVERIFY(QDir().mkpath(empty));
    QVERIFY(!admin::SaveAdminOptions(f.state->store, empty, QStringLiteral("$APP"), allOn(), f.options,
                                     f.bypassConfirm));
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK227 : Update Failed"));
    QVERIFY(f.ports.messageBox.shown[0].text.startsWith(QStringLiteral("Could not update database!\r\n(")));
    // The paths database still points at the old folder, whose options the next start reads, and the
    // missing database was not created by the attempts to open it.
    QCOMPARE(sysPaths(f), qMakePair(QStringLiteral("$APP"), QStringLiteral("$APP")));
    QCOMPARE(f.state->store.folders.activePath, f.folder());
    // The folder is still empty, so the attempts to open a missing database did not create one.
    QVERIFY(QDir(empty).isEmpty());
    QVERIFY(f.host->lines.contains(QStringLiteral("jsmith|ERROR: VK227 : Update Failed (Vorakeep)")));
    QVERIFY(
        !f.host->lines.join(QLatin1Char('\n')).contains(QStringLiteral("Updated administrative options.")));
}

void TestAdminOptions::saveFailureWritingPathsLeavesThem() {
    OptionsSite f;
    f.state->store.retryLimit = 2;
    const QString data = f.file(QStringLiteral("New Data"));
    QVERIFY(QDir().mkpath(data));
    store::createSecurityDb(f.engine, data);
    // The second folder's update fails on every attempt, after the first one was made.
    f.engine.setFaultHook([](const QString& step, const QString& detail) {
        if (step == QStringLiteral("execute") && detail.contains(QStringLiteral("BackupPT")))
            throw Failure(QStringLiteral("Injected"), 3146, QStringLiteral("disk full"));
    });
    QVERIFY(!admin::SaveAdminOptions(f.state->store, data, data, allOn(), f.options, f.bypassConfirm));
    // The hook is cleared so that the checks below can read sysPaths.
    f.engine.setFaultHook({});
    QCOMPARE(f.ports.messageBox.shown.size(), 1);
    QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK227 : Update Failed"));
    // Both folder updates are one transaction: neither stays.
    QCOMPARE(sysPaths(f), qMakePair(QStringLiteral("$APP"), QStringLiteral("$APP")));
    QCOMPARE(f.state->store.folders.activePath, f.folder());
    // After a failed save, the held options and bypass flag keep their earlier values.
    QCOMPARE(f.options, AdminOptions{});
    QVERIFY(!f.bypassConfirm);
}

void TestAdminOptions::lockMinutesReadAndSaved_data() {
    QTest::addColumn<QVariant>("stored"); // nothing: no row, as in a file from before the option
    QTest::addColumn<int>("minutes");
    // A missing row, a value outside 0 to 1440 or text that is not a number gives 10 minutes;
    // blanks around a number are trimmed, and 0 is kept.
    QTest::newRow("no row") << QVariant() << 10;
    QTest::newRow("never") << QVariant(QStringLiteral("0")) << 0;
    QTest::newRow("25") << QVariant(QStringLiteral("25")) << 25;
    QTest::newRow("spaces") << QVariant(QStringLiteral(" 25 ")) << 25;
    QTest::newRow("a day") << QVariant(QStringLiteral("1440")) << 1440;
    QTest::newRow("over a day") << QVariant(QStringLiteral("1441")) << 10;
    QTest::newRow("negative") << QVariant(QStringLiteral("-3")) << 10;
    QTest::newRow("text") << QVariant(QStringLiteral("ten")) << 10;
    QTest::newRow("empty") << QVariant(QString()) << 10;
}

void TestAdminOptions::lockMinutesReadAndSaved() {
    QFETCH(QVariant, stored);
    QFETCH(int, minutes);
    OptionsSite f;
    if (stored.isValid())
        executeSecurity(f, QStringLiteral("Insert into vkKeys ([Key], [KeyValue]) values ('LockMins', %1)")
                               .arg(store::quoted(stored.toString())));
    // 77 is set first so the check shows that the load really wrote LockMinutes.
    f.options.LockMinutes = 77;
    QVERIFY(admin::LoadAdminOptions(f.state->store, f.options, f.bypassConfirm));
    QCOMPARE(f.options.LockMinutes, minutes);

    // Saved, the row is there once with the new value, whether the file had it or not.
    AdminOptions o = f.options;
    o.LockMinutes = 3;
    QVERIFY(admin::SaveAdminOptions(f.state->store, QStringLiteral("$APP"), QStringLiteral("$APP"), o,
                                    f.options, f.bypassConfirm));
    // The save leaves exactly one LockMins row, whether it inserted the row or updated an existing
    // one.
    QCOMPARE(keyValues(f, QStringLiteral("LockMins")), QStringList{"3"});
    f.options.LockMinutes = 77;
    QVERIFY(admin::LoadAdminOptions(f.state->store, f.options, f.bypassConfirm));
    QCOMPARE(f.options.LockMinutes, 3);
}

QTEST_GUILESS_MAIN(TestAdminOptions)
#include "tst_adminoptions.moc"
