/*
 * Checks the import planner with Qt data-driven tests: each case builds source entries with
 * test::source and passes them, with ImportOptions and an ImportSite, to planImport. It then
 * compares the plan's rows (status, reason, stored values, category) and the list of categories
 * the plan would create. deliveredSite and presetCaptions both read store::presetCategories, so
 * the expected site and captions always match the shipped presets. into fills the two options most
 * cases vary. Separate cases cover slotsFor, which maps six captions to three field slots, and
 * categoryForGroup, which turns a group path into a category name.
 */
#include "SourceEntries.h"
#include "exchange/ImportPlan.h"
#include "store/Schema.h"

#include <QTest>

using namespace vk;
using namespace vk::exchange;

using Captions = std::array<QString, 6>;
// These are the types carried through QTest data columns, and addColumn and QFETCH need each one
// registered as a metatype.
Q_DECLARE_METATYPE(FieldSlots)
Q_DECLARE_METATYPE(RowStatus)
Q_DECLARE_METATYPE(QList<RowStatus>)
Q_DECLARE_METATYPE(ClashRule)
Q_DECLARE_METATYPE(SourceEntry)
Q_DECLARE_METATYPE(Captions)

namespace {

// The site as delivered: the four presets with their captions, and one entry named BANK.
ImportSite deliveredSite(bool mayCreate = true) {
    ImportSite site;
    // Each preset becomes a category whose six captions are in the same order as Captions, so
    // expected field positions line up with presetCaptions.
    for (const store::CategoryPreset& p : store::presetCategories())
        site.categories.append({p.name, {p.desc, p.udf1, p.udf2, p.udf3, p.udf4, p.notes}});
    // BANK is the only existing description, and the clash cases expect ' bank ' and 'Bank' to
    // meet it whatever the case and surrounding blanks.
    site.descriptions = {QStringLiteral("BANK")};
    // Passing false lets categoryPerGroup check that rows needing a new category are refused.
    site.mayCreateCategories = mayCreate;
    return site;
}

// A name matching no preset gives six empty strings rather than failing, so a misspelt row name
// shows up as a wrong comparison.
std::array<QString, 6> presetCaptions(const QString& name) {
    for (const store::CategoryPreset& p : store::presetCategories())
        if (p.name == name)
            return {p.desc, p.udf1, p.udf2, p.udf3, p.udf4, p.notes};
    return {};
}

using test::source;

// Only the category and the clash rule are set; every other option keeps its default.
ImportOptions into(const QString& category, ClashRule clash = ClashRule::Skip) {
    ImportOptions o;
    o.category = category;
    o.clash = clash;
    return o;
}

} // namespace

class TestImportPlan : public QObject {
    Q_OBJECT

private slots:
    void fieldSlots_data();
    void fieldSlots();
    void rowChecks_data();
    void rowChecks();
    void valuesGoWhereTheCaptionsSay();
    void clashes_data();
    void clashes();
    void categoryPerGroup();
    void categoryNames_data();
    void categoryNames();
    void equipmentStaysPublic();
};

// Each row pairs six captions with the indices slotsFor must pick, where -1 means no caption fills
// that slot. In the last row ' LOGIN ' and 'pin' are matched despite their case and blanks, and
// indices 1 and 3 are chosen over the other candidates at 2 and 4.
void TestImportPlan::fieldSlots_data() {
    QTest::addColumn<Captions>("captions");
    QTest::addColumn<FieldSlots>("expected");
    QTest::newRow("WEB SITE") << presetCaptions(QStringLiteral("WEB SITE")) << FieldSlots{1, 2, 0};
    QTest::newRow("HOME") << presetCaptions(QStringLiteral("HOME")) << FieldSlots{1, 2, -1};
    QTest::newRow("EQUIPMENT") << presetCaptions(QStringLiteral("EQUIPMENT")) << FieldSlots{1, 2, 3};
    QTest::newRow("CREDIT CARD") << presetCaptions(QStringLiteral("CREDIT CARD")) << FieldSlots{-1, 3, -1};
    QTest::newRow("new category of an import") << newCategoryCaptions() << FieldSlots{0, 1, 2};
    // Six 'Undefined' captions and 'Notes' match no slot, so all three slots are -1.
    QTest::newRow("new category of the screens")
        << Captions{QStringLiteral("Undefined"), QStringLiteral("Undefined"), QStringLiteral("Undefined"),
                    QStringLiteral("Undefined"), QStringLiteral("Undefined"), QStringLiteral("Notes")}
        << FieldSlots{-1, -1, -1};
    QTest::newRow("preference over position, letter case, blanks")
        << Captions{QStringLiteral("x"),   QStringLiteral(" LOGIN "),  QStringLiteral("user name"),
                    QStringLiteral("pin"), QStringLiteral("Password"), QStringLiteral("n")}
        << FieldSlots{1, 3, -1};
}

void TestImportPlan::fieldSlots() {
    QFETCH(Captions, captions);
    QFETCH(FieldSlots, expected);
    QCOMPARE(slotsFor(captions), expected);
}

// Each row is a single entry planned into HOME. A Ready row's reason is usually empty, but the
// last row shows a Ready row can still carry a notice.
void TestImportPlan::rowChecks_data() {
    QTest::addColumn<SourceEntry>("entry");
    QTest::addColumn<RowStatus>("status");
    QTest::addColumn<QString>("reason");
    // At 50 characters, this is the longest title or password that still passes.
    const QString fifty(50, QLatin1Char('x'));
    QTest::newRow("ready") << source(QStringLiteral("Mail"), QStringLiteral("joe")) << RowStatus::Ready
                           << QString();
    QTest::newRow("blank title") << source(QStringLiteral("  ")) << RowStatus::Refused
                                 << QStringLiteral("The entry has no title.");
    QTest::newRow("title of 50") << source(fifty) << RowStatus::Ready << QString();
    QTest::newRow("title of 51") << source(fifty + QLatin1Char('y')) << RowStatus::Refused
                                 << QStringLiteral(
                                        "The title is 51 characters long; the field holds at most 50.");
    QString keys; // 49 characters of two UTF-16 units each, and one of one
    for (int i = 0; i < 49; ++i)
        keys += QStringLiteral("\U0001F511");
    // 49 keys plus '!' is 50 characters but 99 UTF-16 units, and the row is Ready, so the limit
    // counts characters, not QString units.
    QTest::newRow("50 characters of 99 units")
        << source(QStringLiteral("T"), QString(), keys + QLatin1Char('!')) << RowStatus::Ready << QString();
    // 50 keys plus '!' is 51 characters in 101 units, and the reason reports 51, the character
    // count.
    QTest::newRow("51 characters of 101 units")
        << source(QStringLiteral("T"), QString(), keys + QStringLiteral("\U0001F511!")) << RowStatus::Refused
        << QStringLiteral("The password is 51 characters long; the field holds at most 50.");
    QTest::newRow("password of 51") << source(QStringLiteral("T"), QString(), fifty + QLatin1Char('!'))
                                    << RowStatus::Refused
                                    << QStringLiteral(
                                           "The password is 51 characters long; the field holds at most 50.");
    QTest::newRow("user name with a line break")
        << source(QStringLiteral("T"), QStringLiteral("a\nb")) << RowStatus::Refused
        << QStringLiteral("The user name holds a line break; the field holds one line.");
    // A "\r\n" pair counts as a line break, just as "\n" does.
    QTest::newRow("title with a line break")
        << source(QStringLiteral("a\r\nb")) << RowStatus::Refused
        << QStringLiteral("The title holds a line break; the field holds one line.");
    // Notes are held to neither the length limit nor the one-line rule: 5004 characters with a
    // line break stay Ready with no reason.
    QTest::newRow("long notes are kept")
        << source(QStringLiteral("T"), {}, {}, {}, QString(5000, QLatin1Char('n')) + QStringLiteral("\nend"))
        << RowStatus::Ready << QString();
    QTest::newRow("URL without a field goes to the notes, however long")
        << source(QStringLiteral("T"), {}, {}, QStringLiteral("https://") + fifty) << RowStatus::Ready
        << QStringLiteral("URL added to the notes.");
}

void TestImportPlan::rowChecks() {
    QFETCH(SourceEntry, entry);
    QFETCH(RowStatus, status);
    QFETCH(QString, reason);
    const ImportPlan plan = planImport({entry}, into(QStringLiteral("HOME")), deliveredSite());
    QCOMPARE(plan.rows.size(), 1);
    QCOMPARE(plan.rows[0].status, status);
    QCOMPARE(plan.rows[0].reason, reason);
    // With a single entry, storedCount is 1 only when that row is Ready.
    QCOMPARE(plan.storedCount(), status == RowStatus::Ready ? 1 : 0);
}

void TestImportPlan::valuesGoWhereTheCaptionsSay() {
    // The title, user name and password carry apostrophes and a euro sign, and the notes span two
    // lines. The category below is spelt in lower case.
    SourceEntry e =
        source(QStringLiteral("Joe's \u20ac card"), QStringLiteral("o'brien"), QStringLiteral("pa\u20acs'"),
               QStringLiteral("https://bank.example"), QStringLiteral("first\nsecond"));
    e.extra = {{QStringLiteral("e-mail"), QStringLiteral("joe@example.org")},
               {QStringLiteral("TOTP"), QStringLiteral("otpauth://x")}};
    const ImportPlan plan = planImport({e}, into(QStringLiteral("web site")), deliveredSite());
    QCOMPARE(plan.rows.size(), 1);
    const PlannedRow& row = plan.rows[0];
    QCOMPARE(row.status, RowStatus::Ready);
    // Values as in the file: the apostrophes and the euro sign are the store's business.
    QCOMPARE(row.values.description, e.title);
    // The lower-case 'web site' resolves to the existing WEB SITE, which is why newCategories
    // stays empty.
    QCOMPARE(row.values.category, QStringLiteral("WEB SITE"));
    // WEB SITE: Address, User Name, Password, E-Mail.
    QCOMPARE(row.values.fields,
             (std::array<QString, 4>{QStringLiteral("https://bank.example"), QStringLiteral("o'brien"),
                                     QStringLiteral("pa\u20acs'"), QStringLiteral("joe@example.org")}));
    // 'e-mail' found a field, so only 'TOTP' reaches the notes. It is appended after a line break
    // as 'name: value', and the reason names it.
    QCOMPARE(row.values.notes, QStringLiteral("first\nsecond\nTOTP: otpauth://x"));
    QCOMPARE(row.reason, QStringLiteral("TOTP added to the notes."));
    // isPrivate comes from the options, which default to false.
    QVERIFY(!row.values.isPrivate);
    QVERIFY(plan.newCategories.isEmpty());

    ImportOptions privately = into(QStringLiteral("HOME"));
    privately.isPrivate = true;
    // Setting isPrivate in the options makes the row private in HOME; equipmentStaysPublic shows
    // that EQUIPMENT ignores it.
    QVERIFY(planImport({e}, privately, deliveredSite()).rows[0].values.isPrivate);
}

// Each row lists titles planned in order into HOME under one rule, with the status and stored
// description of each. An empty stored value marks a row that is not stored, whose reason must
// then be non-empty.
void TestImportPlan::clashes_data() {
    QTest::addColumn<ClashRule>("rule");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<RowStatus>>("statuses");
    QTest::addColumn<QStringList>("stored");
    const QString long48(48, QLatin1Char('L'));
    // ' bank ' meets the site's BANK once blanks and case are ignored, so Skip drops it while
    // 'Mail' is stored.
    QTest::newRow("skip the site's") << ClashRule::Skip
                                     << QStringList{QStringLiteral(" bank "), QStringLiteral("Mail")}
                                     << QList<RowStatus>{RowStatus::Skipped, RowStatus::Ready}
                                     << QStringList{QString(), QStringLiteral("Mail")};
    // Clashes also count among the file's own rows: 'MAIL' meets the earlier 'Mail' and is
    // skipped.
    QTest::newRow("skip the file's own")
        << ClashRule::Skip << QStringList{QStringLiteral("Mail"), QStringLiteral("MAIL")}
        << QList<RowStatus>{RowStatus::Ready, RowStatus::Skipped}
        << QStringList{QStringLiteral("Mail"), QString()};
    // Each clashing title takes the first free ' (n)' counting from 2. 'Bank' meets BANK and
    // becomes 'Bank (2)'. 'bank' then meets BANK and 'Bank (2)', so it becomes 'bank (3)'. The
    // literal 'Bank (2)' is now taken and becomes 'Bank (2) (2)'.
    QTest::newRow("suffix") << ClashRule::AddSuffix
                            << QStringList{QStringLiteral("Bank"), QStringLiteral("bank"),
                                           QStringLiteral("Bank (2)")}
                            << QList<RowStatus>{RowStatus::Renamed, RowStatus::Renamed, RowStatus::Renamed}
                            << QStringList{QStringLiteral("Bank (2)"), QStringLiteral("bank (3)"),
                                           QStringLiteral("Bank (2) (2)")};
    // 48 characters plus ' (2)' makes 52, over the limit of 50, so the second copy is refused
    // rather than cut.
    QTest::newRow("suffix that does not fit")
        << ClashRule::AddSuffix << QStringList{long48, long48}
        << QList<RowStatus>{RowStatus::Ready, RowStatus::Refused} << QStringList{long48, QString()};
}

void TestImportPlan::clashes() {
    QFETCH(ClashRule, rule);
    QFETCH(QStringList, titles);
    QFETCH(QList<RowStatus>, statuses);
    QFETCH(QStringList, stored);
    QList<SourceEntry> entries;
    for (const QString& t : titles)
        entries.append(source(t));
    const ImportPlan plan = planImport(entries, into(QStringLiteral("HOME"), rule), deliveredSite());
    QCOMPARE(plan.rows.size(), titles.size());
    for (qsizetype i = 0; i < titles.size(); ++i) {
        QCOMPARE(plan.rows[i].status, statuses[i]);
        // stored() decides which check applies: stored rows compare their description, and the
        // others only need a reason.
        if (plan.rows[i].stored())
            QCOMPARE(plan.rows[i].values.description, stored[i]);
        else
            QVERIFY(!plan.rows[i].reason.isEmpty());
    }
}

void TestImportPlan::categoryPerGroup() {
    ImportOptions perGroup = into(QStringLiteral("HOME"));
    // With perGroup, a row's category comes from its group path, and the chosen HOME is used only
    // for rows that get none from their group.
    perGroup.perGroup = true;
    const QList<SourceEntry> entries = {
        source(QStringLiteral("A"), {}, {}, {}, {}, QStringLiteral("Passwords")),
        source(QStringLiteral("B"), {}, {}, {}, {}, QStringLiteral("Passwords/Web Site")),
        source(QStringLiteral("C"), {}, {}, {}, {}, QStringLiteral("Passwords/Work")),
        source(QStringLiteral("D"), {}, {}, {}, {}, QStringLiteral("Root/work")),
        source(QStringLiteral("E")),
        source(QStringLiteral("F"), {}, {}, {}, {}, QStringLiteral("x/ All Categories")),
    };
    ImportPlan plan = planImport(entries, perGroup, deliveredSite());
    QStringList categories;
    for (const PlannedRow& r : plan.rows)
        categories.append(r.values.category);
    // A's 'Passwords' gives the new PASSWORDS, and B reuses WEB SITE. C and D share WORK although
    // 'Work' and 'work' differ in case. E has no group, and F's ' All Categories' group falls back
    // to HOME.
    QCOMPARE(categories,
             (QStringList{QStringLiteral("PASSWORDS"), QStringLiteral("WEB SITE"), QStringLiteral("WORK"),
                          QStringLiteral("WORK"), QStringLiteral("HOME"), QStringLiteral("HOME")}));
    // WORK is listed once although two rows use it, in the order of first use.
    QCOMPARE(plan.newCategories, (QStringList{QStringLiteral("PASSWORDS"), QStringLiteral("WORK")}));
    // A group whose only entries are refused or skipped gets no category.
    QList<SourceEntry> refusedOnly = entries;
    // A cleared title refuses C.
    refusedOnly[2].title.clear();
    // Under the default Skip rule, 'a' meets row A's title 'A', so D is skipped and WORK has no
    // stored row.
    refusedOnly[3].title = QStringLiteral("a");
    refusedOnly[0].title = QStringLiteral("A");
    QCOMPARE(planImport(refusedOnly, perGroup, deliveredSite()).newCategories,
             (QStringList{QStringLiteral("PASSWORDS")}));

    // An account that may not create categories: the rows that need one are refused, the others stored.
    plan = planImport(entries, perGroup, deliveredSite(false));
    QVERIFY(plan.newCategories.isEmpty());
    QCOMPARE(plan.rows[0].status, RowStatus::Refused);
    QCOMPARE(
        plan.rows[0].reason,
        QStringLiteral("The category PASSWORDS does not exist, and this account may not create categories."));
    QCOMPARE(plan.rows[1].status, RowStatus::Ready);
    // Only B (existing WEB SITE) and E and F (HOME) are stored; A, C and D need new categories and
    // are refused.
    QCOMPARE(plan.storedCount(), 3);

    // Without a category for entries outside groups, they are refused.
    perGroup.category.clear();
    plan = planImport(entries, perGroup, deliveredSite());
    // E is the row without a group, so it alone loses its category here.
    QCOMPARE(plan.rows[4].status, RowStatus::Refused);
    QCOMPARE(plan.rows[4].reason, QStringLiteral("The entry has no group and no category is chosen."));

    // A chosen category that may not be a category's name is refused, not created.
    plan = planImport({source(QStringLiteral("G"))}, into(QStringLiteral("Joe's")), deliveredSite());
    // The chosen name is refused outright rather than cleaned the way a group name is.
    QCOMPARE(plan.rows[0].status, RowStatus::Refused);
    QVERIFY(plan.newCategories.isEmpty());
}

// Going by the rows, the name is the last '/' segment, trimmed, without apostrophes or bars,
// upper-cased and cut to 50. An empty group gives an empty name.
void TestImportPlan::categoryNames_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("name");
    QTest::newRow("none") << QString() << QString();
    QTest::newRow("last name") << QStringLiteral("Passwords/Work/ Mail ") << QStringLiteral("MAIL");
    QTest::newRow("apostrophe and bar") << QStringLiteral("Joe's|Stuff") << QStringLiteral("JOESSTUFF");
    QTest::newRow("cut to 50") << QString(60, QLatin1Char('g')) << QString(50, QLatin1Char('G'));
}

void TestImportPlan::categoryNames() {
    QFETCH(QString, group);
    QFETCH(QString, name);
    QCOMPARE(categoryForGroup(group), name);
}

void TestImportPlan::equipmentStaysPublic() {
    ImportOptions o = into(QStringLiteral("EQUIPMENT"));
    o.isPrivate = true;
    // Privacy is asked for in the options, yet EQUIPMENT rows are expected to stay public.
    const ImportPlan plan =
        planImport({source(QStringLiteral("Pump"), QStringLiteral("op"))}, o, deliveredSite());
    QCOMPARE(plan.rows[0].status, RowStatus::Ready);
    QVERIFY(!plan.rows[0].values.isPrivate);
    QCOMPARE(plan.rows[0].values.fields[1], QStringLiteral("op")); // EQUIPMENT: Equipment ID, Login, ...
}

// QTEST_APPLESS_MAIN runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestImportPlan)
#include "tst_importplan.moc"
