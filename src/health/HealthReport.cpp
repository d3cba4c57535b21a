/*
 * Builds the password health report: ReadHealthReport visits every visible entry, hashes each
 * secret field with a salt made for this report, and records per entry its digests, whether any
 * value is weak and its age in days. assess then links entries that share a digest, marks old ones
 * and keeps only entries with some finding, sorted by lineBefore. Weakness is cached per digest
 * under a mutex that also guards the gathered facts.
 */
#include "health/HealthReport.h"

#include "categories/Categories.h"
#include "categories/CategoryStore.h"
#include "entries/EntryStore.h"
#include "generator/Strength.h"
#include "platform/DatePicture.h"
#include "store/Engine.h"
#include "store/Retry.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <mutex>

namespace vk::health {

bool holdsSecret(const QString& value) {
    // A value of only blanks counts as no secret, so it is neither weighed nor compared for reuse.
    return !value.trimmed().isEmpty();
}

bool isWeak(const QString& secret) {
    // Weak means zxcvbn's score 2 or below, that is fewer than 10^8 guesses.
    return holdsSecret(secret) && generator::strengthOf(secret).score <= 2;
}

std::optional<qint64> daysSinceChange(const QString& stamp, const QDate& today) {
    const QDateTime when = platform::parseMonthFirstStamp(stamp);
    if (!when.isValid())
        return std::nullopt;
    // Positive for a stamp in the past, e.g. a change on the 1st seen on the 11th gives 10; an
    // unparseable stamp gives no age.
    return when.date().daysTo(today);
}

bool lineBefore(const HealthLine& a, const HealthLine& b) {
    const bool aEquipment = a.category == categories::PresetEquipment;
    const bool bEquipment = b.category == categories::PresetEquipment;
    // Lines of the equipment preset category come first, then categories, descriptions and keys in
    // ascending order; compare is case-sensitive here.
    if (aEquipment != bEquipment)
        return aEquipment;
    if (const int c = a.category.compare(b.category); c != 0)
        return c < 0;
    if (const int d = a.description.compare(b.description); d != 0)
        return d < 0;
    return a.key < b.key;
}

QList<HealthLine> assess(const QList<EntryFacts>& facts, int maxAgeDays) {
    // Which entries use each secret value; an entry names a value once however many fields hold it.
    QHash<QByteArray, QList<qsizetype>> users;
    // Example: if entries 0 and 2 both hold digest d, users[d] is {0, 2}, so entry 0's reusedWith
    // gets entry 2's description and entry 2's gets entry 0's.
    for (qsizetype i = 0; i < facts.size(); ++i)
        for (const QByteArray& digest : facts[i].secrets)
            users[digest].append(i);

    QList<HealthLine> lines;
    for (qsizetype i = 0; i < facts.size(); ++i) {
        const EntryFacts& f = facts[i];
        HealthLine line;
        line.key = f.key;
        line.description = f.description;
        line.category = f.category;
        line.weak = f.weak;
        QList<qsizetype> others;
        // others takes each entry once, so an entry sharing two values with another still lists it
        // once.
        for (const QByteArray& digest : f.secrets)
            for (const qsizetype j : users.value(digest))
                if (j != i && !others.contains(j))
                    others.append(j);
        for (const qsizetype j : others)
            line.reusedWith.append(facts[j].description);
        line.reusedWith.sort();
        line.ageDays = f.ageDays;
        // An entry with no readable change stamp is treated as old.
        line.old = !f.ageDays || *f.ageDays > maxAgeDays;
        // Entries with no finding are left out of the lines, though they still count in checked.
        if (line.weak || line.reused() || line.old)
            lines.append(line);
    }
    std::sort(lines.begin(), lines.end(), lineBefore);
    return lines;
}

namespace {

// The secret fields of every category that has a definition, by its shown name: the fields the category
// marks secret (a preset's password or PIN when it marks nothing itself).
QHash<QString, QList<int>> readSecretFields(store::StoreContext& ctx) {
    QHash<QString, QList<int>> out;
    store::Database db = store::openDataDb(ctx);
    QStringList names;
    {
        store::Recordset rs = db.openRecordset(QStringLiteral("Select vkCat from CatDef"));
        for (; !rs.eof(); rs.moveNext())
            names.append(categories::shownName(rs.field(0).toString()));
        rs.close();
    }
    for (const QString& name : std::as_const(names)) {
        const categories::SecretFields marked = categories::secretFieldsIn(db, name);
        QList<int> fields;
        // Only the four field positions are looked at; the list holds the indexes of those marked
        // secret.
        for (int i = 0; i < 4; ++i)
            if (marked[static_cast<std::size_t>(i)])
                fields.append(i);
        out.insert(name, fields);
    }
    db.close();
    return out;
}

} // namespace

std::optional<HealthReport> ReadHealthReport(store::StoreContext& ctx, int maxAgeDays,
                                             const std::atomic<bool>* stop) {
    // Values are compared by a digest salted for this report alone: the decoded secrets are dropped as
    // soon as each entry is weighed, and what stays cannot be matched against anything afterwards.
    quint32 words[8];
    // Eight random 32-bit words make a 32-byte salt.
    QRandomGenerator::system()->fillRange(words);
    const QByteArray salt(reinterpret_cast<const char*>(words), static_cast<qsizetype>(sizeof words));
    const QDate today = ctx.clock.now().date();

    QHash<QString, QList<int>> secretsOf;
    std::mutex guard;
    QList<EntryFacts> facts;
    // The strength estimate is most of the report's time; a value several entries share is weighed once.
    QHash<QByteArray, bool> weakness;
    // Each call of begin starts from nothing, so nothing gathered before it is counted twice; the
    // secret fields are read afresh each time.
    const auto begin = [&] {
        facts.clear();
        weakness.clear();
        secretsOf = readSecretFields(ctx);
    };
    // The lock is let go while isWeak runs, so estimates of different values do not wait on one
    // another; two visits weighing the same new value may both compute it and store the same
    // answer.
    const auto weakValue = [&](const QByteArray& digest, const QString& value) {
        {
            const std::lock_guard lock(guard);
            if (const auto known = weakness.constFind(digest); known != weakness.cend())
                return *known;
        }
        const bool weak = isWeak(value);
        const std::lock_guard lock(guard);
        weakness.insert(digest, weak);
        return weak;
    };
    const auto visit = [&](const entries::ReadEntry& e) {
        EntryFacts f;
        f.key = e.key;
        f.description = entries::shownDescription(e.description);
        f.category = e.category;
        f.ageDays = daysSinceChange(e.stamp, today);
        // A category with no definition gives no fields, so its entries are checked for age only.
        for (const int i : secretsOf.value(e.category)) {
            const QString& value = e.fields[static_cast<std::size_t>(i)];
            if (!holdsSecret(value))
                continue;
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(salt);
            hash.addData(value.toUtf8());
            const QByteArray digest = hash.result();
            // Two fields with the same value in one entry keep one digest, so reuse is only ever a
            // matter between entries.
            if (f.secrets.contains(digest))
                continue;
            f.secrets.append(digest);
            // weakValue comes first so each new value is weighed and cached even when the entry is
            // already weak.
            f.weak = weakValue(digest, value) || f.weak;
        }
        const std::lock_guard lock(guard);
        facts.append(std::move(f));
    };
    int unreadable = 0;
    // When VisitVisibleEntries returns false there is no report; a stop asked for during the
    // visit, checked next, also gives none.
    if (!entries::VisitVisibleEntries(ctx, store::Code::VK206, begin, visit, &unreadable, stop))
        return std::nullopt;
    if (stop && stop->load())
        return std::nullopt;
    HealthReport report;
    report.checked = static_cast<int>(facts.size());
    report.unreadable = unreadable;
    report.lines = assess(facts, maxAgeDays);
    return report;
}

} // namespace vk::health
