#pragma once

// What the administration screen's two path boxes show for the loaded locations: their texts, tooltips
// and whether they may be changed.

#include "store/Locations.h"

#include <QString>

namespace vk::admin {

struct PathBoxes {
    QString text1;
    QString text2;
    QString tooltip1;
    QString tooltip2;
    bool locked = false;
    bool folderButtonsEnabled = true;
};

PathBoxes pathBoxesFor(const store::Locations& locations, const QString& programFolder);

} // namespace vk::admin
