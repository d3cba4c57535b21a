#pragma once

// The names (objectName) of the alert conditions screens frmAlerts and frmAlertNew and of their
// controls, and of the main window's reminder button. A name is written once, here.

#include <QLatin1StringView>

namespace vk::alerts::names {

using Name = QLatin1StringView;

namespace frmAlerts {
inline constexpr Name Window{"frmAlerts"};
inline constexpr Name Picture1{"Picture1"};   // the header picture
inline constexpr Name Label1{"Label1"};       // "Active Alerts:"
inline constexpr Name m1{"m1"};               // the grid
inline constexpr Name Command14{"Command14"}; // add
inline constexpr Name Command12{"Command12"}; // edit
inline constexpr Name Command13{"Command13"}; // delete
inline constexpr Name Command15{"Command15"}; // close
} // namespace frmAlerts

namespace frmAlertNew {
inline constexpr Name Window{"frmAlertNew"};
inline constexpr Name Picture1{"Picture1"};   // the header picture
inline constexpr Name Combo1{"Combo1"};       // account
inline constexpr Name Combo2{"Combo2"};       // type
inline constexpr Name Combo3{"Combo3"};       // priority
inline constexpr Name Command16{"Command16"}; // save
inline constexpr Name Command15{"Command15"}; // cancel
} // namespace frmAlertNew

namespace frmMain {
inline constexpr Name Command5{"Command5"}; // create a reminder
} // namespace frmMain

} // namespace vk::alerts::names
