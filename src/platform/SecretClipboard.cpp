/*
 * Puts secrets on the clipboard for a limited time: copy records the text and starts a single-shot
 * timer. The timer's timeout and the application's aboutToQuit both run clearIfStillHeld, which
 * empties the clipboard only while it still holds that text.
 */
#include "platform/SecretClipboard.h"

#include <QCoreApplication>

namespace vk::platform {

SecretClipboard::SecretClipboard(Clipboard& clipboard) : m_clipboard(clipboard) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(ClearAfterMs);
    // With m_timer as the context object, Qt drops both connections when the timer is destroyed
    // along with this object.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { clearIfStillHeld(); });
    // A program that leaves its event loop normally takes its secret with it too.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &m_timer, [this] { clearIfStillHeld(); });
}

void SecretClipboard::copy(const QString& text) {
    m_clipboard.clear();
    if (text.isEmpty()) {
        m_copied.reset();
        m_timer.stop();
        return;
    }
    m_clipboard.setSecret(text);
    m_copied = text;
    m_timer.start();
}

void SecretClipboard::clearIfStillHeld() {
    m_timer.stop();
    if (!m_copied)
        return;
    if (m_clipboard.text() == *m_copied)
        m_clipboard.clear();
    m_copied.reset();
}

} // namespace vk::platform
