// A second process for the compaction tests: another workstation that writes entries in small committed
// batches, or one that crashes in the middle of compacting a file.
//
//   vk-store-helper write FILE BATCHES ROWS TAG   prints "committed LABEL" for every row once committed
//   vk-store-helper compact FOLDER FILE N         crashes (exit 77) before the N-th file change of the
//                                                 compaction; with N = 0 prints "changes COUNT"

#include "FaultVfs.h"
#include "store/Compaction.h"
#include "store/Engine.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <chrono>
#include <cstdio>

using namespace vk;
using namespace vk::store;

namespace {

constexpr int BatchAttempts = 100;

int write(const QString& file, int batches, int rows, const QString& tag) {
    Engine engine;
    for (int b = 0; b < batches; ++b) {
        QStringList labels;
        for (int r = 0; r < rows; ++r)
            labels << QStringLiteral("%1-%2-%3").arg(tag).arg(b).arg(r);
        bool committed = false;
        for (int a = 0; a < BatchAttempts && !committed; ++a) {
            try {
                Engine::WaitScope wait(engine, std::chrono::milliseconds(2000));
                Database db(engine, file);
                db.execute(QStringLiteral("BEGIN IMMEDIATE"));
                for (const QString& label : labels)
                    db.execute(QStringLiteral("Insert into PDF (PDF1, sCat) values (%1, 'HOME')")
                                   .arg(quoted(label)));
                db.execute(QStringLiteral("COMMIT"));
                db.close();
                committed = true;
            } catch (const Failure& f) {
                // Not committed: closing the connection rolled the batch back. Try it again.
                std::fprintf(stderr, "batch %d: %s\n", b, f.what());
            }
        }
        if (!committed)
            return 1;
        for (const QString& label : labels)
            std::printf("committed %s\n", qPrintable(label));
        std::fflush(stdout);
        QThread::msleep(1);
    }
    return 0;
}

int compact(const QString& folder, const QString& file, int n) {
    test::faultvfs::install();
    Engine engine;
    // The key is derived before counting: only the compaction's own changes count.
    Database(engine, joinPath(folder, file)).close();
    test::faultvfs::crashAt(n);
    CompactFile(engine, folder, file);
    std::printf("changes %d\n", test::faultvfs::changes());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    try {
        if (args.size() == 6 && args[1] == QStringLiteral("write"))
            return write(args[2], args[3].toInt(), args[4].toInt(), args[5]);
        if (args.size() == 5 && args[1] == QStringLiteral("compact"))
            return compact(args[2], args[3], args[4].toInt());
    } catch (const Failure& f) {
        std::fprintf(stderr, "vk-store-helper: %s\n", f.what());
        return 1;
    }
    std::fprintf(stderr, "usage: vk-store-helper write FILE BATCHES ROWS TAG | compact FOLDER FILE N\n");
    return 2;
}
