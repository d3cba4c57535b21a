/*
 * Drives the health screen inside the main window on a site seeded with known findings. Each test
 * queues a modal callback that runs while the dialog is shown. The callback waits for the read,
 * records the tree and summary or presses buttons, and the test checks the results after the
 * dialog closes. The tests cover opening by button and by Ctrl+R, the days box, a failed read,
 * closing during a read, and the text of each finding.
 */
#include "GuiSite.h"
#include "addin/MainWindow.h"
#include "entries/MainWindowNames.h"
#include "entries/gui/EntryBrowser.h"
#include "entries/gui/EntryListPanel.h"
#include "health/gui/HealthScreen.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

using namespace vk;
using health::HealthScreen;

namespace h = health::names::frmHealth;

namespace {

const QString Strong = QStringLiteral("q7#Vt!9zLw@2mKp$");

// Adds to the usual entries an equipment entry last changed 412 days before today and three entries that
// share one password; returns the equipment entry's key.
qint64 addFindings(test::GuiSite& site) {
    const auto secret = [](const QString& value) {
        return std::array<QString, 4>{QString(), QString(), value, QString()};
    };
    const QDateTime today = site.ports.clock.at;
    // The clock is moved back 412 days while the router is added, so its stamp is 412 days old. It
    // is then restored, so the entries added after it are changed today.
    site.ports.clock.at = today.addDays(-412);
    const qint64 router =
        site.add({QStringLiteral("Old Router"),
                  QStringLiteral("EQUIPMENT"),
                  {QStringLiteral("RT-1"), QStringLiteral("admin"), Strong + "!", QStringLiteral("10.0.0.1")},
                  {}});
    site.ports.clock.at = today;
    site.add({QStringLiteral("Shared One"), QStringLiteral("WEB SITE"), secret(Strong), {}});
    site.add({QStringLiteral("Shared Two"), QStringLiteral("WEB SITE"), secret(Strong), {}});
    site.add({QStringLiteral("Shared Three"), QStringLiteral("HOME"), secret(Strong), {}});
    // Another account's private entry with the same password: neither listed nor counted.
    site.add({QStringLiteral("Hidden Same"),
              QStringLiteral("HOME"),
              secret(Strong),
              {},
              true,
              QStringLiteral("ADMIN")});
    return router;
}

// The seeding lambda stores the router's key through the reference, so each test knows which entry
// the first line should select.
struct Site : test::MainOnSite {
    explicit Site(qint64& router)
        : MainOnSite([&router](test::GuiSite& s) { router = addFindings(s); }, true) {}
    QPushButton* healthButton() { return test::child<QPushButton>(*window, QStringLiteral("cmdHealth")); }
};

void waitForLines(HealthScreen& screen) {
    // Polls while processing events until checking() turns false, failing after 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!screen.checking(), 20000);
}

// Each line as "category | description | finding".
QStringList linesOf(HealthScreen& screen) {
    auto* tree = test::child<QTreeWidget>(screen, h::Lines);
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        out.append(item->text(health::CategoryColumn) + " | " + item->text(health::DescriptionColumn) +
                   " | " + item->text(health::FindingColumn));
    }
    return out;
}

void chooseLine(HealthScreen& screen, int row) {
    auto* tree = test::child<QTreeWidget>(screen, h::Lines);
    QTreeWidgetItem* item = tree->topLevelItem(row);
    // Scrolling first keeps the item's rectangle inside the viewport, so the click lands on it.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

} // namespace

class HealthScreenTest : public QObject {
    Q_OBJECT

private slots:
    // The button opens the report of what the account may see; a chosen line shows its entry in the main
    // window, whatever category the filter showed.
    void lineOpensTheEntry() {
        qint64 router = 0;
        Site w(router);
        QVERIFY(w.healthButton()->isVisible());
        w.window->browser().chooseFilter(QStringLiteral("HOME"));
        QStringList lines;
        QString summary;
        // The callback runs while the dialog is modal, so every look at the screen must happen
        // inside it.
        w.site.ports.modal.callbacks.append([&](QDialog& d) {
            auto& screen = *qobject_cast<HealthScreen*>(&d);
            QCOMPARE(test::child<QSpinBox>(screen, h::Days)->value(), 365);
            waitForLines(screen);
            lines = linesOf(screen);
            summary = test::child<QLabel>(screen, h::Summary)->text();
            // Row 0 is OLD ROUTER, the equipment line, which sorts first.
            chooseLine(screen, 0);
        });
        QTest::mouseClick(w.healthButton(), Qt::LeftButton);
        QCOMPARE(w.site.ports.modal.ran, QStringList{QString(h::Window)});
        QCOMPARE(lines, (QStringList{
                            "EQUIPMENT | OLD ROUTER | unchanged for 412 days",
                            "CREDIT CARD | OWNER'S PIN | weak password",
                            "HOME | SHARED THREE | used by 3 entries",
                            "WEB SITE | BANK LOGIN | weak password",
                            "WEB SITE | SHARED ONE | used by 3 entries",
                            "WEB SITE | SHARED TWO | used by 3 entries",
                        }));
        QCOMPARE(summary, QStringLiteral("8 entries checked, 6 need attention."));
        // Choosing a line switches the filter from HOME to all categories, so the router, an
        // EQUIPMENT entry, can be shown.
        QCOMPARE(w.window->filter().currentText(), QStringLiteral(" ALL CATEGORIES"));
        QCOMPARE(w.window->listPanel().currentKey(), std::optional<qint64>(router));
        // The selection key is kept as a string, so the router key is compared through
        // QString::number.
        QCOMPARE(w.site.st().selected.key, QString::number(router));
    }

    // Ctrl+R opens it too; the days box sets when an entry counts as old.
    void keyAndDaysBox() {
        qint64 router = 0;
        Site w(router);
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        QStringList before;
        QStringList after;
        w.site.ports.modal.callbacks.append([&](QDialog& d) {
            auto& screen = *qobject_cast<HealthScreen*>(&d);
            waitForLines(screen);
            before = linesOf(screen);
            test::child<QSpinBox>(screen, h::Days)->setValue(412);
            QTest::mouseClick(test::child<QPushButton>(screen, h::Check), Qt::LeftButton);
            // The read may already have finished by this point, so the check passes either when
            // the button is disabled or when checking has ended.
            QVERIFY(!test::child<QPushButton>(screen, h::Check)->isEnabled() || !screen.checking());
            waitForLines(screen);
            QVERIFY(test::child<QPushButton>(screen, h::Check)->isEnabled());
            after = linesOf(screen);
        });
        QTest::keyClick(w.list(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(w.site.ports.modal.ran, QStringList{QString(h::Window)});
        QVERIFY(before.contains("EQUIPMENT | OLD ROUTER | unchanged for 412 days"));
        // At 412 days the router's age equals the limit and is no longer old, so exactly that one
        // line drops out.
        QCOMPARE(after.size(), before.size() - 1);
        QVERIFY(!after.join('\n').contains("OLD ROUTER"));
    }

    // A failed read is reported on the screen's thread once it ends, and leaves the list empty.
    void failureReportedWhenTheReadEnds() {
        qint64 router = 0;
        Site w(router);
        // One attempt against a missing file makes the read fail with no retry.
        w.site.st().store.retryLimit = 1;
        w.site.st().store.folders.activePath = w.site.file(QStringLiteral("gone"));
        int lines = -1;
        w.site.ports.modal.callbacks.append([&](QDialog& d) {
            auto& screen = *qobject_cast<HealthScreen*>(&d);
            waitForLines(screen);
            lines = test::child<QTreeWidget>(screen, h::Lines)->topLevelItemCount();
        });
        QTest::mouseClick(w.healthButton(), Qt::LeftButton);
        QCOMPARE(lines, 0);
        QCOMPARE(w.site.ports.messageBox.shown.size(), 1);
        QCOMPARE(w.site.ports.messageBox.shown[0].title, QStringLiteral("VK206 : Retrieval Error"));
    }

    // Closing the screen while it reads ends the read; nothing is reported afterwards.
    void closeWhileChecking() {
        qint64 router = 0;
        Site w(router);
        w.site.ports.modal.callbacks.append([&](QDialog& d) {
            auto& screen = *qobject_cast<HealthScreen*>(&d);
            // Close is clicked at once, while the read is still running.
            QTest::mouseClick(test::child<QPushButton>(screen, h::Close), Qt::LeftButton);
            QVERIFY(!screen.checking());
        });
        QTest::mouseClick(w.healthButton(), Qt::LeftButton);
        // The short wait lets any late signal from the ended read arrive before the test checks
        // that nothing was shown and the busy cursor was removed.
        QTest::qWait(50);
        QVERIFY(w.site.ports.messageBox.shown.isEmpty());
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void findingWords_data() {
        QTest::addColumn<bool>("weak");
        QTest::addColumn<int>("others");
        QTest::addColumn<bool>("old");
        QTest::addColumn<int>("ageDays"); // -1: unknown
        QTest::addColumn<QString>("text");
        QTest::newRow("weak") << true << 0 << false << 0 << "weak password";
        // others counts only the other entries, so the text counts the line itself too: 1 other
        // gives "used by 2 entries".
        QTest::newRow("reused") << false << 1 << false << 0 << "used by 2 entries";
        QTest::newRow("old") << false << 0 << true << 412 << "unchanged for 412 days";
        QTest::newRow("old by one day") << false << 0 << true << 1 << "unchanged for 1 day";
        QTest::newRow("date unknown") << false << 0 << true << -1 << "last change date unknown";
        // Findings are joined with ", " in the order weak, reused, old.
        QTest::newRow("all three") << true << 2 << true << 500
                                   << "weak password, used by 3 entries, unchanged for 500 days";
    }
    void findingWords() {
        QFETCH(bool, weak);
        QFETCH(int, others);
        QFETCH(bool, old);
        QFETCH(int, ageDays);
        QFETCH(QString, text);
        health::HealthLine line;
        line.weak = weak;
        for (int i = 0; i < others; ++i)
            line.reusedWith.append(QStringLiteral("OTHER %1").arg(i));
        line.old = old;
        // A negative ageDays leaves the line's ageDays empty, which gives "last change date
        // unknown".
        if (ageDays >= 0)
            line.ageDays = ageDays;
        QCOMPARE(health::findingText(line), text);
    }
};

QTEST_MAIN(HealthScreenTest)
#include "tst_healthscreen.moc"
