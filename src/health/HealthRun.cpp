/*
 * Runs ReadHealthReport on a store::OperationThread and passes its result to finished() once the
 * thread signals its end. Each start gives the read a fresh shared slot, which m_report points to
 * and which finished() reads.
 */
#include "health/HealthRun.h"

namespace vk::health {

HealthRun::HealthRun(store::StoreContext& ctx, QObject* parent) : QObject(parent), m_thread(ctx) {
    connect(&m_thread, &store::OperationThread::finished, this, [this] { emit finished(*m_report); });
}

HealthRun::~HealthRun() {
    stop();
    wait();
}

bool HealthRun::start(int maxAgeDays) {
    if (m_thread.running())
        return false;
    // The closure holds its own share of the slot, so the read writes into a slot that lives as
    // long as the thread needs it.
    auto report = std::make_shared<std::optional<HealthReport>>();
    m_report = report;
    return m_thread.start([report, maxAgeDays](store::StoreContext& ctx, const std::atomic<bool>& stop) {
        *report = ReadHealthReport(ctx, maxAgeDays, &stop);
    });
}

void HealthRun::stop() {
    m_thread.stop();
}

void HealthRun::wait() {
    m_thread.wait();
}

} // namespace vk::health
