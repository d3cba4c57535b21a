#pragma once

// A search of every entry the account may see, run on a thread of its own so that its screen stays
// responsive (store::OperationThread: the thread's messages are shown on the screen's thread once the
// scan is over).

#include "entries/EntryStore.h"
#include "platform/Ports.h"
#include "store/OperationThread.h"
#include "store/StoreContext.h"

#include <QList>
#include <QObject>
#include <memory>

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
    bool running() const { return m_thread.running(); }
    // Asks a running search to stop early; its result is dropped and finished() is not emitted.
    void stop();
    // Waits for a running search to end.
    void wait();

signals:
    // The search ended, on the owner's thread; the kept messages were shown already. ok is false after
    // a failure that was reported.
    void finished(bool ok, const QList<entries::ListedEntry>& results);

private:
    struct Result {
        bool ok = false;
        QList<entries::ListedEntry> results;
    };
    store::OperationThread m_thread;
    std::shared_ptr<Result> m_result;
};

} // namespace vk::search
