/*
 * Builds a named, captioned push button with a tooltip and, when a picture is named, an icon from
 * the program's pictures; auto-default is switched off unless On is asked for.
 */
#include "widgets/Buttons.h"

#include "widgets/Pictures.h"

#include <QPushButton>

namespace vk::widgets {

QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QString& tooltip,
                    const QString& picture, AutoDefault autoDefault) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    if (!picture.isEmpty())
        b->setIcon(icon(picture));
    b->setToolTip(tooltip);
    if (autoDefault == AutoDefault::Off)
        b->setAutoDefault(false);
    return b;
}

} // namespace vk::widgets
