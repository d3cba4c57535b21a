#pragma once

#include <QWidget>

namespace gearwright {

// One equipment item, read-only: its ID and description, the site it belongs to, and the site's whole
// equipment list with the item chosen in it. A top-level window that deletes itself when closed.
class ItemWindow final : public QWidget {
public:
    ItemWindow(const QString& id, const QString& description, const QString& site,
               const QList<QPair<QString, QString>>& siteItems);
};

} // namespace gearwright
