#pragma once

// Equipment links: the equipment add-in's list of items, its own view of one item, and the entries that
// name a piece of equipment in their first field.

#include "categories/Categories.h"
#include "entries/EntryStore.h"
#include "store/StoreContext.h"

#include <QList>
#include <QString>
#include <array>

namespace vk::equipment {

// The access code the equipment component accepts with a site folder.
inline const QString EquipmentAccessCode = QStringLiteral("$583917");

// One row of the equipment add-in's table.
struct EquipmentItem {
    QString id;          // upper-cased, as stored otherwise (a ":" in it is part of it)
    QString description; // upper-cased
    // What the picker lists: ID, " : ", description.
    QString text() const { return id + QStringLiteral(" : ") + description; }
    bool operator==(const EquipmentItem&) const = default;
};

// Every item of the equipment database in equipmentFolder, sorted as the picker's list keeps them (code
// VK221, which covers the open and the query). Nothing is done, and true returned, when the folder is
// blank. After a failure (reported) items keeps what it held.
bool FillEquipmentList(store::StoreContext& ctx, const QString& equipmentFolder, QList<EquipmentItem>& items);

// What asking the equipment add-in to show an item came to.
enum class ViewResult { Shown, Missing, NotInstalled, Blank };
// Creates the equipment component (on the console's site when one is set) and asks it to show the item
// id, trimmed and upper-cased; fromField: the ID comes from field 1 of an entry, whose apostrophes the
// component knows as grave accents.
ViewResult ViewEquipment(store::StoreContext& ctx, const QString& id, bool fromField);

// The entries whose field 1 holds one equipment ID.
struct AssociatedListing {
    QList<entries::ListedEntry> entries; // in table order, the description as the list shows it
    bool discreet = true;                // the DiscMode option, on when missing
};

// The entries the signed-in account may see (public ones only without an account) whose field 1,
// trimmed and upper-cased, is id, trimmed and upper-cased; and the discreet option (code VK229). Rows that
// do not decode are passed over. After a failure (reported) listing holds what the last attempt found.
bool ListAssociatedEntries(store::StoreContext& ctx, const QString& id, AssociatedListing& listing);

// One associated entry as the view shows it.
struct AssociatedEntry {
    bool found = false;
    qint64 key = 0;
    QString header;                  // read form, apostrophes back
    QString category;                // trimmed, upper-cased
    std::array<QString, 5> values;   // field 1 to 4, notes: trimmed, apostrophes back
    std::array<QString, 5> captions; // with ":", kept from before when the category has no definition
    categories::CategoryPicture picture = categories::CategoryPicture::Generic;
    bool hasAttachments = false;
};

// Reads the entry whose key is key, when the account may see it (code VK230). entry.found is false when
// it may not, the row is gone or does not decode.
bool ReadAssociatedEntry(store::StoreContext& ctx, qint64 key, AssociatedEntry& entry);

} // namespace vk::equipment
