// vk-bench: one operation on a site per process, so that a whole run can be timed beside a peer's
// command-line tool. Wall time and peak memory go to standard error; results to standard output.
//
//   vk-bench populate SITE N          adds N entries, stored exactly as InsertEntry stores them
//   vk-bench list SITE [CATEGORY]     FillEntryList as ADMIN; prints the count
//   vk-bench show SITE KEY            ShowEntryDetails of the row with that key (timed after a first
//                                     display); prints the values
//   vk-bench scan SITE TERM           the scan a search makes; prints the matches' count
//   vk-bench health SITE [DAYS]       the password health report as ADMIN; prints the entries checked and
//                                     the lines
//   vk-bench transfer SITE FROM TO    moves every entry of category FROM to TO; prints the count moved
//   vk-bench startup SITE             start-up up to a populated, hidden main window
//   vk-bench fill SITE [widget]       the main window's list filled through its model (widget: the old item
//                                     list, for comparison)
//   vk-bench filter SITE TEXT         one keystroke of the list's filter box; prints the median of 20
//   vk-bench rebuild SITE             rebuilds the data file from its readable rows, as the repair of a
//                                     damaged file does (the old file is kept beside it); prints the rows
//                                     saved. A folder site only: a server's tables are never rebuilt
//   vk-bench open SITE [N]            opens the site's security data N times (200 by default) with a first
//   query, as
//                                     every operation does; prints the median, fastest and slowest in ms
//   vk-bench import SITE FILE         imports a CSV or KeePass 2 XML file as ADMIN in one transaction, one
//                                     category per group (WEB SITE for entries without one), clashes
//                                     skipped; prints the count imported
//   vk-bench soak SITE WORKSTATIONS OPERATIONS
//                                     that many processes making that many mixed operations each on
//                                     the site, then checks what must hold; prints one summary line

#include "BenchList.h"
#include "BenchPorts.h"
#include "BenchSite.h"
#include "BenchStartup.h"
#include "Soak.h"

#include "addin/AddinState.h"
#include "automation/ComponentRegistry.h"
#include "categories/CategoryStore.h"
#include "entries/EntryRecord.h"
#include "entries/EntryStore.h"
#include "exchange/Exchange.h"
#include "health/HealthReport.h"
#include "platform/Ports.h"
#include "store/Engine.h"
#include "store/Repair.h"
#include "store/Retry.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace vk;

int usage() {
    std::fprintf(stderr, "usage: vk-bench populate SITE N | list SITE [CATEGORY] | show SITE KEY | "
                         "scan SITE TERM | health SITE [DAYS] | transfer SITE FROM TO | startup SITE | "
                         "fill SITE [widget] | filter SITE TEXT | rebuild SITE | import SITE FILE | "
                         "open SITE [N] | soak SITE WORKSTATIONS OPERATIONS\n");
    return 2;
}

// Entries spread over the preset categories; about one in twenty names a bank.
entries::EntryValues sampleEntry(int i, QRandomGenerator& random) {
    static const QStringList categories = {QStringLiteral("CREDIT CARD"), QStringLiteral("EQUIPMENT"),
                                           QStringLiteral("HOME"), QStringLiteral("WEB SITE")};
    static const QStringList words = {QStringLiteral("Northwind"), QStringLiteral("Harbour"),
                                      QStringLiteral("Summit"),    QStringLiteral("Riverside"),
                                      QStringLiteral("Oak"),       QStringLiteral("Granite")};
    entries::EntryValues v;
    const QString word = words[random.bounded(words.size())];
    v.description = random.bounded(20) == 0 ? QStringLiteral("%1 Bank account %2").arg(word).arg(i)
                                            : QStringLiteral("%1 login %2").arg(word).arg(i);
    v.category = categories[i % categories.size()];
    v.fields[0] = QStringLiteral("user%1@%2.example").arg(i).arg(word.toLower());
    v.fields[1] = QString::number(random.generate64(), 36);
    v.fields[2] = QStringLiteral("Owner's code %1").arg(random.bounded(10000));
    v.fields[3] = QStringLiteral("https://%1.example/%2").arg(word.toLower()).arg(i);
    v.notes = QStringLiteral("Created for the benchmark.\nLine two of the notes for entry %1.").arg(i);
    v.isPrivate = random.bounded(10) == 0;
    return v;
}

int populate(addin::AddinState& state, int n) {
    QRandomGenerator random(20150131);
    bool ok = store::attempt(state.store, store::Code::VK212, [&] {
        auto host = state.store.components.createHost();
        host->setDTFormat(state.console.flags.dateFormat());
        store::Database db = store::openDataDb(state.store);
        // One transaction for the whole run: the rows are the statements InsertEntry executes.
        db.execute(QStringLiteral("BEGIN"));
        for (int i = 0; i < n; ++i) {
            const auto values = sampleEntry(i, random);
            db.execute(entries::insertStatement(entries::encodeEntry(
                *host, values, state.console.user.accountName(), entries::nowStamp(state.store))));
        }
        db.execute(QStringLiteral("COMMIT"));
        db.close();
    });
    if (!ok)
        return 1;
    std::printf("%d\n", n);
    return 0;
}

// What every operation pays before its work: an open of the site's data (a file, or a new connection to
// the server) and a first query; the security database's, as bench_open times it.
int openTimes(addin::AddinState& state, int n) {
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(n));
    bool ok = store::attempt(state.store, store::Code::VK212, [&] {
        ms.clear();
        for (int i = 0; i < n; ++i) {
            QElapsedTimer t;
            t.start();
            store::Database db = store::openSecurityDb(state.store);
            store::Recordset rs =
                db.openRecordset(QStringLiteral("Select KeyValue from vkKeys where Key = 'SysClose'"));
            rs.close();
            db.close();
            ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
    });
    if (!ok || ms.empty())
        return 1;
    std::sort(ms.begin(), ms.end());
    std::printf("open + first query, %d times: median %.3f ms, fastest %.3f, slowest %.3f\n", n,
                ms[ms.size() / 2], ms.front(), ms.back());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer timer;
    timer.start();
    const QStringList args = [&] {
        QStringList a;
        for (int i = 1; i < argc; ++i)
            a << QString::fromLocal8Bit(argv[i]);
        return a;
    }();
    if (args.size() < 2)
        return usage();
    const QString command = args[0];
    const QString site = QFileInfo(args[1]).absoluteFilePath();

    if (command == QStringLiteral("startup"))
        return vkbench::runStartup(argc, argv, site, timer);
    // The main window's list (BenchList.h).
    if (command == QStringLiteral("fill") && args.size() <= 3)
        return vkbench::runFill(argc, argv, site, args.value(2) == QStringLiteral("widget"), timer);
    if (command == QStringLiteral("filter") && args.size() == 3)
        return vkbench::runFilter(argc, argv, site, args[2], timer);

    QCoreApplication app(argc, argv);
    if (command == QStringLiteral("soak"))
        return vkbench::runSoak(args, timer);
    if (command == QStringLiteral("soak-worker"))
        return vkbench::runSoakWorker(args);
    vkbench::BenchPorts ports;
    automation::ComponentRegistry registry;
    // The console component serves the site: it uses the site's key.
    registry.setHostSite(site);
    store::Engine engine;
    addin::AddinState state(ports.ports(), registry, engine);
    vkbench::useSite(state, site);

    // show: the first display pays the process's start-up (the console component's plugin, its key and the
    // site's check value); the one timed is the next, as each click in the list is.
    if (command == QStringLiteral("show") && args.size() == 3) {
        QElapsedTimer first;
        first.start();
        entries::DetailsView warm;
        entries::ShowEntryDetails(state.store, args[2].toLongLong(), warm, state.selected);
        std::fprintf(stderr, "first display %.1f ms, ", static_cast<double>(first.nsecsElapsed()) / 1e6);
    }
    // The operation alone, apart from the process's start (plugins, key derivation).
    QElapsedTimer operation;
    operation.start();
    int rc = 0;
    if (command == QStringLiteral("populate") && args.size() == 3) {
        rc = populate(state, args[2].toInt());
    } else if (command == QStringLiteral("list") && args.size() <= 3) {
        entries::EntryListing listing;
        if (!entries::FillEntryList(state.store,
                                    args.size() == 3 ? args[2] : QStringLiteral(" ALL CATEGORIES"), listing,
                                    state.selected))
            rc = 1;
        std::printf("%lld\n", static_cast<long long>(listing.entries.size()));
    } else if (command == QStringLiteral("show") && args.size() == 3) {
        entries::DetailsView view;
        bool numeric = false;
        const qint64 key = args[2].toLongLong(&numeric);
        if (!numeric) {
            return usage();
        } else if (!entries::ShowEntryDetails(state.store, key, view, state.selected)) {
            rc = 1;
        } else if (!view.found) {
            std::fprintf(stderr, "no entry '%s'\n", qPrintable(args[2]));
            rc = 1;
        } else {
            std::printf("%s\n%s\n", qPrintable(view.header), qPrintable(view.categoryLine));
            for (std::size_t i = 0; i < view.values.size(); ++i)
                std::printf("%s %s\n", qPrintable(view.captions[i]), qPrintable(view.values[i]));
            std::printf("%s %s\n", qPrintable(view.lastChangeDate), qPrintable(view.lastChangeAccount));
        }
    } else if (command == QStringLiteral("scan") && args.size() == 3) {
        const auto count = entries::ScanEntries(state.store, args[2]);
        if (!count)
            rc = 1;
        std::printf("%d\n", count.value_or(0));
    } else if (command == QStringLiteral("health") && (args.size() == 2 || args.size() == 3)) {
        const int days = args.size() == 3 ? args[2].toInt() : health::DefaultMaxAgeDays;
        const auto report = health::ReadHealthReport(state.store, days);
        if (!report)
            rc = 1;
        std::printf("%d %lld\n", report ? report->checked : 0,
                    report ? static_cast<long long>(report->lines.size()) : 0LL);
    } else if (command == QStringLiteral("transfer") && args.size() == 4) {
        int moved = 0;
        if (!categories::TransferCategoryEntries(state.store, args[2], args[3], &moved))
            rc = 1;
        std::printf("%d\n", moved);
    } else if (command == QStringLiteral("import") && args.size() == 3) {
        // Reading and parsing the file are part of what a user waits for.
        exchange::SourceFile file;
        QString error;
        QList<exchange::SourceEntry> entries;
        if (!exchange::readSourceFile(args[2], file, &error) ||
            (!file.xml && !exchange::entriesFromCsv(file.table, exchange::guessMapping(file.table.header),
                                                    entries, &error))) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        if (file.xml)
            entries = file.entries;
        exchange::ImportOptions options;
        options.category = QStringLiteral("WEB SITE");
        options.perGroup = true;
        exchange::ImportOutcome outcome;
        const auto result = exchange::ImportEntries(state.store, {true, true, true}, entries, options, false,
                                                    args[2], outcome);
        if (result == exchange::ImportResult::Failed)
            rc = 1;
        std::printf("%d\n", outcome.imported);
    } else if (command == QStringLiteral("open") && (args.size() == 2 || args.size() == 3)) {
        rc = openTimes(state, args.size() == 3 ? std::max(1, args[2].toInt()) : 200);
    } else if (command == QStringLiteral("rebuild") && args.size() == 2) {
        if (!state.store.folders.dataServer.isEmpty()) {
            std::fprintf(stderr, "the site keeps its data on a server: there is no data file to rebuild\n");
            return 2;
        }
        const store::FileRescue rescue = store::salvageFile(
            engine, site, store::DataDbFile, QStringLiteral("zvkdfscX.mdb"), QDateTime::currentDateTime());
        for (const store::TableRescue& t : rescue.tables)
            if (t.table == QStringLiteral("PDF"))
                std::printf("%d\n", t.saved);
    } else {
        return usage();
    }
    std::fprintf(stderr, "operation %.1f ms, ", static_cast<double>(operation.nsecsElapsed()) / 1e6);
    vkbench::reportWallAndMemory(timer);
    return rc;
}
