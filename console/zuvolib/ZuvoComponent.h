#pragma once

#include "FieldCodec.h"
#include "automation/Components.h"
#include "platform/Failure.h"

#include <QDateTime>
#include <memory>
#include <optional>

namespace zuvo {

// One instance of the console component, serving one site: the folder of the console's system
// database, fixed when the instance is made. The site's key is read and checked against the site's check
// value when the instance is made, before the caller opens any record set (reading a key file while one
// is open would hold the database's lock for as long as the read takes), and shared by every instance of
// the process that serves the same site, so making one is cheap. A key that cannot be had fails each
// ecode/dcode of the instance; the next instance tries again. Nothing else (the user's settings
// included) decides which key is used.
//
// Folders: writeLog writes "zuvo.log" and compinfo/gSupport read "company.ini" in the folder of the last
// ZuvoPath call; CAlert and RemCreate write to "z_udat.mdb" in the user-database folder they are given.
class ZuvoComponent final : public vk::automation::HostComponent {
public:
    explicit ZuvoComponent(QString siteFolder);

    void setDTFormat(const QString& picture) override { m_dateFormat = picture; }
    void ZuvoPath(const QString& folder) override { m_folder = folder; }
    void writeLog(const QString& line, const QString& account) override;
    QString ecode(const QString& text) override;
    QString dcode(const QString& code) override;
    void DetUser(const QString& accountName, const QString& email, const QString& title,
                 const QString& accountNumber) override;
    void RemCreate(const QString& userDbFolder, const QString& accountName, const QString& today,
                   const QString& due, const QString& empty, int calendarMode, const QString& progId,
                   const QString& description, const QString& accountNumber,
                   const QString& alertReminderPath) override;
    void CAlert(const QString& alertReminderPath, const QString& userDbFolder, const QString& accountNumber,
                const QString& accountName, const QString& sender, const QString& notify, const QString& due,
                qint16 priority, const QString& message, const QString& progId, const QString& item) override;
    void setCurDate(const QDateTime& now) override { m_curDate = now; }
    void setNoClick(int value) override { m_noClick = value; }
    int gLoadCal(int mode) override;
    void gBrowser(const QString& address, int a, int b) override;
    QString compinfo(int item) override;
    QString gSupport(int item) override;

private:
    FieldCodec& codec();
    QString folder() const;

    const QString m_site;
    std::unique_ptr<FieldCodec> m_codec;
    std::optional<vk::Failure> m_keyFailure; // why there is no codec
    QString m_dateFormat;
    QString m_folder;
    QDateTime m_curDate;
    int m_noClick = 0;
    struct {
        QString name, email, title, number;
    } m_user;
};

} // namespace zuvo
