/*
 * Links the pixel-sized window to the layout rules, which work in twips. input() measures the
 * window, its frame and the list's line height in twips; LayoutMainWindow turns that into places
 * and font sizes. apply() converts the places back to pixels and sets them on controls found by
 * name under the parent the rules give them. m_places starts from designGeometry() and is replaced
 * on each apply, so each run starts from the places the last one gave.
 */
#include "entries/gui/MainLayoutApplier.h"

#include "entries/gui/EntryListPanel.h"
#include "widgets/Twips.h"

#include <QFont>
#include <QWidget>
#include <cmath>

namespace vk::entries {

namespace {

int toTwips(int pixels, double pixelsPerInch) {
    // 1440 twips make an inch: 96 pixels at 96 dpi give 1440 twips, rounded to the nearest whole
    // twip.
    return static_cast<int>(std::lround(pixels * 1440.0 / pixelsPerInch));
}

} // namespace

namespace n = names::frmMain;

MainLayoutApplier::MainLayoutApplier(QWidget& window, QWidget& contents)
    : m_window(window), m_contents(contents), m_places(designGeometry()) {}

QSize MainLayoutApplier::designClientSize(const platform::ScreenMetrics& screen) {
    // The client size is the designed outer size minus the design's frame, converted on each axis
    // with that axis's dpi.
    return {widgets::twipsToPixels(13785 - DesignFrameWidthTwips, screen.logicalDpiX),
            widgets::twipsToPixels(8940 - DesignFrameHeightTwips, screen.logicalDpiY)};
}

LayoutInput MainLayoutApplier::input(const platform::ScreenMetrics& screen) const {
    LayoutInput in;
    in.largeFonts = screen.largeFonts();
    in.innerWidth = toTwips(m_window.width(), screen.logicalDpiX);
    in.innerHeight = toTwips(m_window.height(), screen.logicalDpiY);
    const QRect frame = m_window.frameGeometry();
    const QRect client = m_window.geometry();
    // Outer minus client size is the borders and caption bar together, in pixels.
    const int frameWidth = frame.width() - client.width();
    const int frameHeight = frame.height() - client.height();
    // Without a frame from the window system the design's borders and caption bar stand in.
    const bool known = frameWidth > 0 || frameHeight > 0;
    in.outerWidth = in.innerWidth + (known ? toTwips(frameWidth, screen.logicalDpiX) : DesignFrameWidthTwips);
    in.outerHeight =
        in.innerHeight + (known ? toTwips(frameHeight, screen.logicalDpiY) : DesignFrameHeightTwips);
    if (const auto* list = qobject_cast<EntryListPanel*>(control(n::Picture4))) {
        // The line height and both frame edges of the list go in twips so the rules can size the
        // list to whole lines; a control of that name that is not a panel adds nothing.
        in.listLineHeight = toTwips(list->lineHeight(), screen.logicalDpiY);
        in.listFrame = toTwips(2 * list->list()->frameWidth(), screen.logicalDpiY);
    }
    in.current = m_places;
    return in;
}

QWidget* MainLayoutApplier::control(const QString& name) const {
    // By the parent the rules place it in, so a control of another window of the same name (a dialog
    // owned by the main window) is never taken for it.
    const QString parentName = parentOf(name);
    // The lookup climbs parent names until it reaches the window, which stands for the contents
    // widget; a missing parent gives null.
    QWidget* parent = parentName == n::Window ? &m_contents : control(parentName);
    return parent ? parent->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

void MainLayoutApplier::apply(const platform::ScreenMetrics& screen) {
    const LayoutResult result = LayoutMainWindow(input(screen));
    // Stored before any control moves, so places() gives this run's result even if a control is
    // missing.
    m_places = result.place;
    // The work area is not redrawn while its parts move.
    QWidget* work = control(n::Picture1);
    if (work)
        work->setUpdatesEnabled(false);
    for (auto it = m_places.cbegin(); it != m_places.cend(); ++it) {
        QWidget* w = control(it.key());
        // A debug build stops on a placed name with no control; other builds skip it.
        Q_ASSERT_X(w, "MainLayoutApplier::apply", qPrintable(it.key()));
        if (!w)
            continue;
        const Rect& r = it.value();
        w->setGeometry(widgets::twipsToPixels(r.left, screen.logicalDpiX),
                       widgets::twipsToPixels(r.top, screen.logicalDpiY),
                       widgets::twipsToPixels(r.width, screen.logicalDpiX),
                       widgets::twipsToPixels(r.height, screen.logicalDpiY));
    }
    // Fonts are set after every control is placed, and only for the controls the result names.
    for (auto it = result.fontPointSize.cbegin(); it != result.fontPointSize.cend(); ++it) {
        if (QWidget* w = control(it.key())) {
            QFont f = w->font();
            f.setPointSizeF(it.value());
            w->setFont(f);
        }
    }
    // Turned back on only after every move, so the work area redraws once.
    if (work)
        work->setUpdatesEnabled(true);
}

} // namespace vk::entries
