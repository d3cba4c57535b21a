/*
 * Turns soak events to and from journal JSON lines and judges a finished run against the site's
 * final state. check makes one pass over the events to count the run's operations, conflicts and
 * errors and to index saved adds, successful deletions, saved and unsaved edits, unsaved adds and
 * attachments by key or token. It then walks those indexes against FinalState, and each broken
 * rule adds to a count in Figures and a line in its findings. summaryLine turns the counts into
 * the one line the soak command prints.
 */
#include "SoakCheck.h"

#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace vkbench::soak {

QJsonObject toJson(const Event& e) {
    // The wait is rounded to two decimals, so 12.3456 ms becomes round(1234.56) / 100 = 12.35.
    QJsonObject o{{QStringLiteral("w"), e.worker},
                  {QStringLiteral("i"), e.seq},
                  {QStringLiteral("op"), e.op},
                  {QStringLiteral("result"), e.result},
                  {QStringLiteral("ms"), std::round(e.ms * 100.0) / 100.0}};
    // Optional fields are left out when zero or empty; eventFromJson reads a missing one back as 0
    // or an empty string, so the round trip gives the same Event.
    if (e.key != 0)
        o.insert(QStringLiteral("key"), e.key);
    if (!e.base.isEmpty())
        o.insert(QStringLiteral("base"), e.base);
    if (!e.token.isEmpty())
        o.insert(QStringLiteral("token"), e.token);
    if (!e.name.isEmpty())
        o.insert(QStringLiteral("name"), e.name);
    if (!e.note.isEmpty())
        o.insert(QStringLiteral("note"), e.note);
    return o;
}

std::optional<Event> eventFromJson(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    // A torn last line fails to parse and yields nothing, so the caller can skip it.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // Valid JSON without op or result is still not an event.
    if (!o.contains(QStringLiteral("op")) || !o.contains(QStringLiteral("result")))
        return std::nullopt;
    Event e;
    e.worker = o.value(QStringLiteral("w")).toInt();
    e.seq = o.value(QStringLiteral("i")).toInt();
    e.op = o.value(QStringLiteral("op")).toString();
    e.result = o.value(QStringLiteral("result")).toString();
    // toInteger keeps a qint64 key whole where toInt would cut keys beyond the int range.
    e.key = o.value(QStringLiteral("key")).toInteger();
    e.base = o.value(QStringLiteral("base")).toString();
    e.token = o.value(QStringLiteral("token")).toString();
    e.name = o.value(QStringLiteral("name")).toString();
    e.ms = o.value(QStringLiteral("ms")).toDouble();
    e.note = o.value(QStringLiteral("note")).toString();
    return e;
}

namespace {

QString who(const Event& e) {
    // Worker 0 marks the parent's set-up lines, so they carry no sequence number.
    return e.worker == 0 ? QStringLiteral("set-up")
                         : QStringLiteral("worker %1 #%2").arg(e.worker).arg(e.seq);
}

bool isError(const QString& r) {
    // Anything other than the four normal outcomes is an error, including Failed, Duplicate,
    // Rebuilt and any unknown spelling.
    return r != result::Saved && r != result::Conflict && r != result::Gone && r != result::Ok;
}

} // namespace

Figures check(const QList<Event>& events, const FinalState& final) {
    Figures f;
    // These pointers point into events, so they stay valid only while the caller's list is
    // unchanged during the call.
    QHash<qint64, const Event*> added; // saved adds, by key
    QSet<qint64> deleted;              // keys of deletions that succeeded
    QHash<qint64, QList<const Event*>> savedEdits;
    QHash<qint64, QSet<QString>> unsavedTokens; // tokens of edits that were not reported saved
    QHash<QString, const Event*> unsavedAdds;   // tokens of adds that were not reported saved
    QList<const Event*> attached;

    for (const Event& e : events) {
        // Set-up lines are left out of the figures but are still indexed below, so the entries
        // every worker starts from count as saved adds.
        if (e.worker != 0) {
            ++f.operations;
            f.longestMs = std::max(f.longestMs, e.ms);
            if (e.result == result::Conflict)
                ++f.conflicts;
            else if (isError(e.result))
                ++f.errors;
        }
        if (e.op == op::Add) {
            // A saved add without a key cannot be matched to a stored entry. An unsaved add is
            // indexed by its token so that check can spot one that was stored after all.
            if (e.result == result::Saved && e.key != 0)
                added.insert(e.key, &e);
            else if (!e.token.isEmpty())
                unsavedAdds.insert(e.token, &e);
        } else if (e.op == op::Delete && e.result == result::Ok) {
            // Only deletions that returned ok excuse an entry's absence.
            deleted.insert(e.key);
        } else if (e.op == op::Edit) {
            if (e.result == result::Saved)
                savedEdits[e.key].append(&e);
            else if (!e.token.isEmpty())
                unsavedTokens[e.key].insert(e.token);
        } else if (e.op == op::Attach && e.result == result::Ok) {
            attached.append(&e);
        }
    }
    for (const Event& e : events)
        if (e.result == result::Rebuilt) {
            ++f.anomalies;
            f.findings.append(QStringLiteral("%1 rebuilt a file that was sound: %2").arg(who(e), e.note));
        }

    const auto anomaly = [&f](const QString& what) {
        ++f.anomalies;
        f.findings.append(what);
    };
    const auto lost = [&f](const QString& what) {
        ++f.lost;
        f.findings.append(what);
    };

    // Every saved add is there unless a deletion of it succeeded; a deleted one stays away.
    QList<qint64> keys = added.keys();
    // Sorting makes the findings come out in key order, whatever the hash order is.
    std::sort(keys.begin(), keys.end());
    for (qint64 key : keys) {
        const bool present = final.entries.contains(key);
        if (!present && !deleted.contains(key))
            lost(QStringLiteral("entry %1 (added by %2) is missing and nobody deleted it")
                     .arg(key)
                     .arg(who(*added.value(key))));
        // The entry is present although its deletion succeeded: it came back.
        if (present && deleted.contains(key))
            anomaly(QStringLiteral("entry %1 was deleted and is there again").arg(key));
    }

    // The edits of each entry: one saved edit per opened value, and a final value that ends the chain.
    for (qint64 key : keys) {
        // The add's token starts the chain of values: the first edit opens it.
        const QString original = added.value(key)->token;
        const QList<const Event*> saved = savedEdits.value(key);
        QSet<QString> written{original};
        QHash<QString, QList<const Event*>> byBase;
        for (const Event* e : saved) {
            written.insert(e->token);
            // Edits are grouped by the value they opened. Two saved edits in one group mean the
            // later one overwrote the earlier without seeing it.
            byBase[e->base].append(e);
        }
        for (auto it = byBase.cbegin(); it != byBase.cend(); ++it) {
            if (it->size() < 2)
                continue;
            // For example, three saved edits over the same value X count as 2 silent overwrites.
            f.silentOverwrites += static_cast<int>(it->size()) - 1;
            QStringList editors;
            for (const Event* e : *it)
                editors << QStringLiteral("%1 wrote %2").arg(who(*e), e->token);
            f.findings.append(QStringLiteral("entry %1: %2 edits saved over the same value %3 (%4)")
                                  .arg(key)
                                  .arg(it->size())
                                  .arg(it.key(), editors.join(QStringLiteral(", "))));
        }
        // An edit that opened a value no saved add or edit wrote breaks the chain.
        for (const Event* e : saved)
            if (!written.contains(e->base))
                anomaly(QStringLiteral("entry %1: %2 opened %3, a value no saved operation wrote")
                            .arg(key)
                            .arg(who(*e), e->base));
        const auto found = final.entries.constFind(key);
        // A missing entry was already reported as lost or deleted.
        if (found == final.entries.cend())
            continue;
        const QString value = found->token;
        // Here the final value is not one a saved operation wrote; the unsaved tokens tell an edit
        // reported as not saved apart from a value nobody wrote.
        if (!written.contains(value)) {
            anomaly(unsavedTokens.value(key).contains(value)
                        ? QStringLiteral("entry %1 holds %2, written by an edit reported as not saved")
                              .arg(key)
                              .arg(value)
                        : QStringLiteral("entry %1 holds %2, a value nobody wrote").arg(key).arg(value));
        } else if (byBase.contains(value)) {
            lost(QStringLiteral(
                     "entry %1 holds %2 again: the saved edit that opened it (%3, wrote %4) is lost")
                     .arg(key)
                     .arg(value, who(*byBase.value(value).first()), byBase.value(value).first()->token));
        }
    }

    // An add reported as not saved must not have been stored after all.
    for (auto it = final.entries.cbegin(); it != final.entries.cend(); ++it)
        if (!added.contains(it.key()) && unsavedAdds.contains(it->token))
            anomaly(QStringLiteral("entry %1 was stored by %2, which was reported as not saved")
                        .arg(it.key())
                        .arg(who(*unsavedAdds.value(it->token))));

    // Attachments reported stored are still attached, unless their entry was deleted.
    for (const Event* e : attached) {
        // A deleted entry takes its attachments with it, so they are not counted.
        if (deleted.contains(e->key))
            continue;
        const auto found = final.entries.constFind(e->key);
        if (found == final.entries.cend())
            continue; // the entry itself is missing: counted above
        // Attachments are matched by name.
        if (!found->attachments.contains(e->name))
            lost(QStringLiteral("attachment %1 of entry %2 (saved by %3) is gone")
                     .arg(e->name)
                     .arg(e->key)
                     .arg(who(*e)));
    }

    // Each file that failed the quick check clears filesSound and adds its own finding.
    for (const QString& file : final.damagedFiles) {
        f.filesSound = false;
        f.findings.append(QStringLiteral("quick check: ") + file);
    }
    return f;
}

// The longest wait is rounded up to a whole millisecond, so 12.01 is printed as 13.
QString summaryLine(const Figures& f) {
    return QStringLiteral(
               "soak: %1 operations, %2 lost, %3 silent overwrites, %4 conflicts reported, %5 errors, "
               "longest wait %6 ms")
        .arg(f.operations)
        .arg(f.lost)
        .arg(f.silentOverwrites)
        .arg(f.conflicts)
        .arg(f.errors)
        .arg(static_cast<qint64>(std::ceil(f.longestMs)));
}

} // namespace vkbench::soak
