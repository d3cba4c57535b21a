/*
 * Builds the small frameless, always-on-top window shown while the add-in starts. Every size and
 * position is given in twips and converted to pixels with the screen's logical DPI, with
 * horizontal and vertical values each using their own axis. When the screen uses large fonts the
 * window is made lower and both texts move up. The picture fills the window's height less a
 * 4-pixel margin, and the finished window is centred on the screen.
 */
#include "addin/WaitScreen.h"

#include "addin/ScreenNames.h"

#include "widgets/LogoBand.h"
#include "widgets/Pictures.h"
#include "widgets/Twips.h"

#include <QLabel>

namespace vk::addin {

namespace {

// Sizes and places in twips; large fonts make the window lower and move the texts up.
constexpr int WidthTwips = 4380;
constexpr int HeightTwips = 600;
// For example, with large fonts the window is 455 twips high instead of 600.
constexpr int LargeFontsHeightTwips = 455;
constexpr int TextLeftTwips = 660;
constexpr int LoadingTopTwips = 60;
constexpr int WaitTopTwips = 300;
// The rises are subtracted from the tops: with large fonts the loading text sits at 60 − 20 = 40
// twips and the wait text at 300 − 10 = 290.
constexpr int LargeFontsLoadingRise = 20;
constexpr int LargeFontsWaitRise = 10;

} // namespace

WaitScreen::WaitScreen(const platform::ScreenMetrics& screen, QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(names::frmWait::Window);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, widgets::bandColour());
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);

    const bool large = screen.largeFonts();
    // The flag picks which DPI to use: logicalDpiY when vertical is true, logicalDpiX otherwise.
    auto px = [&](int twips, bool vertical) {
        return widgets::twipsToPixels(twips, vertical ? screen.logicalDpiY : screen.logicalDpiX);
    };
    const int height = large ? LargeFontsHeightTwips : HeightTwips;
    setFixedSize(px(WidthTwips, false), px(height, true));

    auto* picture = new QLabel(this);
    picture->setObjectName(names::frmWait::Picture1);
    picture->setScaledContents(true);
    picture->setPixmap(widgets::picture(QStringLiteral("wait"), QSize(64, 64)));
    // The picture is a square whose side is the window's pixel height less 8, placed at (4, 4), so
    // it keeps a 4-pixel margin above and below.
    const int side = px(height, true) - 8;
    picture->setGeometry(4, 4, side, side);

    m_loading = new QLabel(QStringLiteral("Vorakeep loading..."), this);
    m_loading->setObjectName(names::frmWait::Label1);
    QFont bold = m_loading->font();
    bold.setBold(true);
    m_loading->setFont(bold);
    m_wait = new QLabel(QStringLiteral("Please wait."), this);
    m_wait->setObjectName(names::frmWait::Label2);
    const int loadingTop = LoadingTopTwips - (large ? LargeFontsLoadingRise : 0);
    const int waitTop = WaitTopTwips - (large ? LargeFontsWaitRise : 0);
    m_loading->move(px(TextLeftTwips, false), px(loadingTop, true));
    m_wait->move(px(TextLeftTwips, false), px(waitTop, true));
    // Labels are moved first and sized after, so adjustSize keeps the chosen top-left corner and
    // only fits each label to its text.
    m_loading->adjustSize();
    m_wait->adjustSize();

    // this->height() is needed because the local int named height hides the member function; the
    // result is clamped at 0 for a window larger than the screen.
    move(std::max(0, (screen.widthPixels - width()) / 2),
         std::max(0, (screen.heightPixels - this->height()) / 2));
}

} // namespace vk::addin
