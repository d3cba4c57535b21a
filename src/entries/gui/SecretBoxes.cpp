/*
 * Watches read-only line and plain text boxes through an event filter that sends every copy
 * through the m_copy callback and drops the primary selection after each interaction. eventFilter
 * matches the target against m_boxes; a plain text box is listed with its viewport, where its
 * mouse events arrive. Copy keys and the context menu are answered here. Other key and mouse
 * events are sent on to the box with m_dispatching set, so the filter lets them pass, and then
 * m_dropSelection runs.
 */
#include "entries/gui/SecretBoxes.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

namespace vk::entries {

namespace {

bool isCopyKey(const QKeyEvent* key) {
    // Cut counts as a copy too, and Ctrl+Insert is checked by hand alongside the standard
    // sequences.
    return key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
           (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ControlModifier);
}

QString selectionOf(QWidget* box) {
    if (auto* line = qobject_cast<QLineEdit*>(box))
        return line->selectedText();
    if (auto* text = qobject_cast<QPlainTextEdit*>(box))
        // The text cursor gives paragraph separators where the box shows line breaks.
        return text->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return {};
}

void selectAllOf(QWidget* box) {
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->selectAll();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(box))
        text->selectAll();
}

} // namespace

SecretBoxGuard::SecretBoxGuard(std::function<void(const QString&)> copy, std::function<void()> dropSelection,
                               QObject* parent)
    : QObject(parent), m_copy(std::move(copy)), m_dropSelection(std::move(dropSelection)) {}

void SecretBoxGuard::watch(QLineEdit* box) {
    m_boxes.append({box, nullptr});
    // With the default policy, a right click arrives as a ContextMenu event the filter can take.
    box->setContextMenuPolicy(Qt::DefaultContextMenu);
    box->installEventFilter(this);
}

void SecretBoxGuard::watch(QPlainTextEdit* box) {
    m_boxes.append({box, box->viewport()});
    box->installEventFilter(this);
    box->viewport()->installEventFilter(this);
}

QWidget* SecretBoxGuard::boxOf(QObject* target) const {
    for (const Watched& w : m_boxes)
        if (w.box && (target == w.box.data() || (w.viewport && target == w.viewport.data())))
            return w.box;
    return nullptr;
}

QMenu* SecretBoxGuard::contextMenu(QWidget* box) {
    auto* menu = new QMenu(box);
    QAction* copy = menu->addAction(QStringLiteral("&Copy"), this, [this, box] { copySelection(box); });
    copy->setObjectName(QStringLiteral("copy"));
    // Copy is disabled when the selection is empty.
    copy->setEnabled(!selectionOf(box).isEmpty());
    QAction* all = menu->addAction(QStringLiteral("Select &All"), this, [this, box] {
        selectAllOf(box);
        // Select All makes a selection, so the primary selection is dropped right after it.
        m_dropSelection();
    });
    all->setObjectName(QStringLiteral("selectAll"));
    return menu;
}

void SecretBoxGuard::copySelection(QWidget* box) {
    const QString text = selectionOf(box);
    if (!text.isEmpty())
        m_copy(text);
}

bool SecretBoxGuard::eventFilter(QObject* watched, QEvent* event) {
    // While an event is being sent on below, it reaches the box untouched; without this the
    // re-send would come back here.
    if (m_dispatching)
        return QObject::eventFilter(watched, event);
    QWidget* box = boxOf(watched);
    if (!box)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        if (isCopyKey(static_cast<QKeyEvent*>(event))) {
            event->accept(); // the box's own key press, not a window shortcut
            return true;
        }
        break;
    case QEvent::ContextMenu: {
        QMenu* menu = contextMenu(box);
        menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        // The menu is only needed for the length of exec, so it is deleted as soon as that
        // returns.
        delete menu;
        return true;
    }
    case QEvent::KeyPress:
        // The box never sees a copy key, so its own copy, which would not go through m_copy, never
        // runs.
        if (isCopyKey(static_cast<QKeyEvent*>(event))) {
            copySelection(box);
            return true;
        }
        // Other key presses are sent on like mouse events, since keys such as Shift+arrows change
        // the selection too.
        [[fallthrough]];
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // The box handles the event now, and whatever it put on the primary selection goes at once,
        // before the event loop could hand it to another program.
        m_dispatching = true;
        // sendEvent delivers synchronously, so the box has acted on the event before the selection
        // is dropped on the next line.
        QCoreApplication::sendEvent(watched, event);
        m_dispatching = false;
        m_dropSelection();
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vk::entries
