// Equipment links on screen: the picker in the entry editor, the equipment add-in's view of an ID, and
// the associated passwords view that clsMain.eqView opens over D-Bus.

#include "GuiSite.h"
#include "addin/AddinProcess.h"
#include "addin/ClsMainAdaptor.h"
#include "attachments/AttachmentStore.h"
#include "attachments/gui/AttachmentsScreen.h"
#include "entries/EntryStore.h"
#include "entries/MainWindowNames.h"
#include "entries/gui/DetailsPanel.h"
#include "entries/gui/EntryEditor.h"
#include "equipment/EquipmentStore.h"
#include "equipment/gui/AssociatedView.h"
#include "equipment/gui/EquipmentPicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace vk;
using entries::EntryEditor;
using equipment::AssociatedView;
using equipment::EquipmentPicker;

namespace e = entries::names::frmEntry;
namespace m = entries::names::frmMain;

namespace {

// The equipment component: records the IDs it is asked to show; knows the IDs in known.
struct Gear {
    // The IDs passed to iView, in call order.
    QStringList shown;
    // IDs for which iView answers 1; any other ID gets 0.
    QStringList known;
};

// Stands in for the equipment component. Only iView does anything: it records each ID and answers
// whether the ID is in known.
class RecordingEquipment final : public automation::EquipmentComponent {
public:
    explicit RecordingEquipment(Gear& g) : m_g(g) {}
    void SetOverride(const QString&, const QString&) override {}
    QString DLOC() override { return {}; }
    quint8 iView(const QString& id) override {
        m_g.shown << id;
        return m_g.known.contains(id) ? 1 : 0;
    }

private:
    Gear& m_g;
};

void click(QWidget& w, const QString& name) {
    // Unlike the editor test's helper, this one refuses a hidden or disabled button before
    // clicking and names it on failure.
    auto* b = test::child<QPushButton>(w, name);
    QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

// A site whose equipment add-in is there: its database in a folder of its own, its component scripted.
struct Main : test::MainOnSite {
    // Shared by every component the registry creates, so the records outlive each component.
    Gear gear;
    QString gearFolder;

    Main()
        : MainOnSite(
              [](test::GuiSite& s) {
                  // Adds an EQUIPMENT entry whose first field holds LINE:4, so that ID already has
                  // one associated entry before any test begins.
                  s.add({QStringLiteral("Conveyor Panel"),
                         QStringLiteral("EQUIPMENT"),
                         {QStringLiteral("LINE:4"), QStringLiteral("op"), QStringLiteral("pw"), QString()},
                         QString()});
              },
              true) {
        gearFolder = site.file(QStringLiteral("Gear"));
        QDir().mkpath(gearFolder);
        // The equipment database gets its own folder and three IDs with descriptions.
        store::createEquipmentDb(site.engine, gearFolder,
                                 {{QStringLiteral("PUMP-101"), QStringLiteral("Feed water pump")},
                                  {QStringLiteral("LINE:4"), QStringLiteral("Conveyor: north")},
                                  {QStringLiteral("BLR-3"), QStringLiteral("Boiler #3")}});
        // Points the site at the equipment database; clearing equipmentFolder again takes the
        // add-in away.
        site.st().equipmentFolder = gearFolder;
        // The component knows BLR-3 and LINE:4 but not PUMP-101, so viewing PUMP-101 gives the
        // removed-information message.
        gear.known = {QStringLiteral("BLR-3"), QStringLiteral("LINE:4")};
        site.registry.overrideEquipment([this] { return std::make_unique<RecordingEquipment>(gear); });
    }
    test::ScriptedModalRunner& modal() { return site.ports.modal; }
    test::ScriptedMessageBox& box() { return site.ports.messageBox; }
};

} // namespace

class EquipmentTest : public QObject {
    Q_OBJECT

private slots:
    void pickingAnIdIntoANewEquipmentEntry() {
        Main w;
        // The callbacks are consumed in the order the dialogs run: first the editor, then the
        // picker opened from it.
        w.modal().callbacks = {
            [&](QDialog& d) {
                auto& ed = *qobject_cast<EntryEditor*>(&d);
                ed.categoryChoice()->setCurrentIndex(
                    ed.categoryChoice()->findText(QStringLiteral("EQUIPMENT")));
                ed.description()->setText(QStringLiteral("Line four HMI"));
                // The picker runs as a nested modal inside the first callback and uses the second
                // one; field 1 holds the chosen ID once the click returns.
                click(ed, e::Command49);
                QCOMPARE(ed.field(0)->text(), QStringLiteral("LINE:4"));
                click(ed, e::Command21);
            },
            [&](QDialog& d) {
                auto* picker = qobject_cast<EquipmentPicker*>(&d);
                QVERIFY(picker);
                QCOMPARE(d.windowTitle(), QStringLiteral("Equipment Listing"));
                auto* list = test::child<QListWidget>(d, QStringLiteral("List1"));
                QStringList items;
                for (int i = 0; i < list->count(); ++i)
                    items << list->item(i)->text();
                // Each item reads "ID : DESCRIPTION" in upper case, listed as BLR-3, LINE:4,
                // PUMP-101 rather than in the order they were created.
                QCOMPARE(items, (QStringList{"BLR-3 : BOILER #3", "LINE:4 : CONVEYOR: NORTH",
                                             "PUMP-101 : FEED WATER PUMP"}));
                QCOMPARE(test::child<QLabel>(d, QStringLiteral("Label35"))->text(), QStringLiteral("3"));
                QCOMPARE(list->currentRow(), 0); // opens on its first item
                // The picker's details button: its own ID, its own message.
                list->setCurrentRow(2);
                // The details button shows the current row's ID, PUMP-101, which the component
                // does not know, so the Missing Information message appears.
                click(d, QStringLiteral("Command8"));
                list->setCurrentRow(1);
                // Return chooses row 1, LINE:4, and closes the picker.
                QTest::keyClick(list, Qt::Key_Return);
                QVERIFY(!d.isVisible());
            }};
        QTest::mouseClick(w.window->button(m::Command10), Qt::LeftButton);
        QCOMPARE(w.modal().ran, (QStringList{"frmEntry", "frmEquipList"}));
        // Only the details button reached the component; choosing an ID did not call it.
        QCOMPARE(w.gear.shown, QStringList{"PUMP-101"});
        QCOMPARE(w.box().shown.size(), 2); // the missing item, then the success of the save
        QCOMPARE(w.box().shown[0].title, QStringLiteral("Missing Information"));
        QCOMPARE(w.box().shown[0].text, QStringLiteral("Information for this item has been removed."));
        // The whole ID was stored, the ":" in it included.
        equipment::AssociatedListing listing;
        // The lookup by lower-case line:4 finds both the constructor's entry and the new one, so
        // the match ignores case.
        QVERIFY(equipment::ListAssociatedEntries(w.site.st().store, QStringLiteral("line:4"), listing));
        QCOMPARE(listing.entries.size(), 2);
        QCOMPARE(listing.entries[1].description, QStringLiteral("LINE FOUR HMI"));
    }

    void f2InField1OpensThePickerAndItsCloseChoosesNothing() {
        Main w;
        w.modal().callbacks = {[&](QDialog& d) {
                                   auto& ed = *qobject_cast<EntryEditor*>(&d);
                                   ed.categoryChoice()->setCurrentIndex(
                                       ed.categoryChoice()->findText(QStringLiteral("HOME")));
                                   ed.field(0)->setText(QStringLiteral("typed"));
                                   // F2 in the first field opens the picker even under HOME;
                                   // closing it with Command2 leaves the typed text alone.
                                   QTest::keyClick(ed.field(0), Qt::Key_F2);
                                   QCOMPARE(ed.field(0)->text(), QStringLiteral("typed"));
                               },
                               [&](QDialog& d) { click(d, QStringLiteral("Command2")); }};
        QTest::mouseClick(w.window->button(m::Command10), Qt::LeftButton);
        QCOMPARE(w.modal().ran, (QStringList{"frmEntry", "frmEquipList"}));
    }

    void theAddinsViewOfField1_data() {
        QTest::addColumn<QString>("field1");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("message");
        // Surrounding spaces are trimmed and the ID is upper-cased before the component sees it.
        QTest::newRow("known") << " blr-3 " << QStringList{"BLR-3"} << "";
        // An apostrophe is passed on as a grave accent; the component does not know the result, so
        // the message appears.
        QTest::newRow("apostrophe as a grave accent")
            << "o'neil" << QStringList{"O`NEIL"}
            << "Information for this item does not exist or has been removed.";
        // A blank field reaches no component and shows nothing.
        QTest::newRow("blank") << "   " << QStringList{} << "";
    }
    void theAddinsViewOfField1() {
        QFETCH(QString, field1);
        QFETCH(QStringList, shown);
        QFETCH(QString, message);
        Main w;
        w.modal().callbacks = {[&](QDialog& d) {
            auto& ed = *qobject_cast<EntryEditor*>(&d);
            ed.categoryChoice()->setCurrentIndex(ed.categoryChoice()->findText(QStringLiteral("EQUIPMENT")));
            ed.field(0)->setText(field1);
            click(ed, e::Command1);
        }};
        QTest::mouseClick(w.window->button(m::Command10), Qt::LeftButton);
        QCOMPARE(w.gear.shown, shown);
        QCOMPARE(w.box().shown.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(w.box().shown[0].text, message);
    }

    void theDetailsViewsEquipmentButton() {
        Main w;
        w.select(QStringLiteral("BOILER CONTROLLER"));
        QPushButton* button = w.window->details().equipmentButton();
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        // The selected usual entry carries BLR-3, and the details button passes it to the
        // component; since the ID is known, no message appears.
        QCOMPARE(w.gear.shown, QStringList{"BLR-3"});
        QVERIFY(w.box().shown.isEmpty());
    }

    void withoutTheAddinNoPickerOpens() {
        Main w;
        // With the folder cleared, Command49 opens no picker and shows an Invalid Link message
        // instead.
        w.site.st().equipmentFolder.clear();
        w.modal().callbacks = {[&](QDialog& d) {
            auto& ed = *qobject_cast<EntryEditor*>(&d);
            ed.categoryChoice()->setCurrentIndex(ed.categoryChoice()->findText(QStringLiteral("EQUIPMENT")));
            click(ed, e::Command49);
        }};
        QTest::mouseClick(w.window->button(m::Command10), Qt::LeftButton);
        QCOMPARE(w.modal().ran, QStringList{"frmEntry"});
        QCOMPARE(w.box().shown.size(), 1);
        QCOMPARE(w.box().shown[0].title, QStringLiteral("Invalid Link"));
    }

    // The view over a site: what each account sees, and what its controls do.
    void associatedViewShowsWhatTheAccountMaySee() {
        test::GuiSite site;
        site.addUsualEntries();
        // The account's own entry is private and stored with a lower-case ID; the next entry is
        // private and owned by ADMIN.
        const qint64 own =
            site.add({QStringLiteral("Boiler Own Login"),
                      QStringLiteral("EQUIPMENT"),
                      {QStringLiteral("blr-3"), QStringLiteral("me"), QStringLiteral("Mine!1"), {}},
                      QStringLiteral("Own notes."),
                      true});
        site.add({QStringLiteral("Boiler Admin Root"),
                  QStringLiteral("EQUIPMENT"),
                  {QStringLiteral("BLR-3"), QStringLiteral("root"), QStringLiteral("Root!9"), {}},
                  QString(),
                  true,
                  QStringLiteral("ADMIN")});
        site.addAttachment(own);
        // Set now so the slot can check later that opening attachments leaves the main selection
        // alone.
        site.st().selected.key = QStringLiteral("1");
        site.setOption(QStringLiteral("DiscMode"), QStringLiteral("1"));
        AssociatedView view(site.st().store, site.st().ports, site.st().clipboard);
        // The ID is trimmed and upper-cased, so " blr-3 " finds entries stored as blr-3 and BLR-3.
        view.showFor(QStringLiteral(" blr-3 "));
        QVERIFY(view.isVisible());
        QStringList items;
        for (int i = 0; i < view.list()->count(); ++i)
            items << view.list()->item(i)->text();
        // The ADMIN-owned private entry is left out; the public usual entry and the account's own
        // private entry are listed.
        QCOMPARE(items, (QStringList{"BOILER CONTROLLER", "BOILER OWN LOGIN"}));
        QCOMPARE(test::child<QLabel>(view, QStringLiteral("Label2"))->text(), QStringLiteral("BLR-3"));
        QCOMPARE(test::child<QLabel>(view, QStringLiteral("Label35"))->text(), QStringLiteral("2"));
        QCOMPARE(test::child<QLineEdit>(view, QStringLiteral("Text1"))->text(), QStringLiteral("BLR-3"));
        QCOMPARE(test::child<QLabel>(view, QStringLiteral("Label4"))->text(),
                 QStringLiteral("Equipment ID:"));
        QVERIFY(
            test::child<QCheckBox>(view, QStringLiteral("Check1"))->isChecked()); // DiscMode missing or on

        view.list()->setCurrentRow(1);
        // shownKey gives the store key of the entry on display as a decimal string.
        QCOMPARE(view.shownKey(), QString::number(own));
        QCOMPARE(test::child<QLineEdit>(view, QStringLiteral("Text3"))->text(), QStringLiteral("Mine!1"));
        QCOMPARE(test::child<QPlainTextEdit>(view, QStringLiteral("Text5"))->toPlainText(),
                 QStringLiteral("Own notes."));
        // Picture12 copies the password, and the clipboard marks it secret.
        click(view, QStringLiteral("Picture12"));
        QCOMPARE(site.ports.clipboard.text(), QStringLiteral("Mine!1"));
        QVERIFY(site.ports.clipboard.secret());

        // The hide box clears the discreet one and paints the values white.
        auto* hide = test::child<QCheckBox>(view, QStringLiteral("Check2"));
        hide->setChecked(true);
        QVERIFY(!test::child<QCheckBox>(view, QStringLiteral("Check1"))->isChecked());
        QCOMPARE(test::child<QLineEdit>(view, QStringLiteral("Text3"))->palette().color(QPalette::Text),
                 QColor(Qt::white));

        // Attachments of the entry on display, to look at only; the main window's selection stays.
        site.ports.modal.callbacks = {[&](QDialog& d) {
            auto* screen = qobject_cast<attachments::AttachmentsScreen*>(&d);
            QVERIFY(screen);
            // The attachments screen lists only the entry on display and hides Command26, Command5
            // and Command3, so it can only be looked at.
            QCOMPARE(screen->listed().size(), 1);
            QCOMPARE(screen->listed()[0].name, QStringLiteral("MANUAL"));
            for (const char* hidden : {"Command26", "Command5", "Command3"})
                QVERIFY(!test::child<QPushButton>(d, QLatin1String(hidden))->isVisible());
        }};
        click(view, QStringLiteral("Command13"));
        QCOMPARE(site.ports.modal.ran, QStringList{"frmAttach"});
        QCOMPARE(site.st().selected.key, QStringLiteral("1"));

        // Closing ends the process.
        QVERIFY(!site.ports.process.ended());
        click(view, QStringLiteral("Command2"));
        QVERIFY(site.ports.process.ended());
    }

    void associatedViewOfAnIdNoEntryCarries() {
        test::GuiSite site;
        site.addUsualEntries();
        AssociatedView view(site.st().store, site.st().ports, site.st().clipboard);
        view.showFor(QStringLiteral("GEN-7"));
        QCOMPARE(view.list()->count(), 0);
        QCOMPARE(test::child<QLabel>(view, QStringLiteral("Label35"))->text(), QStringLiteral("0"));
        // An ID with no entries shows a count of 0 and Picture7, and hides Picture5 and the
        // attachments button, without any message.
        QVERIFY(test::child<QLabel>(view, QStringLiteral("Picture7"))->isVisible());
        QVERIFY(!test::child<QWidget>(view, QStringLiteral("Picture5"))->isVisible());
        QVERIFY(!test::child<QPushButton>(view, QStringLiteral("Command13"))->isVisible());
        QVERIFY(site.ports.messageBox.shown.isEmpty());
    }

    // Stored and typed text is shown as text: markup in a description, an ID or a caption is not drawn,
    // and a picture it names is never fetched.
    void associatedViewShowsMarkupAsText() {
        test::GuiSite site;
        const QString id = QStringLiteral("<u>gen</u>-7");
        // The description carries bold markup and an image tag; drawn as rich text, the label
        // would load the image.
        const QString description = QStringLiteral("<b>Mark</b> <img src=\"file:///etc/passwd\">");
        site.add({description,
                  QStringLiteral("EQUIPMENT"),
                  {id, QStringLiteral("op"), QStringLiteral("pw"), {}},
                  QString()});
        AssociatedView view(site.st().store, site.st().ports, site.st().clipboard);
        view.showFor(id);
        QCOMPARE(view.list()->count(), 1);
        view.list()->setCurrentRow(0);
        const auto* header = test::child<QLabel>(view, QStringLiteral("Label3"));
        QCOMPARE(header->text(), description);
        // The ID is shown upper-cased with its tags as plain characters.
        QCOMPARE(test::child<QLabel>(view, QStringLiteral("Label2"))->text(), id.toUpper());
        // Every label with text must use Qt::PlainText, so no stored or typed value is ever read
        // as markup.
        for (const QLabel* l : view.findChildren<QLabel*>()) {
            if (!l->text().isEmpty())
                QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->objectName()));
        }
    }

    // clsMain.eqView over D-Bus, as the console calls it: the view opens on the console's site for the
    // account the console signed in, or with public entries only when it signed in nobody.
    void eqViewOverDBus_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("overrideOnly");
        QTest::addColumn<QStringList>("listed");
        // Rows with overrideOnly call SetOverride instead of R_PATH and R_USER. The listed column
        // is what the view must show for each account.
        QTest::newRow("owner") << "jsmith" << false << QStringList{"BOILER CONTROLLER", "BOILER OWN LOGIN"};
        QTest::newRow("another account")
            << "ADMIN" << false << QStringList{"BOILER CONTROLLER", "BOILER ADMIN ROOT"};
        QTest::newRow("no user context") << "" << false << QStringList{"BOILER CONTROLLER"};
        // A fresh bus on which the console only named the site: the site's own files are read.
        QTest::newRow("only the site override") << "" << true << QStringList{"BOILER CONTROLLER"};
    }
    void eqViewOverDBus() {
        QFETCH(QString, account);
        QFETCH(bool, overrideOnly);
        QFETCH(QStringList, listed);
        test::GuiSite site;
        site.addUsualEntries();
        // The same two private entries as in the view test, one owned by the account and one by
        // ADMIN.
        site.add({QStringLiteral("Boiler Own Login"),
                  QStringLiteral("EQUIPMENT"),
                  {QStringLiteral("BLR-3")},
                  {},
                  true});
        site.add({QStringLiteral("Boiler Admin Root"),
                  QStringLiteral("EQUIPMENT"),
                  {QStringLiteral("BLR-3")},
                  {},
                  true,
                  QStringLiteral("ADMIN")});

        // The add-in's process with its default folders somewhere else: only the site the console names
        // holds these entries.
        QTemporaryDir program;
        addin::AddinProcess process(site.ports.ports(), program.path(),
                                    QStringLiteral("/nonexistent-plugins"));
        // Components the process creates use a fake host that logs to the site's log.
        auto log = site.host;
        process.state().store.components.overrideHost([log] { return test::makeFakeHost(log); });
        process.enableMainWindow();
        addin::ClsMainObject object(process.clsMain());
        // A private D-Bus server on a Unix socket, so no session bus is needed.
        QDBusServer server(QStringLiteral("unix:tmpdir=/tmp"));
        QVERIFY(server.isConnected());
        bool published = false;
        // The object is published on each new peer connection; the connection completes
        // asynchronously, hence the QTRY_VERIFY below.
        connect(&server, &QDBusServer::newConnection, this,
                [&](const QDBusConnection& c) { published = object.publish(c, false); });
        const QString name = QStringLiteral("eqview-client");
        QDBusConnection client = QDBusConnection::connectToPeer(server.address(), name);
        QVERIFY(client.isConnected());
        QTRY_VERIFY(published);
        // The service name is empty because a peer connection has no bus names. BlockWithGui keeps
        // the event loop running while waiting, so the server side in the same process can answer.
        auto call = [&](const QString& method, const QVariantList& args) {
            QDBusMessage msg = QDBusMessage::createMethodCall(QString(), addin::ClsMainPath,
                                                              addin::ClsMainInterface, method);
            msg.setArguments(args);
            return QDBusConnection(name).call(msg, QDBus::BlockWithGui);
        };
        if (overrideOnly) {
            // Only the site folder and a second argument are sent; the reply must be an ordinary
            // reply, not an error.
            QCOMPARE(call(QStringLiteral("SetOverride"), {site.folder(), QStringLiteral("$583917")}).type(),
                     QDBusMessage::ReplyMessage);
        } else {
            // Eight path slots, all empty except the two marked below.
            QVariantList paths(8, QString());
            paths[5] = site.folder(); // the console's system database
            paths[7] = site.folder(); // SitePath
            call(QStringLiteral("R_PATH"), {QVariant::fromValue(paths)});
            // Seventeen user slots: slot 1 carries the account name, which is empty for the rows
            // with no signed-in account, and slot 13 is set to "1".
            QVariantList user(17, QString());
            user[1] = account;
            user[13] = QStringLiteral("1");
            call(QStringLiteral("R_USER"), {QVariant::fromValue(user)});
        }
        const QDBusMessage reply = call(QStringLiteral("eqView"), {QStringLiteral("blr-3")});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // eqView answers 1 for the lower-case ID before any view is shown.
        QCOMPARE(reply.arguments().value(0).value<uchar>(), uchar(1));

        // The call has returned; the view opens after it.
        AssociatedView* view = nullptr;
        // Scans the top-level widgets for the visible view by its object name, frmEquipLink.
        auto findView = [&view] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmEquipLink") && w->isVisible())
                    view = qobject_cast<AssociatedView*>(w);
            return view != nullptr;
        };
        QTRY_VERIFY(findView());
        QStringList items;
        for (int i = 0; i < view->list()->count(); ++i)
            items << view->list()->item(i)->text();
        // The list depends on the account sent: its own private entry appears, another account's
        // does not, and with no account only public entries are listed.
        QCOMPARE(items, listed);
        // The process works on the folder the console sent, not on its own default folders.
        QCOMPARE(process.state().store.folders.activePath, site.folder());
        QVERIFY2(site.ports.messageBox.shown.isEmpty(),
                 qPrintable(site.ports.messageBox.shown.value(0).text));
        // Drops the named peer connection so it does not outlast this row.
        QDBusConnection::disconnectFromPeer(name);
    }
};

QTEST_MAIN(EquipmentTest)
#include "tst_equipment.moc"
