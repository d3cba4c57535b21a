#pragma once

// What a benchmark run needs besides the add-in: messages on standard error (nobody is there to close
// a box) and the closing line with wall time and peak memory.

#include "platform/Ports.h"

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

inline void reportWallAndMemory(const QElapsedTimer& timer) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "wall %.3f s, peak memory %.1f MB\n",
                 static_cast<double>(timer.nsecsElapsed()) / 1e9,
                 static_cast<double>(usage.ru_maxrss) / 1024.0);
}

} // namespace vkbench
