#pragma once

// Dates in the console's pictures ("MM/dd/yyyy", "DD/MM/YYYY", "hh:mm:ss am/pm").

#include <QDateTime>
#include <QString>

namespace vk::platform {

// Formats a date and time with a picture as the console writes it. Empty when the date is not valid.
//
// Letters of a picture, read in runs of the same letter:
//   d dd        day of the month (dd with a leading zero); ddd, dddd the short and long day name
//   M MM        month (also m, mm, unless an hour comes before it or seconds follow it: then minutes);
//               MMM, MMMM the short and long month name
//   y yy        the year's last two digits (yy with a leading zero); yyy and longer the full year
//   h hh        hour, 1 to 12 when the picture carries an am/pm marker, else 0 to 23
//   H HH        hour, 0 to 23 always
//   s ss        seconds
//   am/pm a/p   the marker, written in the letter case the picture uses
// Day, month and year letters count in either case ("DD/MM/YYYY" is the same as "dd/MM/yyyy"). Every
// other character is copied as it stands.
QString formatDatePicture(const QString& picture, const QDateTime& when);

// Reads a stored stamp as month, day, year, with an optional time: "03/14/2015 02:05:09 pm",
// "3/14/2015", "03/14/2015 14:05". Separators "/", "-" or "."; a two-digit year lies in 1930..2029.
// An invalid QDateTime when the text does not read as a date.
QDateTime parseMonthFirstStamp(const QString& stamp);

} // namespace vk::platform
