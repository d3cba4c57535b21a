/*
 * Registers font substitutions for Arial and Courier New once per process, through a
 * function-local static initialised by a lambda that runs only on the first call.
 */
#include "widgets/DesignFonts.h"

#include <QFont>
#include <QStringList>

namespace vk::widgets {

void useDesignFonts() {
    // A static's initializer runs once even when threads call at the same time, so the
    // substitutions are never inserted twice.
    static const bool done = [] {
        QFont::insertSubstitutions(QStringLiteral("Arial"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                    QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
        QFont::insertSubstitutions(QStringLiteral("Courier New"),
                                   {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
                                    QStringLiteral("DejaVu Sans Mono")});
        return true;
    }();
    (void)done;
}

} // namespace vk::widgets
