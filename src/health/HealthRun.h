#pragma once

// The health report read on a thread of its own, so that its screen stays responsive while every entry is
// weighed. As the search's run: the thread has a store context and an engine of its own, keeps its message
// boxes until the read is over and shows them on the owner's thread, and uses no busy pointer.

#include "health/HealthReport.h"
#include "store/StoreContext.h"

#include <QObject>
#include <memory>

class QThread;

namespace vk::health {

class HealthRun : public QObject {
    Q_OBJECT

public:
    explicit HealthRun(store::StoreContext& ctx, QObject* parent = nullptr);
    ~HealthRun() override;
    Q_DISABLE_COPY_MOVE(HealthRun)

    // Starts a read with that number of days; false when one is running already.
    bool start(int maxAgeDays);
    bool running() const { return m_thread != nullptr; }
    // Asks a running read to stop early; its result is dropped and finished() is not emitted.
    void stop();
    // Waits for a running read to end.
    void wait();

signals:
    // The read ended, on the owner's thread; the kept messages were shown already. Nothing after a
    // failure that was reported.
    void finished(const std::optional<vk::health::HealthReport>& report);

private:
    void threadDone();

    struct Job;
    store::StoreContext& m_ctx;
    QThread* m_thread = nullptr;
    std::shared_ptr<Job> m_job;
};

} // namespace vk::health
