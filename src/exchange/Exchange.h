#pragma once

// The storage operations of import and export: reading what an import plan depends on, storing a plan's
// entries in one transaction with one alert, reading the entries an account may see for an export and
// writing the export file readable by its owner only. Each database step is one attempt-and-retry
// sequence; nothing here touches a widget.

#include "admin/AdminOptions.h"
#include "exchange/ExchangeFormats.h"
#include "exchange/ImportPlan.h"
#include "store/StoreContext.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace vk::exchange {

// What the account's role allows. Importing adds entries: allowed where the main window's add button
// is (not for read-only accounts; for regular ones when RegAddCopy is on); creating a category for a
// group where the entry editor's category editor button is. Exporting: system administrators only.
struct ExchangeRights {
    bool mayImport = false;
    bool mayCreateCategories = false;
    bool mayExport = false;
    bool operator==(const ExchangeRights&) const = default;
};
ExchangeRights rightsFor(const QString& role, const admin::AdminOptions& options);

// Reads the categories with their captions and every entry's description (code VK213), for a preview.
// After a failure (reported) site is left as it was. mayCreateCategories is the caller's to set.
bool ReadImportSite(store::StoreContext& ctx, ImportSite& site);

enum class ImportResult {
    Imported,   // the plan's stored rows were written, one alert raised
    NotAllowed, // the account may not import: nothing read or written, nothing reported
    Refused,    // allOrNothing and a row was refused: nothing written, nothing reported
    Nothing,    // no row to store: nothing written, no alert
    Failed      // a failure was reported; nothing written
};

struct ImportOutcome {
    ImportPlan plan; // as made inside the transaction, against the site as it then was
    int imported = 0;
};

// Stores the entries (code VK212): in one write transaction the site is read again, the plan made
// (planImport, with mayCreateCategories from rights), the missing categories created as the new category
// screen creates them (a row of Cats and of CatDef, picture 4, with newCategoryCaptions) and every stored
// row inserted as InsertEntry inserts it (encoded through the console component, stamped now, owned by
// the account). All rows or none: a failure at any step rolls everything back. With allOrNothing a plan
// that refuses any row writes nothing. After the commit, one alert of an added entry (RaiseAlert) names
// the import by its count and sourceName's file name (importAlertText), whatever the number of rows.
ImportResult ImportEntries(store::StoreContext& ctx, const ExchangeRights& rights,
                           const QList<SourceEntry>& entries, const ImportOptions& options, bool allOrNothing,
                           const QString& sourceName, ImportOutcome& outcome);

// The text of the import's one alert: how many entries were imported, and from which file name.
QString importAlertText(int imported, const QString& fileName);

// The entries the signed-in account may see (the list's rule: public ones and its own private ones), for
// an export (code VK213): the group is the category, the title the description as stored, the user name,
// password and address the fields slotsFor finds in the category's captions, the notes as stored, and the
// other non-blank fields as extra values named by their captions ("Field 1" to "Field 4" for a category
// without a definition). Sorted by category, then description. Rows that do not decode are left out and
// counted in unreadable. After a failure (reported) entries is empty.
bool ReadEntriesForExport(store::StoreContext& ctx, QList<SourceEntry>& entries, int& unreadable);

enum class ExportFormat { Csv, KeePassXml };

// The file's bytes in the format. rootName names the root group of a KeePass XML file.
QByteArray exportBytes(ExportFormat format, const QList<SourceEntry>& entries, const QString& rootName);

// Writes bytes to path through a temporary file beside it, made readable and writable by its owner only
// (mode 0600) before the first byte, then renamed over path. A failure leaves path as it was and no
// temporary file behind; error says why.
bool writeOwnerOnly(const QString& path, const QByteArray& bytes, QString* error);

// The question an export asks before the file is chosen.
QString exportQuestion();

enum class ExportResult { Written, NotAllowed, Failed, NotWritten };

struct ExportOutcome {
    int exported = 0;
    int unreadable = 0;
    QString error; // why the file was not written
};

// The whole export for a caller that has asked the question: the role test, the read, the file.
// Failed: the read failed (reported); NotWritten: the file could not be written, or an entry holds a
// character the format cannot hold (outcome.error says which); nothing is written then.
ExportResult ExportEntries(store::StoreContext& ctx, const ExchangeRights& rights, ExportFormat format,
                           const QString& path, ExportOutcome& outcome);

} // namespace vk::exchange
