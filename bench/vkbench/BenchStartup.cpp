#include "BenchStartup.h"

#include "BenchPorts.h"

#include "addin/MainWindow.h"
#include "addin/StartupSequence.h"
#include "automation/ComponentRegistry.h"
#include "entries/gui/EntryListPanel.h"
#include "store/Engine.h"
#include "store/Locations.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <map>
#include <vector>

namespace vkbench {

namespace {

using namespace vk;

double msOf(qint64 ns) {
    return static_cast<double>(ns) / 1e6;
}

// The start-up steps the breakdown names apart; the others are summed as "other steps".
const std::map<int, const char*> StepNames = {
    {1, "wait window"},
    {7, "retry limit (first database open)"},
    {8, "locations, options, leftover copies"},
    {9, "category filter and the entry list"},
    {10, "equipment probe"},
    {11, "schema upgrade check"},
    {15, "showing the main window"},
    {16, "first entry chosen"},
};

} // namespace

int runStartup(int argc, char** argv, const QString& site, const QElapsedTimer& timer) {
    // The window is built, filled and laid out as on a desktop, but nothing is drawn on a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 appReady = timer.nsecsElapsed();
    BenchPorts ports;
    automation::ComponentRegistry registry;
    registry.setHostSite(site); // the console component serves the site: it uses the site's key
    // The plugin is reached through a second registry, so that each console component's creation is
    // timed: the first loads the plugin and reads and checks the site's key.
    automation::ComponentRegistry plugins;
    plugins.setHostSite(site);
    std::vector<qint64> creations;
    registry.overrideHost([&plugins, &creations](const QString&) {
        QElapsedTimer made;
        made.start();
        auto host = plugins.createHost();
        creations.push_back(made.nsecsElapsed());
        return host;
    });
    store::Engine engine;
    addin::AddinState state(ports.ports(), registry, engine);
    state.store.folders.programFolder = store::programFolderOf(QCoreApplication::applicationDirPath());
    // The context the console hands over for its administrator.
    for (int i : {2, 5, 6, 7, 8})
        state.console.paths.item[static_cast<std::size_t>(i)] = site;
    state.console.paths.item[4] = store::joinPath(site, QStringLiteral("log"));
    state.console.user.item[1] = QStringLiteral("1001");
    state.console.user.item[2] = QStringLiteral("ADMIN");
    state.console.user.item[14] = QStringLiteral("2");
    state.console.user.item[17] = QStringLiteral("1");
    state.console.flags.text[10] = QStringLiteral("MM/dd/yyyy");
    state.console.flags.text[11] = QDir(site).dirName();

    const qint64 windowStart = timer.nsecsElapsed();
    addin::MainWindow window(state);
    const qint64 windowBuilt = timer.nsecsElapsed();
    addin::StartupSequence sequence(state, window);
    // Where start-up time goes, printed to standard error: each step's time from its start to the next's.
    std::vector<std::pair<int, qint64>> steps;
    sequence.setStepObserver([&](int step) { steps.emplace_back(step, timer.nsecsElapsed()); });
    sequence.run();
    const qint64 ran = timer.nsecsElapsed();
    window.hide();
    std::printf("%d\n", window.listPanel().count());

    std::fprintf(stderr, "start-up breakdown (ms):\n  process start to the application object %.1f\n",
                 msOf(appReady));
    std::fprintf(stderr, "  ports, engine, state %.1f\n  main window built %.1f\n",
                 msOf(windowStart - appReady), msOf(windowBuilt - windowStart));
    qint64 other = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const qint64 took = (i + 1 < steps.size() ? steps[i + 1].second : ran) - steps[i].second;
        const auto name = StepNames.find(steps[i].first);
        if (name == StepNames.end())
            other += took;
        else
            std::fprintf(stderr, "  step %d, %s %.1f\n", steps[i].first, name->second, msOf(took));
    }
    std::fprintf(stderr, "  other steps %.1f\n", msOf(other));
    qint64 allCreations = 0;
    for (const qint64 c : creations)
        allCreations += c;
    std::fprintf(stderr,
                 "  of which console components: %zu made in %.1f, the first (plugin load, site key "
                 "and its check) %.1f\n",
                 creations.size(), msOf(allCreations), creations.empty() ? 0.0 : msOf(creations.front()));
    reportWallAndMemory(timer);
    return ports.process.ended() ? 1 : 0;
}

} // namespace vkbench
