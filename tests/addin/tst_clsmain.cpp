/*
 * Unit tests for ClsMain against an AddinState. They cover its fixed answers, the R_PATH, R_FLAG
 * and R_USER copies into state.console, SetOverride's code check, the eqView, M_Execute and
 * coLogPic hooks, Drop, and the location queries. Most tests use a BareProcess (fake ports, an
 * empty store engine and a registry aimed at a folder that doesn't exist) and inspect
 * state.console or the registry afterwards. The location tests instead use AddinFixture, whose
 * site folder holds the delivered databases. Console collections are numbered from 1, so index 0
 * of each item array belongs to no collection.
 */
#include "AddinFixture.h"
#include "addin/ClsMain.h"
#include "store/Schema.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vk;
using namespace vk::addin;

namespace {

// A process's state before the console has handed over anything.
struct BareProcess {
    // Members are built in declaration order, so ports, engine and registry already exist when
    // state is built from them.
    test::TestPorts ports;
    store::Engine engine;
    automation::ComponentRegistry registry{QStringLiteral("/nonexistent-plugins")};
    AddinState state{ports.ports(), registry, engine};
};

// Numbers the texts from 1, so the list's n-th item (0-based index n-1) reads prefix+n; for
// example, texts(3, "p") gives p1, p2, p3.
QVariantList texts(int count, const QString& prefix) {
    QVariantList list;
    for (int n = 1; n <= count; ++n)
        list.append(prefix + QString::number(n));
    return list;
}

// The items of one collection as texts ("" for the byte items of the flags), for whole-state comparisons.
template <std::size_t N> QStringList itemsOf(const std::array<QString, N>& items) {
    // Starts at 1 because index 0 is unused; an array of 9 entries gives the 8 items of a
    // collection.
    QStringList out;
    for (std::size_t n = 1; n < N; ++n)
        out.append(items[n]);
    return out;
}

} // namespace

class ClsMainTest : public QObject {
    Q_OBJECT

private slots:
    // CLOC answers an empty text when no site has been named.
    void fixedAnswersNeedNoContext() {
        BareProcess p;
        ClsMain cls(p.state);
        QCOMPARE(cls.Identify(), QStringLiteral("&4Z1Vorakeep"));
        QCOMPARE(cls.Author(), (QStringList{QStringLiteral("Zuvo Systems"), QStringLiteral("MSVS"),
                                            QStringLiteral("6.2")}));
        QCOMPARE(cls.Ping(), QStringLiteral("Vorakeep v.2.8.1\r\n") + LegalCopyright);
        QCOMPARE(cls.CLOC(), QString());
    }

    void registerGivesSixItems() {
        BareProcess p;
        const QStringList items = ClsMain(p.state).Register();
        QCOMPARE(items.size(), 6);
        QCOMPARE(items[0], QStringLiteral("Zuvo\u2122 Vorakeep"));
        // Checked by code point, so a lossy encoding of the trade mark sign would show up here.
        QCOMPARE(int(items[0].at(4).unicode()), 0x2122);
        QCOMPARE(items[1], QStringLiteral("Version 2.8"));
        QCOMPARE(items[2], LegalCopyright);
        QCOMPARE(items[3], QStringLiteral("January 31st, 2015"));
        QCOMPARE(items[4],
                 QStringLiteral("Manages your passwords, account logins, credit cards, and other types of "
                                "important information."));
        QCOMPARE(items[5], ContactLine);
    }

    void withoutVersionRegisterFailsAndPingGivesTheCopyright() {
        BareProcess p;
        ClsMain cls(p.state, {}, ProductInfo{});
        QVERIFY_THROWS_EXCEPTION(Failure, cls.Register());
        QCOMPARE(cls.Ping(), LegalCopyright);
    }

    // R_PATH writes list entry k into paths.item[k+1], up to eight items. Extra items are ignored
    // and missing ones keep their old text. A null or nested-list entry is skipped; numbers become
    // text; empty texts and blanks are stored as given.
    void rPathCopiesEachItemByItself_data() {
        QTest::addColumn<QVariantList>("items");
        QTest::addColumn<QStringList>("expected");
        const QStringList old{"old1", "old2", "old3", "old4", "old5", "old6", "old7", "old8"};
        QTest::newRow("all eight") << texts(8, "p")
                                   << QStringList{"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"};
        QTest::newRow("extra items ignored")
            << texts(10, "p") << QStringList{"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"};
        QTest::newRow("only five") << texts(5, "p")
                                   << QStringList{"p1", "p2", "p3", "p4", "p5", "old6", "old7", "old8"};
        QTest::newRow("empty collection") << QVariantList{} << old;
        QVariantList holes = texts(8, "p");
        // Index 2 is item 3 and index 5 is item 6, so those two items keep old3 and old6.
        holes[2] = QVariant();
        holes[5] = QVariant(QVariantList{"nested"});
        QTest::newRow("unreadable items")
            << holes << QStringList{"p1", "p2", "old3", "p4", "p5", "old6", "p7", "p8"};
        QTest::newRow("numbers and empty texts")
            << QVariantList{1, QString(), "p3", "p4", "p5", "p6", "p7", " /Site/Mixed "}
            << QStringList{"1", "", "p3", "p4", "p5", "p6", "p7", " /Site/Mixed "};
    }
    void rPathCopiesEachItemByItself() {
        QFETCH(QVariantList, items);
        QFETCH(QStringList, expected);
        BareProcess p;
        // Prefilled so that every item R_PATH leaves alone shows as oldN.
        for (int n = 1; n <= 8; ++n)
            p.state.console.paths.item[n] = QStringLiteral("old%1").arg(n);
        ClsMain(p.state).R_PATH(items);
        QCOMPARE(itemsOf(p.state.console.paths.item), expected);
    }

    // Items 5-7 are bytes and all other items are texts. 300 is out of byte range, so byte 5 keeps
    // 7. The text "12" is stored as 12. "yes" is not a number, so byte 6 keeps 8. A null item 10
    // keeps old10. With six items, items 7-11 keep their old values.
    void rFlagCopiesEachItemByItself_data() {
        QTest::addColumn<QVariantList>("items");
        QTest::addColumn<QStringList>("expectedTexts"); // items 1-4 and 8-11
        QTest::addColumn<QList<int>>("expectedBytes");  // items 5, 6, 7
        const QStringList newTexts{"f1", "f2", "f3", "f4", "f8", "f9", "MM/dd/yyyy", "Main Site"};
        QVariantList all{"f1", "f2", "f3", "f4", 1, 0, 1, "f8", "f9", "MM/dd/yyyy", "Main Site"};
        QTest::newRow("all eleven") << all << newTexts << QList<int>{1, 0, 1};
        QVariantList big = all;
        big[4] = 300;
        // The last five texts are items 8-11; dateFormat() reads item 10.
        QTest::newRow("item 5 is 300") << big << newTexts << QList<int>{7, 0, 1};
        QVariantList mixed = all;
        mixed[4] = QStringLiteral("12");
        mixed[5] = QStringLiteral("yes");
        mixed[6] = QVariant::fromValue(uchar(255));
        mixed[9] = QVariant();
        QTest::newRow("texts, a word and a hole")
            << mixed << QStringList{"f1", "f2", "f3", "f4", "f8", "f9", "old10", "Main Site"}
            << QList<int>{12, 8, 255};
        QTest::newRow("only six") << QVariantList{"f1", "f2", "f3", "f4", 2, 3}
                                  << QStringList{"f1", "f2", "f3", "f4", "old8", "old9", "old10", "old11"}
                                  << QList<int>{2, 3, 9};
    }
    void rFlagCopiesEachItemByItself() {
        QFETCH(QVariantList, items);
        QFETCH(QStringList, expectedTexts);
        QFETCH(QList<int>, expectedBytes);
        BareProcess p;
        // Only the text items are prefilled; the byte items get their own old values 7, 8 and 9
        // below.
        for (int n : {1, 2, 3, 4, 8, 9, 10, 11})
            p.state.console.flags.text[n] = QStringLiteral("old%1").arg(n);
        p.state.console.flags.byte[5] = 7;
        p.state.console.flags.byte[6] = 8;
        p.state.console.flags.byte[7] = 9;
        ClsMain(p.state).R_FLAG(items);
        QStringList texts;
        for (int n : {1, 2, 3, 4, 8, 9, 10, 11})
            texts.append(p.state.console.flags.text[n]);
        QCOMPARE(texts, expectedTexts);
        QCOMPARE((QList<int>{p.state.console.flags.byte[5], p.state.console.flags.byte[6],
                             p.state.console.flags.byte[7]}),
                 expectedBytes);
        // The byte items never receive text.
        QVERIFY(p.state.console.flags.text[5].isEmpty() && p.state.console.flags.text[6].isEmpty() &&
                p.state.console.flags.text[7].isEmpty());
    }

    // Item 15 given as ISO text, as month-first text, as a QDate or as a QDateTime all store the
    // same day in date15.
    void rUserStoresAllSeventeen_data() {
        QTest::addColumn<QVariant>("item15");
        QTest::newRow("date text") << QVariant(QStringLiteral("2015-01-31"));
        QTest::newRow("month-first text") << QVariant(QStringLiteral("01/31/2015"));
        QTest::newRow("date") << QVariant(QDate(2015, 1, 31));
        QTest::newRow("date-time") << QVariant(QDate(2015, 1, 31).startOfDay());
    }
    void rUserStoresAllSeventeen() {
        QFETCH(QVariant, item15);
        BareProcess p;
        QVariantList items = texts(17, "u");
        items[14] = item15;
        // Item 14 is the user role, and its trailing blank must survive.
        items[13] = QStringLiteral("2 ");
        ClsMain(p.state).R_USER(items);
        // date15 is kept as a QDateTime at the start of that day, whatever form it arrived in.
        QCOMPARE(p.state.console.user.date15, QDate(2015, 1, 31).startOfDay());
        // The accessors read items 1, 14, 16 and 17 in turn.
        QCOMPARE(p.state.console.user.accountNumber(), QStringLiteral("u1"));
        QCOMPARE(p.state.console.user.userRole(), QStringLiteral("2 "));
        QCOMPARE(p.state.console.user.emailAddress(), QStringLiteral("u16"));
        QCOMPARE(p.state.console.user.singleInstanceFlag(), QStringLiteral("u17"));
    }

    // R_USER copies in order and throws a Failure naming the first item it can't take; earlier
    // items are already written and later ones are untouched. A non-date or empty item 15 fails
    // there, a nested list fails at 3, nine items fail at the missing item 10, and an empty list
    // fails at 1.
    void rUserStopsAtTheFirstBadItem_data() {
        QTest::addColumn<QVariantList>("items");
        QTest::addColumn<int>("badItem");
        QVariantList notDate = texts(17, "new");
        notDate[14] = QStringLiteral("not a date");
        QTest::newRow("item 15 not a date") << notDate << 15;
        QVariantList emptyDate = texts(17, "new");
        emptyDate[14] = QString();
        QTest::newRow("item 15 empty") << emptyDate << 15;
        QVariantList list3 = texts(17, "new");
        list3[2] = QVariant(QVariantList{"x"});
        QTest::newRow("item 3 a list") << list3 << 3;
        QTest::newRow("only nine items") << texts(9, "new") << 10;
        QTest::newRow("empty collection") << QVariantList{} << 1;
    }
    void rUserStopsAtTheFirstBadItem() {
        QFETCH(QVariantList, items);
        QFETCH(int, badItem);
        BareProcess p;
        for (int n = 1; n <= 17; ++n)
            p.state.console.user.item[n] = QStringLiteral("old%1").arg(n);
        const QDateTime oldDate = QDate(2001, 2, 3).startOfDay();
        p.state.console.user.date15 = oldDate;

        // Tracked separately, so the test fails if R_USER returns without throwing.
        bool failed = false;
        try {
            ClsMain(p.state).R_USER(items);
        } catch (const Failure& f) {
            failed = true;
            QVERIFY2(f.description().contains(QStringLiteral("item %1").arg(badItem)), qPrintable(f.text()));
        }
        QVERIFY(failed);
        for (int n = 1; n <= 17; ++n) {
            // Item 15 is checked through date15 below, not through item[15].
            if (n == 15)
                continue;
            // For example, with badItem 10 items 1-9 read newN and items 10-17 read oldN.
            const QString expected = QStringLiteral("%1%2").arg(n < badItem ? "new" : "old").arg(n);
            QCOMPARE(p.state.console.user.item[n], expected);
        }
        // Every row fails at or before item 15, so date15 is never replaced.
        QCOMPARE(p.state.console.user.date15, oldDate);
    }

    // The key, trimmed of outer blanks, must equal the code exactly, dollar sign included and
    // nothing appended. When it does, the trimmed path (even an empty one) replaces the site path.
    // Any other key leaves the site path as "old".
    void setOverride_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sitePath");
        QTest::newRow("code with blanks, path kept as given") << " /srv/sites/North Wing "
                                                              << "  $583917 "
                                                              << "/srv/sites/North Wing";
        QTest::newRow("lower-case path") << "/mnt/vault/site"
                                         << "$583917"
                                         << "/mnt/vault/site";
        QTest::newRow("empty path clears") << ""
                                           << "$583917"
                                           << "";
        QTest::newRow("without the dollar sign") << "/srv/other"
                                                 << "583917"
                                                 << "old";
        QTest::newRow("wrong code") << "/srv/other"
                                    << "$583918"
                                    << "old";
        QTest::newRow("code inside other text") << "/srv/other"
                                                << "$583917x"
                                                << "old";
        QTest::newRow("empty key") << "/srv/other"
                                   << ""
                                   << "old";
    }
    void setOverride() {
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QString, sitePath);
        BareProcess p;
        // Item 8 is the site path that sitePath() reads.
        p.state.console.paths.item[8] = QStringLiteral("old");
        ClsMain cls(p.state);
        cls.SetOverride(path, key);
        QCOMPARE(p.state.console.paths.sitePath(), sitePath);
    }

    // The registry's host site follows the site: with item 8 empty it is item 6, an accepted
    // override replaces it, a wrong code leaves it, and a later R_PATH with item 8 set replaces
    // the override.
    void consoleComponentServesTheDataSite() {
        BareProcess p;
        ClsMain cls(p.state);
        QVariantList paths = texts(8, QStringLiteral("/srv/p"));
        // Index 7 is item 8, the site path.
        paths[7] = QString(); // no site yet: the console's own folder
        cls.R_PATH(paths);
        QCOMPARE(p.registry.hostSite(), QStringLiteral("/srv/p6"));
        cls.SetOverride(QStringLiteral(" /srv/North "), QStringLiteral("$583917"));
        QCOMPARE(p.registry.hostSite(), QStringLiteral("/srv/North"));
        cls.SetOverride(QStringLiteral("/srv/South"), QStringLiteral("wrong code"));
        QCOMPARE(p.registry.hostSite(), QStringLiteral("/srv/North"));
        paths[7] = QStringLiteral("/srv/West");
        cls.R_PATH(paths);
        QCOMPARE(p.registry.hostSite(), QStringLiteral("/srv/West"));
    }

    // A console that only named the site has named no system folder: the site's stands in, until the
    // console names its own.
    void systemFolderFollowsTheSiteUntilTheConsoleNamesOne() {
        BareProcess p;
        ClsMain cls(p.state);
        const QString code = QStringLiteral("$583917");
        cls.SetOverride(QStringLiteral(" /srv/North "), code);
        QCOMPARE(p.state.console.paths.hostSystemDbFolder(), QStringLiteral("/srv/North"));
        cls.SetOverride(QStringLiteral("/srv/South"), code);
        QCOMPARE(p.state.console.paths.hostSystemDbFolder(), QStringLiteral("/srv/South"));
        // Once R_PATH names item 6 (/srv/p6), the system folder stays there, and later overrides
        // move only the site path.
        cls.R_PATH(texts(8, QStringLiteral("/srv/p")));
        QCOMPARE(p.state.console.paths.hostSystemDbFolder(), QStringLiteral("/srv/p6"));
        cls.SetOverride(QStringLiteral("/srv/East"), code);
        QCOMPARE(p.state.console.paths.hostSystemDbFolder(), QStringLiteral("/srv/p6"));
        QCOMPARE(p.state.console.paths.sitePath(), QStringLiteral("/srv/East"));
    }

    // An empty or all-blank ID answers 0 without calling the hook. Any other ID is passed to the
    // hook untrimmed and answers 1, even when the hook throws.
    void eqView_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("hookThrows");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("empty") << "" << false << 0 << QStringList{};
        QTest::newRow("blanks") << "   " << false << 0 << QStringList{};
        QTest::newRow("an ID") << "PMP-101" << false << 1 << QStringList{"PMP-101"};
        QTest::newRow("ID passed as given") << " pmp-101 " << false << 1 << QStringList{" pmp-101 "};
        QTest::newRow("screen fails") << "PMP-101" << true << 1 << QStringList{"PMP-101"};
    }
    void eqView() {
        QFETCH(QString, id);
        QFETCH(bool, hookThrows);
        QFETCH(int, result);
        QFETCH(QStringList, opened);
        BareProcess p;
        QStringList asked;
        ClsMainHooks hooks;
        hooks.openAssociatedPasswords = [&](const QString& eq) {
            asked.append(eq);
            if (hookThrows)
                throw Failure(QStringLiteral("screen"), 1, QStringLiteral("cannot open"));
        };
        // Cast to int for comparison, since eqView answers a byte.
        QCOMPARE(int(ClsMain(p.state, hooks).eqView(id)), result);
        QCOMPARE(asked, opened);
    }

    // With no hook set, a nonblank ID still answers 1.
    void eqViewWithoutScreenStillAnswersOne() {
        BareProcess p;
        QCOMPARE(int(ClsMain(p.state).eqView(QStringLiteral("PMP-101"))), 1);
    }

    // M_Execute clears any earlier pending item, M_ExecAlert stores its text untrimmed, and each
    // call arms the timer once.
    void executeSetsThePendingItemAndArms() {
        BareProcess p;
        int armed = 0;
        ClsMainHooks hooks;
        hooks.armStartupTimer = [&] { ++armed; };
        ClsMain cls(p.state, hooks);

        p.state.pendingItem = QStringLiteral("EARLIER");
        cls.M_Execute();
        QCOMPARE(p.state.pendingItem, QString());
        QCOMPARE(armed, 1);

        cls.M_ExecAlert(QStringLiteral("  gmail account "));
        QCOMPARE(p.state.pendingItem, QStringLiteral("  gmail account "));
        QCOMPARE(armed, 2);
    }

    // An exception from the timer hook is swallowed, and the pending item stays stored.
    void executeSurvivesAFailingTimer() {
        BareProcess p;
        ClsMainHooks hooks;
        hooks.armStartupTimer = [] { throw std::runtime_error("no timer"); };
        ClsMain(p.state, hooks).M_ExecAlert(QStringLiteral("X"));
        QCOMPARE(p.state.pendingItem, QStringLiteral("X"));
    }

    // coLogPic answers "%" whether the hook is missing, succeeds or throws; a hook that is present
    // is called exactly once.
    void coLogPicAlwaysAnswersPercent_data() {
        QTest::addColumn<int>("mode"); // 0 no hook, 1 hook, 2 failing hook
        QTest::newRow("no logo screen") << 0;
        QTest::newRow("logo copied") << 1;
        QTest::newRow("logo fails") << 2;
    }
    void coLogPicAlwaysAnswersPercent() {
        QFETCH(int, mode);
        BareProcess p;
        int calls = 0;
        ClsMainHooks hooks;
        if (mode > 0) {
            hooks.copyLogo = [&] {
                ++calls;
                if (mode == 2)
                    throw std::runtime_error("clipboard gone");
            };
        }
        QCOMPARE(ClsMain(p.state, hooks).coLogPic(), QStringLiteral("%"));
        QCOMPARE(calls, mode > 0 ? 1 : 0);
    }

    // Drop ends with exit code 0 through the process port.
    void dropEndsTheProcess() {
        BareProcess p;
        ClsMain(p.state).Drop();
        QVERIFY(p.ports.process.ended());
        QCOMPARE(p.ports.process.exitCode, 0);
    }

    // With the fixture's site, CLOC always answers the site folder, while DLOC and ELOC move to an
    // accepted override. RRP answers 1 and compacts the three databases in the override folder, in
    // this order.
    void locationsFollowTheSite() {
        test::AddinFixture site;
        QTemporaryDir other;
        // Puts delivered databases in the second folder, so the override has something to compact.
        store::createDeliveredDatabases(site.engine, other.path());
        ClsMain cls(*site.state);

        QCOMPARE(cls.CLOC(), site.folder());
        QCOMPARE(cls.DLOC(), site.folder()); // "$APP" as delivered
        QCOMPARE(cls.ELOC(), site.folder());
        QCOMPARE(cls.RRP(), qint16(1));

        // The blanks around the path are trimmed, as the comparisons with other.path() below show.
        cls.SetOverride(QStringLiteral(" ") + other.path() + QStringLiteral(" "), QStringLiteral("$583917"));
        QCOMPARE(cls.CLOC(), site.folder());
        QCOMPARE(cls.DLOC(), other.path());
        QCOMPARE(cls.ELOC(), other.path());
        QStringList compacted;
        // The engine's fault hook serves as a probe: each "compact" step reports the database file
        // it works on.
        site.engine.setFaultHook([&](const QString& step, const QString& detail) {
            if (step == QStringLiteral("compact"))
                compacted.append(detail);
        });
        QCOMPARE(cls.RRP(), qint16(1));
        QCOMPARE(compacted, (QStringList{other.filePath(QStringLiteral("zvkdfsc.mdb")),
                                         other.filePath(QStringLiteral("zqvksec.mdb")),
                                         other.filePath(QStringLiteral("zvkfpth.mdb"))}));
    }

    // Without the paths database, DLOC and ELOC answer "ERROR" and RRP answers 0 instead of
    // throwing. An override to an empty folder makes DLOC answer that folder, but RRP still
    // answers 0.
    void locationFailuresAreAnswersNotErrors() {
        test::AddinFixture site;
        QVERIFY(QFile::remove(site.file(store::PathsDbFile)));
        ClsMain cls(*site.state);
        QCOMPARE(cls.DLOC(), QStringLiteral("ERROR"));
        QCOMPARE(cls.ELOC(), QStringLiteral("ERROR"));
        QCOMPARE(cls.RRP(), qint16(0));

        QTemporaryDir empty;
        cls.SetOverride(empty.path(), QStringLiteral("$583917"));
        QCOMPARE(cls.DLOC(), empty.path());
        QCOMPARE(cls.RRP(), qint16(0));
    }
};

// A QCoreApplication is enough here; none of these tests shows a widget.
QTEST_GUILESS_MAIN(ClsMainTest)
#include "tst_clsmain.moc"
