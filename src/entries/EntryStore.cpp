#include "entries/EntryStore.h"

#include "automation/ComponentRegistry.h"
#include "store/Engine.h"
#include "store/Retry.h"
#include "store/Schema.h"

#include <algorithm>

namespace vk::entries {

namespace {

const QString AllCategoriesKey = QStringLiteral("ALL CATEGORIES");
const QString SelectAll = QStringLiteral("Select * from PDF");

// The console component, set to the console's date picture; one per operation attempt.
std::unique_ptr<automation::HostComponent> hostFor(const addin::AddinState& state) {
    auto host = state.components.createHost();
    host->setDTFormat(state.flags.dateFormat());
    return host;
}

store::Database dataDb(addin::AddinState& state) {
    return store::Database(state.engine, store::joinPath(state.activePath, store::DataDbFile));
}

// Positions of the columns of "Select * from PDF", found once per record set.
struct PdfColumns {
    int pNum = -1;
    std::array<int, ColumnCount> at{};

    explicit PdfColumns(const store::Recordset& rs) {
        at.fill(-1);
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const QString name = rs.fieldName(i);
            if (name.compare(QStringLiteral("pNum"), Qt::CaseInsensitive) == 0)
                pNum = i;
            for (int c = 0; c < ColumnCount; ++c)
                if (name.compare(columnNames()[static_cast<std::size_t>(c)], Qt::CaseInsensitive) == 0)
                    at[static_cast<std::size_t>(c)] = i;
        }
    }
    // The stored text of a column; Recordset::field throws for a column the table lacks.
    QString text(const store::Recordset& rs, Column c) const {
        return rs.field(at[static_cast<std::size_t>(c)]).toString();
    }
};

// EntryVisible for one row; the owner is decoded only for a private row.
bool rowVisible(automation::HostComponent& host, const store::Recordset& rs, const PdfColumns& cols,
                const QString& account) {
    return isPublic(host.dcode(cols.text(rs, sAvl))) || host.dcode(cols.text(rs, dtLB)) == account;
}

// Reads every row of PDF and hands each one the account may see to visit, with one console component
// for the whole read.
template <typename Visit> void forEachVisibleRow(addin::AddinState& state, Visit&& visit) {
    auto host = hostFor(state);
    store::Database db = dataDb(state);
    store::Recordset rs = db.openRecordset(SelectAll);
    const PdfColumns cols(rs);
    const QString& account = state.user.accountName();
    for (; !rs.eof(); rs.moveNext())
        if (rowVisible(*host, rs, cols, account))
            visit(*host, rs, cols);
    rs.close();
    db.close();
}

void clearIdentity(addin::SelectedEntry& s) {
    s.key.clear();
    s.availability.clear();
    s.category.clear();
    s.description.clear();
    for (auto& f : s.fields)
        f.clear();
    s.lastChangeDate.clear();
    s.lastChangeAccount.clear();
}

void clearShown(DetailsView& v) {
    v.found = false;
    v.header.clear();
    v.categoryLine.clear();
    for (auto& f : v.values)
        f.clear();
    v.lastChangeDate.clear();
    v.lastChangeAccount.clear();
    v.equipmentButton = false;
    v.hasAttachments = false;
    v.privateMarker = false;
}

bool isAscii(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 128)
            return false;
    return true;
}

// ASCII text holds an upper-cased ASCII phrase, letters compared without regard to case. The search
// runs once per value field of every visible entry, so it folds in place instead of copying.
bool containsUpperAscii(QStringView text, QStringView upperPhrase) {
    const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    const qsizetype n = upperPhrase.size();
    const char16_t first = upperPhrase[0].unicode();
    for (qsizetype i = 0; i + n <= text.size(); ++i) {
        if (fold(text[i].unicode()) != first)
            continue;
        qsizetype j = 1;
        while (j < n && fold(text[i + j].unicode()) == upperPhrase[j].unicode())
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

// Whether a value in read form, upper-cased and trimmed, contains the phrase (itself upper-cased and
// trimmed). A blank phrase is in every non-blank value. Trimming cannot change whether a trimmed,
// non-blank phrase occurs, and for ASCII texts a comparison without regard to case is the same as
// upper-casing both sides, without copying the value.
bool holdsPhrase(const QString& value, const QString& phrase, bool phraseAscii) {
    if (phrase.isEmpty())
        return !value.trimmed().isEmpty();
    if (phraseAscii && isAscii(value))
        return containsUpperAscii(value, phrase);
    return value.toUpper().contains(phrase);
}

QString caption(const store::Recordset& rs, const QString& column) {
    return categories::fromStored(rs.field(column).toString().trimmed()) + QLatin1Char(':');
}

} // namespace

bool InsertEntry(addin::AddinState& state, const EntryValues& values, qint64* newKey) {
    std::optional<qint64> written;
    const bool ok = store::attempt(state, store::Code::VK212, [&] {
        if (written)
            return; // the row went in before a later step failed: nothing is left to do
        auto host = hostFor(state);
        const StoredEntry stored = encodeEntry(*host, values, state.user.accountName(), nowStamp(state));
        store::Database db = dataDb(state);
        db.execute(insertStatement(stored));
        written = db.lastInsertId();
        db.close();
        host.reset();
    });
    if (ok && newKey && written)
        *newKey = *written;
    return ok;
}

bool UpdateEntry(addin::AddinState& state, const QString& key, const EntryValues& values) {
    return store::attempt(state, store::Code::VK223, [&] {
        const qint64 number = entryKey(key);
        auto host = hostFor(state);
        const StoredEntry stored = encodeEntry(*host, values, state.user.accountName(), nowStamp(state));
        store::Database db = dataDb(state);
        for (const QString& sql : updateStatements(number, stored))
            db.execute(sql);
        db.close();
        host.reset();
    });
}

bool FillEntryList(addin::AddinState& state, const QString& filterText, QStringList& items) {
    const QString filter = filterText.trimmed().toUpper();
    const bool everyCategory = filter == AllCategoriesKey;
    const bool ok = store::attempt(state, store::Code::VK213, [&] {
        items.clear();
        state.selected.lastChangeDate.clear();
        state.selected.lastChangeAccount.clear();
        // Only what the row's fate needs is decoded: the owner of private rows, the category when a
        // category is chosen, the description of listed rows.
        forEachVisibleRow(
            state, [&](automation::HostComponent& host, const store::Recordset& rs, const PdfColumns& cols) {
                if (!everyCategory && host.dcode(cols.text(rs, sCat)).trimmed().toUpper() != filter)
                    return;
                items.append(shownDescription(host.dcode(cols.text(rs, PDF1))));
            });
    });
    // The list control keeps its items in ascending order by itself.
    std::sort(items.begin(), items.end());
    return ok;
}

bool ShowEntryDetails(addin::AddinState& state, const QString& itemText, DetailsView& view) {
    const QString wanted = categories::toStored(itemText).trimmed().toUpper();
    const QString& account = state.user.accountName();
    const bool ok = store::attempt(state, store::Code::VK214, [&] {
        DetailsView v = view;
        clearShown(v);
        addin::SelectedEntry selected = state.selected;
        clearIdentity(selected);

        auto host = hostFor(state);
        store::Database db = dataDb(state);
        {
            store::Recordset rs = db.openRecordset(SelectAll);
            const PdfColumns cols(rs);
            for (; !rs.eof(); rs.moveNext()) {
                const QString description = host->dcode(cols.text(rs, PDF1));
                if (description.trimmed().toUpper() != wanted)
                    continue;
                const QString availability = host->dcode(cols.text(rs, sAvl));
                const QString owner = host->dcode(cols.text(rs, dtLB));
                if (!entryVisible(availability, owner, account))
                    continue;
                // When several rows match, the last one read is shown.
                v.found = true;
                v.header = shownDescription(description);
                for (int i = 0; i < 5; ++i)
                    v.values[static_cast<std::size_t>(i)] =
                        categories::fromStored(host->dcode(cols.text(rs, Column(PDF2 + i))).trimmed());
                v.categoryLine = host->dcode(cols.text(rs, sCat)).trimmed().toUpper();
                selected.key = rs.field(cols.pNum).toString();
                selected.availability = availability;
                v.lastChangeDate = shownChangeDate(host->dcode(cols.text(rs, dtLU)), state.flags.dateFormat(),
                                                   state.monthFirst);
                v.lastChangeAccount = owner;
            }
            rs.close();
        }
        {
            store::Recordset rs = db.openRecordset(QStringLiteral("Select * from CatDef where vkCat = ") +
                                                   store::quoted(v.categoryLine));
            if (!rs.eof()) {
                v.captions = {caption(rs, QStringLiteral("vkUDF1")), caption(rs, QStringLiteral("vkUDF2")),
                              caption(rs, QStringLiteral("vkUDF3")), caption(rs, QStringLiteral("vkUDF4")),
                              caption(rs, QStringLiteral("vkNotes"))};
                v.descriptionCaption = caption(rs, QStringLiteral("vkDesc"));
                const store::Value img = rs.field(QStringLiteral("vkImg"));
                bool numeric = false;
                const qint64 index = img.toInteger(&numeric);
                v.picture = categories::pictureForImage(numeric ? index : -1);
            }
            rs.close();
        }
        db.close();
        host.reset();

        v.equipmentButton = v.categoryLine == categories::PresetEquipment;
        if (!selected.key.isEmpty()) {
            store::Database again = dataDb(state);
            store::Recordset rs = again.openRecordset(QStringLiteral("Select * from eAttach where eID = ") +
                                                      store::quoted(selected.key));
            v.hasAttachments = !rs.eof();
            rs.close();
            again.close();
        }
        v.privateMarker = selected.availability == QStringLiteral("1");

        selected.category = v.categoryLine;
        selected.description = v.header;
        selected.descriptionCaption = v.descriptionCaption;
        selected.fields = v.values;
        selected.captions = v.captions;
        selected.lastChangeDate = v.lastChangeDate;
        selected.lastChangeAccount = v.lastChangeAccount;
        view = v;
        state.selected = selected;
    });
    if (!ok) {
        clearShown(view);
        clearIdentity(state.selected);
    }
    return ok;
}

std::optional<int> ScanEntries(addin::AddinState& state, const QString& term, QStringList* results) {
    const QString phrase = term.trimmed().toUpper();
    const bool phraseAscii = isAscii(phrase);
    int count = 0;
    const bool ok = store::attempt(state, store::Code::VK206, [&] {
        count = 0;
        if (results)
            results->clear();
        forEachVisibleRow(
            state, [&](automation::HostComponent& host, const store::Recordset& rs, const PdfColumns& cols) {
                QString identification;
                bool match = false;
                // The fields are read in order and the first one that holds the phrase decides.
                for (int c = PDF1; c <= PDF6 && !match; ++c) {
                    const QString value = readValue(host, cols.text(rs, Column(c)));
                    if (c == PDF1)
                        identification = value;
                    match = holdsPhrase(value, phrase, phraseAscii);
                }
                if (!match)
                    return;
                ++count;
                if (results)
                    results->append(identification.trimmed().toUpper());
            });
    });
    if (results)
        std::sort(results->begin(), results->end());
    if (!ok)
        return std::nullopt;
    return count;
}

} // namespace vk::entries
