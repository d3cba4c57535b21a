#pragma once

// The push buttons of the screens: named, captioned and explained in a tooltip, with a picture where one
// is named.

#include <QString>

class QPushButton;
class QWidget;

namespace vk::widgets {

// Off: Enter presses the button only when it is the dialog's default. On: a button with the focus takes
// Enter, Qt's own rule for a dialog's buttons.
enum class AutoDefault { Off, On };

QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QString& tooltip,
                    const QString& picture = {}, AutoDefault autoDefault = AutoDefault::Off);

} // namespace vk::widgets
