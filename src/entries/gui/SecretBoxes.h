#pragma once

// Read-only boxes that show stored values. Whatever way the user copies from them (Ctrl+C, Ctrl+Insert,
// the context menu's Copy), the text goes to the clipboard as the copy pictures put it there: marked as a
// secret and cleared after a while. A selection made in them never stays on the primary selection, where
// it would be unmarked and never cleared.

#include <QObject>
#include <QPointer>
#include <functional>

class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QWidget;

namespace vk::entries {

class SecretBoxGuard : public QObject {
    Q_OBJECT

public:
    // copy puts a text on the clipboard as a secret; dropSelection takes the program's text off the
    // primary selection.
    SecretBoxGuard(std::function<void(const QString&)> copy, std::function<void()> dropSelection,
                   QObject* parent = nullptr);

    void watch(QLineEdit* box);
    void watch(QPlainTextEdit* box);

    // The context menu of a watched box: Copy (of the selection) and Select All. The caller owns it.
    QMenu* contextMenu(QWidget* box);
    // Copies the box's selection as a secret; nothing when nothing is selected.
    void copySelection(QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The watched box an event target belongs to (a plain text box's events arrive at its viewport).
    QWidget* boxOf(QObject* target) const;

    std::function<void(const QString&)> m_copy;
    std::function<void()> m_dropSelection;
    // A box, and for a plain text box its viewport; they go away with the screen before the guard does.
    struct Watched {
        QPointer<QWidget> box;
        QPointer<QWidget> viewport;
    };
    QList<Watched> m_boxes;
    bool m_dispatching = false;
};

} // namespace vk::entries
