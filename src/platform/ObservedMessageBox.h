#pragma once

// A message box that lets its owner step in around every box it shows: a window that stays on top (the
// start-up's wait window) steps aside before the box and comes back after it.

#include "platform/Ports.h"

#include <QScopeGuard>

#include <functional>

namespace vk::platform {

class ObservedMessageBox final : public MessageBox {
public:
    explicit ObservedMessageBox(MessageBox& inner) : m_inner(inner) {}

    Answer show(const QString& text, const QString& title, Icon icon, Buttons buttons = Buttons::Ok,
                Answer defaultAnswer = Answer::Ok) override {
        if (m_before)
            m_before();
        // Runs however the box ends.
        const auto after = qScopeGuard([this] {
            if (m_after)
                m_after();
        });
        return m_inner.show(text, title, icon, buttons, defaultAnswer);
    }

    // What runs before and after each box from now on; empty functions for nothing.
    void observe(std::function<void()> before, std::function<void()> after) {
        m_before = std::move(before);
        m_after = std::move(after);
    }
    void stopObserving() { observe({}, {}); }

private:
    MessageBox& m_inner;
    std::function<void()> m_before;
    std::function<void()> m_after;
};

} // namespace vk::platform
