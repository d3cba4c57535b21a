#pragma once

#include "platform/Ports.h"

#include <QWidget>

class QLabel;

namespace vk::addin {

// frmLogo: a hidden window whose only purpose is to carry the add-in's logo in its picture box picLogo,
// so that coLogPic can hand the picture to the console through the clipboard.
class LogoScreen : public QWidget {
    Q_OBJECT

public:
    explicit LogoScreen(QWidget* parent = nullptr);

    // Shows the window above the visible screen, puts the logo on the clipboard and hides the window;
    // a step that fails is skipped and the next one still runs.
    void copyToClipboard(const platform::Ports& ports);

    QLabel* picture() const { return m_picture; }
    static QImage logo();

private:
    QLabel* m_picture;
};

} // namespace vk::addin
