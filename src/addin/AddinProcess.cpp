#include "addin/AddinProcess.h"

#include "addin/ClsMainAdaptor.h"
#include "addin/LogoScreen.h"
#include "addin/MainWindow.h"
#include "addin/StartupSequence.h"
#include "equipment/gui/AssociatedView.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QWidget>

namespace vk::addin {

namespace {

constexpr int BusWatchMs = 1000;
// A round trip to the bus that takes longer than this counts as unanswered; so many in a row mean the
// bus is gone. A bus (or this process) that only stalls for a while, for instance while a huge message
// passes, is not given up on.
constexpr int BusPingTimeoutMs = 15000;
constexpr int MissedPingsToGiveUp = 6;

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
    if (!m_bus)
        return;
    // isConnected() can stay true after the bus has gone: only an answer proves the bus is there. The
    // round trip is asynchronous, so that the console's calls are served meanwhile.
    if (!m_bus->isConnected()) {
        busGone();
        return;
    }
    if (m_pingPending)
        return;
    const bool toBus = m_bus->interface() != nullptr; // a peer connection has no bus daemon
    QDBusMessage ping = QDBusMessage::createMethodCall(
        toBus ? QStringLiteral("org.freedesktop.DBus") : QString(), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    m_pingPending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(ping, BusPingTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        m_pingPending = false;
        const QDBusError::ErrorType error = call->isError() ? call->error().type() : QDBusError::NoError;
        // Only silence counts: an error answer (a bus that does not know Ping) is an answer all the same.
        const bool unanswered = error == QDBusError::NoReply || error == QDBusError::Timeout ||
                                error == QDBusError::TimedOut || error == QDBusError::Disconnected;
        m_missedPings = unanswered ? m_missedPings + 1 : 0;
        if (m_missedPings >= MissedPingsToGiveUp)
            busGone();
    });
}

void AddinProcess::busGone() {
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
