// ecode/dcode throughput on typical field sizes (10, 50 and 500 characters), through the plugin as the
// add-in calls it and through the codec alone; and what a fresh component instance costs before its
// first value (the add-in makes one per operation, then decodes up to ~300,000 values with it).

#include "ConsoleFiles.h"
#include "ConsoleKey.h"
#include "FieldCodec.h"
#include "SiteKey.h"
#include "automation/ComponentRegistry.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A site as far as its key goes: the system database with the key's check value, and the key.
struct Setup {
    QTemporaryDir dir;
    vk::store::Engine engine;
    vk::automation::ComponentRegistry registry{QStringLiteral(VK_PLUGIN_DIR)};
    Setup() {
        vk::store::createHostSystemDb(engine, dir.path());
        zuvo::createSiteKey(engine, dir.path());
        registry.setHostSite(dir.path());
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// Mixed text as entries hold it: letters, digits, punctuation, now and then a non-ASCII character.
QString field(int size) {
    static const QString sample =
        QStringLiteral("Pump-101 service login: op3rator / Steam!Valve42 \u20AC Gr\u00FC\u00DFe; ");
    QString s;
    while (s.size() < size)
        s += sample;
    return s.left(size);
}

void BM_PluginEncode(benchmark::State& state) {
    auto host = setup().registry.createHost();
    const QString text = field(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(host->ecode(text));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_PluginDecode(benchmark::State& state) {
    auto host = setup().registry.createHost();
    const QString code = host->ecode(field(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(host->dcode(code));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_CodecDecode(benchmark::State& state) {
    zuvo::FieldCodec codec(zuvo::loadSiteKey(setup().engine, setup().dir.path()));
    const QString code = codec.encode(field(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(codec.decode(code));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A new instance and its first decode: the look at the key file and the system database, and the
// shared key.
void BM_FreshComponentFirstDecode(benchmark::State& state) {
    const QString code = setup().registry.createHost()->ecode(field(10));
    for (auto _ : state) {
        auto host = setup().registry.createHost();
        benchmark::DoNotOptimize(host->dcode(code));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_PluginEncode)->Arg(10)->Arg(50)->Arg(500);
BENCHMARK(BM_PluginDecode)->Arg(10)->Arg(50)->Arg(500);
BENCHMARK(BM_CodecDecode)->Arg(10)->Arg(50)->Arg(500);
BENCHMARK(BM_FreshComponentFirstDecode);

BENCHMARK_MAIN();
