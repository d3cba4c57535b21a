#include "search/SearchRun.h"

#include "platform/HeldMessageBox.h"
#include "store/Engine.h"

#include <QThread>

namespace vk::search {

QString countText(qsizetype count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" Match.") : QStringLiteral(" Matches."));
}

namespace {

class NoBusy final : public platform::BusyIndicator {
public:
    void begin() override {}
    void end() override {}
};

} // namespace

struct SearchRun::Job {
    // An engine of its own: the owner's holds the deadline of whatever operation the window thread runs
    // meanwhile (a console call, say) and a key cache that opening another file changes.
    Job(store::StoreContext& owner) : ctx(box, busy, owner.clock, owner.components, engine, owner.console) {
        ctx.takeSettingsOf(owner);
        ctx.lastError = owner.lastError;
    }
    // Boxes of the thread, shown on the screen's thread when the search ends.
    platform::HeldMessageBox box;
    NoBusy busy;
    store::Engine engine;
    store::StoreContext ctx;
    QString phrase;
    std::atomic<bool> stop{false};
    bool ok = false;
    QList<entries::ListedEntry> results;
};

SearchRun::SearchRun(store::StoreContext& ctx, QObject* parent) : QObject(parent), m_ctx(ctx) {}

SearchRun::~SearchRun() {
    stop();
    wait();
}

bool SearchRun::start(const QString& phrase) {
    if (m_thread)
        return false;
    auto job = std::make_shared<Job>(m_ctx);
    job->phrase = phrase;
    m_job = job;
    m_thread = QThread::create([job] {
        QList<entries::ListedEntry> results;
        job->ok = entries::ScanEntries(job->ctx, job->phrase, &results, nullptr, &job->stop).has_value();
        job->results = std::move(results);
    });
    connect(m_thread, &QThread::finished, this, &SearchRun::threadDone);
    m_thread->start();
    return true;
}

void SearchRun::stop() {
    if (m_job)
        m_job->stop = true;
}

void SearchRun::wait() {
    if (!m_thread)
        return;
    m_thread->wait();
    threadDone();
}

void SearchRun::threadDone() {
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
    emit finished(job->ok, job->results);
}

} // namespace vk::search
