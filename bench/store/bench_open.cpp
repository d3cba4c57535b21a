// What every database operation pays before its work: opening an encrypted file and its first query.
#include "store/Engine.h"
#include "store/Schema.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vk::store;

namespace {

struct Site {
    QTemporaryDir dir;
    Engine engine;
    Site() { createDeliveredDatabases(engine, dir.path()); }
};

Site& site() {
    static Site s;
    return s;
}

void BM_OpenAndFirstQuery(benchmark::State& state) {
    Site& s = site();
    const QString path = joinPath(s.dir.path(), SecurityDbFile);
    for (auto _ : state) {
        Database db(s.engine, path);
        Recordset rs = db.openRecordset(QStringLiteral("Select KeyValue from vkKeys where Key = 'SysClose'"));
        benchmark::DoNotOptimize(rs.field(0).toString());
        rs.close();
        db.close();
    }
}
BENCHMARK(BM_OpenAndFirstQuery)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The one-off cost of deriving the key in a new process, for comparison: the first open of a fresh
// engine, which derives it (the open itself adds a fraction of a millisecond).
void BM_DeriveKey(benchmark::State& state) {
    Site& s = site();
    const QString path = joinPath(s.dir.path(), SecurityDbFile);
    for (auto _ : state) {
        Engine fresh;
        Database db(fresh, path);
        benchmark::DoNotOptimize(db.handle());
    }
}
BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
