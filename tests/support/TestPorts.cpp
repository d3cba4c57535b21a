/*
 * Fakes the console component in process. Each HostComponent call first runs check, which lets a
 * test make that call throw through FakeHostLog::failOn, and then records its arguments or returns
 * a canned value in the shared log. makeFakeHost hands out a new FakeHost over a given log, so
 * every instance made for one fixture writes to the same record.
 */
#include "TestPorts.h"

#include "platform/Failure.h"

namespace vk::test {

namespace {

class FakeHost final : public automation::HostComponent {
public:
    explicit FakeHost(std::shared_ptr<FakeHostLog> log) : m_log(std::move(log)) {}
    // The names given to check are what failOn receives; some differ from the method names, such
    // as "CurDate" for setCurDate and "NoClick" for setNoClick.
    void setDTFormat(const QString&) override { check(QStringLiteral("setDTFormat")); }
    void ZuvoPath(const QString& folder) override {
        // check runs before anything is recorded, so a call made to fail leaves no trace in the
        // log.
        check(QStringLiteral("ZuvoPath"));
        m_log->paths.append(folder);
    }
    void writeLog(const QString& line, const QString& account) override {
        check(QStringLiteral("writeLog"));
        m_log->lines.append(account + QLatin1Char('|') + line);
    }
    QString ecode(const QString& text) override {
        check(QStringLiteral("ecode"));
        ++m_log->encodeCalls;
        // Encodes as "E" plus the upper-case hex of the UTF-8 bytes, so the result holds only E
        // and hex digits: "A'" becomes "E4127".
        return QStringLiteral("E") + QString::fromLatin1(text.toUtf8().toHex().toUpper());
    }
    QString dcode(const QString& code) override {
        check(QStringLiteral("dcode"));
        ++m_log->decodeCalls;
        // Text without the leading E is refused with NotACodeFailure, which lets tests see how
        // callers treat a value that was never encoded.
        if (!code.startsWith(QLatin1Char('E')))
            throw Failure(QStringLiteral("zuvolib"), automation::NotACodeFailure,
                          QStringLiteral("Not a valid code"));
        // Drops the E and reads the rest back as hex, reversing ecode: "E4127" gives "A'".
        return QString::fromUtf8(QByteArray::fromHex(code.mid(1).toLatin1()));
    }
    void DetUser(const QString& name, const QString& email, const QString& title,
                 const QString& number) override {
        check(QStringLiteral("DetUser"));
        m_log->users.append(QStringList{name, email, title, number}.join(QLatin1Char('|')));
    }
    void RemCreate(const QString& userDbFolder, const QString& accountName, const QString& today,
                   const QString& due, const QString& empty, int calendarMode, const QString& progId,
                   const QString& description, const QString& accountNumber,
                   const QString& alertReminderPath) override {
        check(QStringLiteral("RemCreate"));
        m_log->reminders.append({userDbFolder, accountName, today, due, empty, calendarMode, progId,
                                 description, accountNumber, alertReminderPath});
    }
    void CAlert(const QString& alertReminderPath, const QString& userDbFolder, const QString& accountNumber,
                const QString& accountName, const QString& sender, const QString& notify, const QString& due,
                qint16 priority, const QString& message, const QString& progId,
                const QString& item) override {
        check(QStringLiteral("CAlert"));
        m_log->alerts.append({alertReminderPath, userDbFolder, accountNumber, accountName, sender, notify,
                              due, priority, message, progId, item});
    }
    void setCurDate(const QDateTime&) override { check(QStringLiteral("CurDate")); }
    void setNoClick(int) override { check(QStringLiteral("NoClick")); }
    int gLoadCal(int) override {
        check(QStringLiteral("gLoadCal"));
        // Returns 0 whatever the argument.
        return 0;
    }
    void gBrowser(const QString& address, int, int) override {
        check(QStringLiteral("gBrowser"));
        m_log->browsed.append(address);
    }
    QString compinfo(int item) override {
        check(QStringLiteral("compinfo"));
        // Returns "company 3" for item 3, so a test can tell which item was asked for; gSupport
        // does the same with "support".
        return QStringLiteral("company %1").arg(item);
    }
    QString gSupport(int item) override {
        check(QStringLiteral("gSupport"));
        return QStringLiteral("support %1").arg(item);
    }

private:
    void check(const QString& call) {
        // Without failOn set, every call goes through.
        if (m_log->failOn)
            m_log->failOn(call);
    }
    std::shared_ptr<FakeHostLog> m_log;
};

} // namespace

std::unique_ptr<automation::HostComponent> makeFakeHost(std::shared_ptr<FakeHostLog> log) {
    return std::make_unique<FakeHost>(std::move(log));
}

} // namespace vk::test
