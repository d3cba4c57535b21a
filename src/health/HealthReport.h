#pragma once

// The password health report: of the entries the signed-in account may see, those whose secret fields are
// weak, whose secret value another of them uses too, or that have not changed for a given number of days.
// Operations and pure rules only; the report's screen is in gui/.

#include "store/StoreContext.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

namespace vk::health {

// Days after which an unchanged entry counts as old, unless the user asks for another number.
inline constexpr int DefaultMaxAgeDays = 365;

// A secret value is weak when zxcvbn scores it 2 or lower. A value that is blank (empty, or blanks only)
// holds no secret: it is neither weak nor counted as used twice.
bool holdsSecret(const QString& value);
bool isWeak(const QString& secret);

// Whole days from the last-change stamp's date to today; nothing when the stamp does not read as a date.
std::optional<qint64> daysSinceChange(const QString& stamp, const QDate& today);

// What the report learns of one visible entry. secrets holds a digest per distinct secret value (salted
// with a value of this report only), never the value.
struct EntryFacts {
    qint64 key = 0;
    QString description; // as the list shows it
    QString category;    // trimmed, upper-cased
    bool weak = false;
    QList<QByteArray> secrets;
    std::optional<qint64> ageDays; // nothing: the last-change date cannot be read
};

// One line of the report: an entry that breaks at least one rule.
struct HealthLine {
    qint64 key = 0;
    QString description;
    QString category;
    bool weak = false;
    // The descriptions of the other entries (all of them the account may see) that use one of this
    // entry's secret values, sorted; empty when none does.
    QStringList reusedWith;
    bool old = false;
    std::optional<qint64> ageDays; // with old: nothing means the last-change date cannot be read
    bool reused() const { return !reusedWith.isEmpty(); }
    bool operator==(const HealthLine&) const = default;
};

struct HealthReport {
    QList<HealthLine> lines;
    int checked = 0;    // entries the account may see that were read
    int unreadable = 0; // rows left out because a value did not decode
};

// The report's order: the equipment category first, the other categories by name, then by description.
bool lineBefore(const HealthLine& a, const HealthLine& b);

// Applies the three rules to what was read. An entry is old when more than maxAgeDays days have passed
// since its last change, or when that date cannot be read (nothing tells it is recent; a change gives it
// a date again). The lines come in the report's order.
QList<HealthLine> assess(const QList<EntryFacts>& facts, int maxAgeDays);

// Reads every entry the account may see, in one pass on the scan's decoders (code VK206, as the search),
// and applies the rules, counting ages from the clock's today. Entries the account may not see are never
// decoded, so they neither appear nor make a visible entry count as reused. Nothing after a failure
// (reported) or when stop became true.
std::optional<HealthReport> ReadHealthReport(store::StoreContext& ctx, int maxAgeDays = DefaultMaxAgeDays,
                                             const std::atomic<bool>* stop = nullptr);

} // namespace vk::health
