#pragma once

#include "platform/Ports.h"

#include <QLockFile>
#include <functional>
#include <memory>

class QWidget;

namespace vk::platform {

// Each box stands over a window of the program, so that it is centred on it, stays above it and no window
// manager puts it behind: the active window, else the main window while it is shown, else none.
class QtMessageBox final : public MessageBox {
public:
    Answer show(const QString& text, const QString& title, Icon icon, Buttons buttons,
                Answer defaultAnswer) override;
    // How the box finds the main window (null while there is none).
    void setMainWindow(std::function<QWidget*()> mainWindow) { m_mainWindow = std::move(mainWindow); }
    // The window a box shown now stands over.
    QWidget* owner() const;
    // The rule: active when it is shown, else main when it is shown, else none.
    static QWidget* ownerOf(QWidget* active, QWidget* main);

private:
    std::function<QWidget*()> m_mainWindow;
};

class QtModalRunner final : public ModalRunner {
public:
    int run(QDialog& dialog) override;
};

class QtClipboard final : public Clipboard {
public:
    void setText(const QString& text) override;
    void setSecret(const QString& text) override;
    void clear() override;
    QString text() const override;
    void setImage(const QImage& image) override;
    QImage image() const override;
    void clearSelection() override;
};

// Opens a file with the desktop's opener (xdg-open) and reads its answer: false when no program took the
// file. An opener that is still running after a short wait is taken to be showing it.
class QtShell final : public Shell {
public:
    bool open(const QString& path) override;
};

// The console's per-user key lives in the user's configuration folder, organisation "ZuvoConsole".
class QtUserSettings final : public UserSettings {
public:
    void createKey(const QString& keyPath) override;
    QVariant read(const QString& keyPath, const QString& name) const override;
    void write(const QString& keyPath, const QString& name, const QVariant& value) override;
};

class QtScreenInfo final : public ScreenInfo {
public:
    ScreenMetrics metrics() const override;
};

class QtFileDialogs final : public FileDialogs {
public:
    QString openFile(QWidget* parent, const QString& title, const QString& folder,
                     const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& folder,
                     const QString& filter) override;
    QString chooseFolder(QWidget* parent, const QString& title, const QString& folder) override;
    QString pickFileName(QWidget* parent, const QString& title, const QString& folder,
                         const QString& filter) override;
};

// Network file systems from the mount table.
class MountTableDrives final : public NetworkDrives {
public:
    explicit MountTableDrives(QString mountsFile = QStringLiteral("/proc/self/mounts"));
    QList<NetworkDrive> connected() const override;
    static QList<NetworkDrive> parse(const QString& mountsText);
    QList<NetworkDrive> mountPoints() const override;
    // Every line of the table; the remote name is empty unless the file system is a network one.
    static QList<NetworkDrive> parseAll(const QString& mountsText);

private:
    QString m_file;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A lock file in the user's runtime folder; held for the life of the process.
class FileInstanceLock final : public InstanceLock {
public:
    explicit FileInstanceLock(QString lockPath = {});
    bool tryAcquire() override;

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

class RealProcessControl final : public ProcessControl {
public:
    void end(int code) override;
    bool ended() const override { return false; }
};

// The wait cursor over every window of the program.
class WaitCursor final : public BusyIndicator {
public:
    void begin() override;
    void end() override;

private:
    int m_depth = 0;
};

// The system tray of the desktop, as Qt finds it.
class QtNotificationArea final : public NotificationArea {
public:
    bool available() const override;
};

// The desktop session's signals on the bus: the freedesktop screen saver (ActiveChanged) on the session
// bus, and logind's Lock of this session and PrepareForSleep on the system bus. Connected by name, so a
// test can give one private bus for both.
class DBusSessionEvents final : public SessionEvents {
    Q_OBJECT

public:
    // The desktop's own session and system buses.
    DBusSessionEvents() = default;
    DBusSessionEvents(const QString& sessionConnection, const QString& systemConnection)
        : m_sessionConnection(sessionConnection), m_systemConnection(systemConnection) {}
    void watch() override;

private slots:
    void screenSaverChanged(bool active);
    void sessionLocked();
    void prepareForSleep(bool start);

private:
    void watchSessionLock(const QString& systemConnection);
    void listenForLockAt(const QString& systemConnection, const QString& path);

    QString m_sessionConnection;
    QString m_systemConnection;
    bool m_watching = false;
    // The object path of this session whose Lock is listened to; empty until logind has told it.
    QString m_lockPath;
};

// Owns one of each and hands out the Ports bundle.
class QtPorts {
public:
    QtPorts();
    Ports ports();
    // Message boxes stand over the main window when no window of the program is active.
    void setMainWindow(std::function<QWidget*()> mainWindow) {
        m_messageBox.setMainWindow(std::move(mainWindow));
    }

private:
    QtMessageBox m_messageBox;
    QtModalRunner m_modal;
    QtClipboard m_clipboard;
    QtShell m_shell;
    QtUserSettings m_settings;
    QtScreenInfo m_screen;
    QtFileDialogs m_files;
    MountTableDrives m_drives;
    SystemClock m_clock;
    FileInstanceLock m_lock;
    RealProcessControl m_process;
    WaitCursor m_busy;
    QtNotificationArea m_tray;
    DBusSessionEvents m_session;
};

} // namespace vk::platform
