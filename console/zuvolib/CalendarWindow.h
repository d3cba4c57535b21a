#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;

namespace zuvo {

// The console's calendar: a month view, with ISO week numbers in mode 3 and without them in mode 2.
// A top-level window that deletes itself when closed.
class CalendarWindow final : public QWidget {
public:
    CalendarWindow(int mode, QDate selected);
    QCalendarWidget* calendar() const { return m_calendar; }

private:
    QCalendarWidget* m_calendar;
};

} // namespace zuvo
