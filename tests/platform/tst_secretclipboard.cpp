/*
 * Tests SecretClipboard, which puts a value marked as secret on a clipboard and starts a 30-second
 * single-shot timer whose timeout clears it, using the in-memory clipboard from TestPorts. Most
 * tests trigger the timeout by emitting the timer's signal directly instead of waiting; one
 * shortens the real timer. Further tests cover clearing when the process ends through
 * ClearSecretOnEnd and when the application is about to quit, and the hint the Qt clipboard
 * attaches to a secret.
 */
#include "TestPorts.h"
#include "platform/QtPorts.h"
#include "platform/SecretClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using namespace vk;

namespace {

// What the timer does when the time is up, at once.
void fireTimer(QTimer& timer) {
    // Emits timeout through the meta-object with a direct connection, so connected slots have run
    // when this returns; the timer's own running state is not touched by it.
    QVERIFY(QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection));
}

} // namespace

class TestSecretClipboard : public QObject {
    Q_OBJECT

private slots:
    void copyMarksTheValueAndStartsTheTime() {
        test::MemoryClipboard board;
        // Old text is put there first so the test shows copy replaces it.
        board.setText(QStringLiteral("old"));
        platform::SecretClipboard secrets(board);
        // The blanks are part of the value: the copy is exact, not trimmed.
        secrets.copy(QStringLiteral(" s3cret "));
        QCOMPARE(board.text(), QStringLiteral(" s3cret "));
        QVERIFY(board.secret());
        // A copy is expected to clear the board at least once on the way.
        QVERIFY(board.clears >= 1);
        QVERIFY(secrets.timer().isActive());
        QVERIFY(secrets.timer().isSingleShot());
        // 30'000 ms is 30 seconds.
        QCOMPARE(secrets.timer().interval(), 30'000);
    }

    // When the time is up, the value goes if the clipboard still holds it, and stays gone for later
    // copies made elsewhere.
    void timeUpClearsOnlyWhatWasCopied_data() {
        QTest::addColumn<bool>("copiedElsewhere");
        QTest::newRow("still held") << false;
        QTest::newRow("user copied something else since") << true;
    }
    void timeUpClearsOnlyWhatWasCopied() {
        QFETCH(bool, copiedElsewhere);
        test::MemoryClipboard board;
        platform::SecretClipboard secrets(board);
        secrets.copy(QStringLiteral("s3cret"));
        // Writes the board directly, as a copy made outside SecretClipboard would.
        if (copiedElsewhere)
            board.setText(QStringLiteral("a note of the user's"));
        fireTimer(secrets.timer());
        QCOMPARE(board.text(), copiedElsewhere ? QStringLiteral("a note of the user's") : QString());
        // Emitting timeout does not stop a timer, so an inactive timer here means the timeout
        // handling stopped it.
        QVERIFY(!secrets.timer().isActive());
    }

    void timeStartsAgainWithEachCopy() {
        test::MemoryClipboard board;
        platform::SecretClipboard secrets(board);
        secrets.copy(QStringLiteral("first"));
        // The second copy restarts the timer; the one firing afterwards clears "second", the value
        // the board then holds.
        secrets.copy(QStringLiteral("second"));
        QVERIFY(secrets.timer().isActive());
        fireTimer(secrets.timer());
        QCOMPARE(board.text(), QString());
    }

    void emptyCopyLeavesTheClipboardEmpty() {
        test::MemoryClipboard board;
        board.setText(QStringLiteral("old"));
        platform::SecretClipboard secrets(board);
        // Copying an empty text clears the old text and starts no timer.
        secrets.copy(QString());
        QCOMPARE(board.text(), QString());
        QVERIFY(!secrets.timer().isActive());
    }

    void realTimerClears() {
        test::MemoryClipboard board;
        platform::SecretClipboard secrets(board);
        secrets.copy(QStringLiteral("s3cret"));
        // Shortened to 10 ms and restarted so the event loop fires it; QTRY_COMPARE keeps spinning
        // the loop until the board is empty.
        secrets.timer().setInterval(10);
        secrets.timer().start();
        QTRY_COMPARE(board.text(), QString());
    }

    void endingTheProcessClearsFirst() {
        test::MemoryClipboard board;
        test::RecordingProcess process;
        platform::SecretClipboard secrets(board);
        platform::ClearSecretOnEnd end(process);
        // The clipboard is handed to ClearSecretOnEnd after construction; end(0) must both clear
        // the board and end the recording process.
        end.setClipboard(&secrets);
        secrets.copy(QStringLiteral("s3cret"));
        end.end(0);
        QVERIFY(process.ended());
        QVERIFY(end.ended());
        QCOMPARE(board.text(), QString());
    }

    void quittingClears() {
        test::MemoryClipboard board;
        platform::SecretClipboard secrets(board);
        secrets.copy(QStringLiteral("s3cret"));
        // Emits QCoreApplication's aboutToQuit directly, without quitting, so only the handlers
        // connected to it run.
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
        QCOMPARE(board.text(), QString());
    }

    // The desktop's clipboard receives plain text with the hint that keeps clipboard managers away.
    void qtClipboardMarksTheSecret() {
        // This test uses the real application clipboard, which is why the file uses QTEST_MAIN
        // with a QApplication.
        platform::QtClipboard board;
        board.setSecret(QStringLiteral("s3cret"));
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(data->text(), QStringLiteral("s3cret"));
        // The secret travels as plain text plus a password-manager hint format whose content is
        // "secret".
        QCOMPARE(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));
        board.clear();
        QCOMPARE(board.text(), QString());
        // A plain setText afterwards must not carry the hint over from the earlier secret.
        board.setText(QStringLiteral("plain"));
        QVERIFY(
            !QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));
    }
};

QTEST_MAIN(TestSecretClipboard)
#include "tst_secretclipboard.moc"
