#include "platform/Logging.h"

#include "platform/Failure.h"

#include <exception>

namespace vk::platform {

// Warnings and above would show; nothing here writes them, so the category is silent unless asked.
Q_LOGGING_CATEGORY(lcSwallowed, "vorakeep.swallowed", QtWarningMsg)

namespace {

QString describe(const std::exception_ptr& failure) {
    if (!failure)
        return QStringLiteral("no failure in hand");
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& f) {
        return f.text();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("a failure of unknown kind");
    }
}

} // namespace

void traceSwallowed(const char* where) noexcept {
    try {
        if (!lcSwallowed().isDebugEnabled())
            return;
        qCDebug(lcSwallowed).noquote() << where << "went past:" << describe(std::current_exception());
    } catch (...) {
        // Writing the trace failed in turn (out of memory): there is nowhere left to say so.
    }
}

} // namespace vk::platform
