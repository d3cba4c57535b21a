#include "addin/AddinProcess.h"

#include "addin/ClsMainAdaptor.h"
#include "addin/LogoScreen.h"
#include "addin/MainWindow.h"
#include "addin/StartupSequence.h"
#include "equipment/gui/AssociatedView.h"

#include <QApplication>
#include <QWidget>

namespace vk::addin {

namespace {

constexpr int BusWatchMs = 1000;

} // namespace

AddinProcess::AddinProcess(platform::Ports ports, const QString& programFolder, const QString& pluginFolder)
    : m_registry(pluginFolder), m_state(ports, m_registry, m_engine),
      m_main(m_state, ClsMainHooks{
                          [this] { armStartup(); },
                          [this] { logoScreen().copyToClipboard(m_state.ports); },
                          [this](const QString& id) {
                              if (m_associatedPasswords)
                                  m_associatedPasswords(id);
                          },
                      }) {
    m_state.store.folders.programFolder = programFolder;
    m_startupTimer.setObjectName(QStringLiteral("Timer1"));
    m_startupTimer.setSingleShot(true);
    m_startupTimer.setInterval(StartupDelayMs);
    connect(&m_startupTimer, &QTimer::timeout, this, &AddinProcess::startupTick);
    m_busWatch.setInterval(BusWatchMs);
    connect(&m_busWatch, &QTimer::timeout, this, &AddinProcess::watchBus);
}

AddinProcess::~AddinProcess() = default;

LogoScreen& AddinProcess::logoScreen() {
    if (!m_logo)
        m_logo = std::make_unique<LogoScreen>();
    return *m_logo;
}

void AddinProcess::enableMainWindow() {
    m_mainWindowEnabled = true;
    setAssociatedPasswordsScreen([this](const QString& id) {
        // Opened once the console's call has returned, as start-up is: the call does not wait on the
        // databases, nor on a message box the opening may show.
        QTimer::singleShot(0, this, [this, id] {
            equipment::ShowAssociatedPasswords(m_associated, m_state.store, m_state.ports, m_state.clipboard,
                                               id);
        });
    });
    setStartupSequence([this] {
        if (m_sequence)
            m_sequence->run();
    });
}

void AddinProcess::armStartup() {
    // Touching the timer the first time creates the main window (its load step runs then).
    if (m_mainWindowEnabled && !m_window) {
        m_window = std::make_unique<MainWindow>(m_state);
        m_sequence = std::make_unique<StartupSequence>(m_state, *m_window, &m_startupTimer);
    }
    m_startupTimer.start();
}

void AddinProcess::startupTick() {
    // The start-up sequence and the main window are attached through setStartupSequence by the main
    // window's own step; without them a tick records that the console asked for start-up.
    ++m_startupRequests;
    if (m_startup)
        m_startup();
}

bool AddinProcess::publish(const QDBusConnection& bus, QString* error) {
    auto published = std::make_unique<ClsMainObject>(m_main);
    if (!published->publish(bus, true, error))
        return false;
    m_published = std::move(published);
    m_bus = std::make_unique<QDBusConnection>(bus);
    m_busWatch.start();
    return true;
}

void AddinProcess::watchBus() {
    if (!m_bus || m_bus->isConnected())
        return;
    // Nobody can reach clsMain any more. A window the user works in keeps the process; its own exit
    // paths end it. Without a display (the offscreen platform) no window is one a user can work in.
    const bool onScreen = QGuiApplication::platformName() != QLatin1String("offscreen");
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget* w : windows) {
        if (onScreen && w->isVisible())
            return;
    }
    m_busWatch.stop();
    QCoreApplication::quit();
}

} // namespace vk::addin
