#pragma once

// What a benchmark run needs besides the add-in: messages on standard error (nobody is there to close
// a box) and the closing line with wall time and peak memory.

#include "platform/Ports.h"
#include "platform/QtPorts.h"

#include <QElapsedTimer>
#include <cstdio>
#include <sys/resource.h>

namespace vkbench {

class StderrMessageBox final : public vk::platform::MessageBox {
public:
    vk::platform::Answer show(const QString& text, const QString& title, vk::platform::Icon,
                              vk::platform::Buttons, vk::platform::Answer answer) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(QString(text).replace("\r\n", " ")));
        return answer;
    }
};

// A benchmark run must not exit before it reports.
class NoExit final : public vk::platform::ProcessControl {
public:
    void end(int) override { m_ended = true; }
    bool ended() const override { return m_ended; }

private:
    bool m_ended = false;
};

// The benchmarks' set of ports: messages on standard error, a process that is not ended, and the
// desktop's own for the rest.
struct BenchPorts {
    StderrMessageBox messageBox;
    vk::platform::QtModalRunner modal;
    vk::platform::QtClipboard clipboard;
    vk::platform::QtShell shell;
    vk::platform::QtUserSettings settings;
    vk::platform::QtScreenInfo screen;
    vk::platform::QtFileDialogs files;
    vk::platform::MountTableDrives drives;
    vk::platform::SystemClock clock;
    vk::platform::FileInstanceLock lock;
    NoExit process;
    vk::platform::WaitCursor busy;
    vk::platform::QtNotificationArea tray;
    vk::platform::DBusSessionEvents session;
    vk::platform::Ports ports() {
        return vk::platform::Ports{messageBox, modal, clipboard, shell,   settings, screen, files,
                                   drives,     clock, lock,      process, busy,     tray,   session};
    }
};

inline void reportWallAndMemory(const QElapsedTimer& timer) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "wall %.3f s, peak memory %.1f MB\n",
                 static_cast<double>(timer.nsecsElapsed()) / 1e9,
                 static_cast<double>(usage.ru_maxrss) / 1024.0);
}

} // namespace vkbench
