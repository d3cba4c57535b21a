#pragma once

// frmMain: the main window. It composes the title band, the work area with the entry list and details
// panels, and the button row, and hands the work to the controllers of each part: the entry browser
// (list, filter, details), the display mode switch, the layout rules and the shell.

#include "addin/AddinState.h"
#include "entries/EntryRecord.h"

#include <QPixmap>
#include <QWidget>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace vk::entries {
class DetailsPanel;
class DisplayModeSwitch;
class EntryBrowser;
class EntryListPanel;
class MainLayoutApplier;
} // namespace vk::entries

namespace vk::addin {

class ShellController;

class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(AddinState& state, QWidget* parent = nullptr);
    ~MainWindow() override;

    entries::EntryBrowser& browser() { return *m_browser; }
    entries::DisplayModeSwitch& displayMode() { return *m_displayMode; }
    entries::DetailsPanel& details() { return *m_details; }
    entries::EntryListPanel& listPanel() { return *m_list; }
    ShellController& shell() { return *m_shell; }
    const entries::MainLayoutApplier& layoutApplier() const { return *m_layout; }

    QComboBox& filter() { return *m_filter; }
    QCheckBox& discreetBox() { return *m_discreet; }
    QCheckBox& hideBox() { return *m_hide; }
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

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTitleBand();
    void buildWorkArea();
    void buildButtonRow();
    QPushButton* addButton(const QString& name, const QString& picture, const QString& tooltip);
    // Every way the window goes away ends the add-in: the tray icon goes first.
    void shutDown();

    AddinState& m_state;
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
    entries::EntryBrowser* m_browser = nullptr;
    entries::DisplayModeSwitch* m_displayMode = nullptr;
    ShellController* m_shell = nullptr;
    std::unique_ptr<entries::MainLayoutApplier> m_layout;
};

} // namespace vk::addin
