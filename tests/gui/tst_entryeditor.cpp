/*
 * Drives the entry editor dialog through the main window of a prepared site and checks what it
 * shows, what it refuses and what it stores. The Main helper queues a callback on the scripted
 * modal runner, so that clicking an add or edit button hands the opened EntryEditor to the slot's
 * body; afterwards it reads rows back from the store by the text the list shows. Scripted
 * message-box answers must be queued before the click that leads to a question, and the shown
 * messages are checked once the dialog has closed. Each slot builds its own Main, so no state
 * carries over from one slot to the next.
 */
#include "GuiSite.h"
#include "addin/MainWindow.h"
#include "addin/StartupSequence.h"
#include "entries/MainWindowNames.h"
#include "entries/gui/DetailsPanel.h"
#include "entries/gui/EntryEditor.h"
#include "entries/gui/EntryListPanel.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace vk;
using namespace vk::addin;
using entries::EntryEditor;

namespace e = entries::names::frmEntry;
namespace m = entries::names::frmMain;

namespace {

using platform::Answer;

// The main window of a site with the usual entries, after start-up, shown.
struct Main : test::MainOnSite {
    // prepare runs against the site before the window is built, so entries it adds are already
    // listed when a slot selects them.
    explicit Main(const std::function<void(test::GuiSite&)>& prepare = {}) : MainOnSite(prepare, true) {}
    // Collects only the message texts, in the order the scripted message box recorded them, so
    // that a whole sequence can be compared in one QCOMPARE.
    QStringList shownTexts() const {
        QStringList out;
        for (const auto& s : site.ports.messageBox.shown)
            out.append(s.text);
        return out;
    }
    // Opens the editor with the button of that name and runs body against it; returns the dialog's result.
    int open(QLatin1StringView buttonName, std::function<void(EntryEditor&)> body) {
        // Stays -1 when no editor runs, for example when the edit button finds its entry gone and
        // opens nothing.
        int result = -1;
        // The callback captures by reference; this holds because the modal runner calls it while
        // the click below is still in progress, and result is read only after the click returns.
        site.ports.modal.callbacks.append([&](QDialog& d) {
            auto* editor = qobject_cast<EntryEditor*>(&d);
            // A failing QVERIFY inside the lambda returns from the lambda only; QtTest still
            // records the failure against the running slot.
            QVERIFY(editor);
            body(*editor);
            // Read after body, so that a save or close triggered inside the body decides the
            // value; a body that leaves without an accepting save yields Rejected.
            result = d.result();
        });
        QTest::mouseClick(window->button(buttonName), Qt::LeftButton);
        return result;
    }
    // Finds the list row whose shown text matches exactly, then rereads that entry from the store.
    // Returns nullopt when no row shows that text, and an empty optional when the read fills
    // nothing.
    std::optional<entries::EditableEntry> stored(const QString& shown) {
        auto* list = window->listPanel().list();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == shown) {
                std::optional<entries::EditableEntry> entry;
                // The list keeps each entry's store key in Qt::UserRole as a 64-bit number. The
                // read's own return value is ignored, so only the optional tells whether an entry
                // was read.
                entries::ReadEntryForEdit(site.st().store, list->item(i)->data(Qt::UserRole).toLongLong(),
                                          entry);
                return entry;
            }
        return std::nullopt;
    }
};

void chooseCategory(EntryEditor& ed, const QString& name) {
    // findText is an exact, case-sensitive match; -1 means the category is not offered, and the
    // check then names the category it missed.
    const int index = ed.categoryChoice()->findText(name);
    QVERIFY2(index >= 0, qPrintable(name));
    // Changing the current index is what the editor reacts to: captions, field widths and the
    // equipment buttons follow it.
    ed.categoryChoice()->setCurrentIndex(index);
}

void click(EntryEditor& ed, QLatin1StringView name) {
    // Uses a real mouse click, so the button's clicked signal runs the same path a user would
    // trigger.
    QTest::mouseClick(test::child<QPushButton>(ed, name), Qt::LeftButton);
}

QRadioButton* option(EntryEditor& ed, QLatin1StringView name) {
    return test::child<QRadioButton>(ed, name);
}

} // namespace

class EntryEditorTest : public QObject {
    Q_OBJECT

private slots:
    void addModeOpensEmptyWithControls() {
        Main w;
        w.open(m::Command10, [&](EntryEditor& ed) {
            // Add mode: the dialog is named frmEntry, no category is chosen (index -1), and the
            // description has no caption until a category is picked.
            QCOMPARE(ed.objectName(), QStringLiteral("frmEntry"));
            QCOMPARE(ed.windowTitle(), QStringLiteral("Add Entry"));
            QCOMPARE(ed.categoryChoice()->currentIndex(), -1);
            QVERIFY(ed.categoryChoice()->findText(QStringLiteral("EQUIPMENT")) >= 0);
            QVERIFY(ed.descriptionCaption()->text().isEmpty());
            // Option1 is checked by default; the equipment tests below show that Option2 is the
            // non-public choice.
            QVERIFY(option(ed, e::Option1)->isChecked());
            QVERIFY(test::child<QLabel>(ed, e::Picture10)->isVisible());
            QVERIFY(!test::child<QLabel>(ed, e::Picture9)->isVisible());
            QCOMPARE(test::child<QWidget>(ed, e::Command21)->toolTip(), QStringLiteral("Save entry."));
            QCOMPARE(test::child<QWidget>(ed, e::Command2)->toolTip(), QStringLiteral("Close entry form."));
            QCOMPARE(ed.categoryChoice()->toolTip(), QStringLiteral("Category selection."));
            // The Command49 button stays hidden until EQUIPMENT is chosen, and it hides again when
            // the category changes to HOME.
            QVERIFY(!test::child<QWidget>(ed, e::Command49)->isVisible());

            chooseCategory(ed, QStringLiteral("EQUIPMENT"));
            QVERIFY(!ed.descriptionCaption()->text().isEmpty());
            // The caption ends in ':', and the description box copies the whole caption as its
            // tooltip.
            QVERIFY(ed.descriptionCaption()->text().endsWith(QLatin1Char(':')));
            QCOMPARE(ed.description()->toolTip(), ed.descriptionCaption()->text());
            QVERIFY(test::child<QWidget>(ed, e::Command49)->isVisible());
            QVERIFY(test::child<QWidget>(ed, e::Command1)->isVisible());
            // With EQUIPMENT chosen, the first field is narrower than the second; switching to
            // HOME makes both widths equal again.
            QVERIFY(ed.field(0)->width() < ed.field(1)->width());
            chooseCategory(ed, QStringLiteral("HOME"));
            QVERIFY(!test::child<QWidget>(ed, e::Command49)->isVisible());
            QCOMPARE(ed.field(0)->width(), ed.field(1)->width());
        });
        // Exactly one modal dialog ran, recorded by its object name.
        QCOMPARE(w.site.ports.modal.ran, QStringList{QStringLiteral("frmEntry")});
    }

    void validationRefusesTheSave_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        // A null category skips choosing one, so the category check fires first. The second row
        // shows that a description made only of spaces counts as blank.
        QTest::newRow("no category") << QString() << "Something"
                                     << "You must select a category before saving."
                                     << "Missing Selection";
        QTest::newRow("blank description") << "HOME"
                                           << "   "
                                           << "You must enter a description before saving."
                                           << "Missing Entry";
    }
    void validationRefusesTheSave() {
        QFETCH(QString, category);
        QFETCH(QString, description);
        QFETCH(QString, text);
        QFETCH(QString, title);
        Main w;
        const QStringList before = w.window->listPanel().items();
        const int result = w.open(m::Command10, [&](EntryEditor& ed) {
            if (!category.isEmpty())
                chooseCategory(ed, category);
            ed.description()->setText(description);
            click(ed, e::Command21);
            // A refused save leaves the editor open with the typed description unchanged, so the
            // user can correct it.
            QCOMPARE(ed.description()->text(), description);
        });
        // The refusal shows exactly one error message with the row's text and title, the dialog
        // ends Rejected, and the main list is unchanged.
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(w.site.ports.messageBox.shown.size(), 1);
        QCOMPARE(w.site.ports.messageBox.shown[0].text, text);
        QCOMPARE(w.site.ports.messageBox.shown[0].title, title);
        QCOMPARE(w.site.ports.messageBox.shown[0].icon, platform::Icon::Error);
        QCOMPARE(w.window->listPanel().items(), before);
    }

    void equipmentMustBePublic_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no keeps the editor") << false;
        QTest::newRow("yes saves it public") << true;
    }
    void equipmentMustBePublic() {
        QFETCH(bool, yes);
        Main w;
        // Answers are consumed in order: the first answers the Yes/No question about public
        // availability, and Ok is there for a further message if the save goes ahead.
        w.site.ports.messageBox.answers = {yes ? Answer::Yes : Answer::No, Answer::Ok};
        const int result = w.open(m::Command10, [&](EntryEditor& ed) {
            chooseCategory(ed, QStringLiteral("EQUIPMENT"));
            ed.description()->setText(QStringLiteral("Pump 7"));
            // Option2 is a non-public choice, and combined with EQUIPMENT it makes the save ask
            // first.
            option(ed, e::Option2)->setChecked(true);
            click(ed, e::Command21);
            // Answering No keeps the editor open with the user's choice untouched.
            if (!yes)
                QVERIFY(option(ed, e::Option2)->isChecked());
        });
        const auto& shown = w.site.ports.messageBox.shown;
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown[0].text,
                 QStringLiteral("Equipment Items can only be PUBLIC items.\r\nWould you like to "
                                "continue saving this entry as a PUBLIC item?"));
        QCOMPARE(shown[0].title, QStringLiteral("Confirm"));
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
        QCOMPARE(result, int(yes ? QDialog::Accepted : QDialog::Rejected));
        // The list shows descriptions upper-cased, so "Pump 7" is looked up as "PUMP 7"; it exists
        // only when the answer was Yes.
        const auto saved = w.stored(QStringLiteral("PUMP 7"));
        QCOMPARE(saved.has_value(), yes);
        if (yes)
            QCOMPARE(saved->availability, QStringLiteral("0"));
    }

    void duplicateDescriptionIsRefused_data() {
        QTest::addColumn<QString>("description");
        // Matching ignores letter case and surrounding spaces. It also covers private entries of
        // other accounts that this account cannot see in its list.
        QTest::newRow("public entry, other case") << "bank login";
        QTest::newRow("another account's private entry") << "  Admin Only ";
    }
    void duplicateDescriptionIsRefused() {
        QFETCH(QString, description);
        Main w;
        const QStringList before = w.window->listPanel().items();
        QString caption;
        const int result = w.open(m::Command10, [&](EntryEditor& ed) {
            chooseCategory(ed, QStringLiteral("HOME"));
            caption = ed.descriptionCaption()->text();
            ed.description()->setText(description);
            click(ed, e::Command21);
            // Picture7 becomes visible next to the refused description.
            QVERIFY(test::child<QWidget>(ed, e::Picture7)->isVisible());
            QCOMPARE(ed.description()->text(), description);
        });
        QCOMPARE(result, int(QDialog::Rejected));
        // Drops the trailing ':' so the caption can be spliced into the message. A caption "X:"
        // gives "This X value is already being used.\r\nPlease enter a new X."
        caption.chop(1);
        QCOMPARE(w.shownTexts(),
                 QStringList{QStringLiteral("This ") + caption +
                             QStringLiteral(" value is already being used.\r\nPlease enter a new ") +
                             caption + QStringLiteral(".")});
        QCOMPARE(w.site.ports.messageBox.shown[0].title, QStringLiteral("Duplicate Identity"));
        QCOMPARE(w.window->listPanel().items(), before);
    }

    void failingDuplicateTestShowsOnlyItsError() {
        Main w;
        w.site.st().store.retryLimit = 0;
        w.open(m::Command10, [&](EntryEditor& ed) {
            chooseCategory(ed, QStringLiteral("HOME"));
            ed.description()->setText(QStringLiteral("New One"));
            // The insert's own read of the rows fails: the duplicate test's query.
            w.site.failNth(1, {QStringLiteral("query")});
            click(ed, e::Command21);
            w.site.failNth(0);
        });
        const QStringList texts = w.shownTexts();
        QVERIFY(!texts.isEmpty());
        // Whatever errors appear, none of them may claim a duplicate: a duplicate test whose query
        // failed proves nothing about duplicates.
        for (const QString& t : texts)
            QVERIFY2(!t.contains(QStringLiteral("already being used")), qPrintable(t));
        // Nothing was inserted, since the list never shows the new description upper-cased.
        QVERIFY(!w.window->listPanel().items().contains(QStringLiteral("NEW ONE")));
    }

    void savedEntryIsListedAndChosen_data() {
        QTest::addColumn<bool>("bypass");
        QTest::newRow("confirmed") << false;
        QTest::newRow("bypass") << true;
    }
    void savedEntryIsListedAndChosen() {
        QFETCH(bool, bypass);
        Main w;
        // bypassConfirm suppresses the success message, so with it set no message box appears at
        // all.
        w.site.st().bypassConfirm = bypass;
        const int result = w.open(m::Command10, [&](EntryEditor& ed) {
            chooseCategory(ed, QStringLiteral("CREDIT CARD"));
            // The apostrophes in the description and in the first field check that quoted text is
            // stored exactly as typed.
            ed.description()->setText(QStringLiteral("Joe's Card"));
            ed.field(0)->setText(QStringLiteral("Joe's bank"));
            click(ed, e::Command21);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        if (bypass) {
            QVERIFY(w.site.ports.messageBox.shown.isEmpty());
        } else {
            QCOMPARE(w.shownTexts(), QStringList{QStringLiteral("Entry successfully saved.")});
            QCOMPARE(w.site.ports.messageBox.shown[0].title, QStringLiteral("Success"));
        }
        // After a save, the main list selects the new entry and the details header shows it, both
        // in upper case.
        QCOMPARE(w.window->listPanel().currentText(), QStringLiteral("JOE'S CARD"));
        QCOMPARE(w.window->details().header()->text(), QStringLiteral("JOE'S CARD"));
        const auto saved = w.stored(QStringLiteral("JOE'S CARD"));
        QVERIFY(saved);
        // The store keeps the description in its original case; only the list and header
        // upper-case it.
        QCOMPARE(saved->description, QStringLiteral("Joe's Card"));
        QCOMPARE(saved->fields[0], QStringLiteral("Joe's bank"));
    }

    void quickFillTypesAtTheCaret_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        // Every quick fill types "--" and then a value. Alt+1 types the account with a time stamp,
        // Alt+2 the account, Alt+3 the stamp, and Alt+4 to Alt+6 the user items set in the slot.
        QTest::newRow("Alt+1") << 1 << "--jsmith, 03/14/2015 02:05:09 pm";
        QTest::newRow("Alt+2") << 2 << "--jsmith";
        QTest::newRow("Alt+3") << 3 << "--03/14/2015 02:05:09 pm";
        QTest::newRow("Alt+4") << 4 << "--A-17";
        QTest::newRow("Alt+5") << 5 << "--js@example.org";
        // Angle brackets, ampersand and quotes are typed as plain characters.
        QTest::newRow("Alt+6") << 6 << "--<Clerk> & \"Co\"";
    }
    void quickFillTypesAtTheCaret() {
        QFETCH(int, key);
        QFETCH(QString, typed);
        Main w;
        auto& user = w.site.st().console.user;
        // The slots map as follows: item[1] feeds Alt+4, item[16] feeds Alt+5 and item[3] feeds
        // Alt+6, which gives the typed values in the data rows.
        user.item[1] = QStringLiteral("A-17");
        user.item[16] = QStringLiteral("js@example.org");
        user.item[3] = QStringLiteral("<Clerk> & \"Co\"");
        w.open(m::Command10, [&](EntryEditor& ed) {
            // Key events reach the focused widget only once the dialog is the active window.
            QVERIFY(QTest::qWaitForWindowActive(&ed));
            ed.notes()->setFocus();
            // The key clicks the quick-fill button, which acts when its click animation ends.
            QTest::keyClick(ed.notes(), Qt::Key(Qt::Key_0 + key), Qt::AltModifier);
            // QTRY_COMPARE keeps the event loop running until the text appears, because the fill
            // waits for the button's animation.
            QTRY_COMPARE(ed.notes()->toPlainText(), typed);
            // Focus returns to the notes after the button has acted.
            QVERIFY(ed.notes()->hasFocus());
            // At the caret, replacing the selection.
            ed.notes()->setPlainText(QStringLiteral("ab XX cd"));
            QTextCursor c = ed.notes()->textCursor();
            // Selects positions 3 to 5, the "XX" in "ab XX cd".
            c.setPosition(3);
            c.setPosition(5, QTextCursor::KeepAnchor);
            ed.notes()->setTextCursor(c);
            // Calling quickFill directly skips the key and the animation, so the text is in place
            // at once and a plain QCOMPARE suffices.
            ed.quickFill(key);
            // The selection is replaced in place: "ab XX cd" becomes "ab " + typed + " cd".
            QCOMPARE(ed.notes()->toPlainText(), QStringLiteral("ab ") + typed + QStringLiteral(" cd"));
        });
    }

    void editKeepsWhatWasNotTouched() {
        // Sixty characters is longer than FieldLimit, because typing 55 characters elsewhere stops
        // at that limit.
        const QString longValue(60, QLatin1Char('x'));
        Main w([&](test::GuiSite& site) {
            // The entry is added in the order description, category, four fields and notes. Its
            // leading and trailing spaces and the notes' line break must survive a save that
            // changes nothing.
            site.add({QStringLiteral("  Vault Door "),
                      QStringLiteral("HOME"),
                      {QStringLiteral("front"), QStringLiteral(" user"), QStringLiteral("  pass word  "),
                       longValue},
                      QStringLiteral("  line one\nline two  ")});
        });
        w.select(QStringLiteral("VAULT DOOR"));
        const auto before = w.stored(QStringLiteral("VAULT DOOR"));
        QVERIFY(before);
        const int result = w.open(m::Command11, [&](EntryEditor& ed) {
            QCOMPARE(ed.windowTitle(), QStringLiteral("Edit Entry"));
            QCOMPARE(ed.categoryChoice()->currentText(), QStringLiteral("HOME"));
            QCOMPARE(ed.description()->text(), QStringLiteral("  Vault Door "));
            QCOMPARE(ed.field(2)->text(), QStringLiteral("  pass word  "));
            // The editor shows a stored value longer than FieldLimit whole, without truncating it.
            QCOMPARE(ed.field(3)->text(), longValue);
            click(ed, e::Command21);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(w.shownTexts(), QStringList{QStringLiteral("Entry updated saved.")});
        const auto after = w.stored(QStringLiteral("VAULT DOOR"));
        QVERIFY(after);
        // Saving without edits leaves the description, fields and notes exactly as they were:
        // nothing is trimmed or cut.
        QCOMPARE(after->description, before->description);
        QCOMPARE(after->fields, before->fields);
        QCOMPARE(after->notes, before->notes);
        QCOMPARE(w.window->listPanel().currentText(), QStringLiteral("VAULT DOOR"));
    }

    void editChangingOnlyLetterCaseSkipsTheTest() {
        Main w;
        w.select(QStringLiteral("BANK LOGIN"));
        w.open(m::Command11, [&](EntryEditor& ed) {
            // A change of letter case only still matches the entry's own description. The
            // duplicate test must not refuse it, and the new case is stored.
            ed.description()->setText(QStringLiteral("BANK login"));
            click(ed, e::Command21);
        });
        QCOMPARE(w.shownTexts(), QStringList{QStringLiteral("Entry updated saved.")});
        QCOMPARE(w.stored(QStringLiteral("BANK LOGIN"))->description, QStringLiteral("BANK login"));
    }

    void updateOfADeletedRowKeepsTheEditorOpen() {
        Main w;
        w.site.st().store.retryLimit = 0;
        w.select(QStringLiteral("BANK LOGIN"));
        // The store key is read while the entry is still selected and before it is deleted.
        const qint64 key = *w.window->listPanel().currentKey();
        const int result = w.open(m::Command11, [&](EntryEditor& ed) {
            ed.field(0)->setText(QStringLiteral("changed"));
            // Another workstation deletes the entry meanwhile.
            QVERIFY(entries::DeleteEntry(w.site.st().store, key));
            click(ed, e::Command21);
            // The refused update marks the editor with Picture7 and keeps the typed change, so
            // nothing the user typed is lost.
            QVERIFY(test::child<QWidget>(ed, e::Picture7)->isVisible());
            QCOMPARE(ed.field(0)->text(), QStringLiteral("changed"));
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!w.shownTexts().contains(QStringLiteral("Entry updated saved.")));
        // Only the Entry Changed message is shown, no success message, and the main list drops the
        // deleted entry.
        QCOMPARE(w.site.ports.messageBox.shown.size(), 1);
        QCOMPARE(w.site.ports.messageBox.shown[0].title, QStringLiteral("Entry Changed"));
        QVERIFY(
            w.site.ports.messageBox.shown[0].text.contains(QStringLiteral("deleted on another workstation")));
        QVERIFY(!w.window->listPanel().items().contains(QStringLiteral("BANK LOGIN")));
    }

    // An editor opened before another account changed the entry does not overwrite that change: it asks,
    // naming who changed it and when. Reloading is the default and keeps the typed values in view; keeping
    // the typed values makes the next save a deliberate overwrite.
    void staleEditorAsksBeforeOverwriting_data() {
        QTest::addColumn<QList<Answer>>("answers");
        // With no queued answer the question takes its default, which is reload; No keeps the
        // typed values.
        QTest::newRow("default: reload") << QList<Answer>{};
        QTest::newRow("keep editing, save again") << QList<Answer>{Answer::No};
    }
    void staleEditorAsksBeforeOverwriting() {
        QFETCH(QList<Answer>, answers);
        Main w;
        w.select(QStringLiteral("BANK LOGIN"));
        const qint64 key = *w.window->listPanel().currentKey();
        // A fixed time for the other account's save makes the date in the question predictable.
        const QDateTime adminTime(QDate(2016, 7, 1), QTime(0, 30));
        // The expected date goes through the same formatting the editor uses, with the console's
        // date format and month order.
        const QString adminDate =
            entries::shownChangeDate(entries::stampOf(adminTime), w.site.st().console.flags.dateFormat(),
                                     w.site.st().console.monthFirst);
        const bool reload = answers.isEmpty();
        w.open(m::Command11, [&](EntryEditor& ed) {
            // ADMIN saves a newer password while this editor is open.
            {
                // item[2] holds the signed-in account name. Swapping it and the clock makes
                // UpdateEntry record another account and time; both are restored before the editor
                // saves.
                auto& user = w.site.st().console.user.item[2];
                const QString signedIn = std::exchange(user, QStringLiteral("ADMIN"));
                const QDateTime now = std::exchange(w.site.ports.clock.at, adminTime);
                entries::EntryValues v;
                v.description = QStringLiteral("Bank Login");
                v.fields = {QStringLiteral("www.bank.example"), QStringLiteral("jsmith"),
                            QStringLiteral("admin's newer"), QStringLiteral("jsmith@bank.example")};
                v.notes = QStringLiteral("Main account.");
                v.category = QStringLiteral("WEB SITE");
                QCOMPARE(entries::UpdateEntry(w.site.st().store, key, v, QStringLiteral("BANK LOGIN")),
                         entries::SaveResult::Saved);
                user = signedIn;
                w.site.ports.clock.at = now;
            }
            ed.field(2)->setText(QStringLiteral("jsmith's older"));
            // The answers are queued only now, so nothing before the save can consume them.
            w.site.ports.messageBox.answers = answers;
            click(ed, e::Command21);

            // The editor stays open after the question, whichever answer is given.
            QVERIFY(ed.isVisible());
            QCOMPARE(w.site.ports.messageBox.shown.size(), 1);
            const test::ShownMessage& asked = w.site.ports.messageBox.shown[0];
            QCOMPARE(asked.title, QStringLiteral("Entry Changed"));
            QCOMPARE(asked.buttons, platform::Buttons::YesNo);
            QVERIFY2(asked.text.startsWith(QStringLiteral("ADMIN changed this entry on ") + adminDate),
                     qPrintable(asked.text));
            // The other account's newer value is still stored: the stale save wrote nothing.
            QCOMPARE(w.stored(QStringLiteral("BANK LOGIN"))->fields[2], QStringLiteral("admin's newer"));

            auto* typed = test::child<QPlainTextEdit>(ed, e::TypedValues);
            if (reload) {
                // Reload puts the stored value into the third field and lists what was typed in
                // TypedValues, labelled by field name, so it can be copied back.
                QCOMPARE(ed.field(2)->text(), QStringLiteral("admin's newer"));
                QVERIFY(typed->isVisible());
                QVERIFY(typed->toPlainText().contains(QStringLiteral("Password: jsmith's older")));
            } else {
                // Keeping the typed values leaves the third field as typed and TypedValues hidden.
                QCOMPARE(ed.field(2)->text(), QStringLiteral("jsmith's older"));
                QVERIFY(!typed->isVisible());
            }
            // Saving now is measured against the version just read: it goes through.
            click(ed, e::Command21);
        });
        // The second save succeeds either way; it stores the reloaded value or the kept typed one.
        QCOMPARE(w.shownTexts().last(), QStringLiteral("Entry updated saved."));
        QCOMPARE(w.stored(QStringLiteral("BANK LOGIN"))->fields[2],
                 reload ? QStringLiteral("admin's newer") : QStringLiteral("jsmith's older"));
    }

    // A category another workstation deleted while the editor was open is refused with a clear message;
    // nothing is stored, and the choice no longer offers the category.
    void savingIntoACategoryDeletedMeanwhile() {
        Main w([](test::GuiSite& site) {
            // The category is inserted straight into the Cats table through a separate connection,
            // which is closed before the window reads the categories.
            store::Database db(site.engine, site.file(store::DataDbFile));
            db.execute(QStringLiteral("Insert into Cats (CatName) values ('OLD STUFF')"));
            db.close();
        });
        w.site.st().store.retryLimit = 1;
        const QStringList before = w.window->listPanel().items();
        w.open(m::Command10, [&](EntryEditor& ed) {
            chooseCategory(ed, QStringLiteral("OLD STUFF"));
            ed.description()->setText(QStringLiteral("Orphan"));
            {
                // A second Engine and Database act as the other workstation, so the delete happens
                // outside the editor's own connection.
                store::Engine otherEngine;
                store::Database other(otherEngine, w.site.file(store::DataDbFile));
                other.execute(QStringLiteral("Delete from Cats where CatName = 'OLD STUFF'"));
                other.close();
            }
            click(ed, e::Command21);
            // The refused save keeps the editor open with the description intact.
            QVERIFY(ed.isVisible());
            QCOMPARE(ed.description()->text(), QStringLiteral("Orphan"));
            // After the refusal, the choice is refreshed: the deleted category is gone and nothing
            // is selected, so the user must pick again.
            QCOMPARE(ed.categoryChoice()->findText(QStringLiteral("OLD STUFF")), -1);
            QCOMPARE(ed.categoryChoice()->currentIndex(), -1);
        });
        QCOMPARE(w.site.ports.messageBox.shown.size(), 1);
        QCOMPARE(w.site.ports.messageBox.shown[0].title, QStringLiteral("VK212 : Update Failed"));
        QVERIFY(w.site.ports.messageBox.shown[0].text.contains(QStringLiteral("OLD STUFF no longer exists")));
        // Nothing was stored; the list is as before.
        QCOMPARE(w.window->listPanel().items(), before);
    }

    // Making another account's public entry private takes it out of every other list: the editor asks
    // first, No being the default.
    void makingAnotherAccountsEntryPrivateAsks_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("saved");
        // The columns are the entry to edit, the queued answers, whether the question appears, and
        // whether the private choice ends up saved. An empty answer list falls to the default No,
        // which saves nothing.
        QTest::newRow("another account's, default") << "SHARED DOOR" << QList<Answer>{} << true << false;
        QTest::newRow("another account's, Yes")
            << "SHARED DOOR" << QList<Answer>{Answer::Yes} << true << true;
        QTest::newRow("own entry") << "BANK LOGIN" << QList<Answer>{} << false << true;
    }
    void makingAnotherAccountsEntryPrivateAsks() {
        QFETCH(QString, item);
        QFETCH(QList<Answer>, answers);
        QFETCH(bool, asked);
        QFETCH(bool, saved);
        Main w([](test::GuiSite& site) {
            // The fifth value false adds the entry as public, and the sixth names another account
            // as its owner.
            site.add({QStringLiteral("Shared Door"),
                      QStringLiteral("HOME"),
                      {},
                      QString(),
                      false,
                      QStringLiteral("mary")});
        });
        // bypassConfirm removes the success message, so the only message that can appear is the
        // question.
        w.site.st().bypassConfirm = true;
        w.select(item);
        w.site.ports.messageBox.answers = answers;
        const int result = w.open(m::Command11, [&](EntryEditor& ed) {
            // Option2 makes the entry private.
            option(ed, e::Option2)->setChecked(true);
            click(ed, e::Command21);
            // When the save is declined, the editor stays open with Option2 still checked.
            if (!saved) {
                QVERIFY(ed.isVisible());
                QVERIFY(option(ed, e::Option2)->isChecked());
            }
        });
        QCOMPARE(result, int(saved ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(w.site.ports.messageBox.shown.size(), asked ? 1 : 0);
        if (asked) {
            const test::ShownMessage& q = w.site.ports.messageBox.shown[0];
            QCOMPARE(q.buttons, platform::Buttons::YesNo);
            // The question names the entry's owner and warns that the entry leaves every other
            // account's list.
            QVERIFY(q.text.contains(QStringLiteral("mary")));
            QVERIFY(q.text.contains(QStringLiteral("disappears from the list of every other account")));
        }
        const auto stored = w.stored(item);
        QVERIFY(stored);
        // The entry stays public unless the private choice was saved.
        QCOMPARE(entries::isPublic(stored->availability), !saved);
    }

    // On a 1366x768 screen at 125 % (1093x614 logical pixels) the editor fits with its title bar; what
    // does not fit scrolls, and Save and Close stay in view.
    void editorFitsTheScreen_data() {
        QTest::addColumn<QSize>("room");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("1366x768 at 125 %") << QSize(1093, 614) << false;
        QTest::newRow("lower still") << QSize(1093, 420) << true;
        QTest::newRow("large") << QSize(1920, 1040) << false;
    }
    void editorFitsTheScreen() {
        QFETCH(QSize, room);
        QFETCH(bool, scrolls);
        // The editor is built directly, without the main window, so screenRoom can be set on its
        // setup.
        test::GuiSite site;
        site.addUsualEntries();
        entries::EditorSetup setup;
        setup.mode = entries::EditorSetup::Mode::Edit;
        // site.add returns the new entry's key, which is then read into setup.entry for edit mode.
        setup.key = site.add({QStringLiteral("Fits"), QStringLiteral("EQUIPMENT"), {}, QString()});
        QVERIFY(entries::ReadEntryForEdit(site.st().store, setup.key, setup.entry));
        setup.screenRoom = room;
        EntryEditor ed(site.st().store, setup, {});
        ed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ed));
        // Lets pending layout and resize events run before any size is measured.
        QCoreApplication::processEvents();
        // Forty pixels stand for the window manager's title bar and borders.
        QVERIFY2(ed.height() + 40 <= room.height(), qPrintable(QString::number(ed.height())));
        QVERIFY(ed.width() <= room.width());
        for (QLatin1StringView name : {e::Command21, e::Command2}) {
            auto* b = test::child<QPushButton>(ed, name);
            QVERIFY(b->isVisible());
            // Save and Close must lie wholly inside the editor's rectangle, so scrolling can never
            // move them out of view.
            QVERIFY(ed.rect().contains(QRect(b->mapTo(&ed, QPoint(0, 0)), b->size())));
        }
        auto* scroll = test::child<QScrollArea>(ed, e::Fields1);
        // The vertical scroll bar appears only when the room is too low, here the 420-pixel row.
        QCOMPARE(scroll->verticalScrollBar()->isVisible(), scrolls);
        // Every box can be brought into view.
        for (QWidget* box : {static_cast<QWidget*>(ed.description()), static_cast<QWidget*>(ed.notes()),
                             test::child<QWidget>(ed, e::Frame1)}) {
            // ensureWidgetVisible must be able to bring each box fully into the viewport, even at
            // the lowest height.
            scroll->ensureWidgetVisible(box);
            const QRect inView(box->mapTo(scroll->viewport(), QPoint(0, 0)), box->size());
            QVERIFY(scroll->viewport()->rect().contains(inView));
        }
    }

    void editOfAVanishedEntryOpensNothing() {
        Main w;
        w.select(QStringLiteral("BANK LOGIN"));
        // The entry is deleted after it was selected, so the edit button finds it gone.
        QVERIFY(entries::DeleteEntry(w.site.st().store, *w.window->listPanel().currentKey()));
        // The callback fails the slot if any editor opens; no modal may run at all.
        w.open(m::Command11, [](EntryEditor&) { QFAIL("the editor opened"); });
        QVERIFY(w.site.ports.modal.ran.isEmpty());
        QVERIFY(!w.window->listPanel().items().contains(QStringLiteral("BANK LOGIN")));
        // The callback was never consumed; clearing it keeps it from being used by any later
        // dialog on this site.
        w.site.ports.modal.callbacks.clear();
    }

    void discreetFollowsTheMainWindow_data() {
        QTest::addColumn<QString>("box");
        // Either main-window box, discreet or hidden, makes the editor open with its discreet box
        // checked.
        QTest::newRow("discreet") << QString(m::Check1);
        QTest::newRow("hidden") << QString(m::Check2);
    }
    void discreetFollowsTheMainWindow() {
        QFETCH(QString, box);
        Main w;
        test::child<QAbstractButton>(*w.window, box)->setChecked(true);
        w.open(m::Command10, [&](EntryEditor& ed) {
            auto* discreet = test::child<QAbstractButton>(ed, e::Check1);
            QVERIFY(discreet->isChecked());
            // Discreet mode paints the third field and the notes in DiscreetColour.
            QCOMPARE(ed.field(2)->palette().color(QPalette::Text), EntryEditor::DiscreetColour);
            QCOMPARE(ed.notes()->palette().color(QPalette::Text), EntryEditor::DiscreetColour);
            discreet->setChecked(false);
            // Unchecking the discreet box turns text back to NormalColour.
            QCOMPARE(ed.description()->palette().color(QPalette::Text), EntryEditor::NormalColour);
        });
    }

    void typingIsLimitedButLongValuesAreNotCut() {
        Main w;
        w.open(m::Command10, [&](EntryEditor& ed) {
            // The cast relies on field returning an EditorLineEdit, which provides setShownText.
            auto* box = static_cast<entries::EditorLineEdit*>(ed.field(1));
            box->setFocus();
            QTest::keyClicks(box, QString(55, QLatin1Char('a')));
            // Typing stops at FieldLimit: of the 55 keys pressed, only FieldLimit characters are
            // kept.
            QCOMPARE(box->text().size(), EntryEditor::FieldLimit);
            // setShownText shows a longer stored value whole, without cutting it to the limit.
            box->setShownText(QString(60, QLatin1Char('b')));
            QCOMPARE(box->text().size(), 60);
            box->setCursorPosition(60);
            QTest::keyClick(box, Qt::Key_C);
            // At 60 characters, more typing adds nothing, but Backspace still shortens the value
            // to 59.
            QCOMPARE(box->text().size(), 60);
            QTest::keyClick(box, Qt::Key_Backspace);
            QCOMPARE(box->text().size(), 59);
        });
    }

    void keysMoveAndSelect() {
        Main w;
        w.open(m::Command10, [&](EntryEditor& ed) {
            QVERIFY(QTest::qWaitForWindowActive(&ed));
            chooseCategory(ed, QStringLiteral("HOME"));
            // Choosing a category moves focus into the description.
            QVERIFY(ed.description()->hasFocus());
            ed.field(0)->setText(QStringLiteral("abc  "));
            QTest::keyClick(ed.description(), Qt::Key_Return);
            QVERIFY(ed.field(0)->hasFocus());
            // Return moves to the next field and selects its text without trailing spaces: "abc  "
            // selects "abc".
            QCOMPARE(ed.field(0)->selectedText(), QStringLiteral("abc"));
            // Enter in fields 0, 1 and 2 steps through to field 3.
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(ed.field(i), Qt::Key_Enter);
            QVERIFY(ed.field(3)->hasFocus());
            QTest::keyClick(ed.field(3), Qt::Key_Return);
            QVERIFY(ed.notes()->hasFocus());
            QTest::keyClick(ed.notes(), Qt::Key_Return);
            // In the notes, Return inserts a newline instead of moving on.
            QCOMPARE(ed.notes()->toPlainText(), QStringLiteral("\n"));
            QVERIFY(ed.isVisible());
            QTest::keyClick(ed.notes(), Qt::Key_Escape);
            // Escape closes the editor without showing any message.
            QVERIFY(!ed.isVisible());
        });
        QVERIFY(w.site.ports.messageBox.shown.isEmpty());
    }

    // Without the equipment add-in (the test site has none) its buttons say the link is missing.
    void equipmentButtonsSayTheAddinIsMissing() {
        Main w;
        w.open(m::Command10, [&](EntryEditor& ed) {
            chooseCategory(ed, QStringLiteral("EQUIPMENT"));
            click(ed, e::Command49);
            click(ed, e::Command1);
            chooseCategory(ed, QStringLiteral("HOME"));
            QTest::keyClick(ed.field(0), Qt::Key_F2); // also while its button is hidden
        });
        const QString invalidLink = QStringLiteral(
            "To select or assign equipment to an item, you must\r\nhave the GEARWRIGHT add-in installed.");
        QCOMPARE(w.shownTexts(), (QStringList{invalidLink, invalidLink}));
    }

    void categoryEditorButtonFollowsTheRole() {
        Main w;
        // item[14] set to "1" together with NewCat false leaves the category editor button
        // Command6 disabled.
        w.site.st().console.user.item[14] = QStringLiteral("1");
        w.site.st().options.NewCat = false;
        w.open(m::Command10, [&](EntryEditor& ed) {
            QVERIFY(!test::child<QWidget>(ed, e::Command6)->isEnabled());
            // F2 on the category choice then does nothing and shows no message.
            QTest::keyClick(ed.categoryChoice(), Qt::Key_F2);
        });
        QVERIFY(w.site.ports.messageBox.shown.isEmpty());
    }
};

QTEST_MAIN(EntryEditorTest)
#include "tst_entryeditor.moc"
