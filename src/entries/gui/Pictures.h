#pragma once

// The program's pictures (SVG resources under :/pictures), drawn at the size a control needs.

#include "categories/Categories.h"

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace vk::pictures {

// The picture of that name ("exit", "category-home", ...) drawn at size; a null pixmap for an
// unknown name.
QPixmap picture(const QString& name, QSize size);
// The same picture as an icon that scales to every size it is asked for.
QIcon icon(const QString& name);
// The picture names of the five category pictures.
QString categoryPictureName(categories::CategoryPicture picture);

} // namespace vk::pictures
