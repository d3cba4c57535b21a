#pragma once

// The main window's shell: locking the window into the notification area and unlocking it, the tray's
// pop-up menu, exit, the owner message, the help documents, the console's calendar and the about box.
// The main window composes it and connects its buttons to the slots. Where the desktop has no
// notification area, locking keeps the window and locks it in place (its unlock page).

#include "addin/AddinState.h"

#include <QObject>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace vk::addin {

// The tray's mouse messages, as the shell numbers them.
inline constexpr int TrayLeftButtonUp = 514;
inline constexpr int TrayLeftDoubleClick = 515;
inline constexpr int TrayRightButtonUp = 517;

// The number the shell expects for a tray activation; 0 (nothing) for the others.
int trayMessageFor(QSystemTrayIcon::ActivationReason reason);

// TwipsToPixels: a length in twips at the screen's logical pixels per inch (vertical or horizontal),
// rounded to the nearest whole number, halves to the even neighbour.
int twipsToPixels(const platform::Ports& ports, double twips, bool vertical);
// Large system fonts: 12 twips per pixel.
bool largeFonts(const platform::Ports& ports);

// Help document for the user's role: the administrator's guide when the role, read as a number, is 2.
QString helpDocumentPath(const AddinState& state);

// What the help button says when the guide does not open: where the guide is, or should be.
inline const QString HelpTitle = QStringLiteral("Help");
inline const QString HelpNoViewerText = QStringLiteral(
    "No program on this computer could open the guide.\r\n\r\nThe guide is the PDF document\r\n%1");
inline const QString HelpMissingText =
    QStringLiteral("The guide could not be found.\r\n\r\nIt belongs at\r\n%1");

// A window that locks in place, for a desktop without a notification area: its contents give way to an
// unlock page until the user unlocks it there.
class InPlaceLock {
public:
    virtual ~InPlaceLock() = default;
    virtual void lockInPlace() = 0;

protected:
    InPlaceLock() = default;
    InPlaceLock(const InPlaceLock&) = default;
    InPlaceLock& operator=(const InPlaceLock&) = default;
    InPlaceLock(InPlaceLock&&) = default;
    InPlaceLock& operator=(InPlaceLock&&) = default;
};

class ShellController : public QObject {
    Q_OBJECT

public:
    ShellController(AddinState& state, QWidget& mainWindow, InPlaceLock& inPlace, QObject* parent = nullptr);
    ~ShellController() override;
    Q_DISABLE_COPY_MOVE(ShellController)

    bool trayIconVisible() const;
    // Whether the window is locked away in the notification area (hidden behind its icon).
    bool lockedToTray() const;

    QSystemTrayIcon& trayIcon() { return *m_tray; }
    QMenu& popupMenu() { return *m_popup; }
    // How the pop-up menu is shown; by default it pops up at the mouse without blocking.
    void setPopupHandler(std::function<void(QMenu&)> show) { m_showPopup = std::move(show); }

public slots:
    void exitAddin();                    // Command2
    void lockToTray();                   // Command6; in place without a notification area
    void trayMessage(int number);        // 514, 515, 517; any other number does nothing
    void shutdown();                     // menShut
    void showOwner();                    // menOwner
    void openHelp();                     // Command22
    void openCalendar();                 // Command26 (VK700)
    void showAbout(const QPixmap& logo); // Picture3
    void removeTrayIcon();
    // The way back from the notification area, as a click on its icon: the unlock prompt (or, with no
    // login password, the window at once). Every other way back to a locked window goes through it.
    void bringBack();

private:
    void restoreMainWindow();
    void unlock();

    AddinState& m_state;
    QWidget& m_main;
    InPlaceLock& m_inPlace;
    QSystemTrayIcon* m_tray;
    std::unique_ptr<QMenu> m_popup; // a pop-up of its own: the main window may be hidden
    QAction* m_shut;
    QAction* m_owner;
    std::function<void(QMenu&)> m_showPopup;
    bool m_trayVisible = false;
    bool m_loginOpen = false;
};

} // namespace vk::addin
