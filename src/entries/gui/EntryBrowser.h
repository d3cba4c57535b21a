#pragma once

// The handlers of the entry list and the category filter, and what showing an entry does to the main
// window: the list panel, the details panel, the empty panel, the count, the busy picture, the private
// marker, the last-change line and the attachments button's picture. The widgets belong to the main
// window; this class only drives them.

#include "entries/EntryStore.h"

#include <QObject>
#include <QStringList>

class QAbstractButton;
class QComboBox;
class QLabel;

namespace vk::entries {

class DetailsPanel;
class EntryListPanel;

struct BrowserWidgets {
    QWidget* window = nullptr;              // frmMain: the list is not focused while it is hidden
    QComboBox* filter = nullptr;            // Combo1
    EntryListPanel* list = nullptr;         // Picture4 with List1
    QLabel* count = nullptr;                // Label35
    DetailsPanel* details = nullptr;        // Picture5
    QWidget* emptyPanel = nullptr;          // Picture7
    QWidget* busy = nullptr;                // Picture9
    QWidget* privateMarker = nullptr;       // Picture17
    QLabel* changeDate = nullptr;           // Label29
    QLabel* changeAccount = nullptr;        // Label42
    QAbstractButton* attachments = nullptr; // Command13
    QAbstractButton* remove = nullptr;      // Command8
};

class EntryBrowser : public QObject {
    Q_OBJECT

public:
    EntryBrowser(store::StoreContext& store, SelectedEntry& selected, BrowserWidgets widgets,
                 QObject* parent = nullptr);

    // Refills the filter with " ALL CATEGORIES" and the category names and chooses " ALL CATEGORIES",
    // which fills the entry list. Returns whether the category list could be read.
    bool refillFilter();
    // Sets the filter's text by code. Choosing runs the filter's handler, also when the text is already
    // shown; a text that is not an item is ignored.
    void chooseFilter(const QString& text);
    // The filter was chosen: refills the list and, in the shown window, chooses its first item.
    void filterChosen();
    // The show-all button (Command61): back to " ALL CATEGORIES".
    void showAllCategories();
    // A list item was chosen: shows the details of its entry.
    void itemChosen(qint64 key, const QString& text);
    // The Delete key in the list.
    void deletePressed(const QString& text);

    // Screens of later changes that hold the list still while they are shown.
    void setCategoryEditorShown(bool shown) { m_categoryEditorShown = shown; }
    void setBackupShown(bool shown) { m_backupShown = shown; }

    const DetailsView& view() const { return m_view; }

signals:
    // The Delete key asks for the entry's deletion: the delete button is enabled and an item is chosen.
    void deleteRequested(const QString& text);

private:
    void showDetails(qint64 key);
    // Label35: the entries listed, or "N of M" while the filter box narrows them.
    void showCount();
    void listFiltered();
    void selectFirst();
    // Says once (log line and message box) how many rows are left out because they cannot be read.
    void noticeUnreadable(int count);

    store::StoreContext& m_store;
    SelectedEntry& m_selected;
    int m_unreadableNoticed = 0;
    BrowserWidgets m_w;
    DetailsView m_view;
    bool m_categoryEditorShown = false;
    bool m_backupShown = false;
    QString m_listedCategory; // the category the list was last filled for
};

} // namespace vk::entries
