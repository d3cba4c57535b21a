#pragma once

// The clipboard as the program uses it: for secrets. A copied value is marked so that clipboard managers
// do not keep it, and it is taken off the clipboard after a short while, and when the program ends, if
// the clipboard still holds it; whatever the user copied since from elsewhere stays.

#include "platform/Ports.h"

#include <QTimer>
#include <optional>

namespace vk::platform {

class SecretClipboard {
public:
    // How long a copied value stays on the clipboard.
    static constexpr int ClearAfterMs = 30'000;

    explicit SecretClipboard(Clipboard& clipboard);
    SecretClipboard(const SecretClipboard&) = delete;
    SecretClipboard& operator=(const SecretClipboard&) = delete;
    SecretClipboard(SecretClipboard&&) = delete;
    SecretClipboard& operator=(SecretClipboard&&) = delete;
    ~SecretClipboard() = default;

    // Clears the clipboard and puts text on it, marked as a secret; the clearing time starts again. The
    // empty text leaves the clipboard empty.
    void copy(const QString& text);
    // Empties the clipboard if it still holds the last copied value. Run when the time is up and when
    // the program ends.
    void clearIfStillHeld();
    // Takes this program's text off the primary selection, where a selected secret would stay unmarked
    // and never cleared.
    void dropSelection() { m_clipboard.clearSelection(); }
    // The time after a copy; a test can let it run out at once by invoking its timeout.
    QTimer& timer() { return m_timer; }

private:
    Clipboard& m_clipboard;
    QTimer m_timer;
    std::optional<QString> m_copied;
};

// Ends the process the way the ports do, after taking a copied secret off the clipboard: a process that
// ends at once runs no handler that would.
class ClearSecretOnEnd final : public ProcessControl {
public:
    explicit ClearSecretOnEnd(ProcessControl& process) : m_process(process) {}

    // The clipboard whose secret goes with the process; set once it exists.
    void setClipboard(SecretClipboard* clipboard) { m_clipboard = clipboard; }

    void end(int code) override {
        if (m_clipboard)
            m_clipboard->clearIfStillHeld();
        m_process.end(code);
    }
    bool ended() const override { return m_process.ended(); }

private:
    ProcessControl& m_process;
    SecretClipboard* m_clipboard = nullptr;
};

} // namespace vk::platform
