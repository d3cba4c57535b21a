/*
 * Copies the entry named by the list's current item, either one value at a time onto the clipboard
 * or as a set through a ClipScreen run modally over the window. Each call takes the key the list
 * item carries and reads that entry's values again from the store by that key. The captions that
 * label the set come from the shared SelectedEntry.
 */
#include "entries/gui/EntryCopy.h"

#include "entries/EntryStore.h"
#include "entries/gui/ClipScreen.h"
#include "entries/gui/EntryListPanel.h"

namespace vk::entries {

EntryCopy::EntryCopy(Context context, QObject* parent) : QObject(parent), m_c(std::move(context)) {}

void EntryCopy::copyField(int i) {
    // Only indexes 0 to 4 name a slot of values. Any other index copies nothing and leaves the
    // clipboard as it was.
    if (i < 0 || i >= 5)
        return;
    const std::optional<qint64> key = m_c.list.currentKey();
    if (!key)
        return;
    const std::optional<CopyValues> values = ReadEntryValues(m_c.store, *key);
    // An entry that is gone leaves the clipboard empty rather than holding another entry's value.
    m_c.clipboard.copy(values ? values->values[static_cast<std::size_t>(i)] : QString());
}

void EntryCopy::copyEntry() {
    // An item of blanks names no entry, so nothing is read and no screen is opened.
    if (m_c.list.currentText().trimmed().isEmpty())
        return;
    const std::optional<qint64> key = m_c.list.currentKey();
    if (!key)
        return;
    const std::optional<CopyValues> values = ReadEntryValues(m_c.store, *key);
    // An entry gone since the list was filled opens no screen.
    if (!values)
        return;
    const SelectedEntry& s = m_c.selected;
    // Seven rows in display order: the description, the five values under the shown entry's
    // captions, then the category under a fixed caption.
    ClipScreen::Fields fields{{
        {clipCaption(s.descriptionCaption), values->description},
        {clipCaption(s.captions[0]), values->values[0]},
        {clipCaption(s.captions[1]), values->values[1]},
        {clipCaption(s.captions[2]), values->values[2]},
        {clipCaption(s.captions[3]), values->values[3]},
        {clipCaption(s.captions[4]), values->values[4]},
        {QStringLiteral("Category"), values->category},
    }};
    ClipScreen screen(fields, m_c.logo(), m_c.screen.metrics(), m_c.clipboard, m_c.store.messageBox,
                      m_c.window);
    m_c.modal.run(screen);
}

} // namespace vk::entries
