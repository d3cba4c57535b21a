/*
 * Carries out the category operations on the data file: reading and rewriting a category's six
 * captions and secret marks, creating and deleting categories, testing names, and moving or
 * counting a category's entries. Each store operation wraps its work in store::attempt under its
 * own code. The outputs that the attempt body sets are reset or reassigned inside that body, so a
 * retry starts from nothing. Writes sit inside a store::Transaction whose commit is the last step
 * in its block. Entries store their category encoded, so each comparison decodes it through the
 * console component and compares trimmed, upper-cased names; categoryOf turns rows that cannot be
 * decoded into nothing.
 */
#include "categories/CategoryStore.h"

#include "automation/ComponentRegistry.h"
#include "categories/Categories.h"
#include "store/Engine.h"
#include "store/Retry.h"
#include "store/Schema.h"

#include <algorithm>
#include <memory>

namespace vk::categories {

namespace {

using store::quoted;

// Indexed like CaptionSet: caption i is read from and written to column i.
const std::array<QString, 6> CaptionColumns{QStringLiteral("vkDesc"), QStringLiteral("vkUDF1"),
                                            QStringLiteral("vkUDF2"), QStringLiteral("vkUDF3"),
                                            QStringLiteral("vkUDF4"), QStringLiteral("vkNotes")};

// The text of the main window's first filter item, as a name would be compared with it.
const QString AllCategoriesName = shownName(AllCategories);

// An entry's category (or another of its values), decoded; nothing when the stored code cannot be read (a
// damaged row), which belongs to no category: one damaged row must not stop every count, transfer or
// deletion.
std::optional<QString> categoryOf(automation::HostComponent& host, const QString& stored) {
    // Only the failure numbers that isUnreadableCode accepts become nothing. Any other failure is
    // rethrown, so the surrounding attempt sees it.
    try {
        return host.dcode(stored);
    } catch (const Failure& f) {
        if (!automation::isUnreadableCode(f.number()))
            throw;
        return std::nullopt;
    }
}

// The keys of every entry whose decoded category, trimmed and upper-cased, is name (already in that form).
QList<qint64> entriesOf(automation::HostComponent& host, store::Database& db, const QString& name) {
    QList<qint64> keys;
    // By the select's column order, field 0 is pNum and field 1 is the stored category.
    store::Recordset rs = db.openRecordset(QStringLiteral("Select pNum, sCat from PDF"));
    for (; !rs.eof(); rs.moveNext())
        if (const auto category = categoryOf(host, rs.field(1).toString());
            category && shownName(*category) == name)
            keys.append(rs.field(0).toInteger());
    rs.close();
    return keys;
}

// Field 1 to 4 of SecretFields map in order to vkUDF1 to vkUDF4 of CatSecret.
const std::array<QString, 4> SecretColumns{QStringLiteral("vkUDF1"), QStringLiteral("vkUDF2"),
                                           QStringLiteral("vkUDF3"), QStringLiteral("vkUDF4")};

// The secret fields' key of a category: its shown name in the stored form of captions.
QString secretKey(const QString& name) {
    // Traced: " web site " becomes WEB SITE, toStored leaves it unchanged (no apostrophe,
    // QuoteSubstitute or marker), and quoted makes it a literal for the query.
    return quoted(toStored(shownName(name)));
}

// Removes the category's own secret fields, when the file has the table at all.
void dropSecretFields(store::Database& db, const QString& name) {
    if (db.hasTable(store::CategorySecretsTable))
        db.execute(QStringLiteral("Delete * from CatSecret where vkCat = ") + secretKey(name));
}

} // namespace

SecretFields secretFieldsIn(store::Database& db, const QString& name) {
    if (!db.hasTable(store::CategorySecretsTable))
        return presetSecretFields(name);
    store::Recordset rs =
        db.openRecordset(QStringLiteral("Select * from CatSecret where vkCat = ") + secretKey(name));
    if (rs.eof()) {
        rs.close();
        return presetSecretFields(name);
    }
    SecretFields secret{};
    for (std::size_t i = 0; i < secret.size(); ++i) {
        bool numeric = false;
        // A value that is not numeric counts as unmarked, like zero. Any non-zero number marks the
        // field.
        const qint64 mark = rs.field(SecretColumns[i]).toInteger(&numeric);
        secret[i] = numeric && mark != 0;
    }
    rs.close();
    return secret;
}

bool ReadCategoryDefinition(store::StoreContext& ctx, const QString& name,
                            std::optional<CaptionSet>& definition, SecretFields* secret) {
    // The captions and marks are built in locals and copied out only after a successful attempt,
    // so a failure leaves both definition and secret untouched.
    std::optional<CaptionSet> read;
    SecretFields marks{};
    const bool ok = store::attempt(ctx, store::Code::VK219, [&] {
        // Cleared first so that a retry does not keep captions read by an earlier attempt that
        // then failed.
        read.reset();
        store::Database db = store::openDataDb(ctx);
        store::Recordset rs =
            db.openRecordset(QStringLiteral("SELECT * from CatDef where vkCat = ") + quoted(name));
        if (!rs.eof()) {
            CaptionSet captions;
            for (std::size_t i = 0; i < captions.size(); ++i)
                captions[i] = fromStored(rs.field(CaptionColumns[i]).toString());
            read = captions;
        }
        rs.close();
        if (secret)
            marks = secretFieldsIn(db, name);
        db.close();
    });
    if (ok) {
        definition = read;
        if (secret)
            *secret = marks;
    }
    return ok;
}

SaveResult SaveCategoryDefinition(store::StoreContext& ctx, const QString& name, const CaptionSet& captions,
                                  const std::optional<SecretFields>& secret) {
    bool found = false;
    const bool ok = store::attempt(ctx, store::Code::VK224, [&] {
        // Reset per attempt. Only the value from the successful attempt decides between Saved and
        // Missing.
        found = false;
        store::Database db = store::openDataDb(ctx);
        {
            store::Transaction tx(db);
            store::Recordset rs =
                db.openRecordset(QStringLiteral("Select vkCat from CatDef where vkCat = ") + quoted(name));
            found = !rs.eof();
            rs.close();
            if (found)
                for (std::size_t i = 0; i < captions.size(); ++i)
                    db.execute(QStringLiteral("Update CatDef set %1 = %2 where vkCat = %3")
                                   .arg(CaptionColumns[i], quoted(toStored(captions[i])), quoted(name)));
            if (found && secret) {
                // A file made before the table gets it here, inside the transaction, so a rollback
                // leaves the file as it was.
                store::createCategorySecretsTable(db);
                // The old row goes before the insert, so the category keeps one CatSecret row.
                dropSecretFields(db, name);
                // Each mark is stored as 1 or 0, which secretFieldsIn reads back as marked or not.
                const auto mark = [&](std::size_t i) { return QString::number((*secret)[i] ? 1 : 0); };
                db.execute(QStringLiteral("Insert into CatSecret (vkCat, vkUDF1, vkUDF2, vkUDF3, vkUDF4) "
                                          "values (%1, %2, %3, %4, %5)")
                               .arg(secretKey(name), mark(0), mark(1), mark(2), mark(3)));
            }
            // Also committed when the row was missing; nothing was written in that case.
            tx.commit();
        }
        db.close();
    });
    if (!ok)
        return SaveResult::Failed;
    return found ? SaveResult::Saved : SaveResult::Missing;
}

bool isPreset(const QString& name) {
    return name == PresetEquipment || name == PresetCreditCard || name == PresetHome || name == PresetWebSite;
}

DeleteResult DeleteCategory(store::StoreContext& ctx, const QString& name) {
    // Trimmed and upper-cased once. The same form is compared with each entry and used as the key
    // of every delete.
    const QString wanted = shownName(name);
    bool inUse = false;
    const bool ok = store::attempt(ctx, store::Code::VK226, [&] {
        inUse = false;
        auto host = store::consoleComponent(ctx);
        store::Database db = store::openDataDb(ctx);
        {
            store::Transaction tx(db);
            store::Recordset rs = db.openRecordset(QStringLiteral("Select sCat from PDF"));
            // Stops at the first entry that uses the category. Rows whose category cannot be
            // decoded never count as a use.
            for (; !rs.eof() && !inUse; rs.moveNext())
                if (const auto category = categoryOf(*host, rs.field(0).toString()))
                    inUse = shownName(*category) == wanted;
            rs.close();
            // CatDef, Cats and CatSecret lose their rows together inside the transaction. When the
            // category is in use, the commit has nothing to write.
            if (!inUse) {
                db.execute(QStringLiteral("Delete * from CatDef where vkCat = ") + quoted(wanted));
                db.execute(QStringLiteral("Delete * from Cats where CatName = ") + quoted(wanted));
                dropSecretFields(db, wanted);
            }
            tx.commit();
        }
        db.close();
    });
    if (!ok)
        return DeleteResult::Failed;
    return inUse ? DeleteResult::InUse : DeleteResult::Deleted;
}

// Traced: " home " becomes HOME and is Reserved; "a|b" is InvalidCharacter. All tests run on the
// shown form, with blank tested first.
NameRule checkName(const QString& typed) {
    const QString name = shownName(typed);
    if (name.isEmpty())
        return NameRule::Blank;
    if (name.contains(QLatin1Char('\'')) || name.contains(QLatin1Char('|')))
        return NameRule::InvalidCharacter;
    // A category named like the filter's first item could not be told apart from it there.
    if (isPreset(name) || name == AllCategoriesName)
        return NameRule::Reserved;
    return NameRule::Candidate;
}

NameUse IsCategoryNameFree(store::StoreContext& ctx, const QString& typed) {
    const QString name = shownName(typed);
    bool taken = false;
    const bool ok = store::attempt(ctx, store::Code::VK220, [&] {
        store::Database db = store::openDataDb(ctx);
        store::Recordset def =
            db.openRecordset(QStringLiteral("Select * from CatDef where vkCat = ") + quoted(name));
        // CatDef is asked first, and Cats only when CatDef has no row. A row in either makes the
        // name taken.
        taken = !def.eof();
        def.close();
        if (!taken) {
            store::Recordset cat =
                db.openRecordset(QStringLiteral("Select * from Cats where CatName = ") + quoted(name));
            taken = !cat.eof();
            cat.close();
        }
        db.close();
    });
    if (!ok)
        return NameUse::Failed;
    return taken ? NameUse::Taken : NameUse::Free;
}

bool CreateCategory(store::StoreContext& ctx, const QString& typed) {
    const QString shown = shownName(typed);
    // shown stays unquoted for dropSecretFields, which quotes through secretKey; the two inserts
    // take the quoted form.
    const QString name = quoted(shown);
    return store::attempt(ctx, store::Code::VK225, [&] {
        store::Database db = store::openDataDb(ctx);
        {
            store::Transaction tx(db);
            db.execute(QStringLiteral("Insert into Cats (catName) values (%1)").arg(name));
            // Picture 4 lies outside 0..3, so pictureForImage gives the category the generic
            // picture.
            db.execute(QStringLiteral("Insert into CatDef (vkCat, vkDesc, vkUDF1, vkUDF2, vkUDF3, vkUDF4, "
                                      "vkNotes, vkImg) values (%1,'Undefined','Undefined','Undefined', "
                                      "'Undefined', 'Undefined', 'Notes',4)")
                           .arg(name));
            dropSecretFields(db, shown);
            tx.commit();
        }
        db.close();
    });
}

AddResult AddCategory(store::StoreContext& ctx, const QString& typed, QString* name) {
    switch (checkName(typed)) {
    case NameRule::Blank:
        return AddResult::Blank;
    case NameRule::InvalidCharacter:
        return AddResult::InvalidCharacter;
    case NameRule::Reserved:
        // A reserved name gets the same answer as a name found in the tables.
        return AddResult::Duplicate;
    case NameRule::Candidate:
        break;
    }
    switch (IsCategoryNameFree(ctx, typed)) {
    case NameUse::Failed:
        return AddResult::Failed;
    case NameUse::Taken:
        return AddResult::Duplicate;
    case NameUse::Free:
        break;
    }
    // typed is passed again; CreateCategory trims and upper-cases it itself.
    if (!CreateCategory(ctx, typed))
        return AddResult::Failed;
    if (name)
        *name = shownName(typed);
    return AddResult::Created;
}

bool TransferCategoryEntries(store::StoreContext& ctx, const QString& from, const QString& to, int* moved) {
    const QString fromName = shownName(from);
    int count = 0;
    const bool ok = store::attempt(ctx, store::Code::VK202, [&] {
        count = 0;
        auto host = store::consoleComponent(ctx);
        // Encoded once per attempt, so every moved row receives this same stored value.
        const QString newValue = quoted(host->ecode(shownName(to)));
        store::Database db = store::openDataDb(ctx);
        // The rows are chosen by their decoded category within the update's own pass: each page of the
        // file is read and decrypted once, not once to find the keys and again to write.
        db.defineTest(QStringLiteral("vk_of_category"), [&](QByteArrayView stored) {
            // A row whose category cannot be decoded fails the test and keeps its category.
            const auto category = categoryOf(*host, QString::fromUtf8(stored));
            return category && shownName(*category) == fromName;
        });
        {
            store::Transaction tx(db);
            db.execute(QStringLiteral("Update PDF set sCat = %1 where vk_of_category(sCat)").arg(newValue));
            // Read right after the update and before the commit, as the count of moved entries.
            count = db.changes();
            tx.commit();
        }
        db.close();
    });
    if (!ok)
        return false;
    // Logged only after success, with from and to as given rather than in their shown forms.
    store::logEvent(ctx, QStringLiteral("Performed XFer: ") + from + QStringLiteral(" to ") + to);
    if (moved)
        *moved = count;
    return true;
}

std::optional<int> CountCategoryEntries(store::StoreContext& ctx, const QString& from) {
    const QString fromName = shownName(from);
    int count = 0;
    const bool ok = store::attempt(ctx, store::Code::VK202, [&] {
        auto host = store::consoleComponent(ctx);
        store::Database db = store::openDataDb(ctx);
        // Same decode-and-compare rule as the transfer's test, but the matching keys are only read
        // and counted.
        count = static_cast<int>(entriesOf(*host, db, fromName).size());
        db.close();
    });
    if (!ok)
        return std::nullopt;
    return count;
}

QList<CategoryCount> topCategories(QList<CategoryCount> counts, int shown) {
    // Example: A 3, B 5, C 3 becomes B 5, A 3, C 3. The stable sort keeps A ahead of C, and shown
    // 2 keeps B and A.
    std::stable_sort(counts.begin(), counts.end(),
                     [](const CategoryCount& a, const CategoryCount& b) { return a.count > b.count; });
    // A list no longer than shown is returned whole.
    if (counts.size() > shown)
        counts.resize(shown);
    return counts;
}

QString breakdownText(const CategoryCount& c) {
    // Examples: count 1 gives "The HOME category has 1 entry."; count 0 gives "0 entries."
    return QStringLiteral("The ") + c.name + QStringLiteral(" category has ") + QString::number(c.count) +
           (c.count == 1 ? QStringLiteral(" entry.") : QStringLiteral(" entries."));
}

} // namespace vk::categories
