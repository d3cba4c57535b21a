#pragma once

#include "automation/Components.h"

namespace gearwright {

// One instance of the equipment component. Its database "zEInfo.mdb" lies in the site folder given to
// SetOverride with the access code, else in the console's site folder (the per-user setting).
class GearwrightComponent final : public vk::automation::EquipmentComponent {
public:
    static constexpr char AccessCode[] = "$583917";

    void SetOverride(const QString& siteFolder, const QString& accessCode) override;
    // The folder that holds zEInfo.mdb, or "ERROR".
    QString DLOC() override;
    // 1 after showing the item in a window of its own, 0 when no item has that ID (IDs compared trimmed and
    // without regard to letter case). Throws vk::Failure when the database cannot be read.
    quint8 iView(const QString& equipmentId) override;

private:
    QString databaseFolder() const;

    QString m_override;
};

} // namespace gearwright
