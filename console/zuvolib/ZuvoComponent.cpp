/*
 * Serves the console component's calls for one site. ecode and dcode go through a FieldCodec that
 * the constructor builds from the site key, and they rethrow the key's failure when it could not
 * be built. writeLog, compinfo and gSupport use the folder set by ZuvoPath and throw NoFolder
 * while it is blank. RemCreate and CAlert each open the user database on the process-wide engine,
 * insert one row and close it.
 */
#include "ZuvoComponent.h"

#include "CalendarWindow.h"
#include "ConsoleFiles.h"
#include "SiteKey.h"
#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/FileModes.h"
#include "store/Schema.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuvo {

namespace {

// One engine per process: it derives the database key once.
vk::store::Engine& engine() {
    static vk::store::Engine instance;
    return instance;
}

vk::Failure failure(FailureNumber number, const QString& description) {
    return vk::Failure(FailureSource, number, description);
}

// One log entry is one line, whatever the caller's text holds.
QString oneLine(QString text) {
    // The pair goes first, so "a\r\nb" becomes "a b" with one space, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString stamp() {
    // Local time to the second, in fixed-width fields with the largest first, so entries sort by
    // time as text.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString userDb(const QString& folder) {
    if (folder.trimmed().isEmpty())
        throw failure(NoFolder, QStringLiteral("No folder of the user database was given"));
    return vk::store::joinPath(folder, vk::store::HostUserDbFile);
}

void requireWindows() {
    // qobject_cast yields null for a QCoreApplication or QGuiApplication, and for no application
    // at all, so only a QApplication process passes.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw failure(NoWindows, QStringLiteral("This process shows no windows"));
}

} // namespace

ZuvoComponent::ZuvoComponent(QString siteFolder) : m_site(std::move(siteFolder)) {
    try {
        // Only vk::Failure is caught; any other exception leaves the constructor and no component
        // is made.
        m_codec = std::make_unique<FieldCodec>(loadSiteKey(engine(), m_site));
    } catch (const vk::Failure& f) {
        // Told at the first ecode/dcode: the log and the other calls work without a key.
        m_keyFailure = f;
    }
}

FieldCodec& ZuvoComponent::codec() {
    // Rethrows the failure kept by the constructor; KeyUnavailable is used only when the codec is
    // missing and no failure was recorded.
    if (!m_codec)
        throw m_keyFailure.value_or(failure(KeyUnavailable, QStringLiteral("The site's key was not read")));
    return *m_codec;
}

QString ZuvoComponent::folder() const {
    if (m_folder.trimmed().isEmpty())
        throw failure(NoFolder, QStringLiteral("No folder was given: ZuvoPath must come first"));
    return m_folder;
}

QString ZuvoComponent::ecode(const QString& text) {
    return codec().encode(text);
}

QString ZuvoComponent::dcode(const QString& code) {
    return codec().decode(code);
}

void ZuvoComponent::writeLog(const QString& line, const QString& account) {
    // Read first, so a missing ZuvoPath throws before anything is created.
    const QString dir = folder();
    // A log made again takes the site's sharing, as its databases do, whatever the umask: a site shared
    // by a group is logged to by every account of the group.
    // The site folder decides; a component told no site goes by the log's folder.
    const bool shared = vk::store::fileModeFor(m_site.trimmed().isEmpty() ? dir : m_site) == 0660;
    const mode_t mode = shared ? 0660 : 0600;
    // Group bits are added only to a folder made here; an existing folder keeps its permissions.
    if (!QFileInfo::exists(dir)) {
        if (!QDir().mkpath(dir))
            throw failure(CannotWrite, QStringLiteral("The log folder '%1' could not be created").arg(dir));
        if (shared) // the set-group-ID bit comes from the parent folder where it has one
            QFile::setPermissions(dir, QFile::permissions(dir) | QFileDevice::ReadGroup |
                                           QFileDevice::WriteGroup | QFileDevice::ExeGroup);
    }
    // A blank account is written as "-", so the account field of an entry is never empty.
    const QString who = account.trimmed().isEmpty() ? QStringLiteral("-") : oneLine(account);
    const QByteArray entry =
        (stamp() + QLatin1Char(' ') + who + QLatin1Char(' ') + oneLine(line) + QLatin1Char('\n')).toUtf8();
    const QString path = vk::store::joinPath(dir, LogFileName);
    const QByteArray name = QFile::encodeName(path);
    auto cannot = [&path](int error) {
        return failure(CannotWrite, QStringLiteral("The log '%1' could not be written: %2")
                                        .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    };
    // O_EXCL tells creation apart from reuse: only the call that creates the log sets its mode, so
    // an existing log's mode is left as it is.
    int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
        if (::fchmod(fd, mode) != 0) { // the umask may have taken bits away
            const int error = errno;
            ::close(fd);
            throw cannot(error);
        }
    } else if (errno == EEXIST) {
        fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    // Reached after a failed create other than EEXIST, or after a failed reopen; errno still
    // belongs to the last open.
    if (fd < 0)
        throw cannot(errno);
    // Appended in one write, so that lines of several processes sharing the log do not interleave.
    const ssize_t written = ::write(fd, entry.constData(), static_cast<size_t>(entry.size()));
    const int error = errno;
    ::close(fd);
    // A short write with no error is reported as ENOSPC, for example 40 of 52 bytes written; a
    // failed write reports its own errno.
    if (written != entry.size())
        throw cannot(written < 0 ? error : ENOSPC);
}

void ZuvoComponent::DetUser(const QString& accountName, const QString& email, const QString& title,
                            const QString& accountNumber) {
    m_user = {accountName, email, title, accountNumber};
}

void ZuvoComponent::RemCreate(const QString& userDbFolder, const QString& accountName, const QString& today,
                              const QString& due, const QString& /*empty*/, int calendarMode,
                              const QString& progId, const QString& description, const QString& accountNumber,
                              const QString& /*alertReminderPath*/) {
    using vk::store::quoted;
    // Each call opens the database, inserts one row and closes it; nothing stays open between
    // calls.
    vk::store::Database db(engine(), userDb(userDbFolder));
    // The values are quoted into the SQL text; the mode goes in as a bare number, and only the
    // account name is trimmed.
    db.execute(QStringLiteral(
                   "Insert into zReminders (rmAccount, rmCreated, rmDue, rmMode, rmProgId, rmItem, rmNumber) "
                   "values (%1, %2, %3, %4, %5, %6, %7)")
                   .arg(quoted(accountName.trimmed()), quoted(today), quoted(due),
                        QString::number(calendarMode), quoted(progId), quoted(description),
                        quoted(accountNumber)));
    db.close();
}

void ZuvoComponent::CAlert(const QString& /*alertReminderPath*/, const QString& userDbFolder,
                           const QString& /*accountNumber*/, const QString& accountName,
                           const QString& sender, const QString& notify, const QString& due, qint16 priority,
                           const QString& message, const QString& progId, const QString& item) {
    using vk::store::quoted;
    vk::store::Database db(engine(), userDb(userDbFolder));
    // alAccount holds the trimmed notify value, alSender the account name and alFrom the sender;
    // alCreated is this call's stamp, not a value from the caller.
    db.execute(
        QStringLiteral(
            "Insert into zAlerts (alAccount, alSender, alFrom, alDue, alPriority, alMessage, alProgId, "
            "alItem, alCreated) values (%1, %2, %3, %4, %5, %6, %7, %8, %9)")
            .arg(quoted(notify.trimmed()), quoted(accountName), quoted(sender), quoted(due),
                 QString::number(priority), quoted(message), quoted(progId), quoted(item), quoted(stamp())));
    db.close();
}

int ZuvoComponent::gLoadCal(int mode) {
    if (mode != 2 && mode != 3)
        throw failure(BadArgument, QStringLiteral("Calendar mode %1 is neither 2 nor 3").arg(mode));
    requireWindows();
    // An unset m_curDate gives an invalid date, and the window then opens on today.
    auto* window = new CalendarWindow(mode, m_curDate.date());
    window->show();
    window->raise();
    window->activateWindow();
    return 0;
}

void ZuvoComponent::gBrowser(const QString& address, int /*a*/, int /*b*/) {
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    if (address.trimmed().isEmpty() || !url.isValid())
        throw failure(BadArgument, QStringLiteral("'%1' is not a web address").arg(address));
    if (!QDesktopServices::openUrl(url))
        throw failure(CannotOpen, QStringLiteral("No program could open '%1'").arg(url.toDisplayString()));
}

QString ZuvoComponent::compinfo(int item) {
    // Items count from 1: item 1 reads companyKeys().at(0), and 0 or a number past the end throws
    // BadArgument.
    if (item < 1 || item > companyKeys().size())
        throw failure(BadArgument, QStringLiteral("There is no company item %1").arg(item));
    return readCompanyValue(folder(), companyKeys().at(item - 1));
}

QString ZuvoComponent::gSupport(int item) {
    if (item < 1 || item > supportKeys().size())
        throw failure(BadArgument, QStringLiteral("There is no support item %1").arg(item));
    return readCompanyValue(folder(), supportKeys().at(item - 1));
}

} // namespace zuvo
