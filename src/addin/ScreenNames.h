#pragma once

// The names (objectName) of the add-in's own screens and of their controls; the main window's are in
// entries/MainWindowNames.h. A name is written once, here.

#include <QLatin1StringView>

namespace vk::addin::names {

using Name = QLatin1StringView;

namespace frmLogin {
inline constexpr Name Window{"frmLogin"};
inline constexpr Name Picture1{"Picture1"}; // the backdrop
inline constexpr Name Label1{"Label1"};     // what the prompt wants
inline constexpr Name Text1{"Text1"};       // the password
inline constexpr Name Label2{"Label2"};     // "The password is not correct."
} // namespace frmLogin

namespace frmAbout {
inline constexpr Name Window{"frmAbout"};
inline constexpr Name Picture1{"Picture1"}; // fade picture
inline constexpr Name Picture6{"Picture6"}; // logo
inline constexpr Name Label2{"Label2"};     // title
inline constexpr Name Label4{"Label4"};     // version
inline constexpr Name Label5{"Label5"};     // "Name:"
inline constexpr Name Label6{"Label6"};     // "Account Name / No.:"
inline constexpr Name Label7{"Label7"};     // "Title:"
inline constexpr Name Label8{"Label8"};     // "Access:"
inline constexpr Name Label9{"Label9"};     // account name
inline constexpr Name Label13{"Label13"};   // account number
inline constexpr Name Label14{"Label14"};   // account title
inline constexpr Name Label10{"Label10"};   // role
inline constexpr Name Label11{"Label11"};   // notices
inline constexpr Name Label12{"Label12"};   // the maker's web link
inline constexpr Name Command1{"Command1"}; // close
} // namespace frmAbout

namespace frmWait {
inline constexpr Name Window{"frmWait"};
inline constexpr Name Picture1{"Picture1"};
inline constexpr Name Label1{"Label1"}; // "Vorakeep loading..."
inline constexpr Name Label2{"Label2"}; // "Please wait."
} // namespace frmWait

namespace frmLogo {
inline constexpr Name Window{"frmLogo"};
inline constexpr Name picLogo{"picLogo"};
} // namespace frmLogo

namespace frmVersionUpdate {
inline constexpr Name Window{"frmVersionUpdate"};
inline constexpr Name Label1{"Label1"}; // "Upgrading system... Please wait."
} // namespace frmVersionUpdate

// The tray icon and its pop-up menu.
namespace tray {
inline constexpr Name TrayIcon{"TrayIcon"};
inline constexpr Name menPopup{"menPopup"};
inline constexpr Name menShut{"menShut"};   // "Shutdown Vorakeep"
inline constexpr Name menOwner{"menOwner"}; // "Vorakeep Owner"
} // namespace tray

} // namespace vk::addin::names
