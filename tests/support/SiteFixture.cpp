/*
 * Builds the fixtures' temporary site. The constructor creates the databases in a fresh folder and
 * has the registry make FakeHost objects over the shared log. wire points a state's folders and
 * console values at that folder. failNth installs an engine fault hook.
 */
#include "SiteFixture.h"

#include "platform/Failure.h"
#include "store/Schema.h"

namespace vk::test {

SiteFiles::SiteFiles() : registry(QStringLiteral("/nonexistent-plugins")) {
    store::createDeliveredDatabases(engine, m_dir.path());
    store::createHostSystemDb(engine, m_dir.path(), QStringLiteral("1"));
    // Copies the shared pointer so each fake host the registry makes writes to the same
    // FakeHostLog that tests read through host.
    auto log = host;
    registry.overrideHost([log] { return makeFakeHost(log); });
}

void SiteFiles::wire(automation::HostContext& console, store::StoreContext& store) const {
    store.folders.programFolder = m_dir.path();
    store.folders.activePath = m_dir.path();
    store.folders.backupPath = m_dir.path();
    console.paths.item[6] = m_dir.path();
    console.paths.item[4] = m_dir.path() + QStringLiteral("/log");
    console.user.item[2] = QStringLiteral("jsmith");
    console.user.item[14] = QStringLiteral("2");
    console.flags.text[10] = QStringLiteral("MM/dd/yyyy");
}

void SiteFiles::failNth(int n, const QStringList& steps) {
    *m_seen = 0;
    if (n <= 0) {
        engine.setFaultHook({});
        return;
    }
    // The hook keeps its own reference to the counter, and stepsSeen reads the count it advances.
    auto seen = m_seen;
    engine.setFaultHook([seen, n, steps](const QString& step, const QString& detail) {
        if (!steps.contains(step))
            return;
        // Only listed steps advance the count, and it equals n just once, so one step throws. With
        // n = 2 and the default steps, an execute makes it 1, and a following query makes it 2 and
        // throws.
        if (++*seen == n)
            throw Failure(QStringLiteral("Injected"), 3146,
                          QStringLiteral("ODBC call failed at %1 %2").arg(step, detail));
    });
}

} // namespace vk::test
