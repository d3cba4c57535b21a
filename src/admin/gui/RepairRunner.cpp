#include "admin/gui/RepairRunner.h"

#include "store/Engine.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <memory>

namespace vk::admin {

RepairRun runRepair(QWidget* parent, const QList<store::RepairTarget>& targets, const QDateTime& now,
                    std::chrono::milliseconds waitBudget) {
    RepairRun run;
    QProgressDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frmRepairProgress"));
    dialog.setWindowTitle(QStringLiteral("Repair Databases"));
    dialog.setLabelText(QStringLiteral("Checking the databases..."));
    dialog.setCancelButton(nullptr); // a rebuild stopped half-way would only have to start again
    dialog.setRange(0, 0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    dialog.setWindowModality(Qt::WindowModal);

    // Called on the worker: the dialog is only ever touched on its own thread. It outlives the worker,
    // so every call posted to it finds it.
    QProgressDialog* shown = &dialog;
    const store::RepairProgress progress = [shown](const QString& step, qint64 done, qint64 total) {
        QMetaObject::invokeMethod(
            shown,
            [shown, step, done, total] {
                shown->setLabelText(step);
                if (total > 0) {
                    shown->setRange(0, 1000);
                    shown->setValue(int(done * 1000 / total));
                } else {
                    shown->setRange(0, 0);
                }
            },
            Qt::QueuedConnection);
    };
    std::unique_ptr<QThread> worker(QThread::create([&run, targets, now, waitBudget, progress] {
        try {
            // An engine of its own: keys and lock deadlines are per engine, and the screen's engine
            // stays the screen thread's.
            store::Engine engine;
            store::Engine::WaitScope wait(engine, waitBudget);
            store::repairFiles(engine, targets, now, run.rebuilt, progress, &run.findings);
        } catch (...) {
            run.failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    dialog.show();
    worker->start();
    loop.exec();
    worker->wait();
    dialog.hide();
    return run;
}

} // namespace vk::admin
