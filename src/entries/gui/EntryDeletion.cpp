#include "entries/gui/EntryDeletion.h"

#include "alerts/AlertStore.h"
#include "categories/Categories.h"
#include "entries/EntryStore.h"
#include "entries/gui/EntryBrowser.h"
#include "entries/gui/EntryListPanel.h"

#include <QComboBox>

namespace vk::entries {

EntryDeletion::EntryDeletion(store::StoreContext& store, EntryListPanel& list, QComboBox& filter,
                             EntryBrowser& browser, const bool& bypassConfirm, QObject* parent)
    : QObject(parent), m_store(store), m_list(list), m_filter(filter), m_browser(browser),
      m_bypassConfirm(bypassConfirm) {}

bool EntryDeletion::deleteChosen() {
    const QString text = m_list.currentText();
    const std::optional<qint64> key = m_list.currentKey();
    if (text.trimmed().isEmpty() || !key)
        return false;
    // No is the default: Enter alone deletes nothing.
    if (m_store.messageBox.show(QStringLiteral("Are you sure you want to delete ") + text +
                                    QStringLiteral("?"),
                                QStringLiteral("Delete Entry?"), platform::Icon::Exclamation,
                                platform::Buttons::YesNo, platform::Answer::No) != platform::Answer::Yes)
        return false;

    // The entry named in the question is the one deleted and the one the alert names: the list item's
    // key and description, whatever the details panel last managed to show.
    const QString filter = m_filter.currentText();
    const QString description = text.trimmed();
    bool gone = false;
    if (!DeleteEntry(m_store, *key, &gone)) {
        // Deleted on another workstation: the list stops naming it. Other failures keep the list.
        if (gone)
            m_browser.chooseFilter(filter);
        return false;
    }
    // The alert takes the description in stored form, as the editor's alerts do.
    alerts::RaiseAlert(m_store, alerts::AlertAction::Deleted, categories::toStored(description));
    // Choosing the same filter again refills the list and chooses its first item, or shows the empty
    // panel when nothing is left.
    m_browser.chooseFilter(filter);
    if (!m_bypassConfirm)
        m_store.messageBox.show(QStringLiteral("Entry successfully deleted."), QStringLiteral("Success"),
                                platform::Icon::Information);
    return true;
}

} // namespace vk::entries
