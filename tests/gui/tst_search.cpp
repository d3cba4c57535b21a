/*
 * Drives the search screen, opened from the main window's Command3 button, and checks what it
 * shows and what it does to the main window. Most tests queue a callback on the site's modal port.
 * The callback receives the dialog while it is open, does the work there and copies the values
 * into locals. Those locals are checked after the click returns. Clicking Command2 in the modal
 * screen leaves a visible, non-modal SearchScreen child of the main window, which later tests find
 * with findChildren and drive directly. searchFor, results and chooseResult are the shared steps:
 * submit a phrase, read the list, click a row.
 */
#include "GuiSite.h"
#include "addin/MainWindow.h"
#include "entries/MainWindowNames.h"
#include "entries/gui/EntryBrowser.h"
#include "entries/gui/EntryListPanel.h"
#include "search/gui/SearchScreen.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

using namespace vk;
using search::SearchScreen;

namespace s = search::names::frmSearch;
namespace m = entries::names::frmMain;

namespace {

// The optional prepare callback receives the GuiSite; the first test uses it to add and edit
// stored entries.
struct Main : test::MainOnSite {
    explicit Main(const std::function<void(test::GuiSite&)>& prepare = {}) : MainOnSite(prepare, true) {}
};

// Types the phrase, searches and waits for the results.
void searchFor(SearchScreen& screen, const QString& phrase) {
    // Clearing first matters because keyClicks appends, and after a failed search the old phrase
    // stays in the box.
    auto* box = test::child<QLineEdit>(screen, s::Text1);
    box->clear();
    QTest::keyClicks(box, phrase);
    QTest::keyClick(box, Qt::Key_Return);
    // The search runs in the background: a test sees searching() true right after the click. This
    // polls until searching() turns false and fails the test after 20000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!screen.searching(), 20000);
}

// Returns each row's display text in list order; an empty list gives an empty QStringList.
QStringList results(SearchScreen& screen) {
    QStringList out;
    auto* list = test::child<QListWidget>(screen, s::List1);
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

void chooseResult(SearchScreen& screen, int row) {
    auto* list = test::child<QListWidget>(screen, s::List1);
    list->setCurrentRow(row);
    const QRect at = list->visualItemRect(list->item(row));
    // Mouse events go to the viewport, the widget the items are painted on, at the row's centre
    // taken from visualItemRect.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
}

} // namespace

class SearchTest : public QObject {
    Q_OBJECT

private slots:
    // Searches from the modal screen while the main window is filtered to EQUIPMENT, with two
    // entries that display alike. Checks the count, the emptied phrase box and the hidden busy
    // label and picture. Also checks that choosing one entry selects it by key and resets the
    // filter.
    void modalSearchShowsTheChosenEntry() {
        qint64 twin = 0;
        Main w([&](test::GuiSite& site) {
            // A second entry whose description reads the same as another's: only its key tells it apart.
            twin = site.add(
                {QStringLiteral("Bank Login 2"), QStringLiteral("HOME"), {QStringLiteral("twin")}, {}});
            // PDF1 of the twin row (pNum equal to the key returned by site.add) gets the host's
            // ecode of the first entry's description, so both rows list the same text.
            auto host = test::makeFakeHost(std::make_shared<test::FakeHostLog>());
            store::Database db(site.engine, site.file(store::DataDbFile));
            db.execute(QStringLiteral("Update PDF set PDF1 = %1 where pNum = %2")
                           .arg(store::quoted(host->ecode(QStringLiteral("Bank Login"))))
                           .arg(twin));
        });
        // The filter starts on a single category, so the later check for ALL CATEGORIES shows that
        // choosing a result changes it.
        w.window->browser().chooseFilter(QStringLiteral("EQUIPMENT"));
        QStringList found;
        QString count;
        QString phraseAfter;
        bool busyHidden = false;
        w.site.ports.modal.callbacks.append([&](QDialog& d) {
            auto& screen = *qobject_cast<SearchScreen*>(&d);
            // Before any search the count reads "0 Matches", without the full stop that a finished
            // search adds.
            QCOMPARE(test::child<QLabel>(screen, s::Label4)->text(), QStringLiteral("0 Matches"));
            // The phrase has blanks round it and is in lower case, yet both BANK LOGIN rows are
            // found.
            searchFor(screen, QStringLiteral("  bank "));
            found = results(screen);
            count = test::child<QLabel>(screen, s::Label4)->text();
            phraseAfter = test::child<QLineEdit>(screen, s::Text1)->text();
            // Label3 and Picture4 must both be hidden once searching() has turned false.
            busyHidden = !test::child<QLabel>(screen, s::Label3)->isVisible() &&
                         !test::child<QLabel>(screen, s::Picture4)->isVisible();
            // The second result is the twin: the main window shows exactly that entry.
            const auto* list = test::child<QListWidget>(screen, s::List1);
            // The two rows read alike and their order is not checked, so the row is picked by the
            // key each item holds under Qt::UserRole. That is row 1 if it holds twin, otherwise
            // row 0.
            const int twinRow = list->item(1)->data(Qt::UserRole).toLongLong() == twin ? 1 : 0;
            chooseResult(screen, twinRow);
        });
        // Clicking Command3 opens the modal screen, which runs the queued callback. A QCOMPARE
        // inside the lambda only leaves the lambda, so the collected values are compared here.
        QTest::mouseClick(w.window->button(m::Command3), Qt::LeftButton);
        QCOMPARE(found, (QStringList{"BANK LOGIN", "BANK LOGIN"}));
        QCOMPARE(count, QStringLiteral("2 Matches."));
        QVERIFY(phraseAfter.isEmpty());
        QVERIFY(busyHidden);
        // The filter text includes its leading blank; the list panel and the stored selection (as
        // a decimal string) both hold the twin's key.
        QCOMPARE(w.window->filter().currentText(), QStringLiteral(" ALL CATEGORIES"));
        QCOMPARE(w.window->listPanel().currentKey(), std::optional<qint64>(twin));
        QCOMPARE(w.site.st().selected.key, QString::number(twin));
        QVERIFY(w.window->listPanel().isVisible());
    }

    // Detaches the screen with Command2. It must become a visible, non-modal window tied to the
    // main window. It starts empty although the modal screen had searched, and it can still search
    // and choose while the main window is used.
    void detachedSearchStaysOverTheMainWindow() {
        Main w;
        w.site.ports.modal.callbacks.append([&](QDialog& d) {
            searchFor(*qobject_cast<SearchScreen*>(&d), QStringLiteral("steam"));
            QTest::mouseClick(test::child<QPushButton>(d, s::Command2), Qt::LeftButton);
        });
        QTest::mouseClick(w.window->button(m::Command3), Qt::LeftButton);
        SearchScreen* detached = nullptr;
        // If several visible SearchScreen children existed, the last one found would be kept.
        for (SearchScreen* screen : w.window->findChildren<SearchScreen*>())
            if (screen->isVisible())
                detached = screen;
        QVERIFY(detached);
        QVERIFY(!detached->isModal());
        // Over the main window only: not above every window, so the main window's questions and
        // dialogs and other programs are not covered.
        QVERIFY(!detached->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(detached->windowHandle());
        // transientParent ties the screen's native window to the main window's, which keeps it
        // above that window without the stays-on-top flag.
        QCOMPARE(detached->windowHandle()->transientParent(), w.window->window()->windowHandle());
        // Command2 is disabled once the screen is detached.
        QVERIFY(!test::child<QPushButton>(*detached, s::Command2)->isEnabled());
        // It starts empty.
        QCOMPARE(test::child<QLabel>(*detached, s::Label4)->text(), QStringLiteral("0 Matches"));
        QVERIFY(results(*detached).isEmpty());

        // The main window is used meanwhile, then a result is chosen.
        w.window->browser().chooseFilter(QStringLiteral("HOME"));
        // Searching after the main window switched to HOME still finds the entry. Once the search
        // ends, the main window's filter is enabled again.
        searchFor(*detached, QStringLiteral("steam"));
        QCOMPARE(results(*detached), QStringList{"BOILER CONTROLLER"});
        // One result gives the singular "1 Match.", two give "2 Matches.".
        QCOMPARE(test::child<QLabel>(*detached, s::Label4)->text(), QStringLiteral("1 Match."));
        QVERIFY(w.window->filter().isEnabled());
        chooseResult(*detached, 0);
        QCOMPARE(w.window->filter().currentText(), QStringLiteral(" ALL CATEGORIES"));
        QCOMPARE(w.window->listPanel().currentText(), QStringLiteral("BOILER CONTROLLER"));
        // Choosing a result leaves the detached screen open; only Command15 closes it.
        QVERIFY(detached->isVisible());

        // Close ends it.
        QTest::mouseClick(test::child<QPushButton>(*detached, s::Command15), Qt::LeftButton);
        QVERIFY(!detached->isVisible());
    }

    // Locking the main window in place hides a visible detached search, here straight after a
    // search has finished.
    void lockingClosesTheDetachedSearch() {
        Main w;
        // The callback detaches at once, without searching in the modal screen.
        w.site.ports.modal.callbacks.append(
            [&](QDialog& d) { QTest::mouseClick(test::child<QPushButton>(d, s::Command2), Qt::LeftButton); });
        QTest::mouseClick(w.window->button(m::Command3), Qt::LeftButton);
        SearchScreen* detached = nullptr;
        for (SearchScreen* screen : w.window->findChildren<SearchScreen*>())
            if (screen->isVisible())
                detached = screen;
        QVERIFY(detached);
        searchFor(*detached, QStringLiteral("bank"));
        w.window->lockInPlace();
        QVERIFY(!detached->isVisible());
    }

    // Starts a search with Command1 and presses Escape while it is still running.
    void escapeEndsARunningSearch() {
        Main w;
        bool wasSearching = false;
        bool ownerHeld = false;
        w.site.ports.modal.callbacks.append([&](QDialog& d) {
            auto& screen = *qobject_cast<SearchScreen*>(&d);
            QTest::keyClicks(test::child<QLineEdit>(screen, s::Text1), QStringLiteral("bank"));
            QTest::mouseClick(test::child<QPushButton>(screen, s::Command1), Qt::LeftButton);
            // Read straight after the click: the search is still running, and the main window's
            // filter is disabled meanwhile.
            wasSearching = screen.searching();
            ownerHeld = !w.window->filter().isEnabled();
            // Escape both stops the search and hides the screen, and no partial results are left
            // in the list.
            QTest::keyClick(&screen, Qt::Key_Escape);
            QVERIFY(!screen.isVisible());
            QVERIFY(!screen.searching());
            QVERIFY(results(screen).isEmpty());
        });
        QTest::mouseClick(w.window->button(m::Command3), Qt::LeftButton);
        QVERIFY(wasSearching);
        QVERIFY(ownerHeld);
        // Everything is let go: the main window, the pointer; nothing is reported.
        QVERIFY(w.window->filter().isEnabled());
        // A null overrideCursor means no override cursor was left on the application's stack.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(w.site.ports.messageBox.shown.isEmpty());
    }

    // A search that fails after a successful one keeps the earlier count and leaves the failed
    // phrase in the box. Exactly one message, titled VK206, reports the failure.
    void failedSearchKeepsTheCountAndPhrase() {
        Main w;
        QString count;
        QString phrase;
        w.site.ports.modal.callbacks.append([&](QDialog& d) {
            auto& screen = *qobject_cast<SearchScreen*>(&d);
            searchFor(screen, QStringLiteral("bank"));
            // The active data folder is pointed at a path no step of this test creates, so the
            // next search fails.
            w.site.st().store.folders.activePath = w.site.file(QStringLiteral("gone"));
            searchFor(screen, QStringLiteral("boiler"));
            count = test::child<QLabel>(screen, s::Label4)->text();
            phrase = test::child<QLineEdit>(screen, s::Text1)->text();
        });
        QTest::mouseClick(w.window->button(m::Command3), Qt::LeftButton);
        QCOMPARE(count, QStringLiteral("1 Match."));
        // A successful search empties the box, as the modal test shows; after this failure the
        // phrase stays.
        QCOMPARE(phrase, QStringLiteral("boiler"));
        QCOMPARE(w.site.ports.messageBox.shown.size(), 1);
        QCOMPARE(w.site.ports.messageBox.shown[0].title, QStringLiteral("VK206 : Retrieval Error"));
    }
};

// QTEST_MAIN supplies main(); the moc include is needed because SearchTest declares Q_OBJECT in
// this .cpp file.
QTEST_MAIN(SearchTest)
#include "tst_search.moc"
