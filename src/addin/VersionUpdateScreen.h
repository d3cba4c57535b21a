#pragma once

// frmVersionUpdate: the small black window with "Upgrading system... Please wait." shown while the
// databases of an earlier release are upgraded.

#include "platform/Ports.h"

#include <QFrame>

namespace vk::addin {

class VersionUpdateScreen : public QFrame {
    Q_OBJECT

public:
    explicit VersionUpdateScreen(const platform::ScreenMetrics& screen, QWidget* parent = nullptr);
};

} // namespace vk::addin
