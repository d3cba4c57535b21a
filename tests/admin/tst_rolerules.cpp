// Every permission of every role, from one table: the role the console gives (compared as text), the
// administrator's switches that are on, and what the account may then do.

#include "admin/AdminOptions.h"
#include "admin/RoleRules.h"

#include <QTest>

using namespace vk;

namespace {

// The switches named in a row; "ReadOnlyReminders" is the console's flag rather than a switch.
admin::AdminOptions optionsOf(const QStringList& on) {
    // Sets each switch from loadOrder through its pointer to member, true exactly when its key is
    // named; names outside loadOrder are ignored here.
    admin::AdminOptions o;
    for (const admin::OptionKey& k : admin::loadOrder())
        o.*k.member = on.contains(k.key);
    return o;
}

// The names of the permissions granted, in a fixed order.
QStringList granted(const QString& role, const QStringList& on) {
    const admin::AdminOptions o = optionsOf(on);
    // The reminders check takes the console flag as 1 or 0 instead of reading the options.
    const quint8 readOnlyReminders = on.contains(QStringLiteral("ReadOnlyReminders")) ? 1 : 0;
    // isAdministrator and mayLaunchImages receive only the role, so no switch can change their
    // answer.
    const std::pair<const char*, bool> all[] = {
        {"administrator", admin::isAdministrator(role)},
        {"add", admin::mayAdd(role, o)},
        {"edit", admin::mayEdit(role, o)},
        {"delete", admin::mayDelete(role, o)},
        {"print", admin::mayPrint(role, o)},
        {"lastChange", admin::seesLastChange(role, o)},
        {"categoryEditor", admin::mayOpenCategoryEditor(role, o)},
        {"chart", admin::maySeeChart(role, o)},
        {"transfer", admin::mayTransfer(role, o)},
        {"links", admin::mayFollowLinks(role, o)},
        {"shutOut", admin::isShutOut(role, o)},
        {"launch", admin::mayLaunchImages(role)},
        {"reminders", admin::mayCreateReminders(role, readOnlyReminders)},
    };
    // Names come out in the table's order, and permissions() sorts them anyway.
    QStringList names;
    for (const auto& [name, yes] : all)
        if (yes)
            names << QString::fromLatin1(name);
    return names;
}

} // namespace

class TestRoleRules : public QObject {
    Q_OBJECT

private slots:
    void permissions_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("on");
        QTest::addColumn<QStringList>("expected");
        // Every switch plus the console flag, but not AdminPrint, which takes printing away from
        // every role except the administrator.
        const QStringList everything = {"SysClose",  "NewCat",  "UpdateShow", "RegAddCopy",       "RegEdit",
                                        "RegDelete", "ROPrint", "Links",      "ViewCat",          "CatTrans",
                                        "DiscMode",  "FullScr", "CNFBYP",     "ReadOnlyReminders"};
        QStringList everythingAndAdminPrint = everything;
        everythingAndAdminPrint << "AdminPrint";
        const QStringList administrator = {"administrator", "add",        "edit",           "delete",
                                           "print",         "lastChange", "categoryEditor", "chart",
                                           "transfer",      "links",      "launch",         "reminders"};

        // Every read-only row grants the category editor whatever the switches, and none grants
        // add, edit, delete or transfer.
        QTest::newRow("read-only, all off") << "0" << QStringList{} << QStringList{"categoryEditor"};
        // With everything on, a read-only account also prints, sees last changes, the chart and
        // links, is shut out, and may create reminders.
        QTest::newRow("read-only, all on but AdminPrint")
            << "0" << everything
            << QStringList{"print", "lastChange", "categoryEditor", "chart", "links", "shutOut", "reminders"};
        QTest::newRow("read-only, print overridden")
            << "0" << QStringList{"ROPrint", "AdminPrint"} << QStringList{"categoryEditor"};
        QTest::newRow("read-only, reminders allowed")
            << "0" << QStringList{"ReadOnlyReminders"} << QStringList{"categoryEditor", "reminders"};

        // A regular account may print, launch images and create reminders with nothing on; each of
        // the rows below adds one switch and its permission.
        QTest::newRow("regular, all off")
            << "1" << QStringList{} << QStringList{"print", "launch", "reminders"};
        QTest::newRow("regular, add and copy")
            << "1" << QStringList{"RegAddCopy"} << QStringList{"add", "print", "launch", "reminders"};
        QTest::newRow("regular, edit")
            << "1" << QStringList{"RegEdit"} << QStringList{"edit", "print", "launch", "reminders"};
        QTest::newRow("regular, delete")
            << "1" << QStringList{"RegDelete"} << QStringList{"delete", "print", "launch", "reminders"};
        // Chart and transfer follow separate switches, ViewCat and CatTrans.
        QTest::newRow("regular, chart without transfer")
            << "1" << QStringList{"ViewCat"} << QStringList{"print", "chart", "launch", "reminders"};
        QTest::newRow("regular, transfer without chart")
            << "1" << QStringList{"CatTrans"} << QStringList{"print", "transfer", "launch", "reminders"};
        QTest::newRow("regular, last change, categories, links")
            << "1" << QStringList{"UpdateShow", "NewCat", "Links"}
            << QStringList{"print", "lastChange", "categoryEditor", "links", "launch", "reminders"};
        // AdminPrint removes printing from a regular account.
        QTest::newRow("regular, print for administrators only")
            << "1" << QStringList{"AdminPrint"} << QStringList{"launch", "reminders"};
        QTest::newRow("regular, system closed")
            << "1" << QStringList{"SysClose"} << QStringList{"print", "shutOut", "launch", "reminders"};
        // Print is missing here only because AdminPrint is on.
        QTest::newRow("regular, all on")
            << "1" << everythingAndAdminPrint
            << QStringList{"add",      "edit",  "delete",  "lastChange", "categoryEditor", "chart",
                           "transfer", "links", "shutOut", "launch",     "reminders"};

        // Switches change nothing for an administrator, who is never shut out.
        QTest::newRow("administrator, all off") << "2" << QStringList{} << administrator;
        QTest::newRow("administrator, all on") << "2" << everythingAndAdminPrint << administrator;

        // A role other than "0", "1" or "2" may add, edit, delete and print with nothing on.
        const QStringList other = {"add", "edit", "delete", "print", "categoryEditor", "launch", "reminders"};
        QTest::newRow("other role, all off") << "9" << QStringList{} << other;
        // Everything on adds last change, chart, links and shut-out, removes print through
        // AdminPrint, and still gives no transfer.
        QTest::newRow("other role, all on")
            << "9" << everythingAndAdminPrint
            << QStringList{"add",   "edit",  "delete",  "lastChange", "categoryEditor",
                           "chart", "links", "shutOut", "launch",     "reminders"};
        QTest::newRow("empty role") << "" << QStringList{} << other;
        // Compared as text: none of these is an administrator, a regular or a read-only account.
        QTest::newRow("2 after a blank") << " 2" << QStringList{} << other;
        QTest::newRow("2 with a blank") << "2 " << QStringList{} << other;
        QTest::newRow("02") << "02" << QStringList{} << other;
        // With SysClose on, " 1" gains only shut-out and keeps add, edit and delete, which a
        // regular account would lack, so it is treated as some other role.
        QTest::newRow("1 after a blank")
            << " 1" << QStringList{"SysClose"} << (other + QStringList{"shutOut"});
        QTest::newRow("0 with a blank") << "0 " << QStringList{} << other;
    }

    void permissions() {
        QFETCH(QString, role);
        QFETCH(QStringList, on);
        QFETCH(QStringList, expected);
        QStringList actual = granted(role, on);
        // Both lists are sorted so the order written in the table does not matter.
        actual.sort();
        expected.sort();
        QCOMPARE(actual, expected);
    }
};

QTEST_GUILESS_MAIN(TestRoleRules)
#include "tst_rolerules.moc"
