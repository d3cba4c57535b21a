#pragma once

// A message box that shows nothing yet: it keeps each box it is asked for, answering with the box's
// default, until its owner hands them on to a real one. For work that must not wait on a person: an
// attempt inside an open write transaction, a search on a thread of its own.

#include "platform/Ports.h"

#include <QList>
#include <utility>

namespace vk::platform {

class HeldMessageBox final : public MessageBox {
public:
    Answer show(const QString& text, const QString& title, Icon icon, Buttons buttons = Buttons::Ok,
                Answer defaultAnswer = Answer::Ok) override {
        m_held.append({text, title, icon, buttons, defaultAnswer});
        return defaultAnswer;
    }
    // Shows every box held so far on box, in the order they were asked for, and forgets them.
    void release(MessageBox& box) {
        for (const Held& h : std::exchange(m_held, {}))
            box.show(h.text, h.title, h.icon, h.buttons, h.defaultAnswer);
    }

private:
    struct Held {
        QString text;
        QString title;
        Icon icon;
        Buttons buttons;
        Answer defaultAnswer;
    };
    QList<Held> m_held;
};

} // namespace vk::platform
