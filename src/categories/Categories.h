#pragma once

// Categories: the caption storage rule, the category pictures and the operations that fill the category
// choices of the screens. The fillers take the screen's items by reference and return whether the
// attempt succeeded; after a failure the items hold what the last attempt had added.

#include "store/StoreContext.h"

#include <QString>
#include <QStringList>
#include <array>

namespace vk::categories {

// Stands for an apostrophe in stored captions and entry values.
inline constexpr QChar QuoteSubstitute{0x20AC};
// The first item of the main window's filter: no filtering at all. Not a row of Cats.
inline const QString AllCategories = QStringLiteral(" ALL CATEGORIES");

inline const QString PresetEquipment = QStringLiteral("EQUIPMENT");
inline const QString PresetCreditCard = QStringLiteral("CREDIT CARD");
inline const QString PresetHome = QStringLiteral("HOME");
inline const QString PresetWebSite = QStringLiteral("WEB SITE");

// Leads a stored text written in the escaped form: there QuoteSubstitute stands for an apostrophe, and
// the marker followed by a character stands for that character (QuoteSubstitute or the marker itself).
// A stored text without it is read by the old rule, every QuoteSubstitute an apostrophe.
inline constexpr QChar StoredTextMarker{0x2060};

// For writing. Text without QuoteSubstitute that does not start with the marker: every apostrophe
// becomes QuoteSubstitute, as always. Other text: the marker, then the text with apostrophes as
// QuoteSubstitute and QuoteSubstitute and the marker each behind a marker.
QString toStored(QString text);
// For reading: undoes toStored; a text written before the escaped form reads as it always did.
QString fromStored(QString text);

// A name as every list shows it: trimmed and upper-cased.
inline QString shownName(const QString& name) {
    return name.trimmed().toUpper();
}

// Which of a category's four user-defined fields (field 1 to 4) are secret: the screens show them masked.
// The description names the entry in every list and the notes are free text, so neither is ever masked.
using SecretFields = std::array<bool, 4>;

// The marks a category has while it has no row of its own: the presets' password and PIN fields (by
// position, so a preset whose captions were renamed keeps them until its marks are saved), nothing for
// any other category. A saved row always wins, even one that marks nothing.
SecretFields presetSecretFields(const QString& name);

enum class CategoryPicture { CreditCard, Equipment, Home, WebSite, Generic };

// By the stored picture index (details view): 0..3, any other value the generic picture.
CategoryPicture pictureForImage(qint64 vkImg);
// By name (entry editor): the four preset names, any other the generic picture.
CategoryPicture pictureForName(const QString& name);

// Where FillCategoryList puts its names.
enum Target { FilterTarget = 0, EntryEditorTarget = 1 };

// Target 0: " ALL CATEGORIES" first (the screen selects it), then the names; target 1: the names only.
// Code VK211.
bool FillCategoryList(store::StoreContext& ctx, int target, QStringList& items);
// Both choices of the transfer screen get the same names. Code VK217.
bool FillTransferLists(store::StoreContext& ctx, QStringList& fromItems, QStringList& toItems);
// The category editor's list; count becomes the number of items when the fill succeeds. Code VK218.
bool FillEditorCategoryList(store::StoreContext& ctx, QStringList& items, int& count);

// A category choice as a screen holds it: its items and the chosen index (-1: nothing chosen).
struct Choice {
    QStringList items;
    int current = -1;
    QString currentText() const {
        return current >= 0 && current < items.size() ? items[current] : QString();
    }
};

// The chosen index after a refill: the remembered text when it is still an item (its first place),
// else what the refill chose (" ALL CATEGORIES" for the filter, nothing for the editor).
int reselect(const QStringList& items, const QString& remembered, int chosenByFill);

// Remembers the choice's text, refills it with FillCategoryList(target) and sets the text back.
// Returns whether the fill succeeded; the text is set back either way.
bool refillChoice(store::StoreContext& ctx, int target, Choice& choice);

// The step after a category is created or deleted: the editor's list and count, then the main
// window's filter, then the entry editor's choice (skipped when null). Each step goes on whatever the
// previous one did. The main window does not refill its entry list for these filter changes: the
// category editor is open whenever this runs.
struct RefreshTargets {
    QStringList* editorItems = nullptr;
    int* editorCount = nullptr;
    Choice* filter = nullptr;
    Choice* entryEditor = nullptr;
};
void RefreshCategoryLists(store::StoreContext& ctx, const RefreshTargets& targets);

} // namespace vk::categories
