#include "AddinBus.h"

#include "CommandError.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zuvo {

namespace {

constexpr int StartWaitMs = 10000;

// A process that is gone (or never was) no longer answers to signal 0.
bool processAlive(qint64 pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Without XDG_RUNTIME_DIR (a console login, a container) the bus and the add-in would each fall back on
// a folder of their own choosing; give them the one Qt falls back on, made private to this user.
void ensureRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const uid_t uid = ::getuid();
    const passwd* pw = ::getpwuid(uid);
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
    const QByteArray path = QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-") + user);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return;
    struct stat st {};
    // Only a real folder of this user will do (not a link, not another user's); it is made private.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return;
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return;
    qputenv("XDG_RUNTIME_DIR", path);
}

[[noreturn]] void runUnderOwnBus(const QStringList& arguments) {
    qputenv(PrivateBusVariable, "1");
    ensureRuntimeFolder();
    QStringList command = {QStringLiteral("dbus-run-session")};
    // A build carries a bus configuration that can start the add-in on demand; use it when it is there.
    const QString config =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../dbus/session.conf"));
    if (QFileInfo(config).isFile())
        command << QStringLiteral("--config-file=") + QDir::cleanPath(config);
    command << QStringLiteral("--") << QCoreApplication::applicationFilePath() << arguments;

    QList<QByteArray> storage;
    std::vector<char*> argv;
    for (const QString& a : command)
        storage.append(a.toLocal8Bit());
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    throw CommandError{
        QStringLiteral("There is no session bus, and dbus-run-session could not be started: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)))};
}

} // namespace

bool onPrivateBus() {
    return qEnvironmentVariableIsSet(PrivateBusVariable);
}

QDBusConnection sessionBus(const QStringList& arguments) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        return bus;
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && !onPrivateBus())
        runUnderOwnBus(arguments);
    throw CommandError{QStringLiteral("Cannot reach the session bus: %1").arg(bus.lastError().message())};
}

bool AddinBus::isRunning() const {
    const auto reply = m_bus.interface()->isServiceRegistered(AddinService);
    return reply.isValid() && reply.value();
}

void AddinBus::ensureRunning() {
    if (isRunning())
        return;
    const auto started = m_bus.interface()->startService(AddinService);
    if (started.isValid())
        return;
    if (started.error().type() != QDBusError::ServiceUnknown)
        throw CommandError{
            QStringLiteral("The bus could not start the add-in: %1").arg(started.error().message())};

    // The bus has no service file for the add-in: start the program that sits beside this one.
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vorakeep"));
    if (!QFileInfo(program).isExecutable())
        throw CommandError{
            QStringLiteral("The add-in is not running and '%1' cannot be started").arg(program)};
    ensureRuntimeFolder();
    // The add-in outlives this launcher: it must not hold the caller's streams, or a caller reading this
    // launcher's output (a shell's $(...)) would wait for the add-in to end.
    QProcess addin;
    addin.setProgram(program);
    addin.setArguments({QStringLiteral("--automation")});
    addin.setStandardInputFile(QProcess::nullDevice());
    addin.setStandardOutputFile(QProcess::nullDevice());
    addin.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!addin.startDetached(&pid))
        throw CommandError{QStringLiteral("'%1 --automation' could not be started").arg(program)};
    const QDeadlineTimer deadline(StartWaitMs);
    while (!isRunning()) {
        if (deadline.hasExpired())
            throw CommandError{
                QStringLiteral("The add-in did not appear on the bus within %1 s").arg(StartWaitMs / 1000)};
        if (!processAlive(pid) && !isRunning())
            throw CommandError{QStringLiteral("The add-in ended before it appeared on the bus")};
        QThread::msleep(50);
    }
}

QList<QVariant> AddinBus::call(const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(AddinService, AddinPath, AddinInterface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = m_bus.call(message);
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw CommandError{
            QStringLiteral("%1 failed: %2 (%3)").arg(method, reply.errorMessage(), reply.errorName())};
    return reply.arguments();
}

void AddinBus::waitUntilEnded() {
    QDBusServiceWatcher watcher(AddinService, m_bus, QDBusServiceWatcher::WatchForUnregistration);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop, &QEventLoop::quit);
    // The add-in may have ended before the watch was in place.
    if (!isRunning())
        return;
    loop.exec();
}

} // namespace zuvo
