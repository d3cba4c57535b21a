#pragma once

// The two outside components the add-in calls, as plugin interfaces. Every call may throw vk::Failure.

#include <QDateTime>
#include <QString>
#include <QtPlugin>
#include <memory>

namespace vk::automation {

inline constexpr auto HostProgId = "zuvolib.clsZuvo";
inline constexpr auto EquipmentProgId = "gearwright.clsMain";

// dcode's failure numbers for a code it cannot read (not a code at all; sealed under another key, or
// altered): the fault of that one value, not of the component, which goes on reading other values.
inline constexpr int NotACodeFailure = 1002;
inline constexpr int ForeignCodeFailure = 1003;
inline bool isUnreadableCode(int failureNumber) {
    return failureNumber == NotACodeFailure || failureNumber == ForeignCodeFailure;
}

// The console's component: encoder, log, alerts, reminders, calendar, browser, company data.
class HostComponent {
public:
    virtual ~HostComponent() = default;
    virtual void setDTFormat(const QString& picture) = 0;
    virtual void ZuvoPath(const QString& folder) = 0;
    virtual void writeLog(const QString& line, const QString& account) = 0;
    virtual QString ecode(const QString& text) = 0;
    virtual QString dcode(const QString& code) = 0;
    virtual void DetUser(const QString& accountName, const QString& email, const QString& title,
                         const QString& accountNumber) = 0;
    virtual void RemCreate(const QString& userDbFolder, const QString& accountName, const QString& today,
                           const QString& due, const QString& empty, int calendarMode, const QString& progId,
                           const QString& description, const QString& accountNumber,
                           const QString& alertReminderPath) = 0;
    virtual void CAlert(const QString& alertReminderPath, const QString& userDbFolder,
                        const QString& accountNumber, const QString& accountName, const QString& sender,
                        const QString& notify, const QString& due, qint16 priority, const QString& message,
                        const QString& progId, const QString& item) = 0;
    virtual void setCurDate(const QDateTime& now) = 0;
    virtual void setNoClick(int value) = 0;
    virtual int gLoadCal(int mode) = 0;
    virtual void gBrowser(const QString& address, int a, int b) = 0;
    virtual QString compinfo(int item) = 0;
    virtual QString gSupport(int item) = 0;
};

// The equipment add-in's component.
class EquipmentComponent {
public:
    virtual ~EquipmentComponent() = default;
    virtual void SetOverride(const QString& siteFolder, const QString& accessCode) = 0;
    virtual QString DLOC() = 0;
    virtual quint8 iView(const QString& equipmentId) = 0;
};

// What a plugin library exports: one factory per program identifier.
class HostComponentFactory {
public:
    virtual ~HostComponentFactory() = default;
    // A console component serves one site: the folder that holds the console's system database (and
    // the site's key). It encodes and decodes with that site's key only, whatever else changes later.
    virtual std::unique_ptr<HostComponent> create(const QString& siteFolder) = 0;
};

class EquipmentComponentFactory {
public:
    virtual ~EquipmentComponentFactory() = default;
    virtual std::unique_ptr<EquipmentComponent> create() = 0;
};

} // namespace vk::automation

#define VK_HOST_FACTORY_IID "zuvo.HostComponentFactory/2"
#define VK_EQUIPMENT_FACTORY_IID "gearwright.EquipmentComponentFactory/1"
Q_DECLARE_INTERFACE(vk::automation::HostComponentFactory, VK_HOST_FACTORY_IID)
Q_DECLARE_INTERFACE(vk::automation::EquipmentComponentFactory, VK_EQUIPMENT_FACTORY_IID)
