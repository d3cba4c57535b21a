/*
 * Carries entries between the exchange formats and the data database. Each store operation runs
 * its work inside store::attempt. Every try opens the console component and the data database
 * afresh and resets its local results first, so a retry starts clean. readCategories and
 * readDescriptions build the ImportSite that a plan is made against. ImportEntries reads that site
 * again inside its write transaction, plans, creates categories and inserts rows, then raises one
 * alert once the attempt has succeeded. ReadEntriesForExport decodes the visible rows into
 * SourceEntry values, and ExportEntries turns them into bytes and hands them to writeOwnerOnly.
 */
#include "exchange/Exchange.h"

#include "admin/RoleRules.h"
#include "alerts/AlertStore.h"
#include "automation/ComponentRegistry.h"
#include "categories/Categories.h"
#include "entries/EntryRecord.h"
#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/Retry.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <optional>

namespace vk::exchange {

namespace {

using categories::fromStored;
using categories::shownName;
using store::quoted;

// The CatDef columns in the order of CategoryShape::captions: index 0 is the description caption,
// 1 to 4 are the four user fields and 5 is the notes, so ReadEntriesForExport reads field i's
// caption at i + 1.
const std::array<QString, 6> CaptionColumns{QStringLiteral("vkDesc"), QStringLiteral("vkUDF1"),
                                            QStringLiteral("vkUDF2"), QStringLiteral("vkUDF3"),
                                            QStringLiteral("vkUDF4"), QStringLiteral("vkNotes")};

// The categories of Cats in the list's order, each with its definition's captions (blank when it has
// none).
QList<CategoryShape> readCategories(store::Database& db) {
    // Cats is read and closed in its own scope before CatDef is opened, so the two recordsets are
    // never open together.
    QList<CategoryShape> shapes;
    {
        store::Recordset rs = db.openRecordset(QStringLiteral("SELECT * from Cats order by CatName asc"));
        for (; !rs.eof(); rs.moveNext())
            shapes.append({shownName(rs.field(QStringLiteral("CatName")).toString()), {}});
        rs.close();
    }
    // A definition fills a shape only while that shape's captions are all blank, so among several
    // CatDef rows for one name the first with any caption wins. A definition whose category is not
    // in Cats is ignored, and every shape of a repeated name is filled.
    store::Recordset def = db.openRecordset(QStringLiteral("SELECT * from CatDef"));
    for (; !def.eof(); def.moveNext()) {
        const QString name = shownName(def.field(QStringLiteral("vkCat")).toString());
        for (CategoryShape& shape : shapes)
            if (shape.name == name && shape.captions == std::array<QString, 6>{})
                for (std::size_t i = 0; i < CaptionColumns.size(); ++i)
                    shape.captions[i] = fromStored(def.field(CaptionColumns[i]).toString());
    }
    def.close();
    return shapes;
}

// A decoding that fails because the value is damaged: the row is passed over.
template <typename Read> bool readable(Read&& read) {
    // Only a failure whose number isUnreadableCode accepts turns into false; every other Failure
    // propagates out of readable to the enclosing attempt.
    try {
        read();
        return true;
    } catch (const Failure& f) {
        if (!automation::isUnreadableCode(f.number()))
            throw;
        return false;
    }
}

// Every entry's description in the duplicate test's form. A row whose description does not decode is
// passed over, as the editor's duplicate test passes it over.
QSet<QString> readDescriptions(automation::HostComponent& host, store::Database& db) {
    // Being a set, two entries with the same shown description give one member.
    QSet<QString> found;
    store::Recordset rs = db.openRecordset(QStringLiteral("Select PDF1 from PDF"));
    for (; !rs.eof(); rs.moveNext())
        readable([&] { found.insert(entries::shownDescription(host.dcode(rs.field(0).toString()))); });
    rs.close();
    return found;
}

void createCategory(store::Database& db, const QString& name) {
    // The six captions are stored through toStored in CaptionColumns' order and joined into the
    // single %2 placeholder after the category name, with 4 for vkImg.
    const std::array<QString, 6> captions = newCategoryCaptions();
    QStringList values;
    for (const QString& c : captions)
        values.append(quoted(categories::toStored(c)));
    // Both rows are written through the caller's open connection, so inside ImportEntries they
    // fall in its transaction.
    db.execute(QStringLiteral("Insert into Cats (catName) values (%1)").arg(quoted(name)));
    db.execute(QStringLiteral("Insert into CatDef (vkCat, vkDesc, vkUDF1, vkUDF2, vkUDF3, vkUDF4, vkNotes, "
                              "vkImg) values (%1,%2,4)")
                   .arg(quoted(name), values.join(QLatin1Char(','))));
}

// The name of an extra value, made unique among the entry's names.
QString uniqueName(const QString& wanted, const QStringList& taken) {
    // Names compare without regard to letter case, and an empty wanted name becomes "Field".
    // Example: wanted "pin", with taken holding "PIN" and "pin (2)", tries "pin (2)", finds it
    // taken and returns "pin (3)".
    QString name = wanted.isEmpty() ? QStringLiteral("Field") : wanted;
    if (!taken.contains(name, Qt::CaseInsensitive))
        return name;
    for (int n = 2;; ++n) {
        QString candidate = QStringLiteral("%1 (%2)").arg(name).arg(n);
        if (!taken.contains(candidate, Qt::CaseInsensitive))
            return candidate;
    }
}

} // namespace

// Import follows the add button's rule, and category creation needs both that rule and the
// category editor's. Export depends on the role alone, whatever the options say.
ExchangeRights rightsFor(const QString& role, const admin::AdminOptions& options) {
    const entries::ButtonRules rules = entries::rulesFor(role, options);
    ExchangeRights r;
    r.mayImport = rules.add;
    r.mayCreateCategories = rules.add && rules.categoryEditor;
    r.mayExport = admin::isAdministrator(role);
    return r;
}

bool ReadImportSite(store::StoreContext& ctx, ImportSite& site) {
    // Reads into a local site and copies it over the caller's only on success, so a failed read
    // leaves site untouched. The caller's mayCreateCategories is carried over because this read
    // does not know the rights.
    ImportSite read;
    const bool ok = store::attempt(ctx, store::Code::VK213, [&] {
        auto host = store::consoleComponent(ctx);
        store::Database db = store::openDataDb(ctx);
        read.categories = readCategories(db);
        read.descriptions = readDescriptions(*host, db);
        db.close();
        host.reset();
    });
    if (ok) {
        read.mayCreateCategories = site.mayCreateCategories;
        site = read;
    }
    return ok;
}

ImportResult ImportEntries(store::StoreContext& ctx, const ExchangeRights& rights,
                           const QList<SourceEntry>& entries, const ImportOptions& options, bool allOrNothing,
                           const QString& sourceName, ImportOutcome& outcome) {
    // outcome is cleared before the rights test, so a NotAllowed result reports an empty plan and
    // zero imported.
    outcome = {};
    if (!rights.mayImport)
        return ImportResult::NotAllowed;
    const QString account = ctx.console.user.accountName();
    // The account and the time stamp are taken once, so every row of the import, and every retry,
    // carries the same owner and stamp.
    const QString stamp = entries::nowStamp(ctx);
    // Captured by reference, it outlives a failed try; it is set only once the commit has gone
    // through.
    bool committed = false;
    ImportResult result = ImportResult::Failed;
    const bool ok = store::attempt(ctx, store::Code::VK212, [&] {
        if (committed)
            return; // everything went in before a later step failed: nothing is left to do
        result = ImportResult::Failed;
        auto host = store::consoleComponent(ctx);
        store::Database db = store::openDataDb(ctx);
        store::Transaction transaction(db);
        // Under the write lock: no other workstation adds a description or a category meanwhile.
        ImportSite site;
        site.categories = readCategories(db);
        site.descriptions = readDescriptions(*host, db);
        site.mayCreateCategories = rights.mayCreateCategories;
        ImportPlan plan = planImport(entries, options, site);
        // Overwritten on each try, so the caller sees the plan of the try that ended the attempt,
        // including a Refused or Nothing one.
        outcome.plan = plan;
        if (allOrNothing && plan.count(RowStatus::Refused) > 0) {
            result = ImportResult::Refused;
            return; // the transaction ends, writing nothing, as its scope closes
        }
        // A plan with no row to store writes nothing, not even the new categories it lists.
        if (plan.storedCount() == 0) {
            result = ImportResult::Nothing;
            return;
        }
        // Categories go in before the rows and inside the same transaction, so a failing insert
        // leaves neither a new category nor any entry.
        for (const QString& name : plan.newCategories)
            createCategory(db, name);
        int written = 0;
        for (const PlannedRow& row : plan.rows) {
            // Rows whose stored() is false are left out; written counts only the inserted ones.
            if (!row.stored())
                continue;
            db.execute(entries::insertStatement(entries::encodeEntry(*host, row.values, account, stamp)));
            ++written;
        }
        transaction.commit();
        committed = true;
        outcome.imported = written;
        result = ImportResult::Imported;
        // These steps follow the commit; if one fails, attempt runs the body again, and the body
        // then returns at once through committed.
        db.close();
        host.reset();
    });
    // A failed attempt reports zero imported even when a plan was made.
    if (!ok) {
        outcome.imported = 0;
        return ImportResult::Failed;
    }
    // Raised outside the attempt, so nothing the alert does can run the insert body again.
    if (result == ImportResult::Imported)
        alerts::RaiseAlert(ctx, alerts::AlertAction::Added,
                           categories::toStored(importAlertText(outcome.imported, sourceName)));
    return result;
}

QString importAlertText(int imported, const QString& fileName) {
    // Example: 3 and "/tmp/keep.csv" give "3 entries imported from keep.csv", and 1 gives "1 entry
    // imported from keep.csv"; only the file name is named, not its folder.
    return (imported == 1 ? QStringLiteral("1 entry imported")
                          : QStringLiteral("%1 entries imported").arg(imported)) +
           QStringLiteral(" from ") + QFileInfo(fileName).fileName();
}

bool ReadEntriesForExport(store::StoreContext& ctx, QList<SourceEntry>& out, int& unreadable) {
    QList<SourceEntry> found;
    int bad = 0;
    const QString account = ctx.console.user.accountName();
    const bool ok = store::attempt(ctx, store::Code::VK213, [&] {
        // Cleared at the start of every try, so rows read by a failed try are not counted twice.
        found.clear();
        bad = 0;
        auto host = store::consoleComponent(ctx);
        store::Database db = store::openDataDb(ctx);
        const QList<CategoryShape> shapes = readCategories(db);
        // Columns by position: 0 pNum, 1 the description, 2 to 5 the four user fields, 6 the
        // notes, 7 the category, 8 the availability and 9 the owner. The indices below depend on
        // this order.
        store::Recordset rs = db.openRecordset(
            QStringLiteral("Select pNum, PDF1, PDF2, PDF3, PDF4, PDF5, PDF6, sCat, sAvl, dtLB from PDF"));
        for (; !rs.eof(); rs.moveNext()) {
            const bool read = readable([&] {
                const QString availability = host->dcode(rs.field(8).toString());
                const QString owner = host->dcode(rs.field(9).toString());
                // A row the account may not see returns before anything else is decoded and counts
                // neither as found nor as unreadable, because readable still returns true.
                if (!entries::entryVisible(availability, owner, account))
                    return;
                SourceEntry e;
                e.title = entries::readValue(*host, rs.field(1).toString());
                std::array<QString, 4> fields;
                for (int i = 0; i < 4; ++i)
                    fields[static_cast<std::size_t>(i)] =
                        entries::readValue(*host, rs.field(2 + i).toString());
                e.notes = entries::readValue(*host, rs.field(6).toString());
                e.group = shownName(host->dcode(rs.field(7).toString()));
                std::array<QString, 6> captions{};
                bool defined = false;
                // If Cats holds the name twice, the last matching shape decides. A category absent
                // from Cats keeps blank captions and defined stays false.
                for (const CategoryShape& s : shapes)
                    if (s.name == e.group) {
                        captions = s.captions;
                        defined = captions != std::array<QString, 6>{};
                    }
                const FieldSlots where = slotsFor(captions);
                // The standard names are reserved first, so an extra caption such as "Password" or
                // "notes" comes out as "Password (2)" or "notes (2)".
                QStringList names = {QStringLiteral("Title"), QStringLiteral("UserName"),
                                     QStringLiteral("Password"), QStringLiteral("URL"),
                                     QStringLiteral("Notes")};
                for (int i = 0; i < 4; ++i) {
                    const QString& value = fields[static_cast<std::size_t>(i)];
                    // The slots are compared with the field index 0 to 3; a field in no slot is
                    // kept as an extra only when it is not blank.
                    if (i == where.userName)
                        e.userName = value;
                    else if (i == where.password)
                        e.password = value;
                    else if (i == where.url)
                        e.url = value;
                    else if (!value.trimmed().isEmpty()) {
                        // A defined category names the extra by its trimmed caption, and
                        // uniqueName turns a blank caption into "Field". An undefined category
                        // uses "Field 1" to "Field 4" after the field's position.
                        const QString caption = defined ? captions[static_cast<std::size_t>(i) + 1].trimmed()
                                                        : QStringLiteral("Field %1").arg(i + 1);
                        const QString name = uniqueName(caption, names);
                        names.append(name);
                        e.extra.append({name, value});
                    }
                }
                found.append(e);
            });
            // Counted only when decoding failed with an unreadable code; the row is left out.
            if (!read)
                ++bad;
        }
        rs.close();
        db.close();
        host.reset();
    });
    if (!ok) {
        out.clear();
        unreadable = 0;
        return false;
    }
    // The sort is stable, so rows equal in both keys keep the database's order. Groups compare
    // case-sensitively by code unit, and titles compare trimmed and upper-cased. So the group
    // "bank" sorts after both "Bank" and "Zoo", while the titles " mail" and "Mail" tie.
    std::stable_sort(found.begin(), found.end(), [](const SourceEntry& a, const SourceEntry& b) {
        if (a.group != b.group)
            return a.group < b.group;
        return a.title.trimmed().toUpper() < b.title.trimmed().toUpper();
    });
    // out and unreadable change only on success; after a failure out is cleared and unreadable is
    // zero.
    out = found;
    unreadable = bad;
    return true;
}

QByteArray exportBytes(ExportFormat format, const QList<SourceEntry>& entries, const QString& rootName) {
    // CSV is given the extra value names gathered over all entries; the XML writer gets the root
    // group name instead.
    if (format == ExportFormat::Csv)
        return csvText(entries, extraNames(entries));
    return keePassXml(entries, rootName);
}

bool writeOwnerOnly(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // Every failure before the commit goes through fail, which cancels the save so that commit
    // will not replace path and the temporary file is dropped.
    const auto fail = [&](const QString& why) {
        file.cancelWriting();
        if (error)
            *error = why;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // Before the first byte: the temporary file holds passwords in plain text from then on.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(
            QStringLiteral("Could not make the file readable by its owner only: %1").arg(file.errorString()));
    // A short write counts as a failure, so a partly written file is never renamed over path.
    if (file.write(bytes) != bytes.size())
        return fail(file.errorString());
    // No cancelWriting here: the save has already been committed or dropped, so only error is set.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString exportQuestion() {
    return QStringLiteral(
        "The export file holds the passwords and every other value of the entries you may "
        "see in plain text: anyone who can read the file can read them.\r\nKeep it safe and "
        "delete it once it has served.\r\n\r\nExport the entries?");
}

ExportResult ExportEntries(store::StoreContext& ctx, const ExchangeRights& rights, ExportFormat format,
                           const QString& path, ExportOutcome& outcome) {
    // Cleared first, so every early return reports zero exported.
    outcome = {};
    if (!rights.mayExport)
        return ExportResult::NotAllowed;
    QList<SourceEntry> entries;
    if (!ReadEntriesForExport(ctx, entries, outcome.unreadable))
        return ExportResult::Failed;
    // A blank or whitespace-only site name gives the root group "Vorakeep"; otherwise the name is
    // used untrimmed.
    const QString root = ctx.console.flags.siteName().trimmed().isEmpty() ? QStringLiteral("Vorakeep")
                                                                          : ctx.console.flags.siteName();
    // The XML check runs before any file is opened, so an entry the format cannot hold leaves path
    // untouched; CSV has no such check.
    if (format == ExportFormat::KeePassXml) {
        outcome.error = xmlProblem(entries);
        if (!outcome.error.isEmpty())
            return ExportResult::NotWritten;
    }
    if (!writeOwnerOnly(path, exportBytes(format, entries, root), &outcome.error))
        return ExportResult::NotWritten;
    // Set only once the file is in place.
    outcome.exported = static_cast<int>(entries.size());
    return ExportResult::Written;
}

} // namespace vk::exchange
