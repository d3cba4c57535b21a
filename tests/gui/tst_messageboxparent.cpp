// The program's message box stands over a window of the program: the active one, else the main window.

#include "platform/QtPorts.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

using namespace vk::platform;

namespace {

// The program's message box that is up now, if any.
QMessageBox* shownBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

class MessageBoxParentTest : public QObject {
    Q_OBJECT

private slots:
    void standsOverTheActiveScreen() {
        QWidget main;
        main.setObjectName(QStringLiteral("frmMain"));
        main.show();
        QDialog screen(&main);
        screen.setObjectName(QStringLiteral("frmAdmin"));
        screen.show();
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));

        QtMessageBox messageBox;
        messageBox.setMainWindow([&main]() -> QWidget* { return &main; });
        QWidget* parent = nullptr;
        QWindow* transientParent = nullptr;
        QString text;
        // Seen and answered from inside the box's own event loop.
        QTimer look;
        look.setInterval(10);
        connect(&look, &QTimer::timeout, this, [&] {
            QMessageBox* box = shownBox();
            if (!box)
                return;
            look.stop();
            parent = box->parentWidget();
            transientParent = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
            text = box->text();
            box->button(QMessageBox::No)->click();
        });
        look.start();
        const Answer answer =
            messageBox.show(QStringLiteral("Delete this entry?\r\nIt cannot be undone."),
                            QStringLiteral("Delete"), Icon::Question, Buttons::YesNo, Answer::Yes);
        QCOMPARE(parent, &screen);
        QCOMPARE(transientParent, screen.windowHandle());
        // What the box says and answers stays as it was.
        QCOMPARE(text, QStringLiteral("Delete this entry?\nIt cannot be undone."));
        QCOMPARE(answer, Answer::No);
        QVERIFY(!shownBox());
    }

    void ownerRule_data() {
        QTest::addColumn<bool>("activeShown");
        QTest::addColumn<bool>("haveMain");
        QTest::addColumn<bool>("mainShown");
        QTest::addColumn<QString>("owner");
        QTest::newRow("active screen") << true << true << true << "active";
        QTest::newRow("active screen, no main window") << true << false << false << "active";
        QTest::newRow("nothing active: the main window") << false << true << true << "main";
        QTest::newRow("nothing active, main window hidden") << false << true << false << "";
        QTest::newRow("nothing at all") << false << false << false << "";
    }

    void ownerRule() {
        QFETCH(bool, activeShown);
        QFETCH(bool, haveMain);
        QFETCH(bool, mainShown);
        QFETCH(QString, owner);
        QWidget main;
        main.setObjectName(QStringLiteral("main"));
        main.setVisible(mainShown);
        QDialog active;
        active.setObjectName(QStringLiteral("active"));
        active.setVisible(activeShown);
        // A hidden active window (one stepping aside for the box) counts as none.
        QWidget* found = QtMessageBox::ownerOf(&active, haveMain ? &main : nullptr);
        QCOMPARE(found ? found->objectName() : QString(), owner);
        QCOMPARE(QtMessageBox::ownerOf(nullptr, nullptr), nullptr);
    }

    // The box is the program's to delete, unless the window it stands over takes it along first.
    void ownerClosedUnderTheBox() {
        auto* screen = new QDialog;
        screen->show();
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen));
        QtMessageBox messageBox;
        QTimer::singleShot(50, screen, [screen] { screen->deleteLater(); });
        // A box left standing after its window went away is answered Ok, which the check below refuses.
        QTimer::singleShot(3000, this, [] {
            if (QMessageBox* box = shownBox())
                box->button(QMessageBox::Ok)->click();
        });
        const Answer answer = messageBox.show(QStringLiteral("Could not load alert listing."),
                                              QStringLiteral("VK233 : Retrieval Failed"), Icon::Error,
                                              Buttons::OkCancel, Answer::Cancel);
        QCOMPARE(answer, Answer::Cancel);
        QVERIFY(!shownBox());
    }
};

QTEST_MAIN(MessageBoxParentTest)
#include "tst_messageboxparent.moc"
