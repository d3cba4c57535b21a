#pragma once

// Dates in the console's pictures ("MM/dd/yyyy", "DD/MM/YYYY", "hh:mm:ss am/pm").

#include <QDateTime>
#include <QString>

namespace vk::platform {

// Formats a date and time with a picture as the console writes it. Empty when the date is not valid.
QString formatDatePicture(const QString& picture, const QDateTime& when);

} // namespace vk::platform
