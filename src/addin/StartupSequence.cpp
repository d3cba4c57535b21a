#include "addin/StartupSequence.h"

#include "addin/DisplaySettings.h"
#include "addin/EquipmentProbe.h"
#include "addin/MainWindow.h"
#include "addin/VersionUpdateScreen.h"
#include "addin/WaitScreen.h"
#include "admin/AdminOptions.h"
#include "admin/BackupRestore.h"
#include "admin/RoleRules.h"
#include "categories/Categories.h"
#include "entries/EntryRecord.h"
#include "entries/gui/EntryBrowser.h"
#include "entries/gui/EntryListPanel.h"
#include "platform/Logging.h"
#include "store/Locations.h"
#include "store/Retry.h"
#include "store/Upgrade.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QTimer>
#include <utility>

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
template <typename Step> void skip(const char* where, Step&& step) {
    platform::skipFailure(where, std::forward<Step>(step));
}

platform::ScreenMetrics metricsOf(const AddinState& state) {
    return state.ports.screen.metrics();
}

} // namespace

StartupSequence::StartupSequence(AddinState& state, MainWindow& window, QTimer* timer)
    : m_state(state), m_window(window), m_timer(timer) {}

StartupSequence::~StartupSequence() {
    unloadWait();
}

void StartupSequence::step(int number) {
    if (m_observer)
        m_observer(number);
}

void StartupSequence::showWait() {
    m_wait = std::make_unique<WaitScreen>(metricsOf(m_state));
    m_wait->show();
    m_wait->repaint();
    // The wait window stays on top: it steps aside for every message box of the start-up, the store's
    // included, and comes back after it.
    m_state.messageBox.observe([this] { stepAside(); }, [this] { comeBack(); });
}

void StartupSequence::unloadWait() {
    if (!m_wait)
        return;
    m_state.messageBox.stopObserving();
    m_wait.reset();
    m_aside.clear();
}

void StartupSequence::stepAside() {
    for (QWidget* w : {static_cast<QWidget*>(m_wait.get()), static_cast<QWidget*>(m_upgrade.get())}) {
        if (w && w->isVisible()) {
            w->hide();
            m_aside.append(w);
        }
    }
}

void StartupSequence::comeBack() {
    const QList<QWidget*> aside = std::exchange(m_aside, {});
    if (m_state.ports.process.ended())
        return;
    for (QWidget* w : aside)
        w->show();
}

void StartupSequence::refuse(const QString& text, const QString& title, platform::Icon icon) {
    unloadWait();
    skip("refusal message", [&] { m_state.ports.messageBox.show(text, title, icon); });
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
    skip("step 1: wait window", [&] { showWait(); });

    step(2);
    if (m_timer)
        m_timer->stop();

    step(3);
    // Every instance takes the lock, so that it counts as running for the next one; only a user whose
    // flag is exactly "0" is refused a second instance.
    bool another = false;
    skip("step 3: instance lock", [&] { another = !m_state.ports.instanceLock.tryAcquire(); });
    if (another && m_state.console.user.singleInstanceFlag() == QStringLiteral("0")) {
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

    // The unlock prompt comes after the wait window has gone, so that nothing covers it.
    if (std::exchange(m_bringBack, false))
        skip("locked window: unlock prompt", [&] { m_window.shell().bringBack(); });
}

bool StartupSequence::initializeMainWindow() {
    step(5);
    const platform::ScreenMetrics screen = metricsOf(m_state);
    if (screen.heightTwips() < MinimumHeightTwips && screen.widthTwips() < MinimumWidthTwips) {
        refuse(InvalidResolution, QStringLiteral("Invalid Resolution"), platform::Icon::Error);
        return false;
    }

    step(6);
    skip("step 6: caption", [&] {
        const bool site = !m_state.console.paths.sitePath().trimmed().isEmpty();
        m_window.setWindowTitle(site ? ProductCaption + QStringLiteral(" - ") +
                                           m_state.console.flags.siteName()
                                     : ProductCaption);
    });

    step(7);
    skip("step 7: retry limit", [&] { store::readRetryLimit(m_state.store); });

    step(8);
    skip("step 8: locations and options", [&] { reloadLocationsAndOptions(); });
    skip("step 8: leftover copies", [&] { admin::RemoveLeftovers(m_state.store); });

    step(9);
    skip("step 9: category filter", [&] { m_window.browser().refillFilter(); });

    step(10);
    skip("step 10: equipment probe", [&] { ProbeEquipmentAddin(m_state); });

    step(11);
    skip("step 11: schema upgrade", [&] {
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
    skip("step 12: display setting", [&] { restoreDisplaySetting(); });

    step(13);
    skip("step 13: pending item", [&] { openPendingItem(); });

    step(14);
    if (!applyStartupRules())
        return false;

    step(15);
    // Opening the add-in again never opens a locked window: one in the notification area comes back only
    // through the unlock prompt; one locked in place is shown with its unlock page.
    const bool lockedAway = m_window.shell().lockedToTray();
    m_bringBack = lockedAway;
    skip("step 15: show the main window", [&] {
        if (lockedAway)
            return;
        m_window.show();
        m_window.raise();
        m_window.activateWindow();
    });

    step(16);
    skip("step 16: first entry", [&] {
        if (lockedAway || m_window.lockedInPlace())
            return;
        auto* list = m_window.listPanel().list();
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
    if (admin::isShutOut(role, options)) {
        refuse(SystemClosed, QStringLiteral("System Closed"), platform::Icon::Error);
        return false;
    }
    skip("step 14: discreet mode", [&] {
        if (options.DiscMode)
            m_window.discreetBox().setChecked(true);
    });
    skip("step 14: full screen", [&] {
        if (options.FullScr)
            m_window.setWindowState(m_window.windowState() | Qt::WindowMaximized);
    });
    skip("step 14: button rules", [&] { m_window.applyButtonRules(entries::rulesFor(role, options)); });
    return true;
}

void StartupSequence::reloadLocationsAndOptions() {
    m_state.locations = store::LoadDatabaseLocations(m_state.store);
    m_window.setAdminButtonVisible(admin::isAdministrator(m_state.console.user.userRole()));
    admin::LoadAdminOptions(m_state.store, m_state.options, m_state.bypassConfirm);
    reports::LoadReportOptions(m_state.store, m_state.reportOptions);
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
    // An alert names the entry as it was typed. Alerts from before typed euro signs were kept name it
    // with the substitute character in place of each apostrophe: that reading is tried second.
    const QStringList readings{m_state.pendingItem.toUpper().trimmed(),
                               categories::fromStored(m_state.pendingItem).toUpper().trimmed()};
    auto* list = m_window.listPanel().list();
    // The whole list is compared; the first equal item is chosen (equal items name the same entry).
    int match = -1;
    for (const QString& wanted : readings)
        for (int i = 0; i < list->count() && match < 0; ++i)
            if (list->item(i)->text() == wanted)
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
