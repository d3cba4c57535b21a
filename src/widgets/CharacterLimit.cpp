#include "widgets/CharacterLimit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTextBoundaryFinder>
#include <QToolTip>
#include <algorithm>

namespace vk::widgets {

namespace {

// How long the word about a cut paste stays up.
constexpr int NoticeMilliseconds = 10000;

// Text a key press would type: printable characters, without the Ctrl or Meta of a shortcut.
bool typedText(const QKeyEvent& key) {
    const QString text = key.text();
    if (text.isEmpty() || key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    return std::none_of(text.begin(), text.end(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

qsizetype commonPrefix(QStringView a, QStringView b) {
    const qsizetype most = std::min(a.size(), b.size());
    qsizetype n = 0;
    while (n < most && a[n] == b[n])
        ++n;
    return n;
}

qsizetype commonSuffix(QStringView a, QStringView b) {
    const qsizetype most = std::min(a.size(), b.size());
    qsizetype n = 0;
    while (n < most && a[a.size() - 1 - n] == b[b.size() - 1 - n])
        ++n;
    return n;
}

} // namespace

qsizetype characterCount(QStringView text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count)
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    return count;
}

QString leftCharacters(const QString& text, qsizetype count) {
    if (characterCount(text) <= count)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    qsizetype counted = 0;
    for (qsizetype next = graphemes.toNextBoundary(); next != -1; next = graphemes.toNextBoundary()) {
        counted += characterCount(QStringView(text).sliced(kept, next - kept));
        if (counted > count)
            break;
        kept = next;
    }
    return text.left(kept);
}

CharacterLimit::CharacterLimit(QLineEdit* box, int limit, QString discarded)
    : QObject(box), m_box(box), m_limit(limit), m_discarded(std::move(discarded)), m_last(box->text()) {
    // Qt's own limit counts UTF-16 units and would cut a character in half before this one is asked.
    m_box->setMaxLength(32767);
    m_box->installEventFilter(this);
    // Read the box rather than the signal's argument: a corrected edit has already changed it again.
    connect(m_box, &QLineEdit::textChanged, this, [this] { m_last = m_box->text(); });
    connect(m_box, &QLineEdit::textEdited, this, &CharacterLimit::edited);
}

QString CharacterLimit::withoutDiscarded(QString text) const {
    for (const QChar c : m_discarded)
        text.remove(c);
    return text;
}

bool CharacterLimit::needsCare(const QString& text) const {
    if (withoutDiscarded(text) != text)
        return true;
    const qsizetype now = characterCount(m_box->text());
    const qsizetype cap = std::max<qsizetype>(m_limit, now);
    return characterCount(text) > cap - (now - characterCount(m_box->selectedText()));
}

void CharacterLimit::insert(const QString& text) {
    const QString offered = withoutDiscarded(text);
    const qsizetype now = characterCount(m_box->text());
    const qsizetype cap = std::max<qsizetype>(m_limit, now);
    const qsizetype room = cap - (now - characterCount(m_box->selectedText()));
    const QString kept = leftCharacters(offered, std::max<qsizetype>(0, room));
    // Nothing that fits changes nothing: the selection and the caret stay as they were.
    if (!kept.isEmpty())
        m_box->insert(kept);
    tell(characterCount(kept), characterCount(offered));
}

void CharacterLimit::edited() {
    // Any edit the keys and the menu did not bring here (a drop, an input method, a paste by code):
    // find what it inserted and keep only what fits.
    const QString now = m_box->text();
    const QString before = m_last;
    const qsizetype cap = std::max<qsizetype>(m_limit, characterCount(before));
    // What follows the caret is what followed the edit before; check it, else compare both ends.
    qsizetype tail = now.size() - m_box->cursorPosition();
    if (tail < 0 || tail > before.size() || QStringView(now).last(tail) != QStringView(before).last(tail))
        tail = commonSuffix(before, now);
    qsizetype head = commonPrefix(QStringView(before).first(before.size() - tail),
                                  QStringView(now).first(now.size() - tail));
    if (head > 0 && now[head - 1].isHighSurrogate())
        --head;
    if (tail > 0 && now[now.size() - tail].isLowSurrogate())
        --tail;
    const QString inserted = now.mid(head, now.size() - tail - head);
    const QString offered = withoutDiscarded(inserted);
    const QString rest = now.left(head) + now.right(tail);
    const QString kept = leftCharacters(offered, std::max<qsizetype>(0, cap - characterCount(rest)));
    if (kept == inserted)
        return;
    if (kept.isEmpty()) {
        m_box->setText(before);
        m_box->setCursorPosition(static_cast<int>(before.size() - tail));
    } else {
        m_box->setText(now.left(head) + kept + now.right(tail));
        m_box->setCursorPosition(static_cast<int>(head + kept.size()));
    }
    tell(characterCount(kept), characterCount(offered));
}

void CharacterLimit::tell(qsizetype kept, qsizetype offered) {
    // One typed character at the limit is refused without a word, as any limited box does.
    if (offered <= 1 || kept >= offered)
        return;
    m_notice = kept == 0
                   ? QStringLiteral("The pasted text does not fit: this box holds at most %1 characters.")
                         .arg(m_limit)
                   : QStringLiteral("The pasted text was cut to its first %1 of %2 characters: this box "
                                    "holds at most %3 characters.")
                         .arg(kept)
                         .arg(offered)
                         .arg(m_limit);
    QToolTip::showText(m_box->mapToGlobal(QPoint(0, m_box->height())), m_notice, m_box, {},
                       NoticeMilliseconds);
    emit limited(m_notice);
}

bool CharacterLimit::eventFilter(QObject* watched, QEvent* event) {
    // Only keys and the context menu matter. Other events also arrive while the box is being destroyed,
    // when it is no longer a line edit to ask anything of.
    const bool handled = event->type() == QEvent::KeyPress || event->type() == QEvent::ContextMenu;
    if (watched != m_box || !handled || m_box->isReadOnly())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) {
            const QString clip = QGuiApplication::clipboard()->text();
            if (!needsCare(clip))
                return false;
            insert(clip);
            return true;
        }
        if (typedText(*key) && needsCare(key->text())) {
            insert(key->text());
            return true;
        }
    } else if (event->type() == QEvent::ContextMenu) {
        // The box's own menu, with its Paste taken through the limit.
        QMenu* menu = m_box->createStandardContextMenu();
        // Known by its text as the box names it, in whatever language (before the shortcut's tab).
        const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
        for (QAction* action : menu->actions())
            if (action->text().section(QLatin1Char('\t'), 0, 0) == pasteText) {
                disconnect(action, &QAction::triggered, nullptr, nullptr);
                connect(action, &QAction::triggered, this,
                        [this] { insert(QGuiApplication::clipboard()->text()); });
            }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vk::widgets
