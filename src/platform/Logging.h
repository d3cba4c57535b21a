#pragma once

// Failures the program deliberately goes past (a step that is skipped, a courtesy that did not work) leave
// a trace in the logging category "vorakeep.swallowed". Its debug messages are off by default; turn them
// on with QT_LOGGING_RULES="vorakeep.swallowed.debug=true". A trace names the place and the failure's own
// text, never a value of an entry, a password or a key.

#include <QLoggingCategory>
#include <utility>

namespace vk::platform {

Q_DECLARE_LOGGING_CATEGORY(lcSwallowed)

// Call from inside a catch handler that goes on: writes where it happened and what the failure said.
// Outside a handler it writes the place alone.
void traceSwallowed(const char* where) noexcept;

// Runs a step whose failure is ignored: a failing step is skipped and leaves a trace.
template <typename Step> void skipFailure(const char* where, Step&& step) noexcept {
    try {
        std::forward<Step>(step)();
    } catch (...) {
        traceSwallowed(where);
    }
}

} // namespace vk::platform
