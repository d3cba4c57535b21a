#pragma once

// The administrator's fourteen switches and the idle minutes before the main window locks by itself, the
// option rows of vkKeys in the security database, as a plain value. It lies in the store so that every layer
// that acts on a switch can hold it: the entries' button rules as much as the administration that loads and
// saves it (admin/AdminOptions.h).

namespace vk::store {

// Idle minutes after which the main window locks by itself; 0 never. A file from before the option has
// no row for it and reads as the default.
inline constexpr int DefaultLockMinutes = 10;
inline constexpr int MaxLockMinutes = 1440;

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
    int LockMinutes = DefaultLockMinutes;
    bool operator==(const AdminOptions&) const = default;
};

} // namespace vk::store
