#pragma once

// Deleting the entry chosen in the list (the delete button Command8, and the Delete key in the list):
// the question, the deletion with the entry's attachment rows, the alert, the refreshed list and the
// success message. The entry deleted is always the one the list item names, by the key it carries.

#include "store/StoreContext.h"

#include <QObject>

class QComboBox;

namespace vk::entries {

class EntryBrowser;
class EntryListPanel;

class EntryDeletion : public QObject {
    Q_OBJECT

public:
    // bypassConfirm: success messages are not shown while it is set; it is read at each deletion.
    EntryDeletion(store::StoreContext& store, EntryListPanel& list, QComboBox& filter, EntryBrowser& browser,
                  const bool& bypassConfirm, QObject* parent = nullptr);

    // Asks, and deletes the chosen item's entry on Yes. Returns whether it was deleted.
    bool deleteChosen();

private:
    store::StoreContext& m_store;
    EntryListPanel& m_list;
    QComboBox& m_filter;
    EntryBrowser& m_browser;
    const bool& m_bypassConfirm;
};

} // namespace vk::entries
