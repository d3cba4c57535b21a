#include "addin/StartupSequence.h"

#include "addin/DisplaySettings.h"
#include "addin/EquipmentProbe.h"
#include "addin/MainWindow.h"
#include "addin/VersionUpdateScreen.h"
#include "addin/WaitScreen.h"
#include "admin/AdminOptions.h"
#include "entries/EntryRecord.h"
#include "entries/gui/EntryBrowser.h"
#include "entries/gui/EntryListPanel.h"
#include "store/Locations.h"
#include "store/Retry.h"
#include "store/Upgrade.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QTimer>

namespace vk::addin {

namespace {

const QString MultipleInstances = QStringLiteral(
    "Welcome to Zuvo is already running.\r\n\r\nYour user settings do not allow you to run more than once "
    "instance of this add-in.");
const QString InvalidResolution = QStringLiteral(
    "The VORAKEEP add-in does not support your current resolution mode.\r\n\r\nPlease change your resolution "
    "to at least 800x600 pixels.");
const QString InvalidReference =
    QStringLiteral("The referenced object either no longer exists,\r\nor you do not have access to view it.");
const QString SystemClosed = QStringLiteral(
    "The System Administrator has closed\r\nVORAKEEP from all accounts.\r\n\r\nContact your System "
    "Administrator for details.");

// Below both at once the screen is refused; a screen too small in one direction only passes.
constexpr int MinimumHeightTwips = 8000;
constexpr int MinimumWidthTwips = 11000;

// A step that fails is skipped and the next one runs.
template <typename Step> void skip(Step step) {
    try {
        step();
    } catch (...) {
    }
}

platform::ScreenMetrics metricsOf(const AddinState& state) {
    return state.ports.screen.metrics();
}

} // namespace

StartupSequence::StartupSequence(AddinState& state, MainWindow& window, QTimer* timer)
    : m_state(state), m_window(window), m_timer(timer) {}

StartupSequence::~StartupSequence() = default;

void StartupSequence::step(int number) {
    if (m_observer)
        m_observer(number);
}

void StartupSequence::unloadWait() {
    m_wait.reset();
}

void StartupSequence::refuse(const QString& text, const QString& title, platform::Icon icon) {
    skip([&] { m_state.ports.messageBox.show(text, title, icon); });
    m_state.ports.process.end(0);
}

void StartupSequence::run() {
    // A message box of a running start-up lets the console's calls through, and one of them may arm the
    // timer again: that start-up runs once this one is over, never inside it.
    if (m_running) {
        m_again = true;
        return;
    }
    m_running = true;
    runSteps();
    m_running = false;
    if (m_again) {
        m_again = false;
        if (m_timer && !m_state.ports.process.ended())
            m_timer->start();
    }
}

void StartupSequence::runSteps() {
    step(1);
    skip([&] {
        m_wait = std::make_unique<WaitScreen>(metricsOf(m_state));
        m_wait->show();
        m_wait->repaint();
    });

    step(2);
    if (m_timer)
        m_timer->stop();

    step(3);
    // Every instance takes the lock, so that it counts as running for the next one; only a user whose
    // flag is exactly "0" is refused a second instance.
    bool another = false;
    skip([&] { another = !m_state.ports.instanceLock.tryAcquire(); });
    if (another && m_state.console.user.singleInstanceFlag() == QStringLiteral("0")) {
        unloadWait();
        refuse(MultipleInstances, QStringLiteral("Multiple Instances Prohibited"),
               platform::Icon::Information);
        return;
    }

    step(4);
    if (!initializeMainWindow()) {
        unloadWait();
        return;
    }

    step(17);
    m_state.console.monthFirst = m_state.console.flags.dateFormat().startsWith(QStringLiteral("MM"));

    step(18);
    unloadWait();
}

bool StartupSequence::initializeMainWindow() {
    step(5);
    const platform::ScreenMetrics screen = metricsOf(m_state);
    if (screen.heightTwips() < MinimumHeightTwips && screen.widthTwips() < MinimumWidthTwips) {
        refuse(InvalidResolution, QStringLiteral("Invalid Resolution"), platform::Icon::Error);
        return false;
    }

    step(6);
    skip([&] {
        const bool site = !m_state.console.paths.sitePath().trimmed().isEmpty();
        m_window.setWindowTitle(site ? ProductCaption + QStringLiteral(" - ") +
                                           m_state.console.flags.siteName()
                                     : ProductCaption);
    });

    step(7);
    skip([&] { store::readRetryLimit(m_state.store); });

    step(8);
    skip([&] { reloadLocationsAndOptions(); });

    step(9);
    skip([&] { m_window.browser().refillFilter(); });

    step(10);
    skip([&] { ProbeEquipmentAddin(m_state); });

    step(11);
    skip([&] {
        store::UpgradeHooks hooks;
        hooks.showUpgradeWindow = [this] {
            if (!m_upgrade)
                m_upgrade = std::make_unique<VersionUpdateScreen>(metricsOf(m_state));
            m_upgrade->show();
            QCoreApplication::processEvents();
        };
        hooks.hideUpgradeWindow = [this] {
            if (m_upgrade)
                m_upgrade->hide();
            QCoreApplication::processEvents();
        };
        hooks.reloadLocations = [this] { reloadLocationsAndOptions(); };
        store::UpgradeSchema(m_state.store, hooks);
    });

    step(12);
    skip([&] { restoreDisplaySetting(); });

    step(13);
    skip([&] { openPendingItem(); });

    step(14);
    if (!applyStartupRules())
        return false;

    step(15);
    skip([&] {
        m_window.show();
        m_window.raise();
        m_window.activateWindow();
    });

    step(16);
    skip([&] {
        QListWidget* list = m_window.listPanel().list();
        if (list->count() < 1)
            return;
        list->setFocus();
        if (m_state.pendingItem.trimmed().isEmpty())
            list->setCurrentRow(0);
    });
    return true;
}

bool StartupSequence::applyStartupRules() {
    const QString& role = m_state.console.user.userRole();
    const admin::AdminOptions& options = m_state.options;
    if (options.SysClose && role != QStringLiteral("2")) {
        refuse(SystemClosed, QStringLiteral("System Closed"), platform::Icon::Error);
        return false;
    }
    skip([&] {
        if (options.DiscMode)
            m_window.discreetBox().setChecked(true);
    });
    skip([&] {
        if (options.FullScr)
            m_window.setWindowState(m_window.windowState() | Qt::WindowMaximized);
    });
    skip([&] { m_window.applyButtonRules(entries::rulesFor(role, options)); });
    return true;
}

void StartupSequence::reloadLocationsAndOptions() {
    m_state.locations = store::LoadDatabaseLocations(m_state.store);
    m_window.setAdminButtonVisible(admin::isAdministrator(m_state.console.user.userRole()));
    admin::LoadAdminOptions(m_state.store, m_state.options, m_state.bypassConfirm);
}

void StartupSequence::restoreDisplaySetting() {
    // Checking a box runs its handler, which switches the display and writes both values back.
    if (DisplaySettingOn(m_state.ports.settings, DiscreetValue))
        m_window.discreetBox().setChecked(true);
    if (DisplaySettingOn(m_state.ports.settings, HideValue))
        m_window.hideBox().setChecked(true);
}

void StartupSequence::openPendingItem() {
    if (m_state.pendingItem.trimmed().isEmpty())
        return;
    const QString wanted = m_state.pendingItem.toUpper().trimmed();
    QListWidget* list = m_window.listPanel().list();
    // The whole list is compared; the first equal item is chosen (equal items name the same entry).
    int match = -1;
    for (int i = 0; i < list->count(); ++i)
        if (match < 0 && list->item(i)->text() == wanted)
            match = i;
    if (match >= 0) {
        list->setCurrentRow(match);
        return;
    }
    m_state.ports.messageBox.show(InvalidReference, QStringLiteral("Invalid Reference"),
                                  platform::Icon::Error);
    m_state.pendingItem.clear();
}

} // namespace vk::addin
