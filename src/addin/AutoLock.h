#pragma once

// Locking by itself: the main window locks, the way its lock button locks, after the administrator's
// idle minutes without input in any of the program's windows, when the desktop session locks or its
// screen saver comes on, and before the machine sleeps.

#include "platform/Ports.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>

namespace vk::addin {

class AutoLock : public QObject {
    Q_OBJECT

public:
    struct Setup {
        platform::Clock& clock;
        platform::SessionEvents& session;
        // The idle minutes before a lock, read at each check so a saved option counts at once; 0 never.
        std::function<int()> idleMinutes;
        // Whether there is anything to lock: the window is shown and not locked already.
        std::function<bool()> lockable;
        std::function<void()> lock;
    };

    // How often the idle time is looked at: a lock comes at most this much after its minute.
    static constexpr int CheckEveryMs = 15'000;

    explicit AutoLock(Setup setup, QObject* parent = nullptr);
    ~AutoLock() override;
    Q_DISABLE_COPY_MOVE(AutoLock)

    // Locks when the idle minutes have passed since the last input. The timer runs it; a test moves the
    // clock and calls it.
    void checkIdle();
    // Input now: the idle time starts again.
    void inputSeen();
    // Locks now, if there is anything to lock.
    void lockNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Setup m_setup;
    QDateTime m_lastInput;
    QTimer m_timer;
};

} // namespace vk::addin
