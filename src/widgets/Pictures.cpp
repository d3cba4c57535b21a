/*
 * Turns SVG resources named by short names into pixmaps and icons. Both entry points first make
 * sure the library's resources are registered, then check that the resource exists. icon wraps an
 * SvgEngine that renders the SVG again for each size asked of it, while picture uses the same
 * engine once to paint a transparent pixmap of the given size.
 */
#include "widgets/Pictures.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

// The resources live in a static library: register them before the first use, outside any namespace.
static void registerPictures() {
    // The static flag makes the registration happen on the first request only, however many
    // pictures follow.
    static const bool done = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    (void)done;
}

namespace vk::widgets {

namespace {

QString pathOf(const QString& name) {
    // The name "exit" becomes ":/pictures/exit.svg".
    return QStringLiteral(":/pictures/") + name + QStringLiteral(".svg");
}

// Draws the SVG afresh for every size, so button pictures stay sharp at large fonts.
class SvgEngine final : public QIconEngine {
public:
    explicit SvgEngine(QString name) : m_name(std::move(name)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // A renderer is made for each paint; an SVG that fails to load leaves the area unpainted.
        QSvgRenderer renderer(pathOf(m_name));
        if (!renderer.isValid())
            return;
        painter->save();
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.35);
        const QSizeF natural = renderer.defaultSize();
        // The SVG keeps its proportions and is centred: a 32 by 16 picture in a 20 by 20 rectangle
        // becomes 20 by 10, placed 5 pixels down.
        QSizeF fitted = natural.scaled(rect.size(), Qt::KeepAspectRatio);
        const QRectF target(rect.x() + (rect.width() - fitted.width()) / 2.0,
                            rect.y() + (rect.height() - fitted.height()) / 2.0, fitted.width(),
                            fitted.height());
        renderer.render(painter, target);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        // Filled transparent first, so any part of the rectangle the centred picture leaves
        // uncovered shows what lies behind it.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    // QIcon copies its engine through clone, so each copy keeps its own picture name.
    QIconEngine* clone() const override { return new SvgEngine(m_name); }
    QString key() const override { return QStringLiteral("vk-svg"); }

private:
    QString m_name;
};

} // namespace

QPixmap picture(const QString& name, QSize size) {
    registerPictures();
    // An unknown name or an empty size gives a null pixmap rather than a blank one.
    if (!QFile::exists(pathOf(name)) || size.isEmpty())
        return {};
    SvgEngine engine(name);
    return engine.pixmap(size, QIcon::Normal, QIcon::Off);
}

QIcon icon(const QString& name) {
    registerPictures();
    if (!QFile::exists(pathOf(name)))
        return {};
    // The icon takes ownership of the engine it is given.
    return QIcon(new SvgEngine(name));
}

} // namespace vk::widgets
