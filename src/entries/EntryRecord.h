#pragma once

// The entry record: its stored and read forms, who may see it, the last-change stamp, the statements
// that write it, and which main window buttons a role gets. Pure rules; the operations that use them
// are in EntryStore.h.

#include "store/AdminOptions.h"
#include "store/StoreContext.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>

namespace vk::automation {
class HostComponent;
}

namespace vk::entries {

// The entry on display in the main window.
struct SelectedEntry {
    QString key;
    QString availability;
    QString category;
    QString description;
    QString descriptionCaption;
    std::array<QString, 5> fields;   // field 1 to 4, notes
    std::array<QString, 5> captions; // captions of field 1 to 4 and notes, with ":"
    QString lastChangeDate;
    QString lastChangeAccount;
    bool valid() const { return !key.isEmpty(); }
};

// The values of the entry editor at the moment of saving.
struct EntryValues {
    QString description;
    std::array<QString, 4> fields; // field 1 to 4
    QString notes;
    QString category;
    bool isPrivate = false;
};

// The ten text columns of PDF, in the order of the insert statement.
enum Column { PDF1, PDF2, PDF3, PDF4, PDF5, PDF6, sCat, sAvl, dtLU, dtLB, ColumnCount };
const std::array<QString, ColumnCount>& columnNames();

// The encoded texts of one entry, indexed by Column.
using StoredEntry = std::array<QString, ColumnCount>;

// "0" public, "1" private: the only two texts ever written.
QString availabilityText(bool isPrivate);

// "MM/dd/yyyy hh:mm:ss am/pm", always month first; 00:30 is "12:30:00 am", 12:30 "12:30:00 pm".
QString stampOf(const QDateTime& when);
// The stamp of now, from the clock port.
QString nowStamp(const store::StoreContext& ctx);

// Encodes the ten values through the console component in the system's order (description, fields,
// notes, category, account, stamp, availability). Apostrophes of the six value fields become
// QuoteSubstitute first; the other four are encoded as they are.
StoredEntry encodeEntry(automation::HostComponent& host, const EntryValues& values, const QString& account,
                        const QString& stamp);

// The statement InsertEntry executes: every encoded value quoted, in column order.
QString insertStatement(const StoredEntry& stored);
// The ten statements UpdateEntry executes, PDF1 to dtLB, for the row whose pNum is key.
QStringList updateStatements(qint64 key, const StoredEntry& stored);
// A key as text (SelectedEntry::key) to its number; throws vk::Failure when it is not a whole number,
// so no text can reach the statement unquoted.
qint64 entryKey(const QString& key);

// A value field as read: decoded text with QuoteSubstitute turned back into apostrophes.
QString readValue(automation::HostComponent& host, const QString& stored);
// A description as the list shows it: read form, trimmed, upper-cased.
QString shownDescription(const QString& decoded);

// The numeric reading of a decoded availability is 0 (empty and non-numeric text read as 0).
bool isPublic(const QString& availability);
// The entry may be seen by account: public, or private and owned by exactly that account (letter case
// counts; no role is exempt).
bool entryVisible(const QString& availability, const QString& owner, const QString& account);

// The last-change date as the details view shows it: the stamp read as month, day, year, formatted with
// the console's date picture (month-first pictures directly, others through "MM/DD/YYYY" first, as the
// console does). A stamp that does not read as a date, or an empty picture, shows the stamp as stored.
QString shownChangeDate(const QString& stamp, const QString& dateFormat, bool monthFirst);

// What the main window's buttons and the last-change line allow for a role, from the options.
struct ButtonRules {
    bool add = true;
    bool edit = true;
    bool remove = true;
    bool print = true;
    bool lastChangeShown = true;
    bool categoryEditor = true; // the entry editor's category editor button
    bool operator==(const ButtonRules&) const = default;
};
ButtonRules rulesFor(const QString& role, const store::AdminOptions& options);

} // namespace vk::entries
