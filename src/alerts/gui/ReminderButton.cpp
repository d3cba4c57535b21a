/*
 * Places a small flat icon button just after the text of a heading label and, on a click, asks
 * reminderRefusal whether a reminder of the current selection may be made. The selection is read
 * through the supplied callback at the moment of the click. Refusals other than an empty selection
 * show a message; otherwise CreateReminder hands the text to the console and its result is not
 * used. An event filter on the heading repositions the button whenever the label moves, resizes or
 * is shown.
 */
#include "alerts/gui/ReminderButton.h"

#include "alerts/Reminders.h"
#include "alerts/gui/AlertScreenNames.h"

#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>

// The resources live in a static library: register them before the first use, outside any namespace.
static QIcon reminderIcon() {
    // A function-local static runs the resource registration once, on the first call, before any
    // icon is loaded from it.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(alerts);
        return true;
    }();
    (void)loaded;
    return QIcon(QStringLiteral(":/alerts/reminder.svg"));
}

namespace vk::alerts {

ReminderButton::ReminderButton(store::StoreContext& ctx, std::function<QString()> selectedText,
                               QLabel& heading, QWidget* parent)
    : QPushButton(parent), m_ctx(ctx), m_selectedText(std::move(selectedText)), m_heading(heading) {
    setObjectName(names::frmMain::Command5);
    setToolTip(QStringLiteral("Create a reminder."));
    setIcon(reminderIcon());
    setIconSize(QSize(14, 14));
    setFixedSize(20, 20);
    setFlat(true);
    // A click leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, &ReminderButton::request);
    m_heading.installEventFilter(this);
    follow();
}

void ReminderButton::request() {
    // A missing callback counts as nothing selected and is refused silently.
    const QString text = m_selectedText ? m_selectedText() : QString();
    switch (reminderRefusal(m_ctx.console, text)) {
    case ReminderRefusal::NothingSelected:
        return;
    case ReminderRefusal::Disabled:
        m_ctx.messageBox.show(
            QStringLiteral("Reminder creation has been disabled.\r\nContact your administrator for details."),
            QStringLiteral("Inactive Feature"), platform::Icon::Information);
        return;
    case ReminderRefusal::NotAllowed:
        m_ctx.messageBox.show(QStringLiteral("You are not allowed to create reminders."),
                              QStringLiteral("Invalid Access"), platform::Icon::Error);
        return;
    case ReminderRefusal::None:
        break;
    }
    CreateReminder(m_ctx, text);
}

bool ReminderButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_heading &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
        follow();
    return QPushButton::eventFilter(watched, event);
}

void ReminderButton::follow() {
    const QRect at = m_heading.geometry();
    const int textWidth = QFontMetrics(m_heading.font()).horizontalAdvance(m_heading.text());
    // x is the label's left edge plus its text width plus 8 pixels; y centres the button on the
    // label, so a 30-pixel label at y 100 puts the 20-pixel button at y 105.
    move(at.x() + textWidth + 8, at.y() + (at.height() - height()) / 2);
    // Raised so that it stays above any sibling it now overlaps.
    raise();
}

} // namespace vk::alerts
