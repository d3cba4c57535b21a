#pragma once

// The program's pictures (SVG resources under :/pictures), drawn at the size a control needs.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace vk::widgets {

// The picture of that name ("exit", "category-home", ...) drawn at size; a null pixmap for an
// unknown name.
QPixmap picture(const QString& name, QSize size);
// The same picture as an icon that scales to every size it is asked for.
QIcon icon(const QString& name);

} // namespace vk::widgets
