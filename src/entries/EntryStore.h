#pragma once

// The storage operations of entries: insert, update, the entry list, the details of one entry and the
// scan a search makes. Each is one attempt-and-retry sequence; each returns whether it succeeded and
// fills plain values that the screens copy into their widgets.

#include "addin/AddinState.h"
#include "categories/Categories.h"
#include "entries/EntryRecord.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vk::entries {

// Adds a row (code VK212). The row is written at most once: when a later step of an attempt fails (the
// close), the retry finds the row already written and does not insert it again. newKey receives the
// row's pNum on success.
bool InsertEntry(addin::AddinState& state, const EntryValues& values, qint64* newKey = nullptr);

// Rewrites the ten columns of the row whose pNum is key, one statement per column in column order; a
// retry starts again from the first statement (code VK223). A key that is not a number fails every
// attempt.
bool UpdateEntry(addin::AddinState& state, const QString& key, const EntryValues& values);

// The descriptions of the entries the account may see in the category filterText (" ALL CATEGORIES":
// every category), sorted in the order the list control keeps them (code VK213). Also clears the
// selected entry's last-change date and account. The count is items.size(); an empty list means the
// screen shows the empty panel.
bool FillEntryList(addin::AddinState& state, const QString& filterText, QStringList& items);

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
};

// Shows the entry whose description is itemText (a list item) and makes it the selected entry (code
// VK214). Only entries the account may see are found. When none matches, or the operation fails, the
// selected entry is cleared (no key, availability, description, fields or last change; the captions
// stay), so no later operation acts on an entry other than the one named in the list.
bool ShowEntryDetails(addin::AddinState& state, const QString& itemText, DetailsView& view);

// The scan a search makes: every entry the account may see whose six value fields (read form,
// upper-cased, trimmed) contain term (upper-cased, trimmed). A blank term matches every entry with a
// non-blank value field. Returns the number of matching entries, or nothing when the scan failed
// (code VK206); results, when given, receives the matches' descriptions as the list shows them, sorted.
std::optional<int> ScanEntries(addin::AddinState& state, const QString& term, QStringList* results = nullptr);

} // namespace vk::entries
