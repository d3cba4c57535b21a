#pragma once

// The soak run's journal and its judgement. Every worker writes one JSON line per operation: what it
// did and what the operation returned. Once every worker has ended, the journals and the site's final
// state are checked against what must hold whatever the order of the workers' operations:
// - every entry whose add was reported saved is still there, unless a deletion of it succeeded;
// - no two edits of one entry that opened the same value were both reported saved (the later one
//   silently overwrote the earlier one);
// - an entry's final value is one a saved edit wrote (or the value of its add), and no saved edit
//   opened it (else that edit's value was lost);
// - every attachment a save reported stored is still attached, unless its entry was deleted;
// - the database files pass the engine's quick check.
// Pure: no database, no process; the soak command feeds it.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vkbench::soak {

// What an operation returned, as the journal spells it.
namespace result {
inline const QString Saved = QStringLiteral("saved");       // an add or an edit was stored
inline const QString Conflict = QStringLiteral("conflict"); // an edit was refused: the entry changed
inline const QString Gone = QStringLiteral("gone");         // the entry was not there when opened
inline const QString Ok = QStringLiteral("ok");             // any other operation that succeeded
inline const QString Failed = QStringLiteral("failed");     // the operation reported a failure
inline const QString Duplicate = QStringLiteral("duplicate");
inline const QString Rebuilt = QStringLiteral("rebuilt"); // a compaction judged a sound file damaged
} // namespace result

// The operations, as the journal spells them.
namespace op {
inline const QString Add = QStringLiteral("add");
inline const QString Edit = QStringLiteral("edit");
inline const QString Delete = QStringLiteral("delete");
inline const QString Attach = QStringLiteral("attach");
inline const QString List = QStringLiteral("list");
inline const QString Transfer = QStringLiteral("transfer");
inline const QString Backup = QStringLiteral("backup");
inline const QString Compact = QStringLiteral("compact");
} // namespace op

// One journal line. Worker 0 is the parent's set-up (the entries every worker starts from); its lines
// count as adds but not as operations of the run.
struct Event {
    int worker = 0;
    int seq = 0;
    QString op;
    QString result;
    qint64 key = 0;
    QString base;  // edit: the value it opened
    QString token; // add, edit: the value it wrote
    QString name;  // attach: the attachment it added
    double ms = 0; // the longest single storage call of the operation, pauses left out
    QString note;  // what else the worker saw (messages shown, a rebuilt file, entries moved)
};

QJsonObject toJson(const Event& e);
// Nothing when the line is not an event (a torn last line of a worker that was killed).
std::optional<Event> eventFromJson(const QByteArray& line);

// One entry as it is stored at the end.
struct FinalEntry {
    QString token; // the value field the edits write
    QStringList attachments;
};

struct FinalState {
    QHash<qint64, FinalEntry> entries;
    // Files whose quick check did not say "ok", with what it said.
    QStringList damagedFiles;
};

struct Figures {
    int operations = 0;
    int lost = 0;
    int silentOverwrites = 0;
    int conflicts = 0;
    int errors = 0;
    double longestMs = 0;
    // Facts that break an invariant beyond the counts above (a failure that was done after all, a
    // deleted entry that came back, a value nobody wrote).
    int anomalies = 0;
    bool filesSound = true;
    // One line per finding, for standard error.
    QStringList findings;
    bool passed() const { return lost == 0 && silentOverwrites == 0 && anomalies == 0 && filesSound; }
};

Figures check(const QList<Event>& events, const FinalState& final);

// "soak: N operations, L lost, S silent overwrites, C conflicts reported, E errors, longest wait W ms"
QString summaryLine(const Figures& f);

} // namespace vkbench::soak
