/*
 * Maps each category picture to the name its picture is stored under; Generic and any value
 * without a case fall back to the generic picture.
 */
#include "categories/gui/CategoryPictures.h"

namespace vk::categories {

QString categoryPictureName(CategoryPicture picture) {
    switch (picture) {
    case CategoryPicture::CreditCard:
        return QStringLiteral("category-credit-card");
    case CategoryPicture::Equipment:
        return QStringLiteral("category-equipment");
    case CategoryPicture::Home:
        return QStringLiteral("category-home");
    case CategoryPicture::WebSite:
        return QStringLiteral("category-web-site");
    case CategoryPicture::Generic:
        break;
    }
    return QStringLiteral("category-generic");
}

} // namespace vk::categories
