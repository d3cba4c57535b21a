/*
 * Turns entries read from an import file into a plan of rows, with each row ready, renamed,
 * skipped or refused, before anything is written. planImport drives the work. For each entry it
 * picks a category with categoryForGroup and findCategory, maps values to fields through slotsFor,
 * checks the one-line and 50-character limits with oneLineProblem and characterCount, and then
 * resolves description clashes. The running set of used descriptions is the only state shared
 * between rows. It starts from the site's descriptions and grows with each stored row, so the
 * order of entries in the file decides which one gets a suffix.
 */
#include "exchange/ImportPlan.h"

#include "categories/Categories.h"
#include "categories/CategoryStore.h"

#include <QHash>

namespace vk::exchange {

namespace {

// Trimmed and lower-cased so that captions match the lower-case name lists: " User Name " gives
// "user name".
QString captionKey(const QString& caption) {
    return caption.trimmed().toLower();
}

// The first of the four fields whose caption is in names, in the order of names, not yet taken.
int findSlot(const std::array<QString, 6>& captions, const QStringList& names, const QList<int>& taken) {
    // Names form the outer loop, so list order beats field order: with field 1 captioned "Login"
    // and field 2 "User Name", "user name" is tried first and takes field 2. Caption i + 1 is used
    // because caption 0 is the description.
    for (const QString& name : names)
        for (int i = 0; i < 4; ++i)
            if (!taken.contains(i) && captionKey(captions[static_cast<std::size_t>(i) + 1]) == name)
                return i;
    // -1 means that no free field carries any of the names; the value then goes to the notes.
    return -1;
}

bool hasLineBreak(const QString& value) {
    // Either character counts, so LF, CRLF and a lone CR all make a value multi-line.
    return value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
}

// The reason a value cannot go into a one-line box of 50 characters; empty when it can.
QString oneLineProblem(const QString& what, const QString& value) {
    // The line break is checked first, so it is the reason given even when the value is also too
    // long.
    if (hasLineBreak(value))
        return QStringLiteral("The %1 holds a line break; the field holds one line.").arg(what);
    // Counted in characters, not UTF-16 units, so a value of 50 emoji (100 units) still fits.
    const qsizetype n = characterCount(value);
    if (n > FieldLimit)
        return QStringLiteral("The %1 is %2 characters long; the field holds at most %3.")
            .arg(what)
            .arg(n)
            .arg(FieldLimit);
    return {};
}

QString identity(const QString& description) {
    // "mail " and "MAIL" give the same identity, so they clash.
    return description.trimmed().toUpper();
}

// Exact comparison, so the name must already be in shown form. The pointer points into the list
// and is only good while that list is unchanged.
const CategoryShape* findCategory(const QList<CategoryShape>& categories, const QString& name) {
    for (const CategoryShape& c : categories)
        if (c.name == name)
            return &c;
    return nullptr;
}

} // namespace

FieldSlots slotsFor(const std::array<QString, 6>& captions) {
    static const QStringList userNames = {QStringLiteral("user name"), QStringLiteral("username"),
                                          QStringLiteral("login"),     QStringLiteral("user"),
                                          QStringLiteral("user id"),   QStringLiteral("login name")};
    static const QStringList passwords = {QStringLiteral("password"), QStringLiteral("passphrase"),
                                          QStringLiteral("pin"), QStringLiteral("passcode")};
    static const QStringList urls = {QStringLiteral("url"),         QStringLiteral("address"),
                                     QStringLiteral("web address"), QStringLiteral("web site"),
                                     QStringLiteral("website"),     QStringLiteral("link")};
    // Searched in the order user name, password, URL; each field found is marked taken before the
    // next search. The URL's field is not added because nothing is searched after it.
    FieldSlots s;
    QList<int> taken;
    s.userName = findSlot(captions, userNames, taken);
    if (s.userName >= 0)
        taken.append(s.userName);
    s.password = findSlot(captions, passwords, taken);
    if (s.password >= 0)
        taken.append(s.password);
    s.url = findSlot(captions, urls, taken);
    return s;
}

std::array<QString, 6> newCategoryCaptions() {
    // With these captions slotsFor places the user name, password and URL in fields 0, 1 and 2, so
    // a new category keeps the three known values apart.
    return {QStringLiteral("Description"), QStringLiteral("User Name"), QStringLiteral("Password"),
            QStringLiteral("URL"),         QStringLiteral("Undefined"), QStringLiteral("Notes")};
}

int ImportPlan::count(RowStatus status) const {
    // A linear count over all rows; storedCount calls it twice.
    int n = 0;
    for (const PlannedRow& r : rows)
        if (r.status == status)
            ++n;
    return n;
}

QString categoryForGroup(const QString& group) {
    // SkipEmptyParts makes "Web/Mail/" give "Mail"; "", "/" and "//" give no parts and so an empty
    // name.
    const QStringList parts = group.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    QString name = parts.last();
    name.remove(QLatin1Char('\''));
    name.remove(QLatin1Char('|'));
    name = categories::shownName(name);
    // Cuts from the end, two units when the last is a low surrogate so that a pair is never split:
    // 51 characters ending in an emoji lose the whole emoji.
    while (characterCount(name) > FieldLimit)
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    // Trimmed after cutting because a cut can leave a trailing space.
    return name.trimmed();
}

qsizetype characterCount(QStringView text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "a😀b" is four UTF-16 units but counts three; an unpaired surrogate counts as one
        // character.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

ImportPlan planImport(const QList<SourceEntry>& entries, const ImportOptions& options,
                      const ImportSite& site) {
    ImportPlan plan;
    // A copy, so the site is untouched; stored rows add to it so that later rows of the file clash
    // with earlier ones.
    QSet<QString> used = site.descriptions;
    const QString fixed = categories::shownName(options.category);
    for (const SourceEntry& source : entries) {
        PlannedRow row;
        row.line = source.line;
        row.title = source.title;
        // Records the reason and appends the row; every caller continues right after, so each
        // entry yields exactly one row.
        const auto refuse = [&](const QString& why) {
            row.status = RowStatus::Refused;
            row.reason = why;
            plan.rows.append(row);
        };

        QString category = fixed;
        // A group's category is used only when it exists or is a valid new name. Otherwise the row
        // quietly falls back to the chosen category instead of being refused.
        if (options.perGroup) {
            const QString ofGroup = categoryForGroup(source.group);
            if (!ofGroup.isEmpty() && (findCategory(site.categories, ofGroup) ||
                                       categories::checkName(ofGroup) == categories::NameRule::Candidate))
                category = ofGroup;
        }
        // Empty only when no category is chosen and the group gives none.
        if (category.isEmpty()) {
            refuse(QStringLiteral("The entry has no group and no category is chosen."));
            continue;
        }
        const CategoryShape* shape = findCategory(site.categories, category);
        CategoryShape created;
        // created lives for this iteration only, and shape points to it just until the next entry.
        if (!shape) {
            if (categories::checkName(category) != categories::NameRule::Candidate) {
                refuse(QStringLiteral("%1 cannot be the name of a category.").arg(category));
                continue;
            }
            if (!site.mayCreateCategories) {
                refuse(QStringLiteral("The category %1 does not exist, and this account may not create "
                                      "categories.")
                           .arg(category));
                continue;
            }
            created = {category, newCategoryCaptions()};
            shape = &created;
        }

        // Shown in the preview for every row that has its category, stored or not.
        row.values.category = category;
        // Checked after the category is set, so a row refused for a blank title still shows its
        // category.
        if (source.title.trimmed().isEmpty()) {
            refuse(QStringLiteral("The entry has no title."));
            continue;
        }
        // The values and where each goes: the known ones to their fields, the others by caption.
        const FieldSlots where = slotsFor(shape->captions);
        std::array<QString, 4> fields;
        std::array<QString, 4> fieldWhat;
        QList<QPair<QString, QString>> leftOver;
        // Empty values are dropped; slot -1 sends the value to the notes under name, which becomes
        // its label there.
        const auto place = [&](int slot, const QString& what, const QString& name, const QString& value) {
            if (value.isEmpty())
                return;
            if (slot >= 0) {
                fields[static_cast<std::size_t>(slot)] = value;
                fieldWhat[static_cast<std::size_t>(slot)] = what;
            } else {
                leftOver.append({name, value});
            }
        };
        place(where.userName, QStringLiteral("user name"), QStringLiteral("User Name"), source.userName);
        place(where.password, QStringLiteral("password"), QStringLiteral("Password"), source.password);
        place(where.url, QStringLiteral("URL"), QStringLiteral("URL"), source.url);
        // An extra value takes the first empty field that is not reserved for the three known
        // values and whose caption matches its name. A second extra with the same name finds that
        // field filled and goes to the notes.
        for (const auto& [name, value] : source.extra) {
            int slot = -1;
            for (int i = 0; i < 4 && slot < 0; ++i)
                if (fields[static_cast<std::size_t>(i)].isEmpty() && i != where.userName &&
                    i != where.password && i != where.url &&
                    captionKey(shape->captions[static_cast<std::size_t>(i) + 1]) == captionKey(name))
                    slot = i;
            place(slot, name, name, value);
        }

        // The title is checked first, then the fields in order, and the first problem becomes the
        // reason. Values moved to the notes are not checked, since the notes may span lines.
        QString problem = oneLineProblem(QStringLiteral("title"), source.title);
        for (std::size_t i = 0; i < 4 && problem.isEmpty(); ++i)
            if (!fields[i].isEmpty())
                problem = oneLineProblem(fieldWhat[i], fields[i]);
        if (!problem.isEmpty()) {
            refuse(problem);
            continue;
        }

        // For example, notes "x" plus a left-over "PIN" of "1234" become "x\nPIN: 1234". Only
        // names go into moved, so the reason never shows a value.
        QString notes = source.notes;
        QStringList moved;
        for (const auto& [name, value] : leftOver) {
            if (!notes.isEmpty())
                notes += QLatin1Char('\n');
            notes += name + QStringLiteral(": ") + value;
            moved.append(name);
        }

        // Clashes are checked after every refusal, so a row that is both too long and clashing is
        // refused, not skipped.
        QString description = source.title;
        if (used.contains(identity(description))) {
            if (options.clash == ClashRule::Skip) {
                row.status = RowStatus::Skipped;
                row.reason = QStringLiteral("An entry is already named %1.").arg(identity(description));
                plan.rows.append(row);
                continue;
            }
            QString candidate;
            // With MAIL and MAIL (2) taken, "Mail" becomes "Mail (3)". The suffix only grows, so
            // the loop ends once a candidate is free or too long.
            for (int n = 2;; ++n) {
                candidate = description + QStringLiteral(" (%1)").arg(n);
                if (characterCount(candidate) > FieldLimit || !used.contains(identity(candidate)))
                    break;
            }
            // A 47-character title already used: "Title (2)" has 51 characters, so the row is
            // refused.
            if (characterCount(candidate) > FieldLimit) {
                refuse(QStringLiteral("An entry is already named %1, and no suffix fits in %2 characters.")
                           .arg(identity(description))
                           .arg(FieldLimit));
                continue;
            }
            row.status = RowStatus::Renamed;
            row.reason = QStringLiteral("Stored as %1.").arg(identity(candidate));
            description = candidate;
        }
        // Follows any rename reason: "Stored as MAIL (2). PIN added to the notes."
        if (!moved.isEmpty()) {
            const QString note =
                QStringLiteral("%1 added to the notes.").arg(moved.join(QStringLiteral(", ")));
            row.reason = row.reason.isEmpty() ? note : row.reason + QLatin1Char(' ') + note;
        }
        // Only a category that an entry goes into is created.
        if (shape == &created && !plan.newCategories.contains(category))
            plan.newCategories.append(category);
        // Added only for stored rows; a skipped or refused title does not block later rows.
        used.insert(identity(description));
        row.values.description = description;
        row.values.fields = fields;
        row.values.notes = notes;
        row.values.category = category;
        // The editor stores equipment entries as public only.
        row.values.isPrivate = options.isPrivate && category != categories::PresetEquipment;
        plan.rows.append(row);
    }
    return plan;
}

QString statusText(RowStatus status) {
    switch (status) {
    case RowStatus::Ready:
        return QStringLiteral("Ready");
    case RowStatus::Renamed:
        return QStringLiteral("Renamed");
    case RowStatus::Skipped:
        return QStringLiteral("Skipped");
    case RowStatus::Refused:
        return QStringLiteral("Refused");
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

} // namespace vk::exchange
