#pragma once

// Which of the program's pictures stands for a category.

#include "categories/Categories.h"

#include <QString>

namespace vk::categories {

// The picture names (for widgets::picture and widgets::icon) of the five category pictures.
QString categoryPictureName(CategoryPicture picture);

} // namespace vk::categories
