/*
 * Runs a soak test of one site from several processes at once. The parent run seeds shared
 * entries, starts the same executable once per workstation as a soak-worker, waits for them all,
 * then reads their journals back. Each worker picks random operations (list, add, edit, attach,
 * delete, transfer, backup, repair or compaction) through the add-in's own storage calls and
 * writes one JSON line per operation, timed and noted. The parent then reads what the site holds
 * at the end, checks every file, gives events and final state to soak::check, and writes the
 * findings and the final state into the journal folder.
 */
#include "Soak.h"

#include "BenchPorts.h"
#include "BenchSite.h"
#include "SoakCheck.h"
#include "SoakSaves.h"

#include "addin/AddinState.h"
#include "admin/BackupRestore.h"
#include "attachments/AttachmentStore.h"
#include "automation/ComponentRegistry.h"
#include "categories/CategoryStore.h"
#include "entries/EntryRecord.h"
#include "entries/EntryStore.h"
#include "store/Compaction.h"
#include "store/Engine.h"
#include "store/Repair.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <memory>

namespace vkbench {

namespace {

using namespace vk;
using soak::Event;

// The longest pause between two operations, and while a user "types" in a screen that is open: short,
// so that the workers' operations overlap.
constexpr int MaxPauseMs = 20;
constexpr int MaxThinkMs = 20;
const QString AllCategories = QStringLiteral(" ALL CATEGORIES");
// A folder inside the site; runSoak removes it and makes it again, so each run's journals replace
// the previous run's.
const QString JournalFolder = QStringLiteral("soak-journal");

// Four names used by adds, by the seeds (seed i takes name i % 4) and by transfers, which need at
// least two to pick a target that differs from the source.
const QStringList& presetCategories() {
    static const QStringList names = {QStringLiteral("CREDIT CARD"), QStringLiteral("EQUIPMENT"),
                                      QStringLiteral("HOME"), QStringLiteral("WEB SITE")};
    return names;
}

// Keeps what the operations show, for the journal, and answers every question with its default.
class NotingMessageBox final : public platform::MessageBox {
public:
    // Flattens CRLF to a space so a note stays on one journal line, and returns the answer it was
    // given, so every question takes its default without anyone there.
    platform::Answer show(const QString& text, const QString& title, platform::Icon, platform::Buttons,
                          platform::Answer answer) override {
        m_seen << title + QStringLiteral(": ") +
                      QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        return answer;
    }
    // Joins everything noted since the last call with " | " and empties the list, so each note
    // holds only the messages of one operation or one seed insert.
    QString take() {
        QString all = m_seen.join(QStringLiteral(" | "));
        m_seen.clear();
        return all;
    }

private:
    QStringList m_seen;
};

// One worker's context: the benchmark's ports with the noting box, signed in at the site.
struct Workstation {
    // The members are declared before state, so ports, box, registry and engine exist when state
    // is built from them; withMessageBox swaps the noting box in for the standard-error one.
    explicit Workstation(const QString& site)
        : registry(), state(ports.ports().withMessageBox(box), registry, engine) {
        registry.setHostSite(site);
        useSite(state, site);
    }
    BenchPorts ports;
    NotingMessageBox box;
    automation::ComponentRegistry registry;
    store::Engine engine;
    addin::AddinState state;
};

// Truncates on open; a file that cannot be opened shows as !isOpen, which both callers turn into
// exit code 2.
class Journal {
public:
    explicit Journal(const QString& path) : m_file(path) {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
    bool isOpen() const { return m_file.isOpen(); }
    // One line per operation, flushed at once: a worker that is killed leaves every finished operation.
    void write(const Event& e) {
        // Compact JSON holds no line break, so each event is one line, which is how runSoak reads
        // the journals back.
        m_file.write(QJsonDocument(soak::toJson(e)).toJson(QJsonDocument::Compact) + '\n');
        m_file.flush();
    }

private:
    QFile m_file;
};

// Runs one storage call and keeps the longest call of the operation.
template <typename F> auto timed(Event& e, F&& call) {
    QElapsedTimer t;
    t.start();
    auto r = call();
    e.ms = std::max(e.ms, static_cast<double>(t.nsecsElapsed()) / 1e6);
    return r;
}

// ConflictDeleted is journaled as a plain conflict; Failed, and any value the switch does not
// list, ends as Failed after it.
QString outcomeText(soak::EditOutcome o) {
    switch (o) {
    case soak::EditOutcome::Saved:
        return soak::result::Saved;
    case soak::EditOutcome::Conflict:
    case soak::EditOutcome::ConflictDeleted:
        return soak::result::Conflict;
    case soak::EditOutcome::Gone:
        return soak::result::Gone;
    case soak::EditOutcome::Duplicate:
        return soak::result::Duplicate;
    case soak::EditOutcome::Failed:
        break;
    }
    return soak::result::Failed;
}

// Only Saved and Duplicate keep their own result; every other save result is journaled as failed.
QString addResultText(entries::SaveResult r) {
    switch (r) {
    case entries::SaveResult::Saved:
        return soak::result::Saved;
    case entries::SaveResult::Duplicate:
        return soak::result::Duplicate;
    default:
        return soak::result::Failed;
    }
}

// The token goes in fields[1], the value the final state reads back as each entry's token; edits
// overwrite that same field with their own token.
entries::EntryValues newEntry(const QString& description, const QString& token, const QString& category) {
    entries::EntryValues v;
    v.description = description;
    v.category = category;
    v.fields[0] = QStringLiteral("soak.user");
    v.fields[1] = token;
    v.fields[3] = QStringLiteral("https://soak.example/") + token;
    v.notes = QStringLiteral("Made by the soak run.");
    return v;
}

// The worker's choices and what it knows of the site: the keys of the last list it read, plus its own
// adds; the shared entries every worker starts from stay preferred while they last, so that workers meet.
class Worker {
public:
    // The seed is cut to 32 bits for the generator; both key lists start as the shared seed keys.
    Worker(const QString& site, int id, quint64 seed, const QList<qint64>& shared)
        : m_site(site), m_id(id), m_random(static_cast<quint32>(seed)), m_ws(site), m_known(shared),
          m_shared(shared) {}

    // The draw from 0 to 99 gives list 8%, add 17%, edit 35%, attach 14%, delete 8%, transfer 6%,
    // backup 6% and compact 6%; a pick of 30, say, edits. With no known keys it always lists, so
    // chooseKey and remove never index an empty list.
    Event run(int seq) {
        Event e;
        e.worker = m_id;
        e.seq = seq;
        const int pick = static_cast<int>(m_random.bounded(100));
        if (pick < 8 || m_known.isEmpty())
            list(e);
        else if (pick < 25)
            add(e);
        else if (pick < 60)
            edit(e);
        else if (pick < 74)
            attach(e);
        else if (pick < 82)
            remove(e);
        else if (pick < 88)
            transfer(e);
        else if (pick < 94)
            backup(e);
        else
            compact(e);
        // Messages the operation raised are appended to any note it wrote itself.
        const QString shown = m_ws.box.take();
        if (!shown.isEmpty())
            e.note = e.note.isEmpty() ? shown : e.note + QStringLiteral(" | ") + shown;
        return e;
    }

    // bounded(maxMs + 1) yields 0 to maxMs inclusive, so a limit of 20 sleeps 0 to 20 ms.
    void pause(int maxMs) { QThread::msleep(m_random.bounded(maxMs + 1)); }

private:
    store::StoreContext& ctx() { return m_ws.state.store; }

    // An entry to open: one of the shared ones half of the time, else any known one.
    qint64 chooseKey() {
        // Known is not empty here, since run only calls edit and attach after that check.
        if (!m_shared.isEmpty() && m_random.bounded(2) == 0)
            return m_shared[m_random.bounded(m_shared.size())];
        return m_known[m_random.bounded(m_known.size())];
    }
    // Dropped from both lists so an entry found gone or deleted is not chosen again until a list
    // brings it back.
    void forget(qint64 key) {
        m_known.removeAll(key);
        m_shared.removeAll(key);
    }

    // Replaces the known keys with the whole listing, other workers' adds included, and keeps only
    // those shared keys still listed.
    void list(Event& e) {
        e.op = soak::op::List;
        entries::EntryListing listing;
        const bool ok = timed(
            e, [&] { return entries::FillEntryList(ctx(), AllCategories, listing, m_ws.state.selected); });
        e.result = ok ? soak::result::Ok : soak::result::Failed;
        if (!ok)
            return;
        QList<qint64> keys;
        for (const auto& item : listing.entries)
            keys << item.key;
        m_known = keys;
        QList<qint64> shared;
        for (qint64 k : std::as_const(m_shared))
            if (keys.contains(k))
                shared << k;
        m_shared = shared;
        e.note = QStringLiteral("%1 listed").arg(keys.size());
    }

    void add(Event& e) {
        e.op = soak::op::Add;
        // A token unique across the run, such as w3.a17 for worker 3's operation 17.
        e.token = QStringLiteral("w%1.a%2").arg(m_id).arg(e.seq);
        const auto values = newEntry(QStringLiteral("SOAK W%1 ADD %2").arg(m_id).arg(e.seq), e.token,
                                     presetCategories()[m_random.bounded(presetCategories().size())]);
        qint64 key = 0;
        const auto r = timed(e, [&] { return entries::InsertEntry(ctx(), values, &key); });
        e.result = addResultText(r);
        // Only a saved key becomes known; a duplicate or failure leaves the lists as they were.
        if (r == entries::SaveResult::Saved) {
            e.key = key;
            m_known << key;
        }
    }

    // The editor: open the entry, type for a moment, save a new value over what was opened.
    void edit(Event& e) {
        e.op = soak::op::Edit;
        e.key = chooseKey();
        std::optional<entries::EditableEntry> opened;
        // A false return is a failed read; a true one with nothing opened means the entry no
        // longer exists.
        if (!timed(e, [&] { return entries::ReadEntryForEdit(ctx(), e.key, opened); })) {
            e.result = soak::result::Failed;
            return;
        }
        if (!opened) {
            e.result = soak::result::Gone;
            forget(e.key);
            return;
        }
        // The token read at opening is journaled beside the new one written over it.
        e.base = opened->fields[1];
        e.token = QStringLiteral("w%1.e%2").arg(m_id).arg(e.seq);
        entries::EntryValues values;
        values.description = opened->description;
        values.fields = opened->fields;
        values.fields[1] = e.token;
        values.notes = opened->notes;
        values.category = opened->category;
        // Private unless the opened availability counts as public, so the saved entry keeps its
        // visibility.
        values.isPrivate = !entries::isPublic(opened->availability);
        // The pause between opening and saving leaves time for another worker to change or delete
        // the same entry.
        pause(MaxThinkMs);
        QString said;
        const auto outcome =
            timed(e, [&] { return soak::saveOpenedEntry(ctx(), e.key, *opened, values, said); });
        e.result = outcomeText(outcome);
        e.note = said;
        // Both outcomes mean the entry is no longer stored, so it leaves this worker's lists.
        if (outcome == soak::EditOutcome::Gone || outcome == soak::EditOutcome::ConflictDeleted)
            forget(e.key);
    }

    // The attachments screen: read the entry's list, add one file, save the list over the one opened.
    void attach(Event& e) {
        e.op = soak::op::Attach;
        e.key = chooseKey();
        QList<attachments::Attachment> list;
        if (!timed(e, [&] { return attachments::ReadAttachments(ctx(), e.key, list); })) {
            e.result = soak::result::Failed;
            return;
        }
        attachments::Attachment a;
        a.name = attachments::storedName(QStringLiteral("w%1 file %2").arg(m_id).arg(e.seq));
        a.path = QStringLiteral("/srv/team/soak/w%1-%2.pdf").arg(m_id).arg(e.seq);
        a.icon = attachments::iconFor(a.path);
        // A copy of the list as read, taken before the new file is appended, so the save gets both
        // the opened list and the new one.
        const QList<attachments::Attachment> opened = list;
        list << a;
        e.name = a.name;
        pause(MaxThinkMs);
        const auto outcome =
            timed(e, [&] { return soak::saveOpenedAttachments(ctx(), e.key, opened, list); });
        // A save is journaled as Ok here; the other outcomes share the edit's wording.
        e.result = outcome == soak::EditOutcome::Saved ? soak::result::Ok : outcomeText(outcome);
    }

    void remove(Event& e) {
        e.op = soak::op::Delete;
        // Delete picks among known keys only, without the bias toward shared entries.
        e.key = m_known[m_random.bounded(m_known.size())];
        const bool ok = timed(e, [&] { return entries::DeleteEntry(ctx(), e.key); });
        e.result = ok ? soak::result::Ok : soak::result::Failed;
        if (ok)
            forget(e.key);
    }

    void transfer(Event& e) {
        e.op = soak::op::Transfer;
        const auto& names = presetCategories();
        const int count = static_cast<int>(names.size());
        const int from = static_cast<int>(m_random.bounded(count));
        // With r from 0 to count - 2 the target never equals the source: count 4, from 3, r 2
        // gives (3 + 1 + 2) % 4 = 2.
        const int to = (from + 1 + static_cast<int>(m_random.bounded(count - 1))) % count;
        int moved = 0;
        const bool ok = timed(
            e, [&] { return categories::TransferCategoryEntries(ctx(), names[from], names[to], &moved); });
        e.result = ok ? soak::result::Ok : soak::result::Failed;
        // Records how many entries the transfer moved and between which names.
        e.note = QStringLiteral("%1 moved from %2 to %3").arg(moved).arg(names[from], names[to]);
    }

    void backup(Event& e) {
        e.op = soak::op::Backup;
        const bool ok =
            timed(e, [&] { return admin::BackupDatabase(ctx(), admin::backupFilesFor(m_site, m_site)); });
        e.result = ok ? soak::result::Ok : soak::result::Failed;
    }

    // The administration screen's repair button on the site's folder; on a site whose data lies on a
    // server, the console's compaction, which vacuums the server's tables and compacts the paths file.
    void compact(Event& e) {
        e.op = soak::op::Compact;
        // A non-empty data server selects the server path; it counts as success only when the call
        // returns 1.
        if (!ctx().folders.dataServer.isEmpty()) {
            const bool compacted = timed(e, [&] { return store::RRP(ctx()) == 1; });
            e.result = compacted ? soak::result::Ok : soak::result::Failed;
            return;
        }
        QList<store::FileRescue> rescued;
        // Any rescued file turns the result into Rebuilt, whatever the call returned.
        const bool ok = timed(e, [&] { return store::RepairDatabases(ctx(), m_site, true, &rescued); });
        e.result = ok ? soak::result::Ok : soak::result::Failed;
        // Every file is sound throughout the run: a rebuild means a sound file was judged damaged.
        if (!rescued.isEmpty()) {
            e.result = soak::result::Rebuilt;
            for (const auto& r : rescued)
                e.note += store::describeRescue(r).replace(QStringLiteral("\r\n"), QStringLiteral(" ")) +
                          QLatin1Char(' ');
        }
    }

    QString m_site;
    int m_id;
    QRandomGenerator m_random;
    Workstation m_ws;
    QList<qint64> m_known;
    QList<qint64> m_shared;
};

// Journal 0 holds the seed inserts; journals 1 to N belong to the workers.
QString journalPath(const QString& folder, int worker) {
    return QDir(folder).filePath(QStringLiteral("w%1.jsonl").arg(worker));
}

// Skipping empty parts turns an empty argument into no keys; a part that is not a number becomes
// 0.
QList<qint64> keysFromText(const QString& text) {
    QList<qint64> keys;
    for (const QString& k : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        keys << k.toLongLong();
    return keys;
}

// The site as it is stored at the end, read through the same operations the screens use.
soak::FinalState readFinalState(Workstation& ws, const QString& site, QStringList& problems) {
    soak::FinalState final;
    store::StoreContext& ctx = ws.state.store;
    entries::EntryListing listing;
    if (!entries::FillEntryList(ctx, AllCategories, listing, ws.state.selected))
        problems << QStringLiteral("the final entry list could not be read: ") + ws.box.take();
    if (listing.unreadable > 0)
        problems << QStringLiteral("%1 entries cannot be read").arg(listing.unreadable);
    for (const auto& item : std::as_const(listing.entries)) {
        std::optional<entries::EditableEntry> entry;
        if (!entries::ReadEntryForEdit(ctx, item.key, entry) || !entry) {
            problems << QStringLiteral("entry %1 is listed but cannot be opened").arg(item.key);
            continue;
        }
        soak::FinalEntry fe;
        fe.token = entry->fields[1];
        QList<attachments::Attachment> list;
        if (!attachments::ReadAttachments(ctx, item.key, list))
            problems << QStringLiteral("the attachments of entry %1 cannot be read").arg(item.key);
        for (const auto& a : std::as_const(list))
            fe.attachments << a.name;
        final.entries.insert(item.key, fe);
    }
    // A site on a server keeps only its paths database in the folder (and the backup, once one is made).
    QStringList files = {store::PathsDbFile};
    if (ctx.folders.dataServer.isEmpty())
        files << store::DataDbFile << store::SecurityDbFile;
    // The backup is checked only once one exists.
    if (QFileInfo::exists(QDir(site).filePath(QStringLiteral("zvkdfsc.bak"))))
        files << QStringLiteral("zvkdfsc.bak");
    for (const QString& name : files) {
        const QString path = store::joinPath(site, name);
        // Any verdict other than "ok" counts as damage; a file that throws is noted and the loop
        // goes on to the rest.
        try {
            const QString verdict = store::quickCheck(ws.engine, path);
            if (verdict != QStringLiteral("ok"))
                final.damagedFiles << name + QStringLiteral(": ") + verdict;
        } catch (const std::exception& ex) {
            final.damagedFiles << name + QStringLiteral(": cannot be opened: ") +
                                      QString::fromUtf8(ex.what());
        } catch (...) {
            final.damagedFiles << name + QStringLiteral(": cannot be opened");
        }
    }
    return final;
}

// The final state beside the journals, one entry a line, for a look at what the checks judged.
void writeFinalState(const QString& path, const soak::FinalState& final) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QList<qint64> keys = final.entries.keys();
    std::sort(keys.begin(), keys.end());
    for (qint64 key : keys) {
        const soak::FinalEntry& e = final.entries.value(key);
        const QJsonObject o{{QStringLiteral("key"), key},
                            {QStringLiteral("token"), e.token},
                            {QStringLiteral("attachments"), QJsonArray::fromStringList(e.attachments)}};
        out.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    }
}

// Exit code 2 marks bad arguments, as it does an unusable site or journal.
int soakUsage() {
    std::fprintf(stderr, "usage: vk-bench soak SITE WORKSTATIONS OPERATIONS\n");
    return 2;
}

} // namespace

// Seven arguments, as runSoak passes them: the command, site, worker id, operation count, seed,
// journal path and comma-separated shared keys.
int runSoakWorker(const QStringList& args) {
    if (args.size() != 7)
        return soakUsage();
    const QString site = QFileInfo(args[1]).absoluteFilePath();
    const int id = args[2].toInt();
    const int operations = args[3].toInt();
    const quint64 seed = args[4].toULongLong();
    Journal journal(args[5]);
    if (!journal.isOpen())
        return 2;
    Worker worker(site, id, seed, keysFromText(args[6]));
    // Each operation is preceded by a pause and written as soon as it ends, so a killed worker's
    // journal holds every finished operation.
    for (int i = 1; i <= operations; ++i) {
        worker.pause(MaxPauseMs);
        journal.write(worker.run(i));
    }
    return 0;
}

int runSoak(const QStringList& args, const QElapsedTimer& timer) {
    // The flag starts false on a wrong argument count and each toInt clears it on text that is not
    // a number, so both checks fall through to usage.
    bool numbers = args.size() == 4;
    const int workers = numbers ? args[2].toInt(&numbers) : 0;
    const int operations = numbers ? args[3].toInt(&numbers) : 0;
    if (!numbers || workers < 1 || operations < 1)
        return soakUsage();
    const QString site = QFileInfo(args[1]).absoluteFilePath();
    // A folder without the paths database is refused before the journal folder is touched.
    if (!QFileInfo(store::joinPath(site, store::PathsDbFile)).isFile()) {
        std::fprintf(stderr, "%s holds no site (make one with: zuvo site create %s)\n", qPrintable(site),
                     qPrintable(site));
        return 2;
    }
    const QString folder = QDir(site).filePath(JournalFolder);
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 2;
    }

    // The entries every worker starts from, so that the workers' edits meet on them.
    Workstation setup(site);
    QList<Event> events;
    QStringList shared;
    {
        Journal seeds(journalPath(folder, 0));
        if (!seeds.isOpen())
            return 2;
        // 2 x workers + 2 shared entries, so three workers share eight; the seeds journal closes
        // at the end of this block, before any worker starts.
        for (int i = 1; i <= 2 * workers + 2; ++i) {
            Event e;
            e.op = soak::op::Add;
            e.seq = i;
            e.token = QStringLiteral("s.%1").arg(i);
            qint64 key = 0;
            const auto values = newEntry(QStringLiteral("SOAK SHARED %1").arg(i), e.token,
                                         presetCategories()[i % presetCategories().size()]);
            e.result = addResultText(entries::InsertEntry(setup.state.store, values, &key));
            // A failed seed is journaled with key 0 and is not passed on as shared.
            e.key = e.result == soak::result::Saved ? key : 0;
            e.note = setup.box.take();
            seeds.write(e);
            events << e;
            if (e.key != 0)
                shared << QString::number(e.key);
        }
    }

    // All workers are started before any is waited for, so they run at once; each one's output and
    // errors go to their own files in the journal folder.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int w = 1; w <= workers; ++w) {
        auto p = std::make_unique<QProcess>();
        p->setStandardOutputFile(QDir(folder).filePath(QStringLiteral("w%1.out").arg(w)));
        p->setStandardErrorFile(QDir(folder).filePath(QStringLiteral("w%1.err").arg(w)));
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("soak-worker"), site, QString::number(w), QString::number(operations),
                  QString::number(QRandomGenerator::global()->generate64()), journalPath(folder, w),
                  shared.join(QLatin1Char(','))});
        processes.push_back(std::move(p));
    }
    QStringList problems;
    // Waits with no time limit, in order; a worker that fails to start, crashes or exits non-zero
    // is a problem.
    for (int w = 1; w <= workers; ++w) {
        QProcess& p = *processes[static_cast<std::size_t>(w - 1)];
        if (!p.waitForStarted(-1) || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0)
            problems << QStringLiteral("worker %1 did not end normally (%2, exit %3; see %4)")
                            .arg(w)
                            .arg(p.errorString())
                            .arg(p.exitCode())
                            .arg(QDir(folder).filePath(QStringLiteral("w%1.err").arg(w)));
    }

    // The seed journal is not read back here; its events are already in the list.
    for (int w = 1; w <= workers; ++w) {
        QFile file(journalPath(folder, w));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            problems << QStringLiteral("worker %1 left no journal").arg(w);
            continue;
        }
        int lines = 0;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.isEmpty())
                continue;
            if (const auto e = soak::eventFromJson(line)) {
                events << *e;
                ++lines;
            } else {
                problems << QStringLiteral("worker %1: a journal line cannot be read").arg(w);
            }
        }
        // Every worker must journal exactly the requested number of operations; a short journal
        // shows one that stopped early.
        if (lines != operations)
            problems << QStringLiteral("worker %1 journaled %2 of %3 operations")
                            .arg(w)
                            .arg(lines)
                            .arg(operations);
    }

    // Read only after every worker has ended, so it is the site's final state.
    const soak::FinalState final = readFinalState(setup, site, problems);
    const soak::Figures figures = soak::check(events, final);
    writeFinalState(QDir(folder).filePath(QStringLiteral("final.jsonl")), final);

    QStringList findings = problems + figures.findings;
    {
        QFile out(QDir(folder).filePath(QStringLiteral("findings.txt")));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            out.write(findings.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    // The first findings on standard error; every one of them in the journal folder.
    constexpr int Shown = 20;
    // At most 20 findings go to standard error; the whole list is in findings.txt.
    for (qsizetype i = 0; i < std::min<qsizetype>(Shown, findings.size()); ++i)
        std::fprintf(stderr, "%s\n", qPrintable(findings[i]));
    if (findings.size() > Shown)
        std::fprintf(stderr, "... %lld findings in all, listed in %s\n",
                     static_cast<long long>(findings.size()),
                     qPrintable(QDir(folder).filePath(QStringLiteral("findings.txt"))));
    std::fprintf(stderr, "journals in %s\n", qPrintable(folder));
    // The summary line is the only output on standard output.
    std::printf("%s\n", qPrintable(soak::summaryLine(figures)));
    std::fflush(stdout);
    reportWallAndMemory(timer);
    // Exit code 0 only when the check passed and the run itself raised no problems.
    return figures.passed() && problems.isEmpty() ? 0 : 1;
}

} // namespace vkbench
