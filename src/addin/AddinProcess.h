#pragma once

// The add-in's process: its ports, component registry, database engine and the one AddinState, the
// clsMain the console calls, the start-up timer that class arms, and its place on the session bus.

#include "addin/AddinState.h"
#include "addin/ClsMain.h"
#include "automation/ComponentRegistry.h"
#include "store/Engine.h"

#include <QDBusConnection>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace vk::equipment {
class AssociatedView;
}

namespace vk::addin {

class ClsMainObject;
class LogoScreen;
class MainWindow;
class StartupSequence;

class AddinProcess : public QObject {
    Q_OBJECT

public:
    static constexpr int StartupDelayMs = 10;

    // ports: owned by the caller. pluginFolder: empty for the default (see ComponentRegistry).
    AddinProcess(platform::Ports ports, const QString& programFolder, const QString& pluginFolder = {});
    ~AddinProcess() override;
    Q_DISABLE_COPY_MOVE(AddinProcess)

    AddinState& state() { return m_state; }
    ClsMain& clsMain() { return m_main; }
    QTimer& startupTimer() { return m_startupTimer; }
    LogoScreen& logoScreen();

    // What a tick of the start-up timer runs.
    void setStartupSequence(std::function<void()> run) { m_startup = std::move(run); }
    int startupRequests() const { return m_startupRequests; }
    // What eqView opens for an equipment ID; without it eqView answers as usual and shows nothing.
    void setAssociatedPasswordsScreen(std::function<void(const QString&)> open) {
        m_associatedPasswords = std::move(open);
    }

    // Lets M_Execute open the main window, and eqView the associated passwords view: frmMain is created when
    // the console first arms the start-up timer, and every tick runs the start-up sequence on that one
    // window.
    void enableMainWindow();
    MainWindow* mainWindow() const { return m_window.get(); }
    StartupSequence* startupSequence() const { return m_sequence.get(); }

    // Serves clsMain on the bus under its name. False with a reason when that fails (the name is taken).
    // Once published, the process quits when the bus goes away while none of its windows is open.
    bool publish(const QDBusConnection& bus, QString* error);

private:
    void armStartup();
    void startupTick();
    void watchBus();
    // The bus is gone (no answer to a round trip, or no connection): quits unless a window is open.
    void busGone();

    automation::ComponentRegistry m_registry;
    store::Engine m_engine;
    AddinState m_state;
    QTimer m_startupTimer;
    std::unique_ptr<LogoScreen> m_logo;
    ClsMain m_main;
    std::unique_ptr<ClsMainObject> m_published;
    std::unique_ptr<QDBusConnection> m_bus;
    QTimer m_busWatch;
    bool m_pingPending = false; // a round trip to the bus is under way
    int m_missedPings = 0;      // round trips in a row that got no answer
    std::function<void()> m_startup;
    std::function<void(const QString&)> m_associatedPasswords;
    int m_startupRequests = 0;
    bool m_mainWindowEnabled = false;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<StartupSequence> m_sequence; // works on m_window: destroyed first
    std::unique_ptr<equipment::AssociatedView> m_associated;
};

} // namespace vk::addin
