#pragma once

// frmBigLogo, "Image Zoom": a picture in a window of its own, at its own size or stretched to the window,
// with menus to copy it, clear the clipboard, open its file and load it again. Sizes follow the design's
// twips at the screen's resolution.

#include "platform/Ports.h"

#include <QDialog>
#include <QPixmap>

class QAction;
class QLabel;
class QMenuBar;

namespace vk::reports {

class ImageViewer : public QDialog {
    Q_OBJECT

public:
    // imagePath is the run's report picture path (ReportImagePath), read by Launch and Refresh; role is
    // the signed-in account's.
    ImageViewer(platform::Ports ports, const QString& role, const QString& imagePath,
                QWidget* parent = nullptr);

    // Puts the picture in place and sizes the window for it (call before showing it).
    void showPicture(const QPixmap& picture);
    // The same with a picture file; false (and nothing changes) when it cannot be loaded.
    bool showFile(const QString& path);

    QLabel* image() const { return m_image; }
    QAction* action(const QString& name) const;
    bool stretched() const;

    void copyToClipboard();
    void clearClipboard();
    void launchImage();
    void refreshImage();
    void stretchToWindow();
    void normalSize();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int twipsX(int twips) const;
    int twipsY(int twips) const;
    void stretchTo(int widthMargin, int heightMargin);

    platform::Ports m_ports;
    QString m_role;
    const QString& m_imagePath;
    platform::ScreenMetrics m_screen;
    QMenuBar* m_menus = nullptr;
    QLabel* m_image = nullptr;
    QPixmap m_picture;
    QAction* m_stretch = nullptr;
    QAction* m_normal = nullptr;
};

} // namespace vk::reports
