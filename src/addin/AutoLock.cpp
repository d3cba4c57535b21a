#include "addin/AutoLock.h"

#include <QCoreApplication>
#include <QEvent>

namespace vk::addin {

namespace {

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

} // namespace

AutoLock::AutoLock(Setup setup, QObject* parent) : QObject(parent), m_setup(std::move(setup)) {
    m_lastInput = m_setup.clock.now();
    // Every window of the program counts, dialogs included: one filter on the application.
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);
    m_timer.setInterval(CheckEveryMs);
    connect(&m_timer, &QTimer::timeout, this, &AutoLock::checkIdle);
    m_timer.start();
    connect(&m_setup.session, &platform::SessionEvents::userAway, this, &AutoLock::lockNow);
    m_setup.session.watch();
}

AutoLock::~AutoLock() {
    if (auto* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void AutoLock::inputSeen() {
    m_lastInput = m_setup.clock.now();
}

void AutoLock::checkIdle() {
    const int minutes = m_setup.idleMinutes ? m_setup.idleMinutes() : 0;
    if (minutes <= 0)
        return;
    const QDateTime now = m_setup.clock.now();
    // A clock set back would otherwise hold the lock off for as long as it went back.
    if (now < m_lastInput)
        m_lastInput = now;
    if (m_lastInput.secsTo(now) >= qint64(minutes) * 60)
        lockNow();
}

void AutoLock::lockNow() {
    // A new idle period starts with the lock, so an unlocked window gets its full minutes again.
    inputSeen();
    if (m_setup.lockable && !m_setup.lockable())
        return;
    if (m_setup.lock)
        m_setup.lock();
}

bool AutoLock::eventFilter(QObject* watched, QEvent* event) {
    if (isInput(event->type()))
        inputSeen();
    return QObject::eventFilter(watched, event);
}

} // namespace vk::addin
