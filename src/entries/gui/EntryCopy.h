#pragma once

// Copying the chosen entry's values: one field at a time (the five copy pictures of the details panel)
// and a chosen set through the copy screen (the copy button Command1). The values copied are the
// stored ones of the entry the list item names, read again by its key: blanks kept, whatever the
// display mode shows.

#include "entries/EntryRecord.h"
#include "platform/Ports.h"
#include "platform/SecretClipboard.h"
#include "store/StoreContext.h"

#include <QObject>
#include <QPixmap>
#include <functional>

class QWidget;

namespace vk::entries {

class EntryListPanel;

class EntryCopy : public QObject {
    Q_OBJECT

public:
    struct Context {
        store::StoreContext& store;
        EntryListPanel& list;
        const SelectedEntry& selected; // the captions of the shown entry
        platform::SecretClipboard& clipboard;
        platform::ModalRunner& modal;
        platform::ScreenInfo& screen;
        QWidget* window;               // the copy screen's owner
        std::function<QPixmap()> logo; // the main window's logo
    };

    explicit EntryCopy(Context context, QObject* parent = nullptr);

    // Puts field i (0..3 field 1 to 4, 4 the notes) on the clipboard.
    void copyField(int i);
    // Opens the copy screen for the chosen entry.
    void copyEntry();

private:
    Context m_c;
};

} // namespace vk::entries
