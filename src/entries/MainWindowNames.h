#pragma once

// The names (objectName) of the main window frmMain and of its controls, as screens, layout rules and tests
// use them. A name is written once, here.

#include <QLatin1StringView>
#include <array>

namespace vk::entries::names::frmMain {

using Name = QLatin1StringView;

inline constexpr Name Window{"frmMain"};
// Holds everything below; the window shows it, or the unlock page in its place.
inline constexpr Name Contents{"picContents"};

// Title band.
inline constexpr Name Shape1{"Shape1"};       // the band
inline constexpr Name Picture3{"Picture3"};   // logo, opens the about box
inline constexpr Name Label12{"Label12"};     // " Category:"
inline constexpr Name Combo1{"Combo1"};       // category filter
inline constexpr Name Command61{"Command61"}; // show all categories

// Work area.
inline constexpr Name Picture1{"Picture1"};   // the work area
inline constexpr Name Label2{"Label2"};       // "P A S S W O R D S"
inline constexpr Name Label1{"Label1"};       // "P A S S W O R D      D E T A I L S"
inline constexpr Name Picture4{"Picture4"};   // the list's container
inline constexpr Name List1{"List1"};         // the entry list
inline constexpr Name Picture5{"Picture5"};   // the details panel
inline constexpr Name Picture7{"Picture7"};   // the empty panel
inline constexpr Name Picture8{"Picture8"};   // the empty panel's picture
inline constexpr Name Label35{"Label35"};     // the count
inline constexpr Name Check1{"Check1"};       // display discreetly
inline constexpr Name Check2{"Check2"};       // hide information
inline constexpr Name Picture9{"Picture9"};   // busy
inline constexpr Name Picture17{"Picture17"}; // private marker
inline constexpr Name Label43{"Label43"};     // "LAST UPDATED ON / BY:"
inline constexpr Name Label29{"Label29"};     // last change date
inline constexpr Name Label42{"Label42"};     // last change account

// Button row: the left group, then the right group from the right edge.
inline constexpr Name Command2{"Command2"};   // exit
inline constexpr Name Command10{"Command10"}; // add
inline constexpr Name Command11{"Command11"}; // edit
inline constexpr Name Command8{"Command8"};   // delete
inline constexpr Name Command6{"Command6"};   // lock
inline constexpr Name Command16{"Command16"}; // administration
inline constexpr Name Command22{"Command22"}; // help
inline constexpr Name Command3{"Command3"};   // search
inline constexpr Name Command4{"Command4"};   // print
inline constexpr Name Command1{"Command1"};   // copy
inline constexpr Name Command13{"Command13"}; // attachments
inline constexpr Name Command26{"Command26"}; // calendar
inline constexpr std::array<Name, 6> LeftButtons{Command2, Command10, Command11,
                                                 Command8, Command6,  Command16};
inline constexpr std::array<Name, 6> RightButtons{Command22, Command3,  Command4,
                                                  Command1,  Command13, Command26};
// The attachments button's two picture sources, kept out of sight.
inline constexpr Name Picture15{"Picture15"};
inline constexpr Name Picture16{"Picture16"};

// Details panel.
inline constexpr Name Label3{"Label3"};     // header
inline constexpr Name Label13{"Label13"};   // header's white copy
inline constexpr Name Label10{"Label10"};   // category line
inline constexpr Name Picture6{"Picture6"}; // category picture
inline constexpr std::array<Name, 5> Captions{Name{"Label4"}, Name{"Label5"}, Name{"Label6"}, Name{"Label7"},
                                              Name{"Label8"}};
// Field 1 to 4, then the notes (Text5).
inline constexpr std::array<Name, 5> Values{Name{"Text1"}, Name{"Text2"}, Name{"Text3"}, Name{"Text4"},
                                            Name{"Text5"}};
inline constexpr std::array<Name, 5> CopyPictures{Name{"Picture10"}, Name{"Picture11"}, Name{"Picture12"},
                                                  Name{"Picture13"}, Name{"Picture14"}};
// The reveal buttons inside the boxes of field 1 to 4, shown for the category's secret fields.
inline constexpr std::array<Name, 4> RevealButtons{Name{"Reveal1"}, Name{"Reveal2"}, Name{"Reveal3"},
                                                   Name{"Reveal4"}};
inline constexpr Name Text1 = Values[0];
inline constexpr Name Text2 = Values[1];
inline constexpr Name Text3 = Values[2];
inline constexpr Name Text4 = Values[3];
inline constexpr Name Text5 = Values[4];
inline constexpr Name Command49{"Command49"}; // equipment details

// The unlock page, in the window's place while it is locked without a notification area.
inline constexpr Name UnlockPage{"picUnlock"};
inline constexpr Name UnlockPrompt{"lblUnlock"};
inline constexpr Name UnlockPassword{"txtUnlock"};
inline constexpr Name UnlockButton{"cmdUnlock"};
inline constexpr Name UnlockError{"lblUnlockError"};

} // namespace vk::entries::names::frmMain
