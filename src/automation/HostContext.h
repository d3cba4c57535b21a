#pragma once

// What the console hands over when it starts the add-in: its paths, the signed-in user and its flags.
// Plain values, filled by clsMain and read by every layer above.

#include <QDateTime>
#include <QString>
#include <array>

namespace vk::automation {

// Eight texts handed over by R_PATH; item 8 is also written by SetOverride.
struct HostPaths {
    std::array<QString, 9> item; // item[1] .. item[8]
    const QString& alertReminderPath() const { return item[2]; }
    const QString& logPath() const { return item[4]; }
    const QString& hostUserDbFolder() const { return item[5]; }
    const QString& hostSystemDbFolder() const { return item[6]; }
    const QString& companyInfoPath() const { return item[7]; }
    const QString& sitePath() const { return item[8]; }
    bool siteSet() const { return !item[8].trimmed().isEmpty(); }
    // The site whose key the console component uses: the data's site when one is set, otherwise the
    // console's own (the folder of its system database).
    QString keySite() const { return siteSet() ? item[8].trimmed() : item[6]; }
};

// Seventeen values handed over by R_USER; item 15 is a date, the others texts.
struct UserInfo {
    std::array<QString, 18> item; // item[1] .. item[17]; item[15] unused (see date15)
    QDateTime date15;
    const QString& accountNumber() const { return item[1]; }
    const QString& accountName() const { return item[2]; }
    const QString& accountTitle() const { return item[3]; }
    const QString& employeeClass() const { return item[4]; }
    const QString& loginPassword() const { return item[5]; }
    const QString& workPhone() const { return item[12]; }
    const QString& cellPhone() const { return item[13]; }
    const QString& userRole() const { return item[14]; }
    const QString& emailAddress() const { return item[16]; }
    const QString& singleInstanceFlag() const { return item[17]; }
};

// Eleven values handed over by R_FLAG; items 5, 6 and 7 are bytes, the others texts.
struct HostFlags {
    std::array<QString, 12> text;  // text[1] .. text[11], bytes items left empty
    std::array<quint8, 12> byte{}; // byte[5], byte[6], byte[7]
    quint8 remindersDisabled() const { return byte[5]; }
    quint8 readOnlyReminders() const { return byte[6]; }
    quint8 calendarMode() const { return byte[7]; }
    const QString& reminderDays() const { return text[8]; }
    const QString& dateFormat() const { return text[10]; }
    const QString& siteName() const { return text[11]; }
};

struct HostContext {
    HostPaths paths;
    UserInfo user;
    HostFlags flags;
    // The console's date picture puts the month first; fixed at start-up for the whole run.
    bool monthFirst = false;
};

} // namespace vk::automation
