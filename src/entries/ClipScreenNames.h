#pragma once

// The names (objectName) of the copy screen frmMainClip and the data zoom screen frmDataZoom and of
// their controls. A name is written once, here.

#include <QLatin1StringView>
#include <array>

namespace vk::entries::names {

using Name = QLatin1StringView;

namespace frmMainClip {
inline constexpr Name Window{"frmMainClip"};
inline constexpr Name Picture1{"Picture1"}; // the top strip
inline constexpr Name Picture2{"Picture2"}; // the main window's logo
inline constexpr Name Label1{"Label1"};     // "Select the fields you want to copy:"
inline constexpr Name Check1{"Check1"};     // description
inline constexpr Name Check17{"Check17"};   // field 1
inline constexpr Name Check2{"Check2"};     // field 2
inline constexpr Name Check3{"Check3"};     // field 3
inline constexpr Name Check4{"Check4"};     // field 4
inline constexpr Name Check5{"Check5"};     // notes
inline constexpr Name Check6{"Check6"};     // category
// The seven boxes in the order their lines are copied.
inline constexpr std::array<Name, 7> Boxes{Check1, Check17, Check2, Check3, Check4, Check5, Check6};
inline constexpr Name Command4{"Command4"};   // check all
inline constexpr Name Command3{"Command3"};   // uncheck all
inline constexpr Name Command20{"Command20"}; // copy
inline constexpr Name Command5{"Command5"};   // close
} // namespace frmMainClip

namespace frmDataZoom {
inline constexpr Name Window{"frmDataZoom"};
inline constexpr Name Picture1{"Picture1"}; // the top strip
inline constexpr Name Text1{"Text1"};       // the text
inline constexpr Name Label1{"Label1"};     // "Data Length:"
inline constexpr Name Label2{"Label2"};     // the count
inline constexpr Name Command1{"Command1"}; // copy
inline constexpr Name cmdCancel{"cmdCancel"};
} // namespace frmDataZoom

} // namespace vk::entries::names
