/*
 * Tests file compaction and the repair paths that use it. Most tests build a site with addEntries,
 * which leaves freed space behind. Some steer work through the engine's fault hook, which is
 * called at named steps ("open", "query", "compact", "compact.progress", "close"). The hook can
 * count steps, record opened files, make a competing write from a second Engine, or throw to fail
 * the compaction. The fault VFS checks which files are opened, and with which modes. The crash and
 * concurrent-writer tests run the separate helper process, which crashes before a chosen change or
 * writes committed batches. Afterwards each test reads the rows back and runs an integrity check.
 */
#include "FaultVfs.h"
#include "SiteFixture.h"
#include "store/Compaction.h"
#include "store/Engine.h"
#include "store/FileModes.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QtTest>
#include <optional>
#include <sys/stat.h>

using namespace vk;
using namespace vk::store;
using namespace std::chrono_literals;

namespace {

// Each row carries a 2000-character PDF6, so the delete frees many pages for the compaction to
// reclaim. The inserts and the delete are one transaction. After the default call the tests expect
// 5 entries to remain.
void addEntries(test::SiteFixture& site, int n, int keep = 5) {
    Database db(site.engine, site.file(DataDbFile));
    db.execute(QStringLiteral("BEGIN"));
    for (int i = 0; i < n; ++i)
        db.execute(QStringLiteral("Insert into PDF (PDF1, PDF6, sCat) values ('entry %1', '%2', 'HOME')")
                       .arg(i)
                       .arg(QString(2000, QLatin1Char('n'))));
    db.execute(QStringLiteral("Delete * from PDF where pNum > %1").arg(keep));
    db.execute(QStringLiteral("COMMIT"));
}

// The first column of every entry, as a set.
QSet<QString> storedEntries(Engine& engine, const QString& file) {
    // A set, so comparisons ignore row order and duplicate labels collapse into one.
    Database db(engine, file);
    QSet<QString> names;
    for (Recordset rs = db.openRecordset(QStringLiteral("Select PDF1 from PDF")); !rs.eof(); rs.moveNext())
        names.insert(rs.field(0).toString());
    return names;
}

int entryCount(test::SiteFixture& site, const QString& folder) {
    return static_cast<int>(storedEntries(site.engine, joinPath(folder, DataDbFile)).size());
}

// Only the first row is read; a healthy file gives exactly "ok".
QString integrity(Engine& engine, const QString& file) {
    Database db(engine, file);
    Recordset rs = db.openRecordset(QStringLiteral("PRAGMA integrity_check"));
    return rs.field(0).toString();
}

// Records the folders of every file a piece of work opens.
QStringList opened(test::SiteFixture& site, const std::function<void()>& work) {
    // The hook is cleared once work returns, so later steps of the test record nothing. Each
    // detail is added as it is, so a file opened twice appears twice.
    QStringList files;
    site.engine.setFaultHook([&](const QString& step, const QString& detail) {
        if (step == QStringLiteral("open"))
            files << detail;
    });
    work();
    site.engine.setFaultHook({});
    return files;
}

// Another workstation's write, through a connection of its own: whether it was committed.
bool writeElsewhere(const QString& file, const QString& label) {
    // A separate Engine gives a connection of its own, as another workstation would have. Any
    // Failure, a refused lock included, counts as not committed.
    Engine other;
    try {
        // A write that has to wait for the compaction's lock gives up soon: both run on this thread.
        Engine::WaitScope wait(other, 50ms);
        Database db(other, file);
        db.execute(QStringLiteral("Insert into PDF (PDF1) values (%1)").arg(quoted(label)));
        db.close();
        return true;
    } catch (const Failure&) {
        return false;
    }
}

// VK_STORE_HELPER is the helper program's path, fixed at build time.
QString helper() {
    return QStringLiteral(VK_STORE_HELPER);
}

} // namespace

class CompactionTest : public QObject {
    Q_OBJECT

private slots:
    // Installed once for the whole run; later tests only reset its counters.
    void initTestCase() { test::faultvfs::install(); }

    // The file is set to owner read and write first, so the test can check that compaction keeps
    // exactly that mode. An unchanged folder listing shows that no extra file is left behind.
    void compactsInPlace() {
        test::SiteFixture site;
        addEntries(site, 400);
        const QString file = site.file(DataDbFile);
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const auto permissions = QFileInfo(file).permissions();
        const QStringList before = QDir(site.folder()).entryList(QDir::Files);
        const qint64 size = QFileInfo(file).size();
        CompactFile(site.engine, site.folder(), DataDbFile);
        QVERIFY(QFileInfo(file).size() < size);
        // Pages keep their size: the file is whole pages of 16 KiB.
        QCOMPARE(QFileInfo(file).size() % 16384, 0);
        QCOMPARE(QFileInfo(file).permissions(), permissions);
        QCOMPARE(QDir(site.folder()).entryList(QDir::Files), before);
        QCOMPARE(entryCount(site, site.folder()), 5);
        QCOMPARE(integrity(site.engine, file), QStringLiteral("ok"));
        {
            Database db(site.engine, file);
            QCOMPARE(db.openRecordset(QStringLiteral("PRAGMA page_size")).field(0).toInteger(), 16384);
        }
        // Opening with another password throws only on the first query, which shows that the
        // compacted file is still keyed as before.
        Database wrong(site.engine, file, QStringLiteral("MS Access;PWD=other"));
        QVERIFY_THROWS_EXCEPTION(Failure, wrong.execute(QStringLiteral("Select * from PDF")));
    }

    // Nothing but the file and its journal is ever opened: no temporary copy of the data lies anywhere,
    // and the journal, the only other file, has the database's own permissions.
    void noTemporaryCopy_data() {
        QTest::addColumn<int>("folderMode");
        QTest::newRow("private folder") << 0700;
        // 02770 sets the setgid bit, so files created in that folder may get a different mode than
        // in the private one; fileModeFor gives the mode expected for each folder.
        QTest::newRow("group-shared folder") << 02770;
    }
    void noTemporaryCopy() {
        QFETCH(int, folderMode);
        test::SiteFixture site;
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), static_cast<mode_t>(folderMode)) == 0);
        createDataDb(site.engine, dir.path());
        const QString file = joinPath(dir.path(), DataDbFile);
        {
            Database db(site.engine, file);
            for (int i = 0; i < 50; ++i)
                db.execute(QStringLiteral("Insert into PDF (PDF1, PDF6) values ('e%1', '%2')")
                               .arg(i)
                               .arg(QString(3000, QLatin1Char('x'))));
            db.execute(QStringLiteral("Delete * from PDF where pNum > 3"));
        }
        const mode_t mode = fileModeFor(dir.path());
        // Cleared only now, so the opens made while setting up the data are not counted.
        test::faultvfs::reset();
        CompactFile(site.engine, dir.path(), DataDbFile);
        const auto files = test::faultvfs::opened();
        QStringList names;
        for (const auto& f : files) {
            names << f.name;
            QCOMPARE(int(f.mode), int(mode));
        }
        names.removeDuplicates();
        // Duplicates are removed because the file and its journal open more than once; the first
        // opens must come in this order.
        QCOMPARE(names, (QStringList{file, file + QStringLiteral("-journal")}));
        // Of the 50 rows only pNum 1 to 3 survive the delete.
        QCOMPARE(storedEntries(site.engine, file).size(), 3);
    }

    // Another workstation writes at each step of a compaction: before and after the engine holds the
    // file the write goes through; while it rebuilds the file the write waits and is refused, and is
    // made again afterwards. A compaction that fails at that step leaves every row. No committed row is
    // ever lost.
    void aWriteElsewhereAtEveryStepIsKept_data() {
        // nth picks which time the step is reached, so "compact.progress" at 1 and at 4 test the
        // start and the middle of the rebuild.
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("nth");
        QTest::addColumn<bool>("writeGoesThrough");
        QTest::addColumn<bool>("compactionFails");
        for (bool fails : {false, true}) {
            const char* how = fails ? " then fail" : "";
            QTest::addRow("open%s", how) << "open" << 1 << true << fails;
            QTest::addRow("read schema%s", how) << "query" << 1 << true << fails;
            QTest::addRow("before rebuild%s", how) << "compact" << 1 << true << fails;
            QTest::addRow("rebuild starts%s", how) << "compact.progress" << 1 << false << fails;
            QTest::addRow("rebuild goes on%s", how) << "compact.progress" << 4 << false << fails;
            QTest::addRow("close%s", how) << "close" << 1 << true << fails;
        }
    }
    void aWriteElsewhereAtEveryStepIsKept() {
        QFETCH(QString, step);
        QFETCH(int, nth);
        QFETCH(bool, writeGoesThrough);
        QFETCH(bool, compactionFails);
        test::SiteFixture site;
        addEntries(site, 300, 150);
        const QString file = site.file(DataDbFile);
        const QSet<QString> before = storedEntries(site.engine, file);
        int seen = 0;
        bool committed = false;
        site.engine.setFaultHook([&](const QString& s, const QString&) {
            // seen keeps counting after the hook has fired, so it fires once, on the nth time the
            // step is reached.
            if (s != step || ++seen != nth)
                return;
            committed = writeElsewhere(file, QStringLiteral("injected"));
            if (compactionFails)
                throw Failure(QStringLiteral("Injected"), 3146, QStringLiteral("failed at ") + s);
        });
        bool compacted = true;
        try {
            CompactFile(site.engine, site.folder(), DataDbFile);
        } catch (const Failure&) {
            compacted = false;
        }
        site.engine.setFaultHook({});
        // Checked first: if the step were never reached, committed would stay false and would look
        // like a refused write.
        QVERIFY2(seen >= nth, "the step was not reached");
        QCOMPARE(compacted, !compactionFails);
        QCOMPARE(committed, writeGoesThrough);
        // A refused write is made again once the compaction is over, so the expected set always
        // holds "injected" exactly once.
        if (!committed)
            QVERIFY(writeElsewhere(file, QStringLiteral("injected")));
        QSet<QString> expected = before;
        expected.insert(QStringLiteral("injected"));
        QCOMPARE(storedEntries(site.engine, file), expected);
        QCOMPARE(integrity(site.engine, file), QStringLiteral("ok"));
    }

    // A workstation in the middle of a read or of a write holds the file: the compaction fails soon,
    // and what that workstation was doing goes through.
    void aFileHeldElsewhereIsNotCompacted_data() {
        QTest::addColumn<bool>("writing");
        QTest::newRow("reading") << false;
        QTest::newRow("writing") << true;
    }
    void aFileHeldElsewhereIsNotCompacted() {
        QFETCH(bool, writing);
        test::SiteFixture site;
        // A retry limit above one shows that the counts below do not grow with retries.
        site.state->store.retryLimit = 5;
        addEntries(site, 40);
        const QString file = site.file(DataDbFile);
        Engine other;
        // The holder uses a different Engine. In the writing case, BEGIN IMMEDIATE and an
        // uncommitted insert keep its write transaction open; in the reading case, an unfinished
        // recordset keeps its read open.
        Database holder(other, file);
        std::optional<Recordset> reading;
        if (writing) {
            holder.execute(QStringLiteral("BEGIN IMMEDIATE"));
            holder.execute(QStringLiteral("Insert into PDF (PDF1) values ('held')"));
        } else {
            reading.emplace(holder.openRecordset(QStringLiteral("Select PDF1 from PDF")));
            QVERIFY(!reading->eof());
        }
        // Counts how many times any of the three calls reached the compaction step.
        int waits = 0;
        site.engine.setFaultHook([&](const QString& step, const QString&) {
            if (step == QStringLiteral("compact"))
                ++waits;
        });
        {
            // A short wait is enough to tell; each of the three waits on its own.
            Engine::WaitScope quick(site.engine, 100ms);
            QVERIFY_THROWS_EXCEPTION(Failure, CompactFile(site.engine, site.folder(), DataDbFile));
        }
        {
            Engine::WaitScope quick(site.engine, 100ms);
            // RRP reports the refusal as 0 rather than by throwing.
            QCOMPARE(RRP(site.state->store), qint16(0));
        }
        {
            Engine::WaitScope quick(site.engine, 100ms);
            QVERIFY(!RepairDatabases(site.state->store, QStringLiteral("$APP"), false));
        }
        site.engine.setFaultHook({});
        // The data file stopped each of them; the repair compacted the paths file before it, once,
        // whatever the retry limit.
        QCOMPARE(waits, 1 + 1 + 2);
        // Of the three calls only the repair shows a message, and only once.
        QCOMPARE(site.ports.messageBox.shown.size(), 1);
        QCOMPARE(site.ports.messageBox.shown.first().title, QStringLiteral("VK210 : Repair Failed"));
        QVERIFY2(site.state->store.lastError.contains(QStringLiteral("in use elsewhere")),
                 qPrintable(site.state->store.lastError));
        // Releasing the holder lets the same compaction succeed; the committed 'held' row makes 6
        // entries instead of 5.
        if (writing)
            holder.execute(QStringLiteral("COMMIT"));
        reading.reset();
        holder.close();
        CompactFile(site.engine, site.folder(), DataDbFile);
        QCOMPARE(entryCount(site, site.folder()), writing ? 6 : 5);
    }

    // A crash just before any one change the compaction makes to the file or its journal leaves a file
    // that opens with every row (the journal puts back what the crash interrupted).
    void aCrashAtAnyMomentKeepsEveryRow() {
        test::SiteFixture site;
        addEntries(site, 60, 20);
        const QString file = site.file(DataDbFile);
        const QSet<QString> rows = storedEntries(site.engine, file);
        // The untouched bytes are kept, so each crash run starts from the same file.
        QFile original(file);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        original.close();

        // A run that times out or ends abnormally gives -1; otherwise it gives the exit code and
        // stdout.
        auto run = [&](int n) {
            QProcess p;
            p.start(helper(), {QStringLiteral("compact"), site.folder(), DataDbFile, QString::number(n)});
            if (!p.waitForFinished(30000))
                return std::pair<int, QByteArray>(-1, {});
            return std::pair<int, QByteArray>(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                                              p.readAllStandardOutput());
        };
        const auto [code, out] = run(0);
        QCOMPARE(code, 0);
        // With n = 0 the helper prints "changes COUNT"; for "changes 12" the second word gives 12.
        const int changes = out.trimmed().split(' ').value(1).toInt();
        QVERIFY2(changes > 3, out.constData());

        int interrupted = 0;
        // One run per change: with 12 changes the helper crashes once before each of changes 1 to
        // 12, every run from the restored bytes.
        for (int n = 1; n <= changes; ++n) {
            QFile restore(file);
            QVERIFY(restore.open(QIODevice::WriteOnly | QIODevice::Truncate));
            restore.write(bytes);
            restore.close();
            const auto [crashed, ignored] = run(n);
            // 77 is the exit code of the fault layer's crash, so any other code means the crash
            // did not happen where expected.
            QCOMPARE(crashed, 77);
            // A journal with content: the crash came while the file itself was being rewritten.
            if (QFileInfo(file + QStringLiteral("-journal")).size() > 0)
                ++interrupted;
            // Opening the file through the engine lets it roll back from the journal before the
            // rows are read.
            QCOMPARE(storedEntries(site.engine, file), rows);
            QCOMPARE(integrity(site.engine, file), QStringLiteral("ok"));
        }
        // At least one crash must have come mid-rewrite, or the journal rollback was never
        // exercised.
        QVERIFY(interrupted > 0);
    }

    // Another process adds entries in small committed batches while this one compacts the same site
    // again and again: every row the writer saw committed is there at the end.
    void compactionsWhileAnotherProcessWrites() {
        test::SiteFixture site;
        addEntries(site, 100);
        const QString file = site.file(DataDbFile);
        QProcess writer;
        // 150 batches of 5 rows, each labelled w-BATCH-ROW.
        writer.start(helper(), {QStringLiteral("write"), file, QStringLiteral("150"), QStringLiteral("5"),
                                QStringLiteral("w")});
        QVERIFY(writer.waitForStarted());
        int compacted = 0;
        int refused = 0;
        // Compacts until the writer ends, or at most 2000 times. Each try counts as done when RRP
        // returns 1 and as refused otherwise, and the 1 ms wait keeps the writer's output drained.
        for (int i = 0; i < 2000 && writer.state() != QProcess::NotRunning; ++i) {
            if (RRP(site.state->store) == 1)
                ++compacted;
            else
                ++refused;
            writer.waitForFinished(1);
        }
        if (writer.state() != QProcess::NotRunning)
            QVERIFY(writer.waitForFinished(60000));
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer.exitCode(), 0);
        QSet<QString> committed;
        // mid(10) drops "committed " and keeps the label, so "committed w-3-2" gives "w-3-2".
        for (const QByteArray& line : writer.readAllStandardOutput().split('\n'))
            if (line.startsWith("committed "))
                committed.insert(QString::fromUtf8(line.mid(10)));
        QCOMPARE(committed.size(), 150 * 5);
        QVERIFY2(compacted > 0, qPrintable(QStringLiteral("refused %1").arg(refused)));
        const QSet<QString> stored = storedEntries(site.engine, file);
        // Every label the writer saw committed must be stored; the subtraction leaves any that
        // were lost.
        QCOMPARE(QSet<QString>(committed).subtract(stored), QSet<QString>());
        // 5 rows kept by addEntries plus 750 written, so nothing was added twice.
        QCOMPARE(stored.size(), 5 + 150 * 5);
        QCOMPARE(integrity(site.engine, file), QStringLiteral("ok"));
        qInfo("%d compactions while the writer ran, %d refused", compacted, refused);
    }

    void aMissingFileFails() {
        test::SiteFixture site;
        QVERIFY_THROWS_EXCEPTION(Failure,
                                 CompactFile(site.engine, site.folder(), QStringLiteral("none.mdb")));
        // A failed compaction must not create the file it was asked to compact.
        QVERIFY(!QFile::exists(site.file(QStringLiteral("none.mdb"))));
    }

    // With ActivePT pointing at another folder, RRP compacts the data and security files there and
    // the paths file in the site folder, and shows no message when all succeed.
    void rrpWithoutSite() {
        test::SiteFixture site;
        QTemporaryDir data;
        createDataDb(site.engine, data.path());
        createSecurityDb(site.engine, data.path());
        {
            Database db(site.engine, site.file(PathsDbFile));
            db.execute(QStringLiteral("Update sysPaths set ActivePT = %1").arg(quoted(data.path())));
        }
        QStringList files;
        files = opened(site, [&] { QCOMPARE(RRP(site.state->store), qint16(1)); });
        QVERIFY(files.contains(joinPath(data.path(), DataDbFile)));
        QVERIFY(files.contains(joinPath(data.path(), SecurityDbFile)));
        QVERIFY(files.contains(site.file(PathsDbFile)));
        QVERIFY(site.ports.messageBox.shown.isEmpty());
    }

    void rrpWithSiteCompactsAllThreeInTheSite() {
        test::SiteFixture site;
        QTemporaryDir siteDir;
        createDeliveredDatabases(site.engine, siteDir.path());
        // paths.item[8] set to the folder with the delivered databases makes RRP take all three
        // files from there and skip the site's own paths file.
        site.state->console.paths.item[8] = siteDir.path();
        const QStringList files = opened(site, [&] { QCOMPARE(RRP(site.state->store), qint16(1)); });
        for (const QString& f : {DataDbFile, SecurityDbFile, PathsDbFile})
            QVERIFY2(files.contains(joinPath(siteDir.path(), f)), qPrintable(f));
        QVERIFY(!files.contains(site.file(PathsDbFile)));
    }

    void rrpFailures_data() {
        QTest::addColumn<QString>("missing");
        QTest::newRow("paths database unreadable") << PathsDbFile;
        QTest::newRow("data database missing") << DataDbFile;
        QTest::newRow("security database missing") << SecurityDbFile;
    }
    // Removing any one of the three files makes RRP return 0 without a message box or a host line.
    void rrpFailures() {
        QFETCH(QString, missing);
        test::SiteFixture site;
        QVERIFY(QFile::remove(site.file(missing)));
        QCOMPARE(RRP(site.state->store), qint16(0));
        QVERIFY(site.ports.messageBox.shown.isEmpty());
        QVERIFY(site.host->lines.isEmpty());
    }

    void repairButton_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("siteMode");
        QTest::addColumn<bool>("separateData");
        // "$app" in lower case still selects the application folder; "@data" is replaced below
        // with the temporary folder's path.
        QTest::newRow("token in lower case") << "$app" << false << false;
        QTest::newRow("active folder elsewhere") << "@data" << false << true;
        QTest::newRow("site mode") << "@data" << true << true;
    }
    void repairButton() {
        QFETCH(QString, box);
        QFETCH(bool, siteMode);
        QFETCH(bool, separateData);
        test::SiteFixture site;
        QTemporaryDir data;
        createDeliveredDatabases(site.engine, data.path());
        box.replace(QStringLiteral("@data"), data.path());
        const QStringList files =
            opened(site, [&] { QVERIFY(RepairDatabases(site.state->store, box, siteMode)); });
        // The data and security files follow the box's folder; the paths file is taken from that
        // folder only in site mode.
        const QString dataFolder = separateData ? data.path() : site.folder();
        const QString pathsFolder = siteMode ? data.path() : site.folder();
        QVERIFY(files.contains(joinPath(pathsFolder, PathsDbFile)));
        QVERIFY(files.contains(joinPath(dataFolder, DataDbFile)));
        QVERIFY(files.contains(joinPath(dataFolder, SecurityDbFile)));
        QCOMPARE(site.host->lines, QStringList{QStringLiteral("jsmith|Repaired Databases. (Vorakeep)")});
        // The success message is the administration screen's to show.
        QVERIFY(site.ports.messageBox.shown.isEmpty());
    }

    // With the security file removed the repair fails once; a retry limit of 5 must not make it
    // report or compact again.
    void repairButtonFailureIsReportedOnce() {
        test::SiteFixture site;
        site.state->store.retryLimit = 5;
        QVERIFY(QFile::remove(site.file(SecurityDbFile)));
        const QStringList files = opened(
            site, [&] { QVERIFY(!RepairDatabases(site.state->store, QStringLiteral("$APP"), false)); });
        // The paths database was checked and compacted once (two opens): no second round.
        QCOMPARE(files.count(site.file(PathsDbFile)), 2);
        QCOMPARE(site.host->lines,
                 QStringList{QStringLiteral("jsmith|ERROR: VK210 : Repair Failed (Vorakeep)")});
        QCOMPARE(site.ports.messageBox.shown.size(), 1);
        QCOMPARE(site.ports.messageBox.shown.first().title, QStringLiteral("VK210 : Repair Failed"));
        QVERIFY(site.ports.messageBox.shown.first().text.startsWith(
            QStringLiteral("Could not repair databases.\r\n(")));
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(CompactionTest)
#include "tst_compaction.moc"
