#pragma once

// The storage operations of entries: insert, update, the duplicate test, deletion, the entry list, the
// details of one entry and the scan a search makes. Each is one attempt-and-retry sequence; each returns
// whether it succeeded and fills plain values that the screens copy into their widgets.

#include "categories/Categories.h"
#include "categories/CategoryStore.h"
#include "entries/EntryRecord.h"
#include "store/Retry.h"
#include "store/StoreContext.h"

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>
#include <optional>

namespace vk::entries {

// How a save ended. Duplicate: another entry has the description, nothing was written and nothing was
// reported. Failed: a failure was reported (the save's own code, or VK216 when the duplicate test itself
// failed) and nothing was written. Conflict: the row is no longer as the editor read it (changed or
// deleted on another workstation), nothing was written and nothing was reported. After Saved the caller
// raises the alert of the change (alerts::RaiseAlert); the same after a deletion.
enum class SaveResult { Saved, Duplicate, Failed, Conflict };

// Who changed a row after it was read, as the details view names them; or that it is gone.
struct EditConflict {
    QString account; // the last-change account
    QString date;    // the last-change date, converted with the console's date picture
    bool deleted = false;
};

// Adds a row (code VK212). The duplicate test (the description as typed, trimmed and upper-cased,
// against every row's in read form, as DescriptionUnused makes it), the check that the category still
// exists and the insert run in one write transaction, so no other workstation can store the same
// description or delete the category in between. A category that no longer exists fails the save
// (reported, nothing written). The row is written at most once: when a later step of an attempt fails
// (the close), the retry finds the row already written and does not insert it again. newKey receives the
// row's pNum when it is saved. Nothing is reported while the transaction is open.
SaveResult InsertEntry(store::StoreContext& ctx, const EntryValues& values, qint64* newKey = nullptr);

// Rewrites the ten columns of the row whose pNum is key, one statement per column in column order, in
// one transaction: a failure leaves the row as it was, and a retry starts again from the first
// statement (code VK223). When expected is given (the row's stored columns as read when the edit began),
// the row is compared with it first, under the write lock: a row that differs or is gone writes nothing
// and gives Conflict, with conflict (when given) naming the last change. Without expected, a row that no
// longer exists fails every attempt. A category that no longer exists fails the save. When the
// description differs from startingDescription (compared trimmed, upper-cased), the duplicate test runs
// in the same transaction, leaving the row itself out.
SaveResult UpdateEntry(store::StoreContext& ctx, qint64 key, const EntryValues& values,
                       const QString& startingDescription, const StoredEntry* expected = nullptr,
                       EditConflict* conflict = nullptr);

// What the duplicate test found.
enum class DescriptionUse { Unused, Used, Failed };

// Whether an entry has the description (code VK216): every row is read, of every account and category,
// private ones included; the stored descriptions in read form are compared with the description as
// typed, both trimmed and upper-cased. A row whose description cannot be read is passed over. Failed
// after the last failed attempt, which reported it.
DescriptionUse DescriptionUnused(store::StoreContext& ctx, const QString& description);

// Removes the row whose pNum is key and every attachment row of it, in one transaction (code VK215):
// both go, or neither. A row already gone (deleted on another workstation) fails the deletion with
// "Record is deleted.", reported, removes nothing and sets gone, when given. The attachment rows of
// other entries and the entry's category stay.
bool DeleteEntry(store::StoreContext& ctx, qint64 key, bool* gone = nullptr);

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
    std::array<QString, 5> values;     // field 1 to 4, notes
    std::array<QString, 5> captions;   // with ":"; also the tooltips of the value boxes
    QString descriptionCaption;        // with ":"
    categories::SecretFields secret{}; // field 1 to 4 shown masked (the category's marks)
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

// An entry's values for the editor: read back as typed, and nothing else changed (no trimming, no letter
// case, no cutting), so that a save rewrites what the user did not touch as it was.
struct EditableEntry {
    QString description;
    std::array<QString, 4> fields; // field 1 to 4
    QString notes;
    QString category;     // trimmed, upper-cased, as the category choice holds it
    QString availability; // decoded as stored
    QString owner;        // the last-change account, decoded
    StoredEntry stored;   // the ten columns exactly as read, for the save's check of changes meanwhile
};

// Reads the entry whose pNum is key for editing (code VK214). entry is empty when no entry the account
// may see has that key (deleted on another workstation, or private to another account) or when a
// value of the row does not decode. Returns whether the read succeeded; a failure was reported.
bool ReadEntryForEdit(store::StoreContext& ctx, qint64 key, std::optional<EditableEntry>& entry);

// The captions a category gives the editor's description, field 1 to 4 and notes, each with ":".
struct CategoryCaptions {
    QString description;
    std::array<QString, 5> fields;     // field 1 to 4, notes
    categories::SecretFields secret{}; // field 1 to 4 masked
};

// Reads the definition of the category (trimmed and upper-cased) from CatDef (code VK200), with its secret
// fields. captions is empty when the category has no definition; after a failure (reported) it is left
// as it was.
bool ReadCategoryCaptions(store::StoreContext& ctx, const QString& category,
                          std::optional<CategoryCaptions>& captions);

// One entry's values as a copy puts them on the clipboard: the description and category as the details
// view names them, the four fields and the notes as stored (read form, blanks kept).
struct CopyValues {
    QString description;           // read form, trimmed, upper-cased
    std::array<QString, 5> values; // field 1 to 4, notes
    QString category;              // trimmed, upper-cased
};

// The values of the entry whose key is key (code VK214), read for a copy. Nothing when the account may
// not see the entry, the row is gone or does not decode, or the read failed (reported).
std::optional<CopyValues> ReadEntryValues(store::StoreContext& ctx, qint64 key);

// The scan a search makes: every entry the account may see whose six value fields (read form,
// upper-cased, trimmed) contain term (upper-cased, trimmed). A blank term matches every entry with a
// non-blank value field. Returns the number of matching entries, or nothing when the scan failed
// (code VK206); results, when given, receives the matches as the list names them (key and description),
// sorted by description. Rows that do not decode are left out and counted in unreadable, when given.
// The decoding runs on two threads, each with its own console component. When stop is given and
// becomes true, the scan ends early and its result is incomplete: the caller discards it.
std::optional<int> ScanEntries(store::StoreContext& ctx, const QString& term,
                               QList<ListedEntry>* results = nullptr, int* unreadable = nullptr,
                               const std::atomic<bool>* stop = nullptr);

// One entry the account may see, as a full read hands it over: the values in read form, as stored (not
// trimmed, letter case kept), and the decoded last-change stamp. The notes are not read.
struct ReadEntry {
    qint64 key = 0;
    QString description;
    std::array<QString, 4> fields; // field 1 to 4
    QString category;              // trimmed, upper-cased
    QString stamp;                 // dtLU as decoded
};

// Reads every entry the account may see (the list's rule: public ones and its own private ones; the
// values of any other row are never decoded) in one pass, attempted with code, on the scan's two
// decoders. visit runs on the decoders' threads, up to two calls at once and never twice for one entry,
// so what it shares it must guard. begin runs at the start of every attempt: what the visits of a failed
// attempt left behind is dropped there. Rows that do not decode are left out and counted in unreadable,
// when given. When stop is given and becomes true, the read ends early and is incomplete. Returns whether
// the read succeeded; a failure was reported.
bool VisitVisibleEntries(store::StoreContext& ctx, store::Code code, const std::function<void()>& begin,
                         const std::function<void(const ReadEntry&)>& visit, int* unreadable = nullptr,
                         const std::atomic<bool>* stop = nullptr);

// The notice for rows left out because they could not be read; empty for none.
QString unreadableNotice(int count);

// The breakdown of entries per category: every category of Cats (as stored, in table order) with the
// number of entries whose decoded category equals the name exactly, counting only the entries the
// signed-in account may see (the entry list's rule: public ones and its own private ones). A row that
// does not decode counts nowhere. Nothing after a failure (code VK201, reported).
std::optional<QList<categories::CategoryCount>> ReadCategoryBreakdown(store::StoreContext& ctx);

} // namespace vk::entries
