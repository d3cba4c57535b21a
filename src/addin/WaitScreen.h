#pragma once

// frmWait: the small window shown while the add-in starts: "Vorakeep loading..." and "Please wait."
// over a picture, with a thin border and no caption, centred on the screen.

#include "platform/Ports.h"

#include <QFrame>

class QLabel;

namespace vk::addin {

class WaitScreen : public QFrame {
    Q_OBJECT

public:
    explicit WaitScreen(const platform::ScreenMetrics& screen, QWidget* parent = nullptr);

    QLabel* loading() const { return m_loading; }
    QLabel* pleaseWait() const { return m_wait; }

private:
    QLabel* m_loading;
    QLabel* m_wait;
};

} // namespace vk::addin
