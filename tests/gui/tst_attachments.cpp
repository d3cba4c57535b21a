// The attachments screen from the main window: adding (file dialog, naming), removing, saving, reopening,
// opening a file, and what each role may do.

#include "GuiSite.h"
#include "attachments/AttachmentStore.h"
#include "attachments/gui/AttachmentNameScreen.h"
#include "attachments/gui/AttachmentsScreen.h"
#include "entries/MainWindowNames.h"
#include "widgets/Pictures.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace vk;
using attachments::Attachment;
using attachments::AttachmentNameScreen;
using attachments::AttachmentsScreen;
using attachments::Icon;
using platform::Answer;

namespace n = entries::names::frmMain;

namespace {

// Checks that the named button is both visible and enabled before clicking it. A test that clicks
// a hidden or disabled button therefore fails with the button's name instead of passing silently.
// On that failure the macro returns from this helper without clicking.
void click(QWidget& screen, const QString& name) {
    auto* b = test::child<QPushButton>(screen, name);
    QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

// Only top-level rows are read, in display order, from column 0. Each row's text is the
// description, then Sep, then the path, for example "STATEMENT" + Sep + "/srv/Bank/Statement's
// 2015.PDF".
QStringList itemTexts(QDialog& screen) {
    auto* tree = test::child<QTreeWidget>(screen, QStringLiteral("TreeView1"));
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

// Types a description into the naming screen and presses Save.
std::function<void(QDialog&)> naming(const QString& typed) {
    // The typed text is captured by value because the lambda runs later, when the scripted modal
    // runner shows the naming screen. Text2 is the description box, and Command26 saves.
    return [typed](QDialog& d) {
        auto* text = test::child<QLineEdit>(d, QStringLiteral("Text2"));
        text->setText(typed);
        click(d, QStringLiteral("Command26"));
    };
}

// The main window on a test site, with the accessors these tests need: the scripted modal runner,
// the scripted message box, entry keys, and what the store holds.
struct Main : test::MainOnSite {
    explicit Main(const std::function<void(test::GuiSite&)>& prepare = {}) : MainOnSite(prepare, true) {}
    test::ScriptedModalRunner& modal() { return site.ports.modal; }
    test::ScriptedMessageBox& box() { return site.ports.messageBox; }
    // Returns the key kept under Qt::UserRole of the list item whose text matches exactly. If no
    // item or several items match, it returns -1.
    qint64 keyOf(const QString& item) {
        const auto found = list()->findItems(item, Qt::MatchExactly);
        return found.size() == 1 ? found.first()->data(Qt::UserRole).toLongLong() : -1;
    }
    // Opens the attachments screen of the chosen entry and runs body against it.
    void openAttachments(const std::function<void(AttachmentsScreen&)>& body) {
        // Prepended because the tests queue their naming callbacks before calling this. The
        // attachments screen is the first modal to appear, and the naming screens open from inside
        // it. The recorded order "frmAttach", "frmAttachName", … relies on this.
        modal().callbacks.prepend([body](QDialog& d) {
            auto* screen = qobject_cast<AttachmentsScreen*>(&d);
            // If a dialog of another kind comes first, the check fails and returns from this
            // lambda before body runs.
            QVERIFY(screen);
            body(*screen);
        });
        // Clicking this main-window button is what opens the attachments screen. The checks
        // written after openAttachments run once body has finished.
        QTest::mouseClick(window->button(n::Command13), Qt::LeftButton);
    }
    // Reads straight from the store by the entry's list key, bypassing the screen, so it shows
    // what a Save really wrote. A read failure aborts the whole test run.
    QList<Attachment> stored(const QString& item) {
        QList<Attachment> list;
        if (!attachments::ReadAttachments(site.st().store, keyOf(item), list))
            qFatal("could not read attachments");
        return list;
    }
};

// A space, two middle dots and a space each side. The screen puts this between an attachment's
// description and its path in a row.
const QString Sep = QStringLiteral(" \u00B7 \u00B7 ");

} // namespace

// Each private slot is one test case. A slot ending in _data supplies the rows that its namesake
// fetches with QFETCH.
class AttachmentsTest : public QObject {
    Q_OBJECT

private slots:
    void addNameSaveAndReopen() {
        Main w;
        w.select(QStringLiteral("BANK LOGIN"));
        // Each Add takes the next answer from this queue, in order, as the file the dialog
        // returned.
        w.site.ports.files.answers = {QStringLiteral("/srv/Bank/Statement's 2015.PDF"),
                                      QStringLiteral("/home/jsmith/Card.jpg")};
        // The typed names show the normalising that the expectations below rely on. Surrounding
        // spaces are trimmed, letters are uppercased, and an apostrophe becomes a backtick, so "
        // statement " is stored as "STATEMENT". Paths keep their case and apostrophes.
        w.modal().callbacks = {naming(QStringLiteral(" statement ")), naming(QStringLiteral("Joe's card"))};
        w.openAttachments([&](AttachmentsScreen& s) {
            // An entry without stored attachments opens with an empty list.
            QVERIFY(itemTexts(s).isEmpty());
            click(s, QStringLiteral("Command5"));
            click(s, QStringLiteral("Command5"));
            // Rows appear in the order they were added.
            QCOMPARE(itemTexts(s), (QStringList{"STATEMENT" + Sep + "/srv/Bank/Statement's 2015.PDF",
                                                "JOE`S CARD" + Sep + "/home/jsmith/Card.jpg"}));
            click(s, QStringLiteral("Command26"));
        });
        // One attachments screen was opened, plus one naming screen for each Add.
        QCOMPARE(w.modal().ran, (QStringList{"frmAttach", "frmAttachName", "frmAttachName"}));
        // The icon kind follows the file: ".PDF" gives Icon::Others and ".jpg" gives
        // Icon::Pictures.
        const QList<Attachment> expected{
            {QStringLiteral("STATEMENT"), QStringLiteral("/srv/Bank/Statement's 2015.PDF"), Icon::Others},
            {QStringLiteral("JOE`S CARD"), QStringLiteral("/home/jsmith/Card.jpg"), Icon::Pictures}};
        QCOMPARE(w.stored(QStringLiteral("BANK LOGIN")), expected);
        // Neither adding nor saving raised a message.
        QVERIFY(w.box().shown.isEmpty());

        // Reopened: the same list; one removed with the Delete key, the other with the button, the
        // first saved away.
        w.openAttachments([&](AttachmentsScreen& s) {
            // Reopening loads exactly what the previous Save stored, in the same order.
            QCOMPARE(s.listed(), expected);
            auto* tree = test::child<QTreeWidget>(s, QStringLiteral("TreeView1"));
            tree->setCurrentItem(tree->topLevelItem(0));
            // The Delete key on the tree removes the current row, as the Remove button does below.
            QTest::keyClick(tree, Qt::Key_Delete);
            QCOMPARE(s.listed(), QList<Attachment>{expected[1]});
            click(s, QStringLiteral("Command26"));
        });
        QCOMPARE(w.stored(QStringLiteral("BANK LOGIN")), QList<Attachment>{expected[1]});
        w.openAttachments([&](AttachmentsScreen& s) {
            auto* tree = test::child<QTreeWidget>(s, QStringLiteral("TreeView1"));
            tree->setCurrentItem(tree->topLevelItem(0));
            // Command3 removes the current row. Command26 then saves and closes.
            click(s, QStringLiteral("Command3"));
            click(s, QStringLiteral("Command26"));
        });
        QVERIFY(w.stored(QStringLiteral("BANK LOGIN")).isEmpty());
    }

    void nothingIsAddedWithoutAFileAndAName_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("namingCancelled");
        QTest::addColumn<QStringList>("ran");
        // Each row names a way that Add can end without a row. The file queue is empty, or it
        // returns the filter pattern, or the naming screen is cancelled. The list of dialogs run
        // shows how far each row got.
        QTest::newRow("file dialog cancelled") << QStringList{} << false << QStringList{"frmAttach"};
        // An answer that is just the pattern " *.* " counts as no file chosen, so the naming
        // screen never opens.
        QTest::newRow("the pattern left as the name")
            << QStringList{" *.* "} << false << QStringList{"frmAttach"};
        QTest::newRow("naming cancelled")
            << QStringList{"/tmp/a.txt"} << true << QStringList{"frmAttach", "frmAttachName"};
    }
    void nothingIsAddedWithoutAFileAndAName() {
        QFETCH(QStringList, files);
        QFETCH(bool, namingCancelled);
        QFETCH(QStringList, ran);
        Main w;
        w.select(QStringLiteral("BANK LOGIN"));
        w.site.ports.files.answers = files;
        // A naming callback is queued only for the cancelled row. It types text and then presses
        // Command2, so a typed but cancelled name still adds nothing.
        if (namingCancelled)
            w.modal().callbacks = {[](QDialog& d) {
                test::child<QLineEdit>(d, QStringLiteral("Text2"))->setText(QStringLiteral("typed"));
                click(d, QStringLiteral("Command2"));
            }};
        w.openAttachments([&](AttachmentsScreen& s) {
            click(s, QStringLiteral("Command5"));
            QVERIFY(itemTexts(s).isEmpty());
            click(s, QStringLiteral("Command26"));
        });
        QCOMPARE(w.modal().ran, ran);
        // Saving the unchanged empty list leaves the store empty.
        QVERIFY(w.stored(QStringLiteral("BANK LOGIN")).isEmpty());
    }

    void namingRefusesWhatTheListCannotHold() {
        QLineEdit* text = nullptr;
        test::ScriptedMessageBox box;
        // Built directly with the descriptions already in the list, against which duplicates are
        // checked.
        AttachmentNameScreen screen(box, {QStringLiteral("MANUAL"), QStringLiteral("JOE`S")});
        screen.show();
        text = test::child<QLineEdit>(screen, QStringLiteral("Text2"));
        auto save = [&](const QString& typed) {
            text->setText(typed);
            click(screen, QStringLiteral("Command26"));
        };
        // A blank name is refused without a message.
        save(QStringLiteral("   "));
        QVERIFY(box.shown.isEmpty());
        // Three refusals follow in order: "|" is an invalid character, and the next two are
        // duplicates.
        save(QStringLiteral("pasted | text"));
        // Duplicates are found after normalising. " manual " becomes "MANUAL", and the apostrophe
        // in the next name becomes the stored backtick form.
        save(QStringLiteral(" manual "));
        save(QStringLiteral("Joe's"));
        QCOMPARE(box.shown.size(), 3);
        QCOMPARE(box.shown[0].title, QStringLiteral("Invalid Character"));
        QCOMPARE(box.shown[0].text, QStringLiteral("An invalid character has been used."));
        QCOMPARE(box.shown[1].title, QStringLiteral("Duplicate Found"));
        QCOMPARE(box.shown[2].text, QStringLiteral("This item already exists!"));
        // No refusal closes the screen.
        QVERIFY(screen.isVisible());
        // "|" typed is discarded; Enter saves.
        text->clear();
        // Typed key by key, "|" never reaches the box, so "a|b" leaves "ab".
        QTest::keyClicks(text, QStringLiteral("a|b"));
        QCOMPARE(text->text(), QStringLiteral("ab"));
        // Return acts as Save. The screen closes and description() gives the uppercased "AB".
        QTest::keyClick(text, Qt::Key_Return);
        QVERIFY(!screen.isVisible());
        QCOMPARE(screen.description(), QStringLiteral("AB"));
    }

    void aFileOnAShareIsStoredByItsRemoteName() {
        Main w;
        // The mount "/mnt/vault" stands for the remote "//files/vault". A file under the mount is
        // stored with the prefix replaced and the rest kept: "/mnt/vault/Plans/Site.PDF" becomes
        // "//files/vault/Plans/Site.PDF".
        w.site.ports.drives.drives = {{QStringLiteral("/mnt/vault"), QStringLiteral("//files/vault")}};
        w.select(QStringLiteral("BANK LOGIN"));
        w.site.ports.files.answers = {QStringLiteral("/mnt/vault/Plans/Site.PDF")};
        w.modal().callbacks = {naming(QStringLiteral("plan"))};
        w.openAttachments([&](AttachmentsScreen& s) {
            click(s, QStringLiteral("Command5"));
            click(s, QStringLiteral("Command26"));
        });
        // value(0) yields a default Attachment on an empty list, so a missing row fails the
        // comparison instead of crashing.
        QCOMPARE(w.stored(QStringLiteral("BANK LOGIN")).value(0).path,
                 QStringLiteral("//files/vault/Plans/Site.PDF"));
    }

    void theEntryNamedInTheListIsTheOneChanged() {
        Main w;
        w.select(QStringLiteral("BANK LOGIN"));
        // The main window's selection names another entry (as after a failed read); the list item counts.
        w.site.st().selected.key = QString::number(w.keyOf(QStringLiteral("BOILER CONTROLLER")));
        w.site.ports.files.answers = {QStringLiteral("/tmp/a.txt")};
        w.modal().callbacks = {naming(QStringLiteral("a"))};
        w.openAttachments([&](AttachmentsScreen& s) {
            click(s, QStringLiteral("Command5"));
            click(s, QStringLiteral("Command26"));
        });
        QCOMPARE(w.stored(QStringLiteral("BANK LOGIN")).size(), 1);
        QVERIFY(w.stored(QStringLiteral("BOILER CONTROLLER")).isEmpty());
    }

    // Closing with changes the account may save asks first: No drops them, Cancel keeps the screen,
    // Yes saves. Without changes, or without the right to save, the screen closes unasked.
    void closingAsksBeforeDroppingChanges_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("change");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("savedChange");
        // Role "2" may save. For it, Yes stores the screen's list, and No closes without storing.
        // Cancel, or no scripted answer at all, keeps the screen open.
        QTest::newRow("no drops the changes")
            << "2" << true << QList<Answer>{Answer::No} << true << true << false;
        QTest::newRow("cancel keeps the screen open")
            << "2" << true << QList<Answer>{Answer::Cancel} << true << false << false;
        QTest::newRow("the default keeps the screen open")
            << "2" << true << QList<Answer>{} << true << false << false;
        QTest::newRow("yes saves") << "2" << true << QList<Answer>{Answer::Yes} << true << true << true;
        QTest::newRow("nothing changed") << "2" << false << QList<Answer>{} << false << true << false;
        // Role "0" may not save, so a change closes the screen unasked and stores nothing.
        QTest::newRow("an account that may not save")
            << "0" << true << QList<Answer>{} << false << true << false;
    }
    void closingAsksBeforeDroppingChanges() {
        QFETCH(QString, role);
        QFETCH(bool, change);
        QFETCH(QList<Answer>, answers);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        QFETCH(bool, savedChange);
        // The prepare step gives the entry one stored attachment before the window is built, as
        // the size check below confirms.
        Main w([](test::GuiSite& s) { s.addAttachment(1); });
        w.site.st().console.user.item[14] = role;
        w.select(QStringLiteral("BANK LOGIN"));
        const QList<Attachment> before = w.stored(QStringLiteral("BANK LOGIN"));
        QCOMPARE(before.size(), 1);
        w.site.ports.files.answers = {QStringLiteral("/tmp/b.txt")};
        w.modal().callbacks = {naming(QStringLiteral("b"))};
        QList<Attachment> shown;
        w.openAttachments([&](AttachmentsScreen& s) {
            // With Add enabled, the change adds "b" and then removes the first row, so the list
            // differs from the store.
            if (change && role != QLatin1String("0")) {
                click(s, QStringLiteral("Command5"));
                auto* tree = test::child<QTreeWidget>(s, QStringLiteral("TreeView1"));
                tree->setCurrentItem(tree->topLevelItem(0));
                click(s, QStringLiteral("Command3"));
            }
            // An account without Add and Delete gets a change by hand.
            if (change && role == QLatin1String("0"))
                s.tree()->clear();
            // Captured before closing. It is what a Yes must have stored.
            shown = s.listed();
            w.box().answers = answers;
            // Clicks the screen's Command25 close button. Afterwards the screen is hidden only in
            // the rows expected to close.
            QTest::mouseClick(test::child<QPushButton>(s, QStringLiteral("Command25")), Qt::LeftButton);
            QCOMPARE(s.isVisible(), !closed);
            if (!closed) {
                // The window's own close button asks the same question.
                w.box().answers = {Answer::No};
                // Closing through the window asks again. This No lets it close and leaves the
                // store as it was before, which is why these rows expect no saved change.
                s.close();
                QVERIFY(!s.isVisible());
            }
        });
        // Exactly the rows marked asked showed a message, and that message was the first one
        // shown.
        QCOMPARE(w.box().shown.isEmpty(), !asked);
        if (asked) {
            QCOMPARE(w.box().shown[0].buttons, platform::Buttons::YesNoCancel);
            QCOMPARE(w.box().shown[0].title, QStringLiteral("Unsaved Attachments"));
        }
        QCOMPARE(w.stored(QStringLiteral("BANK LOGIN")), savedChange ? shown : before);
    }

    void saveHasAPictureOfItsOwn() {
        test::GuiSite site;
        // Built directly for entry key 1, without the main window.
        AttachmentsScreen screen(site.st().store, site.st().ports, 1);
        const auto drawn = [](const QIcon& icon) { return icon.pixmap(QSize(24, 24)).toImage(); };
        const QImage save = drawn(test::child<QPushButton>(screen, QStringLiteral("Command26"))->icon());
        // Confirms the "save" picture exists, so that the comparison below cannot pass between two
        // empty images.
        QVERIFY(!widgets::picture(QStringLiteral("save"), QSize(24, 24)).isNull());
        QCOMPARE(save, drawn(widgets::icon(QStringLiteral("save"))));
        QVERIFY(save != drawn(widgets::icon(QStringLiteral("add"))));
    }

    void buttonsFollowTheRoleAndOptions_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("regAddCopy");
        QTest::addColumn<bool>("regDelete");
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("save");
        // Role "0" disables all three buttons whatever the options. Role "2" enables all three
        // with both options off. For role "1", RegAddCopy enables Add and Save, and RegDelete
        // enables Remove.
        QTest::newRow("read-only") << "0" << true << true << false << false << false;
        QTest::newRow("regular, delete without add") << "1" << false << true << false << true << false;
        QTest::newRow("regular, add without delete") << "1" << true << false << true << false << true;
        QTest::newRow("administrator") << "2" << false << false << true << true << true;
    }
    void buttonsFollowTheRoleAndOptions() {
        QFETCH(QString, role);
        QFETCH(bool, regAddCopy);
        QFETCH(bool, regDelete);
        QFETCH(bool, add);
        QFETCH(bool, remove);
        QFETCH(bool, save);
        Main w;
        w.site.st().console.user.item[14] = role;
        w.site.st().options.RegAddCopy = regAddCopy;
        w.site.st().options.RegDelete = regDelete;
        w.select(QStringLiteral("BANK LOGIN"));
        w.openAttachments([&](AttachmentsScreen& s) {
            QCOMPARE(test::child<QPushButton>(s, QStringLiteral("Command5"))->isEnabled(), add);
            QCOMPARE(test::child<QPushButton>(s, QStringLiteral("Command3"))->isEnabled(), remove);
            QCOMPARE(test::child<QPushButton>(s, QStringLiteral("Command26"))->isEnabled(), save);
        });
    }

    void openingAFile() {
        QTemporaryDir dir;
        // Writes a file into the temporary directory, optionally marks it executable by its owner,
        // and returns its full path. A write failure aborts the run.
        auto make = [&](const QString& name, const QByteArray& contents, bool executable) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write");
            f.write(contents);
            f.close();
            if (executable)
                f.setPermissions(f.permissions() | QFile::ExeOwner);
            return f.fileName();
        };
        const QString doc = make(QStringLiteral("Plan.pdf"), "%PDF", false);
        const QString tool = make(QStringLiteral("cleanup"), "#!/bin/sh\necho done\n", true);
        const QString launcher = make(QStringLiteral("Start.desktop"), "[Desktop Entry]\nExec=x\n", false);
        // This path is never created.
        const QString missing = dir.filePath(QStringLiteral("gone.pdf"));

        test::GuiSite site;
        AttachmentsScreen screen(site.st().store, site.st().ports, 1);
        // Rows 0 to 4 of the tree follow this order: document, program, launcher, missing file,
        // folder.
        QVERIFY(attachments::SaveAttachments(site.st().store, 1,
                                             {{QStringLiteral("DOC"), doc, Icon::Others},
                                              {QStringLiteral("TOOL"), tool, Icon::Others},
                                              {QStringLiteral("LAUNCHER"), launcher, Icon::Others},
                                              {QStringLiteral("GONE"), missing, Icon::Others},
                                              {QStringLiteral("FOLDER"), dir.path(), Icon::Others}}));
        QVERIFY(screen.load());
        screen.makeViewOnly(); // opening is for every account
        screen.show();
        auto* tree = test::child<QTreeWidget>(screen, QStringLiteral("TreeView1"));
        auto& box = site.ports.messageBox;
        auto& shell = site.ports.shell;
        // Makes the row current and opens it the way the screen does.
        auto open = [&](int row) {
            tree->setCurrentItem(tree->topLevelItem(row));
            screen.openSelected();
        };

        // An ordinary document goes straight to the shell without a question.
        open(0);
        QCOMPARE(shell.opened, QStringList{doc});
        QVERIFY(box.shown.isEmpty());

        // A program or launcher: the user is asked first, the file named; No leaves it alone.
        box.answers = {Answer::No, Answer::No};
        open(1);
        open(2);
        QCOMPARE(shell.opened, QStringList{doc});
        QCOMPARE(box.shown.size(), 2);
        QVERIFY(box.shown[0].text.contains(tool));
        // This question offers only Yes and No, with no Cancel.
        QCOMPARE(box.shown[0].buttons, platform::Buttons::YesNo);
        QVERIFY(box.shown[1].text.contains(launcher));
        box.answers = {Answer::Yes};
        open(1);
        // After a Yes, the program reaches the shell.
        QCOMPARE(shell.opened, (QStringList{doc, tool}));

        // Neither a missing file nor a folder reaches the desktop.
        box.shown.clear();
        // Each of the two rows raises a message and leaves the shell untouched. Only the first
        // message's wording is checked.
        open(3);
        open(4);
        QCOMPARE(shell.opened, (QStringList{doc, tool}));
        QCOMPARE(box.shown.size(), 2);
        QCOMPARE(box.shown[0].title, QStringLiteral("Failed Execution"));
        QCOMPARE(box.shown[0].text, QStringLiteral("No associated application found for this type of file."));

        // Nothing can open the file.
        box.shown.clear();
        // Makes the shell report failure, so even the document that opened before now raises a
        // "Failed Execution" message.
        shell.result = false;
        open(0);
        QCOMPARE(box.shown.size(), 1);
        QCOMPARE(box.shown[0].title, QStringLiteral("Failed Execution"));
    }

    // Another workstation saves the list while this screen has it open: this screen's save writes
    // nothing, shows both changes together, and only a second Save stores them.
    void aListSavedElsewhereMeanwhileIsNotReplaced() {
        Main w;
        w.select(QStringLiteral("BANK LOGIN"));
        const qint64 key = w.keyOf(QStringLiteral("BANK LOGIN"));
        const Attachment first{QStringLiteral("FIRST"), QStringLiteral("/tmp/first.txt"), Icon::Others};
        const Attachment theirs{QStringLiteral("THEIRS"), QStringLiteral("/tmp/theirs.txt"), Icon::Others};
        const Attachment mine{QStringLiteral("MINE"), QStringLiteral("/tmp/mine.txt"),
                              attachments::iconFor(QStringLiteral("/tmp/mine.txt"))};
        QVERIFY(attachments::SaveAttachments(w.site.st().store, key, {first}));
        w.site.ports.files.answers = {mine.path};
        w.modal().callbacks = {naming(QStringLiteral("mine"))};
        w.openAttachments([&](AttachmentsScreen& s) {
            QCOMPARE(s.listed(), QList<Attachment>{first});
            // This screen removes FIRST and adds MINE; the other adds THEIRS.
            auto* tree = test::child<QTreeWidget>(s, QStringLiteral("TreeView1"));
            tree->setCurrentItem(tree->topLevelItem(0));
            click(s, QStringLiteral("Command3"));
            click(s, QStringLiteral("Command5"));
            // Writes the store while this screen still holds the list it loaded.
            QVERIFY(attachments::SaveAttachments(w.site.st().store, key, {first, theirs}));
            // This Save finds the store changed since the screen loaded it. It writes nothing,
            // keeps the screen open and shows "Attachments Changed".
            click(s, QStringLiteral("Command26"));
            QVERIFY(s.isVisible());
            QCOMPARE(w.stored(QStringLiteral("BANK LOGIN")), (QList<Attachment>{first, theirs}));
            // The merged list keeps the other save's addition, applies this screen's removal of
            // FIRST, and appends MINE after it.
            QCOMPARE(s.listed(), (QList<Attachment>{theirs, mine}));
            QCOMPARE(w.box().shown.size(), 1);
            QCOMPARE(w.box().shown[0].title, QStringLiteral("Attachments Changed"));
            // The second Save meets no further change and stores the merged list.
            click(s, QStringLiteral("Command26"));
        });
        QCOMPARE(w.stored(QStringLiteral("BANK LOGIN")), (QList<Attachment>{theirs, mine}));
    }

    void aFailedSaveKeepsTheScreenOpen() {
        Main w;
        w.select(QStringLiteral("BANK LOGIN"));
        w.site.ports.files.answers = {QStringLiteral("/tmp/a.txt")};
        w.modal().callbacks = {naming(QStringLiteral("a"))};
        w.openAttachments([&](AttachmentsScreen& s) {
            click(s, QStringLiteral("Command5"));
            // Makes a store operation fail during the Save. failNth(0) afterwards stops further
            // failures.
            w.site.failNth(1, {QStringLiteral("execute")});
            click(s, QStringLiteral("Command26"));
            w.site.failNth(0);
            QVERIFY(s.isVisible());
            // The failed Save leaves the screen unsaved and its row in place, and nothing reaches
            // the store.
            QVERIFY(!s.saved());
            QCOMPARE(itemTexts(s).size(), 1);
        });
        QCOMPARE(w.box().shown.size(), 1);
        QCOMPARE(w.box().shown[0].title, QStringLiteral("VK203 : Update Failed"));
        QVERIFY(w.stored(QStringLiteral("BANK LOGIN")).isEmpty());
    }
};

// The Q_OBJECT class is declared in this .cpp, so the file includes its own moc output after the
// test main.
QTEST_MAIN(AttachmentsTest)
#include "tst_attachments.moc"
