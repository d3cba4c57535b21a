#include "BenchStartup.h"

#include <cstdio>

namespace vkbench {

int runStartup(int, char**, const QString&, const QElapsedTimer&) {
    std::fprintf(stderr, "vk-bench startup: the main window is not built into this benchmark yet\n");
    return 3;
}

} // namespace vkbench
