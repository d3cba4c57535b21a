/*
 * Builds the calendar window: a grid-lined month view whose side header shows ISO week numbers
 * only in mode 3, selecting the given date, or today when that date is invalid, and filling a
 * vertical layout.
 */
#include "CalendarWindow.h"

#include <QCalendarWidget>
#include <QVBoxLayout>

namespace zuvo {

CalendarWindow::CalendarWindow(int mode, QDate selected) : m_calendar(new QCalendarWidget(this)) {
    setObjectName(QStringLiteral("zuvoCalendar"));
    setWindowTitle(QStringLiteral("Zuvo Calendar"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_calendar->setObjectName(QStringLiteral("calendar"));
    m_calendar->setGridVisible(true);
    m_calendar->setVerticalHeaderFormat(mode == 3 ? QCalendarWidget::ISOWeekNumbers
                                                  : QCalendarWidget::NoVerticalHeader);
    m_calendar->setSelectedDate(selected.isValid() ? selected : QDate::currentDate());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_calendar);
}

} // namespace zuvo
