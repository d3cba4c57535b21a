// Secret fields shown masked: the details view with its reveal buttons and Ctrl+H, the copies, the display
// modes on top, the entry editor's own masking, and the category editor's Secret boxes.

#include "GuiSite.h"
#include "addin/MainWindow.h"
#include "categories/CategoryStore.h"
#include "categories/gui/CategoryEditor.h"
#include "entries/MainWindowNames.h"
#include "entries/gui/DetailsPanel.h"
#include "entries/gui/EntryEditor.h"
#include "entries/gui/MaskedFields.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace vk;
using categories::CategoryEditor;
using categories::SecretFields;
using entries::EntryEditor;
using entries::MaskedFields;

namespace ce = categories::names::frmEditor;
namespace e = entries::names::frmEntry;
namespace n = entries::names::frmMain;

namespace {

// Main window built on a test site; the optional prepare callback gets the site, so a test can add
// a category and entry or drop a table before it selects entries.
struct Main : test::MainOnSite {
    explicit Main(const std::function<void(test::GuiSite&)>& prepare = {}) : MainOnSite(prepare, true) {
        // Window shortcuts reach the active window only.
        window->activateWindow();
        // Key clicks sent later go nowhere if the window never gets focus, so a timeout aborts the
        // whole run with qFatal instead of letting each test fail on a missing shortcut.
        if (!QTest::qWaitForWindowActive(window.get()))
            qFatal("the main window did not become active");
    }
    entries::DetailsPanel& details() { return window->details(); }
    // Looks up the reveal action for field i by its name in n::RevealButtons, so i must be 0 to 3;
    // the int is cast because the name table is indexed by std::size_t.
    QAction* reveal(int i) {
        return test::child<QAction>(details(), n::RevealButtons[static_cast<std::size_t>(i)]);
    }
    // Which of the four value boxes show dots.
    QList<bool> masked() {
        // Built in field order 0 to 3, so a result such as {false, false, true, false} means only
        // the third box is in Password echo mode.
        QList<bool> out;
        for (int i = 0; i < 4; ++i)
            out.append(details().field(i)->echoMode() == QLineEdit::Password);
        return out;
    }
    // isVisible is true only while the button and all its ancestors are shown, so this reads the
    // real state only while the details panel is up.
    QList<bool> revealShown() {
        QList<bool> out;
        for (int i = 0; i < 4; ++i)
            out.append(reveal(i)->isVisible());
        return out;
    }
    // Sent to the main window itself; the shortcut fires only because the constructor made that
    // window active.
    void ctrlH() { QTest::keyClick(window.get(), Qt::Key_H, Qt::ControlModifier); }
    // Each body is appended to the modal port's callbacks before the click, in the order the
    // dialogs are expected to open, so a chain of dialogs gets one body each; the list is taken by
    // value and its bodies are moved out.
    void run(QLatin1StringView buttonName, QList<std::function<void(QDialog&)>> bodies) {
        for (auto& b : bodies)
            site.ports.modal.callbacks.append(std::move(b));
        QTest::mouseClick(window->button(buttonName), Qt::LeftButton);
    }
};

// Casts the dialog a modal callback received; when another screen opened instead, qFatal names it
// by object name rather than letting the test dereference a null pointer.
template <typename T> T& as(QDialog& d) {
    auto* t = qobject_cast<T*>(&d);
    if (!t)
        qFatal("unexpected screen %s", qPrintable(d.objectName()));
    return *t;
}

// Copies the four marks into a QList so QCOMPARE can print both sides when they differ.
QList<bool> list(const SecretFields& s) {
    return {s[0], s[1], s[2], s[3]};
}

// Same reading as Main::masked, but over the entry editor's four boxes.
QList<bool> maskedIn(EntryEditor& ed) {
    QList<bool> out;
    for (int i = 0; i < 4; ++i)
        out.append(ed.field(i)->echoMode() == QLineEdit::Password);
    return out;
}

// Adds a user-defined SERVERS category with no secret marks and one entry in it, so every field of
// MAIL SERVER is expected unmasked unless a test marks some.
void addServers(test::GuiSite& site) {
    categories::AddCategory(site.st().store, QStringLiteral("SERVERS"));
    site.add({QStringLiteral("Mail Server"),
              QStringLiteral("SERVERS"),
              {QStringLiteral("mail01"), QStringLiteral("root"), QStringLiteral("T0ps3cret"),
               QStringLiteral("22")},
              QStringLiteral("Rack 4.")});
}

// Opens the site's data database directly and drops CatSecret, so the window starts from a file
// without that table; the data rows expect the same masks for presets either way.
void dropSecretTable(test::GuiSite& site) {
    store::Database db(site.engine, store::joinPath(site.folder(), store::DataDbFile));
    db.execute(QStringLiteral("DROP TABLE CatSecret"));
    db.close();
}

} // namespace

class MaskedFieldsTest : public QObject {
    Q_OBJECT

private slots:
    // Each category's secret fields show dots with a reveal button; the others their text and no button.
    void detailsMaskTheCategorysSecretFields_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("oldFile");
        QTest::addColumn<QList<bool>>("expected");
        // Every case runs twice, once with the table and once without, giving rows named like "old
        // file, web site".
        for (const bool old : {false, true}) {
            const char* file = old ? "old file" : "new file";
            QTest::addRow("%s, web site", file)
                << "BANK LOGIN" << old << QList<bool>{false, false, true, false};
            QTest::addRow("%s, equipment", file)
                << "BOILER CONTROLLER" << old << QList<bool>{false, false, true, false};
            QTest::addRow("%s, credit card", file)
                << "OWNER'S PIN" << old << QList<bool>{false, false, false, true};
            QTest::addRow("%s, user-defined", file)
                << "MAIL SERVER" << old << QList<bool>{false, false, false, false};
        }
    }
    void detailsMaskTheCategorysSecretFields() {
        QFETCH(QString, item);
        QFETCH(bool, oldFile);
        QFETCH(QList<bool>, expected);
        // oldFile is captured by value because prepare can run after this frame's data has moved
        // on.
        Main m([oldFile](test::GuiSite& site) {
            addServers(site);
            if (oldFile)
                dropSecretTable(site);
        });
        m.select(item);
        QCOMPARE(m.masked(), expected);
        QCOMPARE(m.revealShown(), expected);
        for (int i = 0; i < 4; ++i) {
            QLineEdit* box = m.details().field(i);
            // The box holds the value; a masked one shows none of it.
            QVERIFY(!box->text().isEmpty());
            // With Password echo, displayText holds mask characters, so it equals text only for an
            // unmasked box; a non-empty value that still compares equal would mean the secret is
            // visible.
            QCOMPARE(box->displayText() == box->text(), !expected[i]);
        }
        // No message box may appear, not even when the CatSecret table is missing.
        QVERIFY(m.site.ports.messageBox.shown.isEmpty());
    }

    // A reveal button shows its field and masks it again; the next entry starts masked.
    void revealButtonTogglesItsField() {
        Main m;
        m.select(QStringLiteral("BANK LOGIN"));
        QAction* button = m.reveal(2);
        // The tooltip tells the two states apart: RevealTip while masked, MaskTip once revealed.
        QCOMPARE(button->toolTip(), MaskedFields::RevealTip);
        button->trigger();
        QCOMPARE(m.masked(), (QList<bool>{false, false, false, false}));
        QCOMPARE(m.details().field(2)->displayText(), QStringLiteral("s3cret"));
        QCOMPARE(button->toolTip(), MaskedFields::MaskTip);
        QVERIFY(button->isVisible());
        button->trigger();
        QCOMPARE(m.masked(), (QList<bool>{false, false, true, false}));

        // A third trigger leaves field 2 revealed; after selecting another entry and coming back
        // it is masked again, so the revealed state does not survive a change of selection.
        button->trigger();
        m.select(QStringLiteral("BOILER CONTROLLER"));
        QCOMPARE(m.masked(), (QList<bool>{false, false, true, false}));
        m.select(QStringLiteral("BANK LOGIN"));
        QCOMPARE(m.masked(), (QList<bool>{false, false, true, false}));
    }

    // Ctrl+H reveals every secret field while one is masked, else masks them all.
    void ctrlHRevealsAndMasksAll() {
        Main m([](test::GuiSite& site) {
            addServers(site);
            // Six captions and marks on fields 1 and 2, so SERVERS gets two secret fields to
            // exercise the one-revealed, one-masked case.
            categories::SaveCategoryDefinition(site.st().store, QStringLiteral("SERVERS"),
                                               {QStringLiteral("Server"), QStringLiteral("Host"),
                                                QStringLiteral("User"), QStringLiteral("Password"),
                                                QStringLiteral("Port"), QStringLiteral("Notes")},
                                               SecretFields{false, true, true, false});
        });
        m.select(QStringLiteral("MAIL SERVER"));
        const QList<bool> secret{false, true, true, false};
        QCOMPARE(m.masked(), secret);
        m.reveal(1)->trigger(); // one revealed, one still masked
        m.ctrlH();
        QCOMPARE(m.masked(), (QList<bool>{false, false, false, false}));
        // The reveal buttons stay on the secret fields while those fields are revealed.
        QCOMPARE(m.revealShown(), secret);
        m.ctrlH();
        QCOMPARE(m.masked(), secret);
        // From the list too, where the keys usually go.
        m.list()->setFocus();
        QTest::keyClick(m.list(), Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(m.masked(), (QList<bool>{false, false, false, false}));
        // The next entry starts masked.
        m.select(QStringLiteral("MY OWN SECRET"));
        // Although Ctrl+H revealed everything, the newly selected entry comes up with its secret
        // field masked.
        QCOMPARE(m.masked(), (QList<bool>{false, false, true, false}));
    }

    // Locking masks the revealed fields again: they are masked when the window comes back.
    void lockMasksAgain() {
        Main m;
        m.select(QStringLiteral("BANK LOGIN"));
        m.ctrlH();
        QVERIFY(!m.masked()[2]);
        // Clicking n::Command6 hides the details panel; field 2 is checked while the panel is
        // still hidden, so masking happens on the way out, not on the way back.
        QTest::mouseClick(m.window->button(n::Command6), Qt::LeftButton);
        QVERIFY(!m.details().isVisible());
        QVERIFY(m.masked()[2]);
    }

    // The copy pictures copy the value of a masked field, whatever the display mode.
    void copiesCopyTheMaskedValue_data() {
        QTest::addColumn<QString>("mode");
        // Normal mode clicks neither box; the other two click the discreet or hide checkbox before
        // copying.
        QTest::newRow("normal") << "normal";
        QTest::newRow("discreet") << "discreet";
        QTest::newRow("hidden") << "hidden";
    }
    void copiesCopyTheMaskedValue() {
        QFETCH(QString, mode);
        Main m;
        m.select(QStringLiteral("BANK LOGIN"));
        if (mode == QStringLiteral("discreet"))
            QTest::mouseClick(&m.window->discreetBox(), Qt::LeftButton);
        if (mode == QStringLiteral("hidden"))
            QTest::mouseClick(&m.window->hideBox(), Qt::LeftButton);
        QVERIFY(m.masked()[2]);
        // The copy picture of field 2 puts the real value on the clipboard port, marked as secret,
        // although the box shows dots.
        QTest::mouseClick(m.details().copyPicture(2), Qt::LeftButton);
        QCOMPARE(m.site.ports.clipboard.text(), QStringLiteral("s3cret"));
        QVERIFY(m.site.ports.clipboard.secret());
        // Ctrl+C copies the password as well.
        m.site.ports.clipboard.setText(QString());
        m.list()->setFocus();
        QTest::keyClick(m.list(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(m.site.ports.clipboard.text(), QStringLiteral("s3cret"));
    }

    // The display modes colour the dots as any text, and masking leaves the modes alone.
    void displayModesApplyOnTop() {
        Main m;
        m.select(QStringLiteral("BANK LOGIN"));
        QLineEdit* password = m.details().field(2);
        QTest::mouseClick(&m.window->hideBox(), Qt::LeftButton);
        // Hide mode sets the Text palette role, which also colours the mask dots.
        QCOMPARE(password->palette().color(QPalette::Text), entries::DetailsPanel::HiddenColour);
        QVERIFY(m.masked()[2]);
        // Revealed, the field is still hidden: the mode decides the colour.
        m.ctrlH();
        QVERIFY(!m.masked()[2]);
        // Revealing changes the echo mode only; the colour still comes from hide mode.
        QCOMPARE(password->palette().color(QPalette::Text), entries::DetailsPanel::HiddenColour);
        QTest::mouseClick(&m.window->discreetBox(), Qt::LeftButton);
        QCOMPARE(password->palette().color(QPalette::Text), entries::DetailsPanel::DiscreetColour);
        QVERIFY(!m.masked()[2]);
        // Selecting another entry masks its password again and keeps the discreet colour set
        // before.
        m.select(QStringLiteral("BOILER CONTROLLER"));
        QVERIFY(m.masked()[2]);
        QCOMPARE(m.details().field(2)->palette().color(QPalette::Text),
                 entries::DetailsPanel::DiscreetColour);
    }

    // The entry editor masks the same fields, with its own reveal button and Ctrl+H; it saves the values.
    void editorMasksTheSameFields() {
        Main m;
        m.select(QStringLiteral("BANK LOGIN"));
        bool ran = false;
        // n::Command11 opens the entry editor modally and this body runs inside it; a failing
        // QVERIFY or QCOMPARE only returns from the lambda, so ran stays false and the check after
        // the click fails instead.
        m.run(n::Command11, {[&](QDialog& d) {
                  auto& ed = as<EntryEditor>(d);
                  QVERIFY(QTest::qWaitForWindowActive(&ed));
                  QCOMPARE(maskedIn(ed), (QList<bool>{false, false, true, false}));
                  QCOMPARE(ed.field(2)->text(), QStringLiteral("s3cret"));
                  QAction* reveal = test::child<QAction>(ed, e::Reveal[2]);
                  QVERIFY(reveal->isVisible());
                  QVERIFY(!test::child<QAction>(ed, e::Reveal[0])->isVisible());
                  reveal->trigger();
                  QCOMPARE(maskedIn(ed), (QList<bool>{false, false, false, false}));
                  reveal->trigger();
                  // Ctrl+H from a field (where a line box would take it as a backspace) and from the notes.
                  ed.field(2)->setFocus();
                  QTest::keyClick(ed.field(2), Qt::Key_H, Qt::ControlModifier);
                  QCOMPARE(maskedIn(ed), (QList<bool>{false, false, false, false}));
                  QCOMPARE(ed.field(2)->text(), QStringLiteral("s3cret"));
                  ed.notes()->setFocus();
                  QTest::keyClick(ed.notes(), Qt::Key_H, Qt::ControlModifier);
                  QCOMPARE(maskedIn(ed), (QList<bool>{false, false, true, false}));

                  // Another category masks its own fields.
                  ed.categoryChoice()->setCurrentIndex(
                      ed.categoryChoice()->findText(QStringLiteral("CREDIT CARD")));
                  // Changing the category re-masks at once: CREDIT CARD marks field 3, WEB SITE
                  // field 2.
                  QCOMPARE(maskedIn(ed), (QList<bool>{false, false, false, true}));
                  ed.categoryChoice()->setCurrentIndex(
                      ed.categoryChoice()->findText(QStringLiteral("WEB SITE")));
                  QCOMPARE(maskedIn(ed), (QList<bool>{false, false, true, false}));

                  // Typed into while masked, the value is saved as typed.
                  ed.field(2)->setFocus();
                  // Selecting all makes the typed text replace s3cret instead of being inserted
                  // into it.
                  ed.field(2)->selectAll();
                  QTest::keyClicks(ed.field(2), QStringLiteral("n3w'pass"));
                  QCOMPARE(ed.field(2)->text(), QStringLiteral("n3w'pass"));
                  // e::Command21 closes the editor, and the saved value must be the typed one
                  // although the box showed only dots.
                  QTest::mouseClick(test::child<QPushButton>(ed, e::Command21), Qt::LeftButton);
                  ran = true;
              }});
        QVERIFY(ran);
        // Selecting again refreshes the panel from the stored entry; the new password is there and
        // still masked.
        m.select(QStringLiteral("BANK LOGIN"));
        QCOMPARE(m.details().value(2), QStringLiteral("n3w'pass"));
        QVERIFY(m.masked()[2]);
    }

    // The category editor shows the marks, changes them only while editing, and saves them with the
    // captions; the details view follows.
    void categoryEditorSavesTheMarks() {
        Main m([](test::GuiSite& site) { addServers(site); });
        m.select(QStringLiteral("MAIL SERVER"));
        QCOMPARE(m.masked(), (QList<bool>{false, false, false, false}));
        // Two dialogs open in turn: n::Command10 opens the first, whose e::Command6 button opens
        // the category editor, and the second body hands that editor to body; capturing body by
        // reference is enough because run returns only after both dialogs close.
        const auto openEditor = [&](const std::function<void(CategoryEditor&)>& body) {
            m.run(n::Command10, {[&](QDialog& d) {
                                     QTest::mouseClick(test::child<QPushButton>(d, e::Command6),
                                                       Qt::LeftButton);
                                 },
                                 [&](QDialog& d) { body(as<CategoryEditor>(d)); }});
        };
        openEditor([&](CategoryEditor& editor) {
            editor.select(QStringLiteral("WEB SITE"));
            QCOMPARE(editor.secret(2)->text(), QStringLiteral("Secret"));
            QCOMPARE((QList<bool>{editor.secret(0)->isChecked(), editor.secret(1)->isChecked(),
                                  editor.secret(2)->isChecked(), editor.secret(3)->isChecked()}),
                     (QList<bool>{false, false, true, false}));
            // A preset's marks show but stay disabled until editing starts with ce::Command11.
            QVERIFY(!editor.secret(2)->isEnabled());

            editor.select(QStringLiteral("SERVERS"));
            QVERIFY(!editor.secret(2)->isChecked());
            QTest::mouseClick(test::child<QPushButton>(editor, ce::Command11), Qt::LeftButton);
            QVERIFY(editor.secret(2)->isEnabled());
            editor.secret(2)->setChecked(true);
            editor.secret(3)->setChecked(true);
            // Cancel reads the stored marks back.
            QTest::mouseClick(test::child<QPushButton>(editor, ce::Command1), Qt::LeftButton);
            QVERIFY(!editor.secret(2)->isChecked());
            QVERIFY(!editor.secret(2)->isEnabled());

            QTest::mouseClick(test::child<QPushButton>(editor, ce::Command11), Qt::LeftButton);
            editor.secret(2)->setChecked(true);
            // Only field 2 is marked when ce::Command21 saves, because the mark on field 3 was set
            // before the cancel and not again.
            QTest::mouseClick(test::child<QPushButton>(editor, ce::Command21), Qt::LeftButton);
            QVERIFY(!editor.editing());
            QVERIFY(editor.secret(2)->isChecked());
        });
        // Starts all false; ReadCategoryDefinition fills the marks through the pointer and the
        // captions through the optional, and its bool result must be true.
        SecretFields stored{};
        std::optional<categories::CaptionSet> captions;
        QVERIFY(categories::ReadCategoryDefinition(m.site.st().store, QStringLiteral("SERVERS"), captions,
                                                   &stored));
        QCOMPARE(list(stored), (QList<bool>{false, false, true, false}));

        // Opened again, the editor shows what was saved; a preset's marks can be taken away.
        bool savedAgain = false;
        // A second run through both dialogs: SERVERS shows the saved mark, and WEB SITE's preset
        // mark on field 2 is cleared and saved.
        openEditor([&](CategoryEditor& editor) {
            editor.select(QStringLiteral("SERVERS"));
            QVERIFY(editor.secret(2)->isChecked());
            editor.select(QStringLiteral("WEB SITE"));
            QTest::mouseClick(test::child<QPushButton>(editor, ce::Command11), Qt::LeftButton);
            editor.secret(2)->setChecked(false);
            QTest::mouseClick(test::child<QPushButton>(editor, ce::Command21), Qt::LeftButton);
            // The result is kept in a flag because a failed check inside the lambda would only
            // leave the lambda, not the test.
            savedAgain = !editor.editing() && !editor.secret(2)->isChecked();
        });
        QVERIFY(savedAgain);
        // The panel shows the marks from the next display on.
        m.select(QStringLiteral("BOILER CONTROLLER"));
        m.select(QStringLiteral("MAIL SERVER"));
        QCOMPARE(m.masked(), (QList<bool>{false, false, true, false}));
        m.select(QStringLiteral("BANK LOGIN"));
        // BANK LOGIN belongs to WEB SITE, whose only mark was just removed, so none of its fields
        // is masked now.
        QCOMPARE(m.masked(), (QList<bool>{false, false, false, false}));
        QCOMPARE(m.masked(), (QList<bool>{false, false, false, false}));
    }
};

QTEST_MAIN(MaskedFieldsTest)
#include "tst_maskedfields.moc"
