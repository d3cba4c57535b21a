#pragma once

// The administration screen's repair, run where it keeps the window alive: on a thread of its own, with
// an engine of its own, while a progress dialog shows which file it works on and how far it is.

#include "store/Repair.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <chrono>
#include <exception>

class QWidget;

namespace vk::admin {

struct RepairRun {
    QList<store::FileRescue> rebuilt;
    std::exception_ptr failure; // set when the repair stopped at a failure
    QStringList findings;       // what the check of a server's tables found
};

// Runs store::repairFiles on a worker thread and returns when it is done; meanwhile the progress dialog
// "frmRepairProgress" (modal over parent) shows its steps and the window keeps painting. Lock waits are
// bounded by waitBudget, as for any operation. Shows no message: the caller reports the outcome.
RepairRun runRepair(QWidget* parent, const QList<store::RepairTarget>& targets, const QDateTime& now,
                    std::chrono::milliseconds waitBudget);

} // namespace vk::admin
