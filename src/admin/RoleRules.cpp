#include "admin/RoleRules.h"

namespace vk::admin {

namespace {

bool isReadOnly(const QString& role) {
    return role == QLatin1String("0");
}

bool isRegular(const QString& role) {
    return role == QLatin1String("1");
}

// Read-only accounts never may, regular accounts when the switch is on, every other role always.
bool regularSwitch(const QString& role, bool on) {
    if (isReadOnly(role))
        return false;
    if (isRegular(role))
        return on;
    return true;
}

} // namespace

bool isAdministrator(const QString& role) {
    return role == QLatin1String("2");
}

bool mayAdd(const QString& role, const AdminOptions& options) {
    return regularSwitch(role, options.RegAddCopy);
}

bool mayEdit(const QString& role, const AdminOptions& options) {
    return regularSwitch(role, options.RegEdit);
}

bool mayDelete(const QString& role, const AdminOptions& options) {
    return regularSwitch(role, options.RegDelete);
}

bool mayPrint(const QString& role, const AdminOptions& options) {
    // AdminPrint is applied after the read-only rule and overrides it.
    if (options.AdminPrint)
        return isAdministrator(role);
    return !isReadOnly(role) || options.ROPrint;
}

bool seesLastChange(const QString& role, const AdminOptions& options) {
    return isAdministrator(role) || options.UpdateShow;
}

bool mayOpenCategoryEditor(const QString& role, const AdminOptions& options) {
    // Read-only accounts never reach the entry editor, so only regular accounts are held back.
    return !isRegular(role) || options.NewCat;
}

bool maySeeChart(const QString& role, const AdminOptions& options) {
    return isAdministrator(role) || options.ViewCat;
}

bool mayTransfer(const QString& role, const AdminOptions& options) {
    return isAdministrator(role) || (isRegular(role) && options.CatTrans);
}

bool mayFollowLinks(const QString& role, const AdminOptions& options) {
    return isAdministrator(role) || options.Links;
}

bool isShutOut(const QString& role, const AdminOptions& options) {
    return options.SysClose && !isAdministrator(role);
}

bool mayLaunchImages(const QString& role) {
    return !isReadOnly(role);
}

bool mayCreateReminders(const QString& role, quint8 readOnlyReminders) {
    return !isReadOnly(role) || readOnlyReminders == 1;
}

} // namespace vk::admin
