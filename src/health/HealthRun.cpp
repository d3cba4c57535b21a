#include "health/HealthRun.h"

#include "platform/HeldMessageBox.h"
#include "store/Engine.h"

#include <QThread>

namespace vk::health {

namespace {

class NoBusy final : public platform::BusyIndicator {
public:
    void begin() override {}
    void end() override {}
};

} // namespace

struct HealthRun::Job {
    // An engine of its own: the owner's holds the deadline of whatever operation its thread runs meanwhile
    // and a key cache that opening another file changes.
    explicit Job(store::StoreContext& owner)
        : ctx(box, busy, owner.clock, owner.components, engine, owner.console) {
        ctx.takeSettingsOf(owner);
        ctx.lastError = owner.lastError;
    }
    platform::HeldMessageBox box;
    NoBusy busy;
    store::Engine engine;
    store::StoreContext ctx;
    int maxAgeDays = DefaultMaxAgeDays;
    std::atomic<bool> stop{false};
    std::optional<HealthReport> report;
};

HealthRun::HealthRun(store::StoreContext& ctx, QObject* parent) : QObject(parent), m_ctx(ctx) {}

HealthRun::~HealthRun() {
    stop();
    wait();
}

bool HealthRun::start(int maxAgeDays) {
    if (m_thread)
        return false;
    auto job = std::make_shared<Job>(m_ctx);
    job->maxAgeDays = maxAgeDays;
    m_job = job;
    m_thread =
        QThread::create([job] { job->report = ReadHealthReport(job->ctx, job->maxAgeDays, &job->stop); });
    connect(m_thread, &QThread::finished, this, &HealthRun::threadDone);
    m_thread->start();
    return true;
}

void HealthRun::stop() {
    if (m_job)
        m_job->stop = true;
}

void HealthRun::wait() {
    if (!m_thread)
        return;
    m_thread->wait();
    threadDone();
}

void HealthRun::threadDone() {
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    const std::shared_ptr<Job> job = std::exchange(m_job, nullptr);
    if (job->stop)
        return;
    m_ctx.lastError = job->ctx.lastError;
    job->box.release(m_ctx.messageBox);
    emit finished(job->report);
}

} // namespace vk::health
