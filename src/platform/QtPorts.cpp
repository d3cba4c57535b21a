#include "platform/QtPorts.h"

#include "platform/Logging.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QUrl>
#include <cstdlib>
#include <unistd.h>

namespace vk::platform {

namespace {

// How long the desktop's opener may take to say whether a program took a file. Desktop openers hand the
// file over and end at once; the plain one runs the viewer itself and does not end until it is closed.
constexpr int OpenerAnswerMs = 2000;

QString displayText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QMessageBox::StandardButton toStandard(Answer a) {
    switch (a) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

} // namespace

QWidget* QtMessageBox::ownerOf(QWidget* active, QWidget* main) {
    // A hidden window (the wait window steps aside before a box) is no place to stand over.
    if (active && active->isVisible())
        return active->window();
    if (main && main->isVisible())
        return main->window();
    return nullptr;
}

QWidget* QtMessageBox::owner() const {
    return ownerOf(QApplication::activeWindow(), m_mainWindow ? m_mainWindow() : nullptr);
}

Answer QtMessageBox::show(const QString& text, const QString& title, Icon icon, Buttons buttons,
                          Answer defaultAnswer) {
    // The owner may close while the box is up and take its children along: the box is watched, not owned.
    const QPointer<QMessageBox> box = new QMessageBox(owner());
    const auto release = qScopeGuard([&box] { delete box.data(); });
    box->setWindowTitle(title);
    // Messages name stored values (an entry's description, an account): text, never markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(displayText(text));
    switch (icon) {
    case Icon::None:
        box->setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box->setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
    case Icon::Exclamation:
        box->setIcon(QMessageBox::Warning);
        break;
    case Icon::Error:
        box->setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box->setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    box->setDefaultButton(toStandard(defaultAnswer));
    const int pressed = box->exec();
    // Gone with its owner before anyone answered: the box's default, as for a box nobody is asked.
    if (!box)
        return defaultAnswer;
    switch (pressed) {
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Ok;
    }
}

int QtModalRunner::run(QDialog& dialog) {
    return dialog.exec();
}

void QtClipboard::setText(const QString& text) {
    QApplication::clipboard()->setText(text);
}
void QtClipboard::setSecret(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QApplication::clipboard()->setMimeData(data);
}
void QtClipboard::clear() {
    QApplication::clipboard()->clear();
}
QString QtClipboard::text() const {
    return QApplication::clipboard()->text();
}
void QtClipboard::setImage(const QImage& image) {
    QApplication::clipboard()->setImage(image);
}
QImage QtClipboard::image() const {
    return QApplication::clipboard()->image();
}
void QtClipboard::clearSelection() {
    QClipboard* clipboard = QApplication::clipboard();
    if (clipboard->supportsSelection() && clipboard->ownsSelection())
        clipboard->clear(QClipboard::Selection);
}

bool QtShell::open(const QString& path) {
    if (!QFile::exists(path))
        return false;
    // The desktop's opener tells whether a program took the file; Qt's own answer only says that the
    // opener started, which it does even when nothing can show the file.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    auto* process = new QProcess(QCoreApplication::instance());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(opener, {path});
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    const bool busy = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool answered = process->waitForFinished(OpenerAnswerMs);
    if (busy)
        QGuiApplication::restoreOverrideCursor();
    if (answered) {
        const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
        return opened;
    }
    // Still running: a plain desktop's opener runs the viewer itself and stays until it is closed.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
}

namespace {
// "Software\ZuvoConsole" names the console's key; below the user's configuration folder it is the
// settings file of organisation "ZuvoConsole".
std::unique_ptr<QSettings> settingsFor(const QString& keyPath) {
    QString app = keyPath.section(QLatin1Char('\\'), 2);
    if (app.isEmpty())
        app = QStringLiteral("Vorakeep");
    return std::make_unique<QSettings>(QStringLiteral("ZuvoConsole"), app);
}
} // namespace

void QtUserSettings::createKey(const QString& keyPath) {
    auto s = settingsFor(keyPath);
    s->sync();
}

QVariant QtUserSettings::read(const QString& keyPath, const QString& name) const {
    auto s = settingsFor(keyPath);
    if (!s->contains(name))
        return {};
    return s->value(name);
}

void QtUserSettings::write(const QString& keyPath, const QString& name, const QVariant& value) {
    auto s = settingsFor(keyPath);
    s->setValue(name, value);
    s->sync();
}

ScreenMetrics QtScreenInfo::metrics() const {
    ScreenMetrics m;
    if (auto* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        m.widthPixels = g.width();
        m.heightPixels = g.height();
        m.logicalDpiX = screen->logicalDotsPerInchX();
        m.logicalDpiY = screen->logicalDotsPerInchY();
    }
    return m;
}

QString QtFileDialogs::openFile(QWidget* parent, const QString& title, const QString& folder,
                                const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}
QString QtFileDialogs::saveFile(QWidget* parent, const QString& title, const QString& folder,
                                const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, folder, filter);
}
QString QtFileDialogs::chooseFolder(QWidget* parent, const QString& title, const QString& folder) {
    return QFileDialog::getExistingDirectory(parent, title, folder);
}
QString QtFileDialogs::pickFileName(QWidget* parent, const QString& title, const QString& folder,
                                    const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, folder, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

MountTableDrives::MountTableDrives(QString mountsFile) : m_file(std::move(mountsFile)) {}

QList<NetworkDrive> MountTableDrives::connected() const {
    QFile f(m_file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return parse(QString::fromUtf8(f.readAll()));
}

QList<NetworkDrive> MountTableDrives::mountPoints() const {
    QFile f(m_file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return parseAll(QString::fromUtf8(f.readAll()));
}

QList<NetworkDrive> MountTableDrives::parse(const QString& mountsText) {
    QList<NetworkDrive> drives = parseAll(mountsText);
    drives.removeIf([](const NetworkDrive& d) { return d.remoteName.isEmpty(); });
    return drives;
}

QList<NetworkDrive> MountTableDrives::parseAll(const QString& mountsText) {
    static const QStringList networkTypes = {QStringLiteral("cifs"), QStringLiteral("smb3"),
                                             QStringLiteral("nfs"), QStringLiteral("nfs4"),
                                             QStringLiteral("fuse.sshfs")};
    // The mount table escapes blanks and other characters as \ooo octal sequences.
    auto unescape = [](const QString& s) {
        QString out;
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (s[i] == QLatin1Char('\\') && i + 3 < s.size()) {
                bool ok = false;
                const int code = s.mid(i + 1, 3).toInt(&ok, 8);
                if (ok) {
                    out += QChar(code);
                    i += 3;
                    continue;
                }
            }
            out += s[i];
        }
        return out;
    };
    QList<NetworkDrive> mounts;
    for (const QString& line : mountsText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 3)
            continue;
        mounts.append({unescape(f[1]), networkTypes.contains(f[2]) ? unescape(f[0]) : QString()});
    }
    return mounts;
}

FileInstanceLock::FileInstanceLock(QString lockPath) : m_path(std::move(lockPath)) {}

bool FileInstanceLock::tryAcquire() {
    if (m_lock && m_lock->isLocked())
        return true;
    QString path = m_path;
    if (path.isEmpty()) {
        QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (dir.isEmpty())
            dir = QDir::tempPath();
        path = dir + QStringLiteral("/vorakeep-") + QString::number(getuid()) + QStringLiteral(".lock");
    }
    m_lock = std::make_unique<QLockFile>(path);
    m_lock->setStaleLockTime(0);
    return m_lock->tryLock(0);
}

void RealProcessControl::end(int code) {
    std::_Exit(code);
}

QtPorts::QtPorts() = default;

Ports QtPorts::ports() {
    return Ports{m_messageBox, m_modal, m_clipboard, m_shell,   m_settings, m_screen, m_files,
                 m_drives,     m_clock, m_lock,      m_process, m_busy,     m_tray,   m_session};
}

bool QtNotificationArea::available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void WaitCursor::begin() {
    if (m_depth++ == 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void WaitCursor::end() {
    if (m_depth > 0 && --m_depth == 0 && QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

namespace {

const QString ScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString LogindService = QStringLiteral("org.freedesktop.login1");
const QString LogindPath = QStringLiteral("/org/freedesktop/login1");
const QString LogindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString LogindSession = QStringLiteral("org.freedesktop.login1.Session");

} // namespace

void DBusSessionEvents::watch() {
    if (m_watching)
        return;
    m_watching = true;
    const QDBusConnection session =
        m_sessionConnection.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(m_sessionConnection);
    const QDBusConnection system =
        m_systemConnection.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(m_systemConnection);
    // Connected by well-known name: Qt follows the name's owner, so a screen saver or a logind that starts
    // or restarts after this is heard, and a program that does not own the name is not.
    if (session.isConnected()) {
        // Desktops publish the screen saver under either path.
        for (const QString& path :
             {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")})
            QDBusConnection(session).connect(ScreenSaverService, path, ScreenSaverService,
                                             QStringLiteral("ActiveChanged"), this,
                                             SLOT(screenSaverChanged(bool)));
    }
    if (system.isConnected()) {
        QDBusConnection(system).connect(LogindService, LogindPath, LogindManager,
                                        QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
        // The session's path comes from logind: ask again whenever logind comes (back) on the bus, so a
        // logind that was missing or restarting when watching began still gets this session's lock heard.
        const QString systemName = system.name();
        auto* logind =
            new QDBusServiceWatcher(LogindService, system, QDBusServiceWatcher::WatchForRegistration, this);
        connect(logind, &QDBusServiceWatcher::serviceRegistered, this,
                [this, systemName] { watchSessionLock(systemName); });
        watchSessionLock(systemName);
    }
}

void DBusSessionEvents::watchSessionLock(const QString& systemConnection) {
    // logind signals Lock on the object of this session; its path is asked for without waiting, so the
    // start never hangs on a slow or absent logind.
    QDBusMessage ask = QDBusMessage::createMethodCall(LogindService, LogindPath, LogindManager,
                                                      QStringLiteral("GetSession"));
    ask << QStringLiteral("auto");
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection(systemConnection).asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, systemConnection](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *w;
                if (reply.isError()) {
                    qCDebug(lcSwallowed)
                        << "no logind session to watch for locking:" << reply.error().message();
                    return;
                }
                listenForLockAt(systemConnection, reply.value().path());
            });
}

void DBusSessionEvents::listenForLockAt(const QString& systemConnection, const QString& path) {
    // Answers to a question asked twice arrive twice; one connection per path.
    if (path == m_lockPath)
        return;
    QDBusConnection system(systemConnection);
    if (!m_lockPath.isEmpty())
        system.disconnect(LogindService, m_lockPath, LogindSession, QStringLiteral("Lock"), this,
                          SLOT(sessionLocked()));
    m_lockPath.clear();
    if (system.connect(LogindService, path, LogindSession, QStringLiteral("Lock"), this,
                       SLOT(sessionLocked())))
        m_lockPath = path;
}

void DBusSessionEvents::screenSaverChanged(bool active) {
    if (active)
        emit userAway(SessionEvent::ScreenSaverOn);
}

void DBusSessionEvents::sessionLocked() {
    emit userAway(SessionEvent::SessionLocked);
}

void DBusSessionEvents::prepareForSleep(bool start) {
    // Sent again with false on waking.
    if (start)
        emit userAway(SessionEvent::AboutToSleep);
}

} // namespace vk::platform
