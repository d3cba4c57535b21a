#pragma once

#include <QElapsedTimer>
#include <QString>

namespace vkbench {
// Runs the add-in's start-up on a site up to a populated, hidden main window.
int runStartup(int argc, char** argv, const QString& site, const QElapsedTimer& timer);
} // namespace vkbench
