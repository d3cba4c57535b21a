/*
 * Drives the main window's shell: locking it into the notification area behind a tray icon,
 * bringing it back through the unlock prompt, the tray's pop-up menu, exit, the owner message, the
 * help guide, the calendar and the about box. Nearly every step goes through skip(), so a step
 * that fails is logged and the handler goes on with the next. Two flags carry the shared state:
 * m_trayVisible, which tells the icon is up, and m_loginOpen, which tells the unlock prompt is
 * running. Locking hides the window before it shows the icon, and unlocking restores the window
 * before it removes the icon.
 */
#include "addin/ShellController.h"

#include "addin/AboutScreen.h"
#include "addin/LoginScreen.h"
#include "addin/LogoScreen.h"
#include "addin/ScreenNames.h"
#include "automation/ComponentRegistry.h"
#include "platform/Logging.h"
#include "store/Engine.h"
#include "store/Retry.h"
#include "widgets/Twips.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QWidget>

namespace vk::addin {

namespace {

// Set at construction and again at each lock, so the icon always carries the same tip.
const QString TrayTip = QStringLiteral("Vorakeep");

// The shell's handlers skip a step that fails and go on with the next.
template <typename Step> void skip(const char* where, Step&& step) {
    platform::skipFailure(where, std::forward<Step>(step));
}

platform::ScreenMetrics metricsOf(const platform::Ports& ports) {
    return ports.screen.metrics();
}

} // namespace

// The axis picks the logical DPI. At 96 DPI, 720 twips (half an inch) come to 48 pixels.
int twipsToPixels(const platform::Ports& ports, double twips, bool vertical) {
    const auto m = metricsOf(ports);
    return widgets::twipsToPixels(twips, vertical ? m.logicalDpiY : m.logicalDpiX);
}

bool largeFonts(const platform::Ports& ports) {
    return metricsOf(ports).largeFonts();
}

// Mouse activations become the shell's numbers, so that a click on the icon and a direct call both
// go through trayMessage(). For example, a middle click gives 0, which trayMessage() ignores.
int trayMessageFor(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return TrayLeftButtonUp;
    case QSystemTrayIcon::DoubleClick:
        return TrayLeftDoubleClick;
    case QSystemTrayIcon::Context:
        return TrayRightButtonUp;
    default:
        return 0;
    }
}

QString helpDocumentPath(const AddinState& state) {
    // A role whose leading number is 2 gets the administrator's guide and any other role gets the
    // user's guide. Both paths lie under the store's active folder.
    const bool admin = store::leadingNumber(state.console.user.userRole()) == 2.0;
    return store::joinPath(state.store.folders.activePath, admin ? QStringLiteral("helpVK/vkhelpadmin.pdf")
                                                                 : QStringLiteral("helpVK/vkhelp.pdf"));
}

ShellController::ShellController(AddinState& state, QWidget& mainWindow, InPlaceLock& inPlace,
                                 QObject* parent)
    : QObject(parent), m_state(state), m_main(mainWindow), m_inPlace(inPlace),
      m_tray(new QSystemTrayIcon(this)), m_popup(std::make_unique<QMenu>()) {
    m_popup->setObjectName(names::tray::menPopup);
    m_shut = m_popup->addAction(QStringLiteral("Shutdown Vorakeep"));
    m_shut->setObjectName(names::tray::menShut);
    m_owner = m_popup->addAction(QStringLiteral("Vorakeep Owner"));
    m_owner->setObjectName(names::tray::menOwner);
    connect(m_shut, &QAction::triggered, this, &ShellController::shutdown);
    connect(m_owner, &QAction::triggered, this, &ShellController::showOwner);

    m_tray->setObjectName(names::tray::TrayIcon);
    m_tray->setToolTip(TrayTip);
    // The lambda turns Qt's activation reason into the shell's number before dispatch.
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { trayMessage(trayMessageFor(reason)); });

    // Not exec(): the tray's message must return at once, and tests must never block on a menu.
    m_showPopup = [](QMenu& menu) { menu.popup(QCursor::pos()); };
}

ShellController::~ShellController() = default;

bool ShellController::trayIconVisible() const {
    return m_trayVisible;
}

// The icon is hidden before the process control ends the process.
void ShellController::exitAddin() {
    removeTrayIcon();
    m_state.ports.process.end(0);
}

void ShellController::shutdown() {
    exitAddin();
}

void ShellController::lockToTray() {
    // A copied secret does not stay on the clipboard of a locked program; what was copied since stays.
    skip("lock: clear the clipboard", [&] { m_state.clipboard.clearIfStillHeld(); });
    // A window hidden with no icon to bring it back would be lost: without a notification area the
    // window stays and locks in place.
    bool tray = true;
    // tray starts true, so a failed check still locks to the tray rather than in place.
    skip("lock: look for the notification area", [&] { tray = m_state.ports.tray.available(); });
    if (!tray) {
        m_inPlace.lockInPlace();
        return;
    }
    // If hiding fails it is skipped, and the icon is still shown.
    skip("lock: hide the window", [&] { m_main.hide(); });
    skip("lock: show the tray icon", [&] {
        QIcon icon = m_main.windowIcon();
        // A window with no icon falls back to the logo's image, so the tray never shows an empty
        // icon.
        if (icon.isNull())
            icon = QIcon(QPixmap::fromImage(LogoScreen::logo()));
        m_tray->setIcon(icon);
        m_tray->setToolTip(TrayTip);
        m_trayVisible = true;
        m_tray->show();
    });
}

void ShellController::removeTrayIcon() {
    skip("remove the tray icon", [&] { m_tray->hide(); });
    m_trayVisible = false;
}

bool ShellController::lockedToTray() const {
    // Both are needed: an icon that is still up over a visible window does not count as locked.
    return m_trayVisible && !m_main.isVisible();
}

void ShellController::bringBack() {
    // A login password that is empty or only whitespace skips the prompt, and the window comes
    // back at once.
    if (m_state.console.user.loginPassword().trimmed().isEmpty())
        restoreMainWindow();
    else
        unlock();
}

void ShellController::trayMessage(int number) {
    switch (number) {
    case TrayLeftButtonUp:
    case TrayLeftDoubleClick:
        bringBack();
        break;
    case TrayRightButtonUp:
        // The window is brought forward before the menu pops up. With no popup handler set,
        // nothing is shown.
        skip("tray menu: bring the window forward", [&] {
            m_main.raise();
            m_main.activateWindow();
        });
        skip("tray menu: pop up", [&] {
            if (m_showPopup)
                m_showPopup(*m_popup);
        });
        break;
    default:
        break;
    }
}

void ShellController::restoreMainWindow() {
    skip("restore: normal state", [&] { m_main.setWindowState(Qt::WindowNoState); });
    skip("restore: show the window", [&] {
        m_main.show();
        m_main.raise();
        m_main.activateWindow();
    });
}

void ShellController::unlock() {
    // A double click delivers a click and then the double click; the second finds the prompt open.
    if (m_loginOpen)
        return;
    // The prompt is built and brought forward first. It runs only while the main window is hidden;
    // if the window is already visible, the prompt is discarded.
    LoginScreen login(m_state, &m_main);
    skip("unlock: bring the prompt forward", [&] {
        login.setWindowState(Qt::WindowNoState);
        login.raise();
        login.activateWindow();
    });
    if (m_main.isVisible())
        return;
    // Starting at Rejected keeps the window locked if running the prompt fails.
    int result = QDialog::Rejected;
    skip("unlock: run the prompt", [&] {
        // Cleared however the prompt ends.
        m_loginOpen = true;
        // The guard clears the flag even when run() throws.
        const auto closed = qScopeGuard([this] { m_loginOpen = false; });
        result = m_state.ports.modal.run(login);
    });
    if (result != QDialog::Accepted)
        return; // closed without the password: the window stays locked
    // The window is shown before the icon goes, so at no point are both gone.
    restoreMainWindow();
    removeTrayIcon();
}

void ShellController::showOwner() {
    skip("owner message", [&] {
        m_state.ports.messageBox.show(QStringLiteral("This vorakeep is owned by ") +
                                          m_state.console.user.accountName(),
                                      QStringLiteral("Owner"), platform::Icon::Information);
    });
}

void ShellController::openHelp() {
    const QString path = helpDocumentPath(m_state);
    bool opened = false;
    skip("help: open the guide", [&] { opened = m_state.ports.shell.open(path); });
    if (opened)
        return;
    // Nothing opened it (no viewer, or no document): the user is told where the guide is.
    skip("help: say where the guide is", [&] {
        // Whether the file exists decides the message. A guide that exists but did not open gets
        // the no-viewer text with an information icon; a missing guide gets the missing text with
        // an exclamation icon.
        const bool there = QFileInfo::exists(path);
        m_state.ports.messageBox.show((there ? HelpNoViewerText : HelpMissingText).arg(path), HelpTitle,
                                      there ? platform::Icon::Information : platform::Icon::Exclamation);
    });
}

void ShellController::openCalendar() {
    // The work runs under code VK700 with a new host on each call. A calendar mode of 1 loads
    // calendar 3, and any other mode loads 2.
    store::attempt(m_state.store, store::Code::VK700, [this] {
        auto host = m_state.store.components.createHost();
        host->setCurDate(m_state.ports.clock.now());
        host->setDTFormat(m_state.console.flags.dateFormat());
        host->setNoClick(1);
        host->gLoadCal(m_state.console.flags.calendarMode() == 1 ? 3 : 2);
    });
}

void ShellController::showAbout(const QPixmap& logo) {
    skip("about box", [&] {
        AboutScreen about(m_state, logo, &m_main);
        // Centred on its owner.
        about.move(m_main.frameGeometry().center() - QPoint(about.width() / 2, about.height() / 2));
        m_state.ports.modal.run(about);
    });
}

} // namespace vk::addin
