#pragma once

// A storage operation run on a thread of its own, so that its screen stays responsive. The thread works
// with a store context and an engine of its own: its message boxes are kept and shown on the owner's
// thread once the work is over, and it uses no busy pointer (the screen shows its own). While it runs,
// the owner must not start another database operation: the console components are shared.

#include "store/StoreContext.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace vk::store {

class OperationThread : public QObject {
    Q_OBJECT

public:
    // The work, run on the thread with the thread's context; it ends early once stop becomes true, and
    // keeps its result where its owner will look for it when finished() comes.
    using Work = std::function<void(StoreContext& ctx, const std::atomic<bool>& stop)>;

    explicit OperationThread(StoreContext& ctx, QObject* parent = nullptr);
    ~OperationThread() override;
    Q_DISABLE_COPY_MOVE(OperationThread)

    // Starts the work; false when some work is running already.
    bool start(Work work);
    bool running() const { return m_thread != nullptr; }
    // Asks running work to stop early; finished() is not emitted for it.
    void stop();
    // Waits for running work to end.
    void wait();

signals:
    // The work ended without being stopped, on the owner's thread; the kept messages were shown already
    // and the owner's last error is the thread's.
    void finished();

private:
    void threadDone();

    struct Job;
    StoreContext& m_ctx;
    QThread* m_thread = nullptr;
    std::shared_ptr<Job> m_job;
};

} // namespace vk::store
