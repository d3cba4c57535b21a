#pragma once

// The storage operations of entries: insert, update, the entry list, the details of one entry and the
// scan a search makes. Each is one attempt-and-retry sequence; each returns whether it succeeded and
// fills plain values that the screens copy into their widgets.

#include "categories/Categories.h"
#include "entries/EntryRecord.h"
#include "store/StoreContext.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vk::entries {

// Adds a row (code VK212). The row is written at most once: when a later step of an attempt fails (the
// close), the retry finds the row already written and does not insert it again. newKey receives the
// row's pNum on success.
bool InsertEntry(store::StoreContext& ctx, const EntryValues& values, qint64* newKey = nullptr);

// Rewrites the ten columns of the row whose pNum is key, one statement per column in column order; a
// retry starts again from the first statement (code VK223). A key that is not a number fails every
// attempt.
bool UpdateEntry(store::StoreContext& ctx, const QString& key, const EntryValues& values);

// An entry as the list names it: the key of its row and its description as the list shows it.
struct ListedEntry {
    qint64 key = 0;
    QString description;
    bool operator==(const ListedEntry&) const = default;
};

// What the entry list holds, and how many rows could not be read (a value that does not decode): those
// are left out, so that one damaged row does not hide every other entry.
struct EntryListing {
    QList<ListedEntry> entries;
    int unreadable = 0;
};

// The entries the account may see in the category filterText (" ALL CATEGORIES": every category),
// sorted by description as the list control keeps them (code VK213). Also clears the selected entry's
// last-change date and account. An empty list means the screen shows the empty panel. After a failure
// the listing is empty and the selected entry cleared.
bool FillEntryList(store::StoreContext& ctx, const QString& filterText, EntryListing& listing,
                   SelectedEntry& selected);

// What the details panel shows. Pass the view of the previous display: the captions, the description
// caption and the picture keep their values when the entry's category has no definition.
struct DetailsView {
    bool found = false; // a visible entry has the chosen description
    QString header;     // both header labels
    QString categoryLine;
    std::array<QString, 5> values;   // field 1 to 4, notes
    std::array<QString, 5> captions; // with ":"; also the tooltips of the value boxes
    QString descriptionCaption;      // with ":"
    categories::CategoryPicture picture = categories::CategoryPicture::Generic;
    QString lastChangeDate; // converted with the console's date picture
    QString lastChangeAccount;
    bool equipmentButton = false; // category exactly "EQUIPMENT": show it, field 1 box 500 narrower
    bool hasAttachments = false;
    bool privateMarker = false; // availability exactly "1"
    bool unreadable = false;    // the row exists but a value of it does not decode
};

// Shows the entry whose key is key and makes it the selected entry (code VK214): one row is read. Only
// an entry the account may see is shown. When none is, the row does not decode, or the operation fails,
// the selected entry is cleared (no key, availability, description, fields or last change; the captions
// stay), so no later operation acts on an entry other than the one named in the list.
bool ShowEntryDetails(store::StoreContext& ctx, qint64 key, DetailsView& view, SelectedEntry& selected);

// The scan a search makes: every entry the account may see whose six value fields (read form,
// upper-cased, trimmed) contain term (upper-cased, trimmed). A blank term matches every entry with a
// non-blank value field. Returns the number of matching entries, or nothing when the scan failed
// (code VK206); results, when given, receives the matches' descriptions as the list shows them, sorted.
// Rows that do not decode are left out and counted in unreadable, when given.
std::optional<int> ScanEntries(store::StoreContext& ctx, const QString& term, QStringList* results = nullptr,
                               int* unreadable = nullptr);

// The notice for rows left out because they could not be read; empty for none.
QString unreadableNotice(int count);

} // namespace vk::entries
