#include "BenchList.h"

#include "BenchPorts.h"
#include "BenchSite.h"

#include "addin/AddinState.h"
#include "automation/ComponentRegistry.h"
#include "entries/EntryStore.h"
#include "entries/gui/EntryListPanel.h"
#include "store/Engine.h"
#include "store/Retry.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace vkbench {

namespace {

using namespace vk;

double msSince(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The administrator's session on a site, and the list the main window shows, at its designed size.
struct ListBench {
    BenchPorts ports;
    automation::ComponentRegistry registry;
    store::Engine engine;
    std::unique_ptr<addin::AddinState> state;

    explicit ListBench(const QString& site) {
        registry.setHostSite(site); // the console component serves the site: it uses the site's key
        state = std::make_unique<addin::AddinState>(ports.ports(), registry, engine);
        useSite(*state, site);
    }

    bool read(entries::EntryListing& listing) {
        return entries::FillEntryList(state->store, QStringLiteral(" ALL CATEGORIES"), listing,
                                      state->selected);
    }
};

// The list's place at the designed window size (277 x 407 pixels at 96 dots per inch), shown off screen
// so that its lines are laid out and drawn as on a desktop.
void place(QWidget& w) {
    w.resize(277, 407);
    w.show();
    QCoreApplication::processEvents();
}

} // namespace

int runFill(int argc, char** argv, const QString& site, bool widget, const QElapsedTimer& timer) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ListBench bench(site);
    entries::EntryListPanel panel;
    QListWidget former;
    former.setSortingEnabled(true);
    former.setUniformItemSizes(true);
    place(widget ? static_cast<QWidget&>(former) : static_cast<QWidget&>(panel));

    QElapsedTimer t;
    t.start();
    entries::EntryListing listing;
    if (!bench.read(listing))
        return 1;
    const double readMs = msSince(t);
    QElapsedTimer shown;
    shown.start();
    int count = 0;
    if (widget) {
        // What the list did before it was a model: one item each, sorted again by the widget.
        former.clear();
        for (const entries::ListedEntry& e : listing.entries) {
            auto* item = new QListWidgetItem(e.description);
            item->setData(Qt::UserRole, e.key);
            former.addItem(item);
        }
        count = former.count();
    } else {
        panel.setItems(std::move(listing.entries));
        count = panel.count();
    }
    QCoreApplication::processEvents(); // the lines are laid out and drawn
    std::printf("%d\n", count);
    std::fprintf(stderr, "read %.1f ms, %s %.1f ms, ", readMs, widget ? "items" : "model", msSince(shown));
    reportWallAndMemory(timer);
    return 0;
}

int runFilter(int argc, char** argv, const QString& site, const QString& text, const QElapsedTimer& timer) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ListBench bench(site);
    entries::EntryListPanel panel;
    place(panel);
    entries::EntryListing listing;
    if (!bench.read(listing))
        return 1;
    panel.setItems(std::move(listing.entries));
    QCoreApplication::processEvents();

    // From an empty box to the text in one keystroke: every listed description is looked at (a
    // keystroke that adds to the text looks only at the lines already shown).
    std::vector<double> times;
    for (int i = 0; i < 20; ++i) {
        panel.clearFilter();
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        panel.filterBox()->setText(text);
        QCoreApplication::processEvents(); // the lines are laid out and drawn
        times.push_back(msSince(t));
    }
    std::sort(times.begin(), times.end());
    std::printf("%d of %d\n", panel.count(), panel.totalCount());
    std::fprintf(stderr, "filter: %.2f ms (fastest %.2f, slowest %.2f), ", (times[9] + times[10]) / 2,
                 times.front(), times.back());
    reportWallAndMemory(timer);
    return 0;
}

} // namespace vkbench
