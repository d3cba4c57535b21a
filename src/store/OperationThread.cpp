#include "store/OperationThread.h"

#include "platform/HeldMessageBox.h"
#include "store/Engine.h"

#include <QThread>
#include <utility>

namespace vk::store {

namespace {

class NoBusy final : public platform::BusyIndicator {
public:
    void begin() override {}
    void end() override {}
};

} // namespace

struct OperationThread::Job {
    // An engine of its own: the owner's holds the deadline of whatever operation the owner's thread runs
    // meanwhile (a console call, say) and a key cache that opening another file changes.
    explicit Job(StoreContext& owner) : ctx(box, busy, owner.clock, owner.components, engine, owner.console) {
        ctx.takeSettingsOf(owner);
        ctx.lastError = owner.lastError;
    }
    // Boxes of the thread, shown on the owner's thread when the work ends.
    platform::HeldMessageBox box;
    NoBusy busy;
    Engine engine;
    StoreContext ctx;
    std::atomic<bool> stop{false};
};

OperationThread::OperationThread(StoreContext& ctx, QObject* parent) : QObject(parent), m_ctx(ctx) {}

OperationThread::~OperationThread() {
    stop();
    wait();
}

bool OperationThread::start(Work work) {
    if (m_thread)
        return false;
    auto job = std::make_shared<Job>(m_ctx);
    m_job = job;
    m_thread = QThread::create([job, work = std::move(work)] { work(job->ctx, job->stop); });
    connect(m_thread, &QThread::finished, this, &OperationThread::threadDone);
    m_thread->start();
    return true;
}

void OperationThread::stop() {
    if (m_job)
        m_job->stop = true;
}

void OperationThread::wait() {
    if (!m_thread)
        return;
    m_thread->wait();
    threadDone();
}

void OperationThread::threadDone() {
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
    emit finished();
}

} // namespace vk::store
