/*
 * Turns the loaded locations into what the two path boxes show. Site mode locks both boxes and
 * disables the folder buttons.
 */
#include "admin/gui/PathBoxes.h"

namespace vk::admin {

PathBoxes pathBoxesFor(const store::Locations& locations, const QString& programFolder) {
    PathBoxes boxes;
    boxes.text1 = locations.activeText;
    boxes.text2 = locations.backupText;
    boxes.locked = locations.siteMode;
    boxes.folderButtonsEnabled = !locations.siteMode;
    // When a path uses the $APP token, the tooltip appends the program folder, so the user sees
    // what $APP stands for.
    boxes.tooltip1 = locations.activeIsAppToken()
                         ? QStringLiteral("The path of the active database. $APP = ") + programFolder
                         : QStringLiteral("The path of the active database.");
    boxes.tooltip2 =
        locations.backupIsAppToken()
            ? QStringLiteral("The path where the backup database will be saved. $APP = ") + programFolder
            : QStringLiteral("The path where the backup database will be saved. ");
    return boxes;
}

} // namespace vk::admin
