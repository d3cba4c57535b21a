#pragma once

#include <QElapsedTimer>
#include <QStringList>

namespace vkbench {

// vk-bench soak SITE WORKSTATIONS OPERATIONS: that many worker processes on one site, each making that
// many mixed operations, then the checks of SoakCheck.h; prints the one summary line.
int runSoak(const QStringList& args, const QElapsedTimer& timer);

// The hidden worker the soak command starts: soak-worker SITE ID OPERATIONS SEED JOURNAL KEYS.
int runSoakWorker(const QStringList& args);

} // namespace vkbench
