/*
 * Runs the entry scan on an OperationThread. Each start makes a new Result that only that job
 * writes, and finished reports from the latest one on the owner's thread. The destructor stops and
 * waits, so the job cannot outlive the object.
 */
#include "search/SearchRun.h"

namespace vk::search {

QString countText(qsizetype count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" Match.") : QStringLiteral(" Matches."));
}

SearchRun::SearchRun(store::StoreContext& ctx, QObject* parent) : QObject(parent), m_thread(ctx) {
    connect(&m_thread, &store::OperationThread::finished, this,
            [this] { emit finished(m_result->ok, m_result->results); });
}

SearchRun::~SearchRun() {
    stop();
    wait();
}

bool SearchRun::start(const QString& phrase) {
    if (m_thread.running())
        return false;
    auto result = std::make_shared<Result>();
    m_result = result;
    return m_thread.start([result, phrase](store::StoreContext& ctx, const std::atomic<bool>& stop) {
        result->ok = entries::ScanEntries(ctx, phrase, &result->results, nullptr, &stop).has_value();
    });
}

void SearchRun::stop() {
    m_thread.stop();
}

void SearchRun::wait() {
    m_thread.wait();
}

} // namespace vk::search
