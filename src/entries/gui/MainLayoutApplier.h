#pragma once

// Places the main window's controls by the layout rules. The rules work in twips on the places the
// controls have now; the applier keeps those places in twips (starting from the design), runs the
// rules for the window's current size and moves the controls it finds by name. The window's own controls
// stand on its contents widget, which fills the window (the window may show an unlock page instead).

#include "entries/MainLayout.h"
#include "platform/Ports.h"

#include <QMap>

class QWidget;

namespace vk::entries {

class MainLayoutApplier {
public:
    // The caption bar and borders the rules assume when the window system tells nothing about the
    // frame (no window manager, or before the first show): the design's outer minus inner size.
    static constexpr int DesignFrameWidthTwips = 13785 - 13665;
    static constexpr int DesignFrameHeightTwips = 8940 - 8475;

    MainLayoutApplier(QWidget& window, QWidget& contents);

    // Runs the rules for the window's present size and applies them.
    void apply(const platform::ScreenMetrics& screen);
    // The input the next apply() would use (for the window's present size).
    LayoutInput input(const platform::ScreenMetrics& screen) const;
    // The controls' places in twips after the last apply().
    const QMap<QString, Rect>& places() const { return m_places; }
    // The window's client size, in pixels, for the designed window of 13785 x 8940 twips.
    static QSize designClientSize(const platform::ScreenMetrics& screen);
    // The window's control of that name, found under the parent the rules place it in; null when the
    // window lacks it. A name that is not one of the window's controls is std::logic_error.
    QWidget* control(const QString& name) const;

private:
    QWidget& m_window;
    QWidget& m_contents;
    QMap<QString, Rect> m_places;
};

} // namespace vk::entries
