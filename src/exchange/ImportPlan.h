#pragma once

// How imported entries become entries of this store: which category each goes into, which field of the
// category takes which value, which rows clash with an existing description, and which cannot be stored
// as the entry editor would store them. Pure rules; the operations that read the site and write the
// entries are in Exchange.h.

#include "entries/EntryRecord.h"
#include "exchange/ExchangeFormats.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>

namespace vk::exchange {

// The characters the editor's description and its four field boxes hold at most.
inline constexpr int FieldLimit = 50;

// A category as the import sees it: its name (trimmed, upper-cased) and its six captions in read form
// (description, field 1 to 4, notes).
struct CategoryShape {
    QString name;
    std::array<QString, 6> captions;
    bool operator==(const CategoryShape&) const = default;
};

// Which of a category's four fields (0 to 3) take the user name, the password and the address; -1 for
// none. Found by caption (trimmed, without regard to letter case), each from its own list of names in the
// order of preference, no field taken twice: user name from "User Name", "Username", "Login", "User",
// "User ID", "Login Name"; password from "Password", "Passphrase", "PIN", "Passcode"; address from "URL",
// "Address", "Web Address", "Web Site", "Website", "Link".
struct FieldSlots {
    int userName = -1;
    int password = -1;
    int url = -1;
    bool operator==(const FieldSlots&) const = default;
};
FieldSlots slotsFor(const std::array<QString, 6>& captions);

// The captions of a category the import creates for a group: the shape of the category screens' new
// category (picture 4), with its fields named so that the values can be told apart again.
std::array<QString, 6> newCategoryCaptions();

// What happens to rows whose description an entry (or an earlier row of the file) has already.
enum class ClashRule { Skip, AddSuffix };

struct ImportOptions {
    // The category every entry goes into; with perGroup, the one for entries without a group.
    QString category;
    // One category per group (the group's last name, trimmed and upper-cased), created when missing.
    bool perGroup = false;
    ClashRule clash = ClashRule::Skip;
    // Entries are stored private to the importing account (the EQUIPMENT category stays public).
    bool isPrivate = false;
};

// What the site holds that a plan depends on.
struct ImportSite {
    QList<CategoryShape> categories;
    QSet<QString> descriptions; // every entry's description, trimmed and upper-cased
    bool mayCreateCategories = false;
};

enum class RowStatus {
    Ready,   // stored as it is
    Renamed, // stored under a description with a suffix
    Skipped, // its description is taken: left out, as chosen
    Refused  // cannot be stored as the editor would store it: left out, reason says why
};

struct PlannedRow {
    int line = 0;
    QString title; // as in the file
    RowStatus status = RowStatus::Ready;
    QString reason; // why it is skipped or refused, or what was changed; never a value of a secret
    entries::EntryValues values;
    bool stored() const { return status == RowStatus::Ready || status == RowStatus::Renamed; }
};

struct ImportPlan {
    QList<PlannedRow> rows;
    QStringList newCategories; // created before the entries, in this order
    int count(RowStatus status) const;
    int storedCount() const { return count(RowStatus::Ready) + count(RowStatus::Renamed); }
};

// The category name a group gives: its last name, without apostrophes and vertical bars (which no
// category name may hold), trimmed, upper-cased and cut to 50 characters. Empty for no group.
QString categoryForGroup(const QString& group);

// The number of characters of text: a surrogate pair counts once, as the editor's boxes count them.
qsizetype characterCount(QStringView text);

// Plans the import of entries into site. Each row gets its category (the options' one, or its group's;
// a missing one is planned for creation when the site allows it), its description (the title) and its
// fields: the notes take the notes, the category's fields found by slotsFor take the user name, password
// and address, and other values go to a field whose caption is their name. A value left without a field
// is added to the end of the notes as a line "Name: value", and the row says so. A row is refused when
// its title is blank, when a value for the description or a field is longer than 50 characters or holds a
// line break (the editor's boxes hold one line of at most 50), or when its category does not exist and
// may not be created. Descriptions are compared trimmed and upper-cased with the site's and with earlier
// rows'; a clash is skipped or given the first free suffix " (2)", " (3)", ... that fits in 50
// characters (refused when none fits). Values are otherwise kept exactly as in the file: apostrophes and
// the "€" sign are stored as the editor stores them, and read back as they were.
ImportPlan planImport(const QList<SourceEntry>& entries, const ImportOptions& options,
                      const ImportSite& site);

// A row's status as the preview names it.
QString statusText(RowStatus status);

} // namespace vk::exchange
