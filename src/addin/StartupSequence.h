#pragma once

// The start-up of the main window, run by each tick of the start-up timer (Timer1): the wait window,
// the single-instance rule, the screen check, the caption, the retry limit, the locations and options,
// the category filter and the entry list, the equipment probe, the schema upgrade, the saved display
// mode, the pending item, the start-up rules, and finally the main window with its first entry.
//
// The three refusals (a second instance, a small screen, a closed system) end the process through the
// ProcessControl port; the sequence stops there even when the port returns.
//
// The wait window (and the upgrade window) stay on top of other windows. While the wait window is up,
// every message box of the add-in hides them first and shows them again once it is answered.

#include "addin/AddinState.h"

#include <QList>
#include <functional>
#include <memory>

class QTimer;
class QWidget;

namespace vk::addin {

class MainWindow;
class VersionUpdateScreen;
class WaitScreen;

inline const QString ProductCaption = QStringLiteral("ZUVO\u2122 Vorakeep");

class StartupSequence {
public:
    StartupSequence(AddinState& state, MainWindow& window, QTimer* timer = nullptr);
    ~StartupSequence();
    StartupSequence(const StartupSequence&) = delete;
    StartupSequence& operator=(const StartupSequence&) = delete;

    // The timer's tick: steps 1 to 18.
    void run();
    // Steps 5 to 16. False when a refusal ended the process.
    bool initializeMainWindow();
    // Step 14. False when the closed system ended the process.
    bool applyStartupRules();

    // Called with each step's number as the step begins.
    void setStepObserver(std::function<void(int step)> observer) { m_observer = std::move(observer); }
    // The wait window while it is shown (steps 1 to 18).
    WaitScreen* waitScreen() const { return m_wait.get(); }
    // The upgrade window, once an upgrade has needed it.
    VersionUpdateScreen* versionUpdateScreen() const { return m_upgrade.get(); }

private:
    void runSteps();
    void step(int number);
    void showWait();
    void unloadWait();
    void stepAside();
    void comeBack();
    // Shows the refusal's message and ends the process.
    void refuse(const QString& text, const QString& title, platform::Icon icon);
    void reloadLocationsAndOptions();
    void restoreDisplaySetting();
    void openPendingItem();

    AddinState& m_state;
    MainWindow& m_window;
    QTimer* m_timer;
    std::function<void(int)> m_observer;
    std::unique_ptr<WaitScreen> m_wait;
    std::unique_ptr<VersionUpdateScreen> m_upgrade;
    QList<QWidget*> m_aside; // hidden for the message box now shown
    bool m_running = false;
    bool m_again = false;     // armed again while running
    bool m_bringBack = false; // the window was locked away: it comes back through the unlock prompt
};

} // namespace vk::addin
