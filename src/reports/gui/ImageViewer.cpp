/*
 * Shows one picture in a green dialog with Copy, Tools and View menus. The menu bar and label are
 * placed by hand, not by a layout, so resizeEvent sizes the menu bar and, in stretch mode, the
 * label. The two exclusive View actions hold the size mode that resizeEvent and refreshImage
 * follow. Design sizes are twips turned into pixels with the screen metrics taken at construction.
 */
#include "reports/gui/ImageViewer.h"

#include "admin/RoleRules.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>

namespace vk::reports {

namespace {

// Smallest window height in twips, applied through twipsY at the end of the constructor.
constexpr int MinimumHeightTwips = 701;

} // namespace

ImageViewer::ImageViewer(platform::Ports ports, const QString& role, const QString& imagePath,
                         QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_ports(ports), m_role(role), m_imagePath(imagePath), m_screen(ports.screen.metrics()) {
    setObjectName(QStringLiteral("frmBigLogo"));
    setWindowTitle(QStringLiteral("Image Zoom"));
    setSizeGripEnabled(true);
    setAutoFillBackground(true);
    QPalette green = palette();
    green.setColor(QPalette::Window, QColor(0, 64, 0));
    setPalette(green);

    m_menus = new QMenuBar(this);
    m_menus->setNativeMenuBar(false);
    // The menus keep the desktop's colours; only the picture's surroundings are green.
    m_menus->setAutoFillBackground(true);
    m_menus->setPalette(QApplication::palette(m_menus));
    auto add = [this](QMenu* menu, const QString& name, const QString& text, void (ImageViewer::*slot)()) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* copy = m_menus->addMenu(QStringLiteral("&Copy"));
    add(copy, QStringLiteral("mnuCopy"), QStringLiteral("Copy to Clipboard"), &ImageViewer::copyToClipboard);
    add(copy, QStringLiteral("mnuClear"), QStringLiteral("Clear Clipboard"), &ImageViewer::clearClipboard);
    QMenu* tools = m_menus->addMenu(QStringLiteral("&Tools"));
    add(tools, QStringLiteral("mnuLaunch"), QStringLiteral("Launch Image"), &ImageViewer::launchImage);
    add(tools, QStringLiteral("mnuRefresh"), QStringLiteral("Refresh Image"), &ImageViewer::refreshImage);
    QMenu* view = m_menus->addMenu(QStringLiteral("&View"));
    m_stretch = add(view, QStringLiteral("mnuStretch"), QStringLiteral("Stretch to Window"),
                    &ImageViewer::stretchToWindow);
    m_normal =
        add(view, QStringLiteral("mnuNormal"), QStringLiteral("Normal Size"), &ImageViewer::normalSize);
    // One of the two sizes is always the chosen one.
    auto* sizes = new QActionGroup(this);
    sizes->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (QAction* a : {m_stretch, m_normal}) {
        a->setCheckable(true);
        sizes->addAction(a);
    }
    // Normal size is the starting mode, so a first resizeEvent leaves the picture at its own size.
    m_normal->setChecked(true);

    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->move(0, m_menus->sizeHint().height());
    setMinimumHeight(twipsY(MinimumHeightTwips));
}

// Integer division with a divisor of at least 1: at 15 twips per pixel, 2800 twips become 186
// pixels, and a metric of 0 counts as 1.
int ImageViewer::twipsX(int twips) const {
    return twips / std::max(1, m_screen.twipsPerPixelX());
}

int ImageViewer::twipsY(int twips) const {
    return twips / std::max(1, m_screen.twipsPerPixelY());
}

QAction* ImageViewer::action(const QString& name) const {
    return findChild<QAction*>(name);
}

bool ImageViewer::stretched() const {
    return m_stretch->isChecked();
}

void ImageViewer::showPicture(const QPixmap& picture) {
    m_picture = picture;
    m_image->setScaledContents(false);
    m_image->setPixmap(m_picture);
    m_image->resize(m_picture.size());
    // The window fits the picture, with room for the menu bar, and never gets smaller than the design's.
    const int width = std::max(m_picture.width() + twipsX(100), twipsX(2800));
    const int height =
        std::max(m_picture.height() + twipsY(420) + m_menus->sizeHint().height(), twipsY(1650));
    resize(width, height);
}

bool ImageViewer::showFile(const QString& path) {
    const QPixmap picture(path);
    if (picture.isNull())
        return false;
    showPicture(picture);
    return true;
}

void ImageViewer::resizeEvent(QResizeEvent* event) {
    // The base handler runs first. The menu bar then follows the new width, and a stretched
    // picture is refitted with margins of 120 by 800 twips.
    QDialog::resizeEvent(event);
    m_menus->resize(width(), m_menus->sizeHint().height());
    if (m_stretch->isChecked())
        stretchTo(twipsX(120), twipsY(800));
}

void ImageViewer::stretchTo(int widthMargin, int heightMargin) {
    m_image->setScaledContents(true);
    // At least 1 pixel each way, so a window smaller than the margins still leaves the label a
    // positive size.
    m_image->resize(std::max(1, width() - widthMargin), std::max(1, height() - heightMargin));
}

void ImageViewer::stretchToWindow() {
    m_stretch->setChecked(true);
    // Choosing stretch from the menu uses margins of 80 by 700 twips, smaller than those of the
    // refit in resizeEvent and refreshImage.
    stretchTo(twipsX(80), twipsY(700));
}

void ImageViewer::normalSize() {
    m_normal->setChecked(true);
    m_image->setScaledContents(false);
    // Back to the picture's own pixel size; the window keeps its size.
    m_image->resize(m_picture.size());
    m_image->update();
}

void ImageViewer::copyToClipboard() {
    m_ports.clipboard.clear();
    m_ports.clipboard.setImage(m_picture.toImage());
    m_ports.messageBox.show(QStringLiteral("Image copied to clipboard."), QStringLiteral("Copy to Clipboard"),
                            platform::Icon::Information);
}

void ImageViewer::clearClipboard() {
    m_ports.clipboard.clear();
    m_ports.messageBox.show(QStringLiteral("Clipboard has been cleared."),
                            QStringLiteral("Clipboard Cleared"), platform::Icon::Information);
}

void ImageViewer::launchImage() {
    // The role is checked first, so an account without the right gets the access message even when
    // there is no path.
    if (!admin::mayLaunchImages(m_role)) {
        m_ports.messageBox.show(QStringLiteral("You don't have authority to launch images."),
                                QStringLiteral("Invalid Access."), platform::Icon::Exclamation);
        return;
    }
    // m_imagePath refers to the caller's string, so the path checked and opened is whatever that
    // string holds at the time of the call.
    if (m_imagePath.trimmed().isEmpty()) {
        m_ports.messageBox.show(QStringLiteral("Image cannot be launched."), QStringLiteral("No Image"),
                                platform::Icon::Error);
        return;
    }
    // What the desktop's viewer makes of it is its own business: a failure gives no message.
    m_ports.shell.open(m_imagePath);
}

// Uses the same path. A blank path or a file that fails to load leaves the current picture as it
// is, with no message.
void ImageViewer::refreshImage() {
    if (m_imagePath.trimmed().isEmpty())
        return;
    const QPixmap picture(m_imagePath);
    if (picture.isNull())
        return;
    m_picture = picture;
    m_image->setPixmap(m_picture);
    // The current size mode is kept, and unlike in showPicture, the window is not resized.
    if (m_stretch->isChecked())
        stretchTo(twipsX(120), twipsY(800));
    else
        m_image->resize(m_picture.size());
}

} // namespace vk::reports
