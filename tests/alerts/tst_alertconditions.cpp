/*
 * Checks how alert conditions are added, edited, deleted and listed, and how each operation
 * reports a failure; a condition is a row of type, account and priority in the Alerts table.
 * AlertConditionSite stores each case's rows exactly as given and reads the whole table back
 * sorted. SaveAlertCondition takes the chosen condition and, for an edit, the previous one, and
 * answers Saved, Exists or Failed. Failures come from a fault hook on the engine that throws on
 * chosen statements, and the hook is removed before the table is read back.
 */
#include "AlertConditionSite.h"
#include "alerts/AlertConditions.h"

#include <QTest>

using namespace vk;
using alerts::SaveOutcome;
using test::AlertConditionSite;

// Lets SaveOutcome serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(alerts::SaveOutcome)

class TestAlertConditions : public QObject {
    Q_OBJECT
private slots:
    void save_data();
    void save();
    void deleteAlert_data();
    void deleteAlert();
    void editReplacesInOneTransaction_data();
    void editReplacesInOneTransaction();
    void lists();
    void failuresAreReported_data();
    void failuresAreReported();
};

// previous is empty for an addition, otherwise the condition being edited as the grid shows it.
void TestAlertConditions::save_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<SaveOutcome>("outcome");
    QTest::addColumn<QStringList>("after");

    const QStringList mary{"ADDED|MARY|LOW"};
    QTest::newRow("add") << QStringList{} << ""
                         << "EDITED|Jürgen|HIGH" << SaveOutcome::Saved << QStringList{"EDITED|Jürgen|HIGH"};
    QTest::newRow("add with an apostrophe, stored exactly")
        << QStringList{} << ""
        << "DELETED|O'Brien|URGENT" << SaveOutcome::Saved << QStringList{"DELETED|O'Brien|URGENT"};
    // An account and type already stored give Exists whatever the priority. The account is matched
    // across letter case, also beyond ASCII, and nothing is written.
    QTest::newRow("add of an account and type already stored, in other letters")
        << QStringList{"EDITED|Jürgen|HIGH"} << ""
        << "EDITED|JÜRGEN|LOW" << SaveOutcome::Exists << QStringList{"EDITED|Jürgen|HIGH"};
    QTest::newRow("add of another type for the same account")
        << mary << ""
        << "DELETED|MARY|LOW" << SaveOutcome::Saved << QStringList{"ADDED|MARY|LOW", "DELETED|MARY|LOW"};
    // The edited row does not conflict with itself: EDITED|JSMITH is replaced, and the new row
    // takes the chosen spelling jsmith.
    QTest::newRow("edit of the priority only, the account stored in capitals")
        << QStringList{"EDITED|JSMITH|LOW", "ADDED|jsmith|LOW"} << "EDITED|JSMITH|LOW"
        << "EDITED|jsmith|URGENT" << SaveOutcome::Saved
        << QStringList{"ADDED|jsmith|LOW", "EDITED|jsmith|URGENT"};
    QTest::newRow("edit of the priority only, a name outside ASCII")
        << QStringList{"ADDED|jürgen|LOW"} << "ADDED|JÜRGEN|LOW"
        << "ADDED|Jürgen|HIGH" << SaveOutcome::Saved << QStringList{"ADDED|Jürgen|HIGH"};
    // Exists when another row already holds the target account and type; JSmith matches jsmith
    // across letter case.
    QTest::newRow("edit to an account that has the type")
        << QStringList{"ADDED|MARY|LOW", "ADDED|jsmith|HIGH"} << "ADDED|MARY|LOW"
        << "ADDED|JSmith|LOW" << SaveOutcome::Exists << QStringList{"ADDED|MARY|LOW", "ADDED|jsmith|HIGH"};
    QTest::newRow("edit to a type the account has")
        << QStringList{"ADDED|MARY|LOW", "DELETED|MARY|HIGH"} << "ADDED|MARY|LOW"
        << "DELETED|MARY|LOW" << SaveOutcome::Exists << QStringList{"ADDED|MARY|LOW", "DELETED|MARY|HIGH"};
    QTest::newRow("edit to a free type")
        << mary << "ADDED|MARY|LOW"
        << "EDITED|MARY|LOW" << SaveOutcome::Saved << QStringList{"EDITED|MARY|LOW"};
    // Both ADDED rows of MARY go, whatever their letter case and priority, and one MEDIUM row
    // takes their place; EDITED|MARY stays.
    QTest::newRow("edit replaces every row of its account and type")
        << QStringList{"ADDED|MARY|LOW", "ADDED|mary|HIGH", "EDITED|MARY|LOW"} << "ADDED|MARY|LOW"
        << "ADDED|MARY|MEDIUM" << SaveOutcome::Saved << QStringList{"ADDED|MARY|MEDIUM", "EDITED|MARY|LOW"};
    // The previous condition as the grid shows it, O'BRIEN, still finds the stored O'Brien.
    QTest::newRow("edit of an apostrophe name to another account")
        << QStringList{"EDITED|O'Brien|LOW"} << "EDITED|O'BRIEN|LOW"
        << "EDITED|Jürgen|LOW" << SaveOutcome::Saved << QStringList{"EDITED|Jürgen|LOW"};
}

void TestAlertConditions::save() {
    QFETCH(QStringList, before);
    QFETCH(QString, previous);
    QFETCH(QString, chosen);
    QFETCH(SaveOutcome, outcome);
    QFETCH(QStringList, after);
    AlertConditionSite site;
    site.store(before);
    // prev stays empty for an addition.
    std::optional<alerts::AlertCondition> prev;
    if (!previous.isEmpty())
        prev = AlertConditionSite::condition(previous);
    QCOMPARE(alerts::SaveAlertCondition(site.state->store, AlertConditionSite::condition(chosen), prev),
             outcome);
    QCOMPARE(site.stored(), test::sorted(after));
    // The refusal's message is the editor's to show; the operation shows none.
    QCOMPARE(site.ports.messageBox.shown.size(), 0);
}

void TestAlertConditions::deleteAlert_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("after");
    // Deletes every row equal to the shown condition after trimming and across letter case,
    // priority included, so a row with another priority stays.
    QTest::newRow("a name outside ASCII, in other letters")
        << QStringList{"DELETED|Jürgen|HIGH", "DELETED|Jürgen|LOW"} << "DELETED|JÜRGEN|HIGH"
        << QStringList{"DELETED|Jürgen|LOW"};
    QTest::newRow("an apostrophe") << QStringList{"ADDED|O'Brien|URGENT", "ADDED|OBrien|URGENT"}
                                   << "ADDED|O'BRIEN|URGENT" << QStringList{"ADDED|OBrien|URGENT"};
    QTest::newRow("every row with the three values")
        << QStringList{"ADDED|MARY|LOW", "added|mary|low", "ADDED|MARY|HIGH"} << "ADDED|MARY|LOW"
        << QStringList{"ADDED|MARY|HIGH"};
    QTest::newRow("values stored with blanks around them")
        << QStringList{" ADDED | MARY |LOW ", "EDITED|MARY|LOW"} << "ADDED|MARY|LOW"
        << QStringList{"EDITED|MARY|LOW"};
    // An account the console no longer lists still has its row removed.
    QTest::newRow("an account the console no longer lists")
        << QStringList{"ADDED|Gone Away|HIGH"} << "ADDED|GONE AWAY|HIGH" << QStringList{};
}

void TestAlertConditions::deleteAlert() {
    QFETCH(QStringList, before);
    QFETCH(QString, shown);
    QFETCH(QStringList, after);
    AlertConditionSite site;
    site.store(before);
    QVERIFY(alerts::DeleteAlert(site.state->store, AlertConditionSite::condition(shown)));
    QCOMPARE(site.stored(), test::sorted(after));
}

// A failure between the removal of the old rows and the insert of the new one takes back the removal;
// with attempts left, the next attempt makes the whole change.
void TestAlertConditions::editReplacesInOneTransaction_data() {
    QTest::addColumn<int>("retryLimit");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("one attempt") << 1 << QStringList{"ADDED|MARY|LOW", "ADDED|MARY|URGENT"};
    QTest::newRow("two attempts") << 2 << QStringList{"EDITED|Jürgen|HIGH"};
}

void TestAlertConditions::editReplacesInOneTransaction() {
    QFETCH(int, retryLimit);
    QFETCH(QStringList, after);
    AlertConditionSite site;
    // Stored before the hook is set, so these inserts are not counted.
    site.store({"ADDED|MARY|LOW", "ADDED|MARY|URGENT"});
    site.state->store.retryLimit = static_cast<qint16>(retryLimit);
    int inserts = 0;
    // Only the save's first Alerts insert fails; an insert made by a second attempt passes.
    site.engine.setFaultHook([&inserts](const QString& step, const QString& sql) {
        if (step == QStringLiteral("execute") && sql.startsWith(QStringLiteral("Insert into Alerts")) &&
            ++inserts == 1)
            throw Failure(QStringLiteral("Injected"), 3043, QStringLiteral("Disk or network error."));
    });
    const SaveOutcome outcome =
        alerts::SaveAlertCondition(site.state->store, AlertConditionSite::condition("EDITED|Jürgen|HIGH"),
                                   AlertConditionSite::condition("ADDED|MARY|LOW"));
    site.engine.setFaultHook({});
    QCOMPARE(site.stored(), test::sorted(after));
    // With one attempt the change is undone and both MARY rows remain. With two, the retry removes
    // both and inserts the new row.
    QCOMPARE(outcome, retryLimit == 1 ? SaveOutcome::Failed : SaveOutcome::Saved);
    if (retryLimit == 1) {
        // The failed save shows exactly one error box of its own.
        QCOMPARE(site.ports.messageBox.shown.size(), 1);
        QCOMPARE(site.ports.messageBox.shown[0].title, QStringLiteral("VK236 : Update Failed"));
        QVERIFY(site.ports.messageBox.shown[0].text.startsWith(QStringLiteral("Could not create alert.")));
    }
}

void TestAlertConditions::lists() {
    AlertConditionSite site;
    // Blanks around the stored values show that loading trims them.
    site.store({"EDITED| Jürgen |HIGH ", "ADDED|MARY|LOW"});
    const auto listed = alerts::LoadAlertList(site.state->store);
    QVERIFY(listed);
    QStringList rows;
    for (const alerts::AlertCondition& c : *listed)
        rows << c.type + QLatin1Char('|') + c.user + QLatin1Char('|') + c.priority;
    // Trimmed, in the order the table returns them.
    QCOMPARE(rows, (QStringList{"EDITED|Jürgen|HIGH", "ADDED|MARY|LOW"}));

    const auto users = alerts::LoadAlertUsers(site.state->store);
    QVERIFY(users);
    // Accounts come in the console's order, unsorted, with their spelling kept.
    QCOMPARE(*users, (QStringList{"jsmith", "MARY", "Jürgen", "O'Brien", "ADMIN"}));
    QCOMPARE(site.ports.messageBox.shown.size(), 0);
}

// Each operation reports what it could not do with its own code, after its attempts.
void TestAlertConditions::failuresAreReported_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("list") << "list"
                          << "VK233 : Retrieval Failed"
                          << "Could not load alert listing.";
    QTest::newRow("accounts") << "users"
                              << "VK235 : Retrieval Error"
                              << "Could not retrieve data from database.";
    QTest::newRow("delete") << "delete"
                            << "VK234 : Updated Failed"
                            << "Could not delete alert.";
    QTest::newRow("save") << "save"
                          << "VK236 : Update Failed"
                          << "Could not create alert.";
}

void TestAlertConditions::failuresAreReported() {
    QFETCH(QString, operation);
    QFETCH(QString, title);
    QFETCH(QString, message);
    AlertConditionSite site;
    site.store({"ADDED|MARY|LOW"});
    // Three attempts, all failing: each operation must still show exactly one message, not one per
    // attempt.
    site.state->store.retryLimit = 3;
    // Every statement fails, on every attempt.
    site.engine.setFaultHook([](const QString& step, const QString&) {
        if (step == QStringLiteral("execute") || step == QStringLiteral("query"))
            throw Failure(QStringLiteral("Injected"), 3043, QStringLiteral("Disk or network error."));
    });
    // ok starts true, so the check below passes only if the operation reported failure.
    bool ok = true;
    if (operation == QStringLiteral("list"))
        ok = alerts::LoadAlertList(site.state->store).has_value();
    else if (operation == QStringLiteral("users"))
        ok = alerts::LoadAlertUsers(site.state->store).has_value();
    else if (operation == QStringLiteral("delete"))
        ok = alerts::DeleteAlert(site.state->store, AlertConditionSite::condition("ADDED|MARY|LOW"));
    else
        ok = alerts::SaveAlertCondition(site.state->store, AlertConditionSite::condition("EDITED|MARY|LOW"),
                                        std::nullopt) != SaveOutcome::Failed;
    site.engine.setFaultHook({});
    QVERIFY(!ok);
    QCOMPARE(site.ports.messageBox.shown.size(), 1);
    QCOMPARE(site.ports.messageBox.shown[0].title, title);
    QCOMPARE(site.ports.messageBox.shown[0].icon, platform::Icon::Error);
    QVERIFY(site.ports.messageBox.shown[0].text.startsWith(message));
    // The single stored row survives every failed operation, delete and save included.
    QCOMPARE(site.stored(), QStringList{"ADDED|MARY|LOW"});
}

QTEST_GUILESS_MAIN(TestAlertConditions)
#include "tst_alertconditions.moc"
