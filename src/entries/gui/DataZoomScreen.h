#pragma once

// frmDataZoom: a small viewer for a long text that other screens open, with its length and a button
// that copies it.

#include "platform/Ports.h"
#include "platform/SecretClipboard.h"

#include <QDialog>
#include <QPixmap>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vk::entries {

class DataZoomScreen : public QDialog {
    Q_OBJECT

public:
    // The strip is the main window's band picture for the top strip.
    DataZoomScreen(const platform::ScreenMetrics& screen, platform::SecretClipboard& clipboard,
                   platform::MessageBox& messageBox, const QPixmap& strip = {}, QWidget* parent = nullptr);

    // The text shown; the caller sets it before showing the screen.
    void setText(const QString& text);
    QString text() const;
    // Command1: the whole text goes on the clipboard.
    void copyText();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showCount();
    void applyLayout();
    int px(int twips) const;
    int py(int twips) const;

    platform::ScreenMetrics m_screen;
    platform::SecretClipboard& m_clipboard;
    platform::MessageBox& m_messageBox;
    QLabel* m_strip;
    QPlainTextEdit* m_text;
    QLabel* m_lengthCaption;
    QLabel* m_count;
    QPushButton* m_copy;
    QPushButton* m_close;
};

} // namespace vk::entries
