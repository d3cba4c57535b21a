/*
 * Implements the caption storage rule, the picture and secret-field lookups and the fillers that
 * load the names of Cats into screen choices. Every filler goes through readNames, which wraps one
 * store::attempt. Its begin callback clears the target lists at the start of each attempt, so a
 * retry does not append the names a second time. Its add callback receives each name already
 * trimmed and upper-cased. refillChoice and RefreshCategoryLists build on the fillers and keep a
 * screen's chosen text across a refill.
 */
#include "categories/Categories.h"

#include "store/Engine.h"
#include "store/Retry.h"
#include "store/Schema.h"

#include <functional>
#include <utility>

namespace vk::categories {

namespace {

// The rows come back sorted by the stored CatName. shownName is applied afterwards, so the list
// follows the query's order of the stored text.
const QString CatsQuery = QStringLiteral("SELECT * from Cats order by CatName asc");

// One attempt-and-retry of "every name of Cats, in the query's order": begin() runs first in every
// attempt (the clearing), add() takes each shown name.
bool readNames(store::StoreContext& ctx, store::Code code, const std::function<void()>& begin,
               const std::function<void(const QString&)>& add) {
    return store::attempt(ctx, code, [&] {
        begin();
        store::Database db = store::openDataDb(ctx);
        store::Recordset rs = db.openRecordset(CatsQuery);
        for (; !rs.eof(); rs.moveNext())
            add(shownName(rs.field(QStringLiteral("CatName")).toString()));
        rs.close();
        db.close();
    });
}

} // namespace

QString toStored(QString text) {
    // Text that the old rule reads back as typed keeps the old shape, so files stay as they were.
    if (!text.contains(QuoteSubstitute) && !text.startsWith(StoredTextMarker)) {
        text.replace(QLatin1Char('\''), QuoteSubstitute);
        return text;
    }
    // Escaped form, traced: x, an apostrophe, then a literal QuoteSubstitute becomes the marker,
    // x, QuoteSubstitute, the marker, QuoteSubstitute. fromStored reads the lone QuoteSubstitute
    // back as the apostrophe and the marked one as itself.
    QString out;
    // The worst case doubles every character, plus one for the leading marker.
    out.reserve(text.size() * 2 + 1);
    out += StoredTextMarker;
    for (const QChar c : std::as_const(text)) {
        if (c == QLatin1Char('\'')) {
            out += QuoteSubstitute;
        } else if (c == QuoteSubstitute || c == StoredTextMarker) {
            out += StoredTextMarker;
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

QString fromStored(QString text) {
    // Without the leading marker the text is read by the old rule: every QuoteSubstitute, wherever
    // it stands, becomes an apostrophe.
    if (!text.startsWith(StoredTextMarker)) {
        text.replace(QuoteSubstitute, QLatin1Char('\''));
        return text;
    }
    QString out;
    out.reserve(text.size());
    // Starts at 1 to skip the leading marker that selected this branch.
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == StoredTextMarker) {
            // The marker takes the next character as it is; one left at the end stands for nothing.
            if (++i < text.size())
                out += text[i];
        } else if (c == QuoteSubstitute) {
            out += QLatin1Char('\'');
        } else {
            out += c;
        }
    }
    return out;
}

// Compares the trimmed, upper-cased name, so " home " gets the marks of HOME. Index 0 to 3 stands
// for field 1 to 4.
SecretFields presetSecretFields(const QString& name) {
    const QString shown = shownName(name);
    if (shown == PresetCreditCard)
        return {false, false, false, true}; // PIN
    if (shown == PresetEquipment || shown == PresetHome || shown == PresetWebSite)
        return {false, false, true, false}; // Password
    return {};
}

// Any index outside 0..3 falls to the generic picture, such as the 4 that CreateCategory stores.
CategoryPicture pictureForImage(qint64 vkImg) {
    switch (vkImg) {
    case 0:
        return CategoryPicture::CreditCard;
    case 1:
        return CategoryPicture::Equipment;
    case 2:
        return CategoryPicture::Home;
    case 3:
        return CategoryPicture::WebSite;
    default:
        return CategoryPicture::Generic;
    }
}

// Exact comparison with no trimming or upper-casing, so " home" or "Home" gets the generic
// picture.
CategoryPicture pictureForName(const QString& name) {
    if (name == PresetCreditCard)
        return CategoryPicture::CreditCard;
    if (name == PresetWebSite)
        return CategoryPicture::WebSite;
    if (name == PresetHome)
        return CategoryPicture::Home;
    if (name == PresetEquipment)
        return CategoryPicture::Equipment;
    return CategoryPicture::Generic;
}

bool FillCategoryList(store::StoreContext& ctx, int target, QStringList& items) {
    return readNames(
        ctx, store::Code::VK211,
        [&] {
            items.clear();
            // The extra first item is added inside begin, so it is re-added on every retry and
            // always sits ahead of the names.
            if (target == FilterTarget)
                items.append(AllCategories);
        },
        [&](const QString& name) { items.append(name); });
}

bool FillTransferLists(store::StoreContext& ctx, QStringList& fromItems, QStringList& toItems) {
    return readNames(
        ctx, store::Code::VK217,
        [&] {
            fromItems.clear();
            toItems.clear();
        },
        [&](const QString& name) {
            fromItems.append(name);
            toItems.append(name);
        });
}

bool FillEditorCategoryList(store::StoreContext& ctx, QStringList& items, int& count) {
    const bool ok = readNames(
        ctx, store::Code::VK218, [&] { items.clear(); }, [&](const QString& name) { items.append(name); });
    // The count is the attempt's last step, so a failed fill leaves it as it was.
    if (ok)
        count = static_cast<int>(items.size());
    return ok;
}

// Example: with items A, B, A, the remembered A gives 0, its first place. A remembered text that
// is no longer an item gives chosenByFill.
int reselect(const QStringList& items, const QString& remembered, int chosenByFill) {
    const qsizetype at = items.indexOf(remembered);
    return at >= 0 ? static_cast<int>(at) : chosenByFill;
}

bool refillChoice(store::StoreContext& ctx, int target, Choice& choice) {
    const QString remembered = choice.currentText();
    const bool ok = FillCategoryList(ctx, target, choice.items);
    // For the filter, a non-empty list starts with " ALL CATEGORIES", so the fill's own choice is
    // 0. For the editor, or for an empty list, it is -1.
    const int chosenByFill = target == FilterTarget && !choice.items.isEmpty() ? 0 : -1;
    choice.current = reselect(choice.items, remembered, chosenByFill);
    return ok;
}

void RefreshCategoryLists(store::StoreContext& ctx, const RefreshTargets& targets) {
    if (targets.editorItems) {
        // A throwaway count, so that the editor's list is still filled when no editorCount is
        // given.
        int unused = 0;
        FillEditorCategoryList(ctx, *targets.editorItems,
                               targets.editorCount ? *targets.editorCount : unused);
    }
    if (targets.filter)
        refillChoice(ctx, FilterTarget, *targets.filter);
    if (targets.entryEditor)
        refillChoice(ctx, EntryEditorTarget, *targets.entryEditor);
}

} // namespace vk::categories
