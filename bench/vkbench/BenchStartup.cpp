#include "BenchStartup.h"

#include "BenchPorts.h"

#include "addin/MainWindow.h"
#include "addin/StartupSequence.h"
#include "automation/ComponentRegistry.h"
#include "entries/gui/EntryListPanel.h"
#include "platform/QtPorts.h"
#include "store/Engine.h"
#include "store/Locations.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

namespace vkbench {

namespace {

using namespace vk;

// A benchmark run must not exit before it reports.
class NoExit final : public platform::ProcessControl {
public:
    void end(int) override { m_ended = true; }
    bool ended() const override { return m_ended; }

private:
    bool m_ended = false;
};

} // namespace

int runStartup(int argc, char** argv, const QString& site, const QElapsedTimer& timer) {
    // The window is built, filled and laid out as on a desktop, but nothing is drawn on a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::QtPorts qt;
    StderrMessageBox messageBox;
    NoExit process;
    platform::Ports ports = qt.ports();
    ports.messageBox = &messageBox;
    ports.process = &process;

    automation::ComponentRegistry registry;
    registry.setHostSite(site); // the console component serves the site: it uses the site's key
    store::Engine engine;
    addin::AddinState state(ports, registry, engine);
    state.programFolder = store::programFolderOf(QCoreApplication::applicationDirPath());
    // The context the console hands over for its administrator.
    for (int i : {2, 5, 6, 7, 8})
        state.paths.item[static_cast<std::size_t>(i)] = site;
    state.paths.item[4] = store::joinPath(site, QStringLiteral("log"));
    state.user.item[1] = QStringLiteral("1001");
    state.user.item[2] = QStringLiteral("ADMIN");
    state.user.item[14] = QStringLiteral("2");
    state.user.item[17] = QStringLiteral("1");
    state.flags.text[10] = QStringLiteral("MM/dd/yyyy");
    state.flags.text[11] = QDir(site).dirName();

    addin::MainWindow window(state);
    addin::StartupSequence sequence(state, window);
    sequence.run();
    window.hide();
    std::printf("%d\n", window.listPanel().count());

    reportWallAndMemory(timer);
    return process.ended() ? 1 : 0;
}

} // namespace vkbench
