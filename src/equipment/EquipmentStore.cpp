/*
 * Reads equipment and the entries tied to it through the store layer. FillEquipmentList lists the
 * Equip table of an equipment folder; ViewEquipment hands an id to the equipment component.
 * ListAssociatedEntries finds PDF entries whose PDF2 value matches an equipment id;
 * ReadAssociatedEntry reads one of them with its category's captions, picture and attachment flag.
 * Stored entry fields go through the console component's dcode before they are compared or shown,
 * and visible() applies the entry list's rule for the signed-in account. Whole readings run inside
 * store::attempt with a code, and a row failure that isUnreadableCode marks is skipped.
 */
#include "equipment/EquipmentStore.h"

#include "automation/ComponentRegistry.h"
#include "entries/EntryRecord.h"
#include "platform/Logging.h"
#include "store/Engine.h"
#include "store/Retry.h"
#include "store/Schema.h"

#include <algorithm>

namespace vk::equipment {

namespace {

QString text(const store::Recordset& rs, entries::Column c) {
    // The column's name comes from columnNames, indexed by the Column value.
    return rs.field(entries::columnNames()[static_cast<std::size_t>(c)]).toString();
}

// The visibility rule of the entry list, for the signed-in account; without one, public entries only.
bool visible(automation::HostComponent& host, const store::Recordset& rs, const QString& account) {
    const QString availability = host.dcode(text(rs, entries::sAvl));
    // Public entries are visible even when no account is signed in.
    if (entries::isPublic(availability))
        return true;
    if (account.trimmed().isEmpty())
        return false;
    return entries::entryVisible(availability, host.dcode(text(rs, entries::dtLB)), account);
}

bool unreadable(const Failure& f) {
    return automation::isUnreadableCode(f.number());
}

} // namespace

bool FillEquipmentList(store::StoreContext& ctx, const QString& equipmentFolder,
                       QList<EquipmentItem>& items) {
    // A blank folder counts as success and leaves items as they were.
    if (equipmentFolder.trimmed().isEmpty())
        return true;
    std::optional<store::Database> db;
    std::optional<store::Recordset> rs;
    // The lambda drops any earlier recordset and then its database before opening, so each run of
    // it starts from nothing.
    const bool ok = store::attempt(ctx, store::Code::VK221, [&] {
        rs.reset();
        db.reset();
        db.emplace(ctx.engine, store::joinPath(equipmentFolder.trimmed(), store::EquipmentDbFile));
        rs.emplace(db->openRecordset(QStringLiteral("Select * from Equip")));
    });
    if (!ok)
        return false;
    // Past the open, a row that cannot be read is skipped and the rest still listed.
    QList<EquipmentItem> read;
    try {
        for (; !rs->eof(); rs->moveNext()) {
            try {
                // Both the id and the description are stored in upper case.
                read.append({rs->field(QStringLiteral("e_ID")).toString().toUpper(),
                             rs->field(QStringLiteral("e_Desc")).toString().toUpper()});
            } catch (...) {
                platform::traceSwallowed("FillEquipmentList row");
            }
        }
    } catch (...) {
        platform::traceSwallowed("FillEquipmentList");
    }
    try {
        rs->close();
        db->close();
    } catch (...) {
        platform::traceSwallowed("FillEquipmentList close");
    }
    std::sort(read.begin(), read.end(), [](const EquipmentItem& a, const EquipmentItem& b) {
        return a.text().compare(b.text(), Qt::CaseInsensitive) < 0;
    });
    // From here the call succeeds even if some rows were skipped or the loop stopped early.
    items = read;
    return true;
}

ViewResult ViewEquipment(store::StoreContext& ctx, const QString& id, bool fromField) {
    if (id.trimmed().isEmpty())
        return ViewResult::Blank;
    std::unique_ptr<automation::EquipmentComponent> component;
    try {
        component = ctx.components.createEquipment();
        // The override is set only when a site is set.
        if (ctx.siteSet())
            component->SetOverride(ctx.sitePath(), EquipmentAccessCode);
    } catch (...) {
        platform::traceSwallowed("ViewEquipment create");
        // A failure creating or setting up the component means NotInstalled.
        return ViewResult::NotInstalled;
    }
    QString wanted = id.trimmed().toUpper();
    // Only for an id typed in a field, apostrophes become backticks before the lookup.
    if (fromField)
        wanted.replace(QLatin1Char('\''), QLatin1Char('`'));
    try {
        // A nonzero answer means Shown; zero or a failure means Missing.
        return component->iView(wanted) != 0 ? ViewResult::Shown : ViewResult::Missing;
    } catch (...) {
        platform::traceSwallowed("ViewEquipment iView");
        return ViewResult::Missing;
    }
}

bool ListAssociatedEntries(store::StoreContext& ctx, const QString& id, AssociatedListing& listing) {
    const QString wanted = id.trimmed().toUpper();
    const QString& account = ctx.console.user.accountName();
    return store::attempt(ctx, store::Code::VK229, [&] {
        // Cleared at the start of every run of the lambda, so a repeated run does not list rows
        // twice.
        listing.entries.clear();
        auto host = store::consoleComponent(ctx);
        {
            store::Database db = store::openDataDb(ctx);
            store::Recordset rs = db.openRecordset(QStringLiteral("Select * from PDF"));
            for (; !rs.eof(); rs.moveNext()) {
                try {
                    // The PDF2 value is trimmed and upper-cased before the comparison, so " ab-1 "
                    // matches the id "AB-1".
                    if (host->dcode(text(rs, entries::PDF2)).trimmed().toUpper() != wanted)
                        continue;
                    if (!visible(*host, rs, account))
                        continue;
                    listing.entries.append({rs.field(QStringLiteral("pNum")).toInteger(),
                                            entries::shownDescription(host->dcode(text(rs, entries::PDF1)))});
                } catch (const Failure& f) {
                    // Only unreadable rows are skipped; any other failure leaves the lambda for
                    // attempt to handle.
                    if (!unreadable(f))
                        throw;
                }
            }
            // The data database is closed inside this block, before the security database opens.
            rs.close();
            db.close();
        }
        store::Database security = store::openSecurityDb(ctx);
        store::Recordset rs =
            security.openRecordset(QStringLiteral("Select KeyValue from vkKeys where Key = 'DiscMode'"));
        // discreet is true when there is no DiscMode row or its value is "1".
        listing.discreet = rs.eof() || rs.field(QStringLiteral("KeyValue")).toString() == QLatin1String("1");
        rs.close();
        security.close();
    });
}

bool ReadAssociatedEntry(store::StoreContext& ctx, qint64 key, AssociatedEntry& entry) {
    const QString& account = ctx.console.user.accountName();
    return store::attempt(ctx, store::Code::VK230, [&] {
        entry.found = false;
        entry.hasAttachments = false;
        auto host = store::consoleComponent(ctx);
        store::Database db = store::openDataDb(ctx);
        {
            store::Recordset rs =
                db.openRecordset(QStringLiteral("Select * from PDF where pNum = ") + QString::number(key));
            if (!rs.eof()) {
                try {
                    if (visible(*host, rs, account)) {
                        // Filled on a copy and assigned only when complete, so a failure part way
                        // through the row leaves entry with found false.
                        AssociatedEntry e = entry;
                        e.header = categories::fromStored(host->dcode(text(rs, entries::PDF1)));
                        // The five values come from PDF2 and the four columns after it in Column
                        // order.
                        for (int i = 0; i < 5; ++i)
                            e.values[static_cast<std::size_t>(i)] =
                                categories::fromStored(
                                    host->dcode(text(rs, entries::Column(entries::PDF2 + i))))
                                    .trimmed();
                        e.category = host->dcode(text(rs, entries::sCat)).trimmed().toUpper();
                        e.key = key;
                        e.found = true;
                        entry = e;
                    }
                } catch (const Failure& f) {
                    if (!unreadable(f))
                        throw;
                }
            }
            rs.close();
        }
        // Captions, picture and attachments are read only for an entry that was found and visible.
        if (entry.found) {
            store::Recordset rs = db.openRecordset(QStringLiteral("Select * from CatDef where vkCat = ") +
                                                   store::quoted(entry.category));
            if (!rs.eof()) {
                const char* columns[] = {"vkUDF1", "vkUDF2", "vkUDF3", "vkUDF4", "vkNotes"};
                // Each caption is trimmed and gets a colon, so "Serial" becomes "Serial:".
                for (std::size_t i = 0; i < 5; ++i)
                    entry.captions[i] =
                        categories::fromStored(rs.field(QLatin1String(columns[i])).toString()).trimmed() +
                        QLatin1Char(':');
                bool numeric = false;
                const qint64 index = rs.field(QStringLiteral("vkImg")).toInteger(&numeric);
                // A vkImg that is not numeric is passed on as -1.
                entry.picture = categories::pictureForImage(numeric ? index : -1);
            }
            rs.close();
            store::Recordset attached = db.openRecordset(
                QStringLiteral("Select * from eAttach where eID = ") + store::quoted(QString::number(key)));
            // hasAttachments is true when any eAttach row has an eID equal to the key's quoted
            // text.
            entry.hasAttachments = !attached.eof();
            attached.close();
        }
        db.close();
    });
}

} // namespace vk::equipment
