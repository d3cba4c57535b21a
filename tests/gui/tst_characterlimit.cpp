/*
 * Tests CharacterLimit, a QObject created as a child of a QLineEdit (findChild on a box finds it,
 * and the box owns it). It holds the box to a number of characters as counted by
 * widgets::characterCount, which counts code points, not UTF-16 units. The cases check the
 * counting itself, then typing and pasting at a caret, edits that arrive without a key, the box's
 * context menu, and the entry editor's own box. Typing sends one key event per code point, and
 * pasting goes through the system clipboard.
 */
#include "entries/gui/EntryEditor.h"
#include "widgets/CharacterLimit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QToolTip>
#include <QtTest>

using namespace vk;
using widgets::CharacterLimit;

namespace {

const QString Grin = QStringLiteral("\U0001F600"); // one character, two UTF-16 units
const QString Family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // 5 characters, one sign
const QString EAcute = QStringLiteral("e\u0301"); // 2 characters, one letter

// Joins n copies of s. It returns an empty string when n is zero or negative.
QString repeated(const QString& s, int n) {
    QString out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Types text one character per key, as a keyboard (or an input method's key) delivers an emoji whole.
void type(QWidget& box, const QString& text) {
    // toUcs4 joins surrogate pairs into one code point, and each is sent as a Key_unknown event
    // carrying that text, so an emoji reaches the box as a single keystroke.
    for (const char32_t c : text.toUcs4())
        QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
}

// Ctrl+V goes through the box's key handling, unlike the direct paste() calls in
// editsWithoutAKeyAreCutToo.
void paste(QLineEdit& box, const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

class CharacterLimitTest : public QObject {
    Q_OBJECT

private slots:
    // The count is in code points: the joined family is 5 and e with its mark is 2, though each
    // shows as one sign. A lone high surrogate counts as 1, and an empty string as 0.
    void counting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("plain") << "abc" << 3;
        QTest::newRow("emoji") << QString(QStringLiteral("a") + repeated(Grin, 25)) << 26;
        QTest::newRow("joined emoji") << Family << 5;
        QTest::newRow("combining mark") << EAcute << 2;
        QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) << 1;
        QTest::newRow("empty") << QString() << 0;
    }
    void counting() {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(widgets::characterCount(text), count);
    }

    // Every way text enters a box of 10 characters that already holds "abc" with the caret after "b".
    void entering_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("pasted"); // empty: typed instead
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("told");
        QTest::newRow("paste that fits") << "abc"
                                         << "1234"
                                         << ""
                                         << "ab1234c" << 6 << false;
        QTest::newRow("paste cut to what fits") << "abc"
                                                << "123456789"
                                                << ""
                                                << "ab1234567c" << 9 << true;
        QTest::newRow("paste of emoji cut between two of them")
            << "abc" << repeated(Grin, 9) << "" << QString(QStringLiteral("ab") + repeated(Grin, 7) + "c")
            << 2 + 14 << true;
        QTest::newRow("paste cut before a letter's mark, never inside it")
            << "abcdefgh" << QString(QStringLiteral("x") + EAcute) << ""
            << "abxcdefgh" << 3 << true;
        QTest::newRow("paste into a full box refused, caret kept") << "0123456789"
                                                                   << "xy"
                                                                   << ""
                                                                   << "0123456789" << 2 << true;
        QTest::newRow("typing into a full box refused, caret kept") << "0123456789"
                                                                    << ""
                                                                    << "AB"
                                                                    << "0123456789" << 2 << false;
        QTest::newRow("emoji typed up to the limit")
            << "abc"
            << "" << repeated(Grin, 8) << QString(QStringLiteral("ab") + repeated(Grin, 7) + "c") << 2 + 14
            << false;
    }
    void entering() {
        QFETCH(QString, start);
        QFETCH(QString, pasted);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QFETCH(int, caret);
        QFETCH(bool, told);
        QLineEdit box;
        // The box owns the limit as its child, so no delete is needed. The box is shown so the
        // tooltip check can see the notice.
        auto* limit = new CharacterLimit(&box, 10);
        QSignalSpy said(limit, &CharacterLimit::limited);
        box.show();
        box.setText(start);
        box.setCursorPosition(2);
        if (pasted.isEmpty())
            type(box, typed);
        else
            paste(box, pasted);
        QCOMPARE(box.text(), result);
        QCOMPARE(box.cursorPosition(), caret);
        QCOMPARE(said.size(), told ? 1 : 0);
        if (told) {
            QVERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), limit->notice());
            QVERIFY2(limit->notice().contains(QStringLiteral("10 characters")), qPrintable(limit->notice()));
        }
    }

    // A paste by code or a drop reaches the box without a key: the edit is cut all the same.
    void editsWithoutAKeyAreCutToo() {
        QLineEdit box;
        // The third argument is "|", and the pasted "|" disappears from the result. "a" plus 49
        // emoji fills the 50 characters, so the next paste of "x" is refused whole.
        new CharacterLimit(&box, 50, QStringLiteral("|"));
        QApplication::clipboard()->setText(QStringLiteral("a|") + repeated(Grin, 60));
        box.paste();
        QCOMPARE(box.text(), QString(QStringLiteral("a") + repeated(Grin, 49)));
        QApplication::clipboard()->setText(QStringLiteral("x"));
        box.paste();
        QCOMPARE(box.text(), QString(QStringLiteral("a") + repeated(Grin, 49)));
        box.setCursorPosition(1);
        // Delete after "a" removes one emoji, both of its UTF-16 units, which leaves room for
        // exactly the one "x" pasted at the caret.
        QTest::keyClick(&box, Qt::Key_Delete);
        QCOMPARE(widgets::characterCount(box.text()), 49);
        box.paste();
        QCOMPARE(box.text(), QString(QStringLiteral("ax") + repeated(Grin, 48)));
    }

    // The box's own menu pastes through the limit too.
    void contextMenuPasteIsCut() {
        QLineEdit box;
        auto* limit = new CharacterLimit(&box, 5);
        box.show();
        QApplication::clipboard()->setText(repeated(Grin, 8));
        QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, QPoint(2, 2), box.mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(&box, &menuAsked);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction* pasteAction = nullptr;
        // Qt's own menu labels its paste action with text starting "&Paste", and that is the
        // action triggered here.
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QStringLiteral("&Paste")))
                pasteAction = action;
        QVERIFY(pasteAction);
        QSignalSpy changes(&box, &QLineEdit::textChanged);
        pasteAction->trigger();
        menu->close();
        QCOMPARE(box.text(), repeated(Grin, 5));
        // Cut before it reached the box: no listener was ever told of the longer text.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().first().toString(), repeated(Grin, 5));
        QVERIFY(!limit->notice().isEmpty());
    }

    // The entry editor's boxes: typing at the limit keeps the caret, and after a refused paste the next
    // character lands where the caret was.
    void editorBoxKeepsTheCaretAtTheLimit() {
        // Fifty digits fill the box, and "AB" is refused. Backspace then removes the last digit,
        // '9', and "Z" takes its place, giving digits.left(49) + "Z".
        entries::EditorLineEdit box(50);
        box.show();
        const QString digits = repeated(QStringLiteral("0123456789"), 5);
        QTest::keyClicks(&box, digits);
        QTest::keyClicks(&box, QStringLiteral("AB"));
        QTest::keyClick(&box, Qt::Key_Backspace);
        QTest::keyClicks(&box, QStringLiteral("Z"));
        QCOMPARE(box.text(), QString(digits.left(49) + QStringLiteral("Z")));

        box.setCursorPosition(10);
        // The refused paste leaves the caret at 10. Backspace removes index 9, and "Q" lands
        // there: left(9) + "Q" + mid(10, 39) + "Z".
        paste(box, QStringLiteral("pasted"));
        QCOMPARE(box.text(), QString(digits.left(49) + QStringLiteral("Z")));
        QCOMPARE(box.cursorPosition(), 10);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QTest::keyClicks(&box, QStringLiteral("Q"));
        QCOMPARE(box.text(),
                 QString(digits.left(9) + QStringLiteral("Q") + digits.mid(10, 39) + QStringLiteral("Z")));

        // A longer value shown by code stays whole and may shrink, never grow.
        box.setShownText(repeated(Grin, 60));
        // The caret goes to size(), 120 UTF-16 units for 60 emoji. "c" is refused because the
        // count already exceeds 50, while Backspace is allowed and leaves 59.
        box.setCursorPosition(static_cast<int>(box.text().size()));
        QTest::keyClicks(&box, QStringLiteral("c"));
        QCOMPARE(widgets::characterCount(box.text()), 60);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(box.text(), repeated(Grin, 59));
    }
};

// Generates main for this test class, and the .moc include supplies the code for its Q_OBJECT
// declaration.
QTEST_MAIN(CharacterLimitTest)
#include "tst_characterlimit.moc"
