#pragma once

// A search of every entry the account may see, run on a thread of its own so that its screen stays
// responsive. The thread runs the scan with a store context of its own: its message boxes are kept
// and shown by the screen's thread once the scan is over, and it uses no busy pointer (the screen shows
// its own). While it runs, the owner must not start another database operation: the engine and the
// console components are shared.

#include "entries/EntryStore.h"
#include "platform/Ports.h"
#include "store/StoreContext.h"

#include <QList>
#include <QObject>
#include <atomic>
#include <memory>

class QThread;

namespace vk::search {

// The count label after a search: "1 Match.", otherwise the number and " Matches.".
QString countText(qsizetype count);
// The count label before any search.
inline const QString NoSearchYet = QStringLiteral("0 Matches");

class SearchRun : public QObject {
    Q_OBJECT

public:
    explicit SearchRun(store::StoreContext& ctx, QObject* parent = nullptr);
    ~SearchRun() override;
    Q_DISABLE_COPY_MOVE(SearchRun)

    // Starts a search for phrase; false when one is running already.
    bool start(const QString& phrase);
    bool running() const { return m_thread != nullptr; }
    // Asks a running search to stop early; its result is dropped and finished() is not emitted.
    void stop();
    // Waits for a running search to end.
    void wait();

signals:
    // The search ended, on the owner's thread; the kept messages were shown already. ok is false after
    // a failure that was reported.
    void finished(bool ok, const QList<entries::ListedEntry>& results);

private:
    void threadDone();

    struct Job;
    store::StoreContext& m_ctx;
    QThread* m_thread = nullptr;
    std::shared_ptr<Job> m_job;
};

} // namespace vk::search
