#pragma once

// frmMain: the main window. It composes the title band, the work area with the entry list and details
// panels, and the button row, and hands the work to the controllers of each part: the entry browser
// (list, filter, details), the display mode switch, the layout rules and the shell. Everything stands on
// a contents page; where the desktop has no notification area, locking puts the unlock page in its place.

#include "addin/AddinState.h"
#include "addin/ShellController.h"
#include "entries/EntryRecord.h"

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace vk::entries {
class DetailsPanel;
class DisplayModeSwitch;
class EntryBrowser;
class EntryCopy;
class EntryDeletion;
class EntryListPanel;
class MainLayoutApplier;
struct EditorSetup;
} // namespace vk::entries

namespace vk::reports {
class PrintDevice;
class PrintFlow;
} // namespace vk::reports
namespace vk::categories {
struct CategoryRunState;
}
namespace vk::search {
class SearchScreen;
}

namespace vk::addin {

class AutoLock;
class UnlockPage;

class MainWindow : public QWidget, public InPlaceLock {
    Q_OBJECT

public:
    explicit MainWindow(AddinState& state, QWidget* parent = nullptr);
    ~MainWindow() override;
    Q_DISABLE_COPY_MOVE(MainWindow)

    entries::EntryBrowser& browser() { return *m_browser; }
    entries::DisplayModeSwitch& displayMode() { return *m_displayMode; }
    entries::DetailsPanel& details() { return *m_details; }
    entries::EntryListPanel& listPanel() { return *m_list; }
    ShellController& shell() { return *m_shell; }
    const entries::MainLayoutApplier& layoutApplier() const { return *m_layout; }

    QComboBox& filter() { return *m_filter; }
    QCheckBox& discreetBox() { return *m_discreet; }
    QCheckBox& hideBox() { return *m_hide; }
    // The button of that name (names::frmMain). A name the window lacks asserts; released builds get a
    // button on no window, never null.
    QPushButton* button(const QString& name) const;
    // The logo of the title band (Picture3), as the screens that copy it receive it.
    QPixmap logo() const;

    // The administrator button, shown only to administrators.
    void setAdminButtonVisible(bool visible);
    // The add, edit, delete and print buttons and the last-change line, by role and options.
    void applyButtonRules(const entries::ButtonRules& rules);
    // Places every control by the layout rules for the window's present size.
    void applyLayout();
    // Gives the window its designed size, centred on the screen.
    void placeAtDesignSize();

    // Locking in place: the unlock page replaces the contents (hidden, not covered) until the login
    // password is typed there.
    void lockInPlace() override;
    bool lockedInPlace() const;
    UnlockPage& unlockPage() { return *m_unlockPage; }
    // Locking by itself (idle time, the desktop session locking, sleep), through the lock button's path.
    AutoLock& autoLock() { return *m_autoLock; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTitleBand();
    void buildWorkArea();
    void buildButtonRow();
    QPushButton* addButton(const QString& name, const QString& picture, const QString& tooltip);
    // Closing the window ends the add-in: the tray icon goes first.
    void shutDown();
    void unlockInPlace();
    // The add and edit buttons: the entry editor, modal.
    void addEntry();
    void editEntry();
    void runEntryEditor(entries::EditorSetup& setup);
    // After a save: the list refilled under the same filter, with the saved entry chosen.
    void refreshAfterSave(const QString& text, std::optional<qint64> key);
    // Deletion (Command8, the Delete key) and copying (the copy pictures, Command1).
    void wireDeletionAndCopy();
    // Printing (Command4): the warning, the page and the print; the system's printers by default.
    void wirePrinting();
    // The category editor (from the entry editor), the breakdown chart (the entry count clicked) and the
    // search (Command3), modal or detached.
    void wireCategoriesAndSearch();
    // Label42 double-clicked: the account shown, in a message box (the label may cut it short).
    void zoomChangeAccount();
    // The reminder button (Command5) beside the list's heading.
    void wireReminders();
    // The attachments button (Command13), the details view's equipment button (Command49) and the entry
    // editor's equipment picker and view.
    void wireAttachmentsAndEquipment();
    // The administrator button (Command16): the administration screen, modal, and what a restore there
    // does to the list and details.
    void wireAdministration();
    // The import and export button (cmdExchange) after the left button group: the import's preview and
    // the export's question, each for the roles that may.
    void wireExchange();
    // The keys of the main window: copy the login (Ctrl+B) or the first secret (Ctrl+C, with nothing
    // selected), open the address (Ctrl+U), edit (Ctrl+E), add (Ctrl+N), lock (Ctrl+L), the health report
    // (Ctrl+R). Each does what its button or picture does, and nothing while that control is disabled or
    // hidden. The list panel has Ctrl+F for its filter box.
    void wireShortcuts();
    void wireAutoLock();
    // The health report's button (cmdHealth), after the import and export button, and its key (Ctrl+R).
    void wireHealth();
    void openHealthReport();
    // Shows an entry chosen in another window (the search, the health report) in the list, under every
    // category.
    void showChosenEntry(qint64 key, const QString& text);

    AddinState& m_state;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_contents = nullptr; // picContents
    UnlockPage* m_unlockPage = nullptr;
    std::unique_ptr<QWidget> m_limbo;
    QPushButton* m_noButton = nullptr;
    QFrame* m_band = nullptr; // Shape1
    QLabel* m_logo = nullptr; // Picture3
    QComboBox* m_filter = nullptr;
    QFrame* m_work = nullptr; // Picture1
    entries::EntryListPanel* m_list = nullptr;
    entries::DetailsPanel* m_details = nullptr;
    QFrame* m_empty = nullptr; // Picture7
    QLabel* m_count = nullptr; // Label35
    QCheckBox* m_discreet = nullptr;
    QCheckBox* m_hide = nullptr;
    QLabel* m_busy = nullptr;          // Picture9
    QLabel* m_privateMarker = nullptr; // Picture17
    QLabel* m_changeCaption = nullptr; // Label43
    QLabel* m_changeDate = nullptr;    // Label29
    QLabel* m_changeAccount = nullptr; // Label42
    QList<QPushButton*> m_buttons;
    QPushButton* m_exchange = nullptr; // not a button of the system's row, placed after it
    QPushButton* m_health = nullptr;   // the same, after m_exchange
    entries::EntryBrowser* m_browser = nullptr;
    entries::DisplayModeSwitch* m_displayMode = nullptr;
    ShellController* m_shell = nullptr;
    AutoLock* m_autoLock = nullptr;
    entries::EntryDeletion* m_deletion = nullptr;
    entries::EntryCopy* m_copy = nullptr;
    std::unique_ptr<entries::MainLayoutApplier> m_layout;
    std::unique_ptr<reports::PrintDevice> m_printers;
    reports::PrintFlow* m_printing = nullptr;
    std::function<void(QLineEdit& field1)> m_selectEquipment;
    std::function<void(const QString& equipmentId)> m_viewEquipment;
    std::unique_ptr<categories::CategoryRunState> m_categoryRun;
    std::function<void(QComboBox& categoryChoice)> m_categoryEditorHook;
    std::unique_ptr<search::SearchScreen> m_detachedSearch;
    // The administration screen's tools from other parts; unset, their buttons say they are not there yet.
    std::function<void(QWidget& owner)> m_openAlertConditions;
    std::function<void(QWidget& owner)> m_openReportingOptions;
};

} // namespace vk::addin
