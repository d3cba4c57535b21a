#pragma once

#include <QWidget>

namespace gearwright {

// One equipment item, read-only: its ID and description. A top-level window that deletes itself when
// closed.
class ItemWindow final : public QWidget {
public:
    ItemWindow(const QString& id, const QString& description);
};

} // namespace gearwright
