#pragma once

// Every effect on the platform goes through one of these small interfaces. Production code gets the
// Qt/Linux implementations (QtPorts), tests get scripted ones (tests/support).

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace vk::platform {

enum class Icon { None, Information, Warning, Exclamation, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

class MessageBox {
public:
    virtual ~MessageBox() = default;
    // Shows a modal message box; "\r\n" in the text is a line break.
    virtual Answer show(const QString& text, const QString& title, Icon icon, Buttons buttons = Buttons::Ok,
                        Answer defaultAnswer = Answer::Ok) = 0;
};

class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    // Shows the dialog modally and returns its result once it closes.
    virtual int run(QDialog& dialog) = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
    // Plain text marked as a secret (the x-kde-passwordManagerHint type, "secret"), so that clipboard
    // managers and their histories do not keep it.
    virtual void setSecret(const QString& text) = 0;
    // Empties the clipboard.
    virtual void clear() = 0;
    virtual QString text() const = 0;
    virtual void setImage(const QImage& image) = 0;
    virtual QImage image() const = 0;
    // Takes what this program put on the primary selection (X11's middle-click selection) off it; a
    // selection of another program stays. Nothing where the platform has no such selection.
    virtual void clearSelection() {}
};

class Shell {
public:
    virtual ~Shell() = default;
    // The shell's "Open" action on a file; false when nothing could open it.
    virtual bool open(const QString& path) = 0;
};

class UserSettings {
public:
    virtual ~UserSettings() = default;
    virtual void createKey(const QString& keyPath) = 0;
    // Nothing (an invalid variant) for a missing value; a string or a 32-bit number otherwise.
    virtual QVariant read(const QString& keyPath, const QString& name) const = 0;
    virtual void write(const QString& keyPath, const QString& name, const QVariant& value) = 0;
};

struct ScreenMetrics {
    int widthPixels = 1024;
    int heightPixels = 768;
    double logicalDpiX = 96.0;
    double logicalDpiY = 96.0;
    int twipsPerPixelX() const { return qRound(1440.0 / logicalDpiX); }
    int twipsPerPixelY() const { return qRound(1440.0 / logicalDpiY); }
    int widthTwips() const { return widthPixels * twipsPerPixelX(); }
    int heightTwips() const { return heightPixels * twipsPerPixelY(); }
    // Large system fonts: 12 twips per pixel (120 dots per inch).
    bool largeFonts() const { return twipsPerPixelY() == 12; }
};

class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    virtual ScreenMetrics metrics() const = 0;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual QString openFile(QWidget* parent, const QString& title, const QString& folder,
                             const QString& filter) = 0;
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& folder,
                             const QString& filter) = 0;
    virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& folder) = 0;
    // A save-as dialog that only names a file (nothing is written to it), so it never asks whether an
    // existing file should be replaced.
    virtual QString pickFileName(QWidget* parent, const QString& title, const QString& folder,
                                 const QString& filter) = 0;
};

struct NetworkDrive {
    QString localFolder;
    QString remoteName;
};

class NetworkDrives {
public:
    virtual ~NetworkDrives() = default;
    virtual QList<NetworkDrive> connected() const = 0;
    // Every mount point, local ones with an empty remote name, so that a path inside a local file
    // system mounted within a network one is seen as local.
    virtual QList<NetworkDrive> mountPoints() const { return connected(); }
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class InstanceLock {
public:
    virtual ~InstanceLock() = default;
    // Takes the per-user lock of the program; false when another instance already holds it.
    virtual bool tryAcquire() = 0;
};

class ProcessControl {
public:
    virtual ~ProcessControl() = default;
    // Ends the process at once. A scripted implementation records the call and returns.
    virtual void end(int code = 0) = 0;
    virtual bool ended() const = 0;
};

// The desktop's notification area (the system tray), where a locked program leaves its icon.
class NotificationArea {
public:
    virtual ~NotificationArea() = default;
    // Whether the desktop has one now; plain X window managers and virtual displays often have none.
    virtual bool available() const = 0;
};

// What the desktop session says that means the user has gone: the screen saver came on or the session was
// locked, or the machine is about to sleep. Nothing is reported before watch().
enum class SessionEvent { ScreenSaverOn, SessionLocked, AboutToSleep };

class SessionEvents : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Starts listening; a second call does nothing. Where the desktop tells nothing, nothing comes.
    virtual void watch() = 0;

signals:
    void userAway(vk::platform::SessionEvent event);
};

// Shows that the program is working (the busy pointer) while an operation may wait on a database.
// Calls nest: the pointer goes back when every begin has its end.
class BusyIndicator {
public:
    virtual ~BusyIndicator() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
};

// Holds the busy pointer for one scope.
class BusyScope {
public:
    explicit BusyScope(BusyIndicator& busy) : m_busy(busy) { m_busy.begin(); }
    ~BusyScope() { m_busy.end(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    BusyScope(BusyScope&&) = delete;
    BusyScope& operator=(BusyScope&&) = delete;

private:
    BusyIndicator& m_busy;
};

// The set of ports one process uses, always complete. Non-owning: main(), a test fixture or a benchmark
// owns the implementations (QtPorts, TestPorts, BenchPorts).
struct Ports {
    MessageBox& messageBox;
    ModalRunner& modal;
    Clipboard& clipboard;
    Shell& shell;
    UserSettings& settings;
    ScreenInfo& screen;
    FileDialogs& files;
    NetworkDrives& drives;
    Clock& clock;
    InstanceLock& instanceLock;
    ProcessControl& process;
    BusyIndicator& busy;
    NotificationArea& tray;
    SessionEvents& session;

    // The same set with another message box (one that wraps this set's own).
    Ports withMessageBox(MessageBox& box) const {
        return Ports{box,    modal, clipboard,    shell,   settings, screen, files,
                     drives, clock, instanceLock, process, busy,     tray,   session};
    }
};

} // namespace vk::platform
