#pragma once

// The values the add-in keeps once per process: the console context, the run-wide values derived from
// it, the options, and the ports and services every operation works through. One instance lives in
// main(); every screen and operation receives it by reference.

#include "platform/Ports.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <functional>

namespace vk::store {
class Engine;
}
namespace vk::automation {
class ComponentRegistry;
}

namespace vk::addin {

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

// The administrator's fourteen switches.
struct AdminOptions {
    bool SysClose = false;
    bool NewCat = false;
    bool UpdateShow = false;
    bool RegAddCopy = false;
    bool RegEdit = false;
    bool RegDelete = false;
    bool ROPrint = false;
    bool AdminPrint = false;
    bool Links = false;
    bool FullScr = false;
    bool ViewCat = false;
    bool CatTrans = false;
    bool DiscMode = false;
    bool CNFBYP = false;
    bool operator==(const AdminOptions&) const = default;
};

// What the administration screen's two path boxes show; filled by the locations before the screen
// exists, read by the screen when it opens.
struct AdminPathBoxes {
    QString text1;
    QString text2;
    QString tooltip1;
    QString tooltip2;
    bool locked = false;
    bool folderButtonsEnabled = true;
};

// The entry on display in the main window.
struct SelectedEntry {
    QString key;
    QString availability;
    QString category;
    QString description;
    QString descriptionCaption;
    std::array<QString, 5> fields;   // field 1 to 4, notes
    std::array<QString, 5> captions; // captions of field 1 to 4 and notes, with ":"
    QString lastChangeDate;
    QString lastChangeAccount;
    bool valid() const { return !key.isEmpty(); }
};

struct AddinState {
    AddinState(platform::Ports p, automation::ComponentRegistry& c, store::Engine& e)
        : ports(p), components(c), engine(e) {}

    platform::Ports ports;
    automation::ComponentRegistry& components;
    store::Engine& engine;

    // Console context.
    HostPaths paths;
    UserInfo user;
    HostFlags flags;

    // Run-wide values.
    QString pendingItem;
    bool monthFirst = false;
    qint16 retryLimit = 0;
    QString lastError;
    QString programFolder;
    QString activePath;
    QString backupPath;
    QString equipmentFolder;
    AdminOptions options;
    bool bypassConfirm = false;
    AdminPathBoxes adminBoxes;
    bool adminButtonVisible = false;
    SelectedEntry selected;
};

} // namespace vk::addin
