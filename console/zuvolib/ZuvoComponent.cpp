#include "ZuvoComponent.h"

#include "CalendarWindow.h"
#include "ConsoleFiles.h"
#include "SiteKey.h"
#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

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
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString stamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString userDb(const QString& folder) {
    if (folder.trimmed().isEmpty())
        throw failure(NoFolder, QStringLiteral("No folder of the user database was given"));
    return vk::store::joinPath(folder, vk::store::HostUserDbFile);
}

void requireWindows() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw failure(NoWindows, QStringLiteral("This process shows no windows"));
}

} // namespace

FieldCodec& ZuvoComponent::codec() {
    if (!m_codec)
        m_codec = std::make_unique<FieldCodec>(loadSiteKey(engine(), m_site));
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
    const QString dir = folder();
    if (!QDir().mkpath(dir))
        throw failure(CannotWrite, QStringLiteral("The log folder '%1' could not be created").arg(dir));
    const QString who = account.trimmed().isEmpty() ? QStringLiteral("-") : oneLine(account);
    const QByteArray entry =
        (stamp() + QLatin1Char(' ') + who + QLatin1Char(' ') + oneLine(line) + QLatin1Char('\n')).toUtf8();
    // Appended in one write, so that lines of several processes sharing the log do not interleave.
    QFile log(vk::store::joinPath(dir, LogFileName));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) ||
        log.write(entry) != entry.size())
        throw failure(
            CannotWrite,
            QStringLiteral("The log '%1' could not be written: %2").arg(log.fileName(), log.errorString()));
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
    vk::store::Database db(engine(), userDb(userDbFolder));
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
