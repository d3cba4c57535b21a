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
#include <cstdio>

namespace vkbench {

namespace {

using namespace vk;

} // namespace

int runStartup(int argc, char** argv, const QString& site, const QElapsedTimer& timer) {
    // The window is built, filled and laid out as on a desktop, but nothing is drawn on a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchPorts ports;
    automation::ComponentRegistry registry;
    registry.setHostSite(site); // the console component serves the site: it uses the site's key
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

    addin::MainWindow window(state);
    addin::StartupSequence sequence(state, window);
    sequence.run();
    window.hide();
    std::printf("%d\n", window.listPanel().count());

    reportWallAndMemory(timer);
    return ports.process.ended() ? 1 : 0;
}

} // namespace vkbench
