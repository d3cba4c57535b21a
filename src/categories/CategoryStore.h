#pragma once

// The storage operations of categories beyond the lists: the captions of one category, their save, the
// deletion of an unused category, the creation of a new one with its name rules, the transfer of every
// entry of one category to another and the breakdown of entries per category. Each is one
// attempt-and-retry sequence; every write runs in one transaction, so a failure or a retry never leaves
// a category half-written.

#include "categories/Categories.h"
#include "store/StoreContext.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace vk::store {
class Database;
}

namespace vk::categories {

// The six captions of a category in the editor's order: Field (1) vkDesc, Field (2) to (5) vkUDF1 to
// vkUDF4, Field (6) vkNotes. Read form: QuoteSubstitute already turned back into apostrophes.
using CaptionSet = std::array<QString, 6>;

// The captions of the category named exactly name (code VK219). definition is empty when CatDef has no
// row for it; after a failure (reported) it is left as it was. secret, when given, receives the category's
// secret fields read in the same attempt (whether or not CatDef has a row).
bool ReadCategoryDefinition(store::StoreContext& ctx, const QString& name,
                            std::optional<CaptionSet>& definition, SecretFields* secret = nullptr);

// The secret fields of the category name (trimmed, upper-cased) on a database already open, for use inside
// an operation's attempt: its row of the secret fields' table, or presetSecretFields when it has none or
// the file has no such table (made before it existed). Throws what the engine throws.
SecretFields secretFieldsIn(store::Database& db, const QString& name);

enum class SaveResult { Saved, Missing, Failed };

// Rewrites the six captions of the category (code VK224), each as given (not trimmed) with apostrophes
// stored as QuoteSubstitute, in one transaction: all six change, or none. With secret given, the
// category's secret fields are stored in the same transaction (the table is made first when the file lacks
// it). Missing, with nothing written, when the category has no definition any more (another workstation
// deleted it): the test runs under the write lock of the same transaction. Failed after the last failed
// attempt, which reported it.
SaveResult SaveCategoryDefinition(store::StoreContext& ctx, const QString& name, const CaptionSet& captions,
                                  const std::optional<SecretFields>& secret = std::nullopt);

// Whether name is one of the four preset categories, which cannot be deleted.
bool isPreset(const QString& name);

enum class DeleteResult { Deleted, InUse, Failed };

// Deletes the category (trimmed and upper-cased) with its definition and secret fields (code VK226) unless an
// entry of any account uses it (its decoded category, trimmed and upper-cased, equals the name). The test and
// the deletions run in one transaction, so no entry can be given the category in between. Presets are
// the screen's refusal, not this operation's.
DeleteResult DeleteCategory(store::StoreContext& ctx, const QString& name);

// What a typed category name is, before the database is asked.
enum class NameRule {
    Blank,            // nothing but blanks: nothing happens
    InvalidCharacter, // an apostrophe (or a separator "|" that got past the box)
    Reserved,         // a preset name or the main window's " ALL CATEGORIES": taken whatever the tables say
    Candidate         // to be tested against the tables
};
NameRule checkName(const QString& typed);

enum class NameUse { Free, Taken, Failed };

// Whether no row of Cats or CatDef holds the name (trimmed, upper-cased) (code VK220). Failed after
// the last failed attempt, which reported it: the caller shows nothing else.
NameUse IsCategoryNameFree(store::StoreContext& ctx, const QString& typed);

// Inserts the category (trimmed, upper-cased) into Cats and its definition with the captions
// "Undefined" and "Notes" and picture 4 into CatDef, both in one transaction (code VK225). A row of secret
// fields left under the name (by a program that deleted the category without knowing that table) goes in
// the same transaction: a new category has none.
bool CreateCategory(store::StoreContext& ctx, const QString& typed);

enum class AddResult { Blank, InvalidCharacter, Duplicate, Failed, Created };

// The new category screen's save: the name rules, the free-name test, then the creation. name receives
// the stored form (trimmed, upper-cased) when it was created.
AddResult AddCategory(store::StoreContext& ctx, const QString& typed, QString* name = nullptr);

// Moves every entry whose decoded category (trimmed, upper-cased) equals from (trimmed, upper-cased) to
// the category to (code VK202): every row is updated in one transaction, by one pass of the engine
// over the table that decodes each row's category. Entries of every account move; no other column changes.
// The new category is stored as the code the console component gives for the trimmed, upper-cased name. On
// success the transfer is logged. moved, when given, receives the number of entries moved.
bool TransferCategoryEntries(store::StoreContext& ctx, const QString& from, const QString& to,
                             int* moved = nullptr);

// The number of entries a transfer from the category from would move now: every account's entries whose
// decoded category (trimmed, upper-cased) equals from (trimmed, upper-cased) (code VK202). Nothing after
// the last failed attempt, which reported it.
std::optional<int> CountCategoryEntries(store::StoreContext& ctx, const QString& from);

// One category of the breakdown and its number of entries (entries::ReadCategoryBreakdown reads them:
// counting applies the entries' visibility rule).
struct CategoryCount {
    QString name;
    int count = 0;
    bool operator==(const CategoryCount&) const = default;
};

// The categories the chart shows: ranked by count, largest first, equal counts in table order, at most
// the first five.
QList<CategoryCount> topCategories(QList<CategoryCount> counts, int shown = 5);

// "The NAME category has N entries." ("entry." for one).
QString breakdownText(const CategoryCount& c);

} // namespace vk::categories
