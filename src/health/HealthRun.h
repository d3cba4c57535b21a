#pragma once

// The health report read on a thread of its own, so that its screen stays responsive while every entry is
// weighed (store::OperationThread: the thread's messages are shown on the owner's thread once the read is
// over).

#include "health/HealthReport.h"
#include "store/OperationThread.h"
#include "store/StoreContext.h"

#include <QObject>
#include <memory>

namespace vk::health {

class HealthRun : public QObject {
    Q_OBJECT

public:
    explicit HealthRun(store::StoreContext& ctx, QObject* parent = nullptr);
    ~HealthRun() override;
    Q_DISABLE_COPY_MOVE(HealthRun)

    // Starts a read with that number of days; false when one is running already.
    bool start(int maxAgeDays);
    bool running() const { return m_thread.running(); }
    // Asks a running read to stop early; its result is dropped and finished() is not emitted.
    void stop();
    // Waits for a running read to end.
    void wait();

signals:
    // The read ended, on the owner's thread; the kept messages were shown already. Nothing after a
    // failure that was reported.
    void finished(const std::optional<vk::health::HealthReport>& report);

private:
    store::OperationThread m_thread;
    std::shared_ptr<std::optional<HealthReport>> m_report;
};

} // namespace vk::health
