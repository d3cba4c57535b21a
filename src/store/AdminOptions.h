#pragma once

// The administrator's fourteen switches, the option rows of vkKeys in the security database, as a plain
// value. It lies in the store so that every layer that acts on a switch can hold it: the entries' button
// rules as much as the administration that loads and saves it (admin/AdminOptions.h).

namespace vk::store {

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

} // namespace vk::store
