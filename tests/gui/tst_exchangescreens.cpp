// The import's preview and the export's question, alone and from the main window's Import/Export button.

#include "GuiSite.h"
#include "exchange/gui/ImportScreen.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace vk;
using namespace vk::exchange;
namespace n = vk::exchange::names::frmImport;

namespace {

// Three rows: the second has a quoted Notes field with an embedded newline, and the third has a
// 51-character password, one over the limit the preview reports.
const QByteArray KeePassXcCsv =
    "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\",\"Last "
    "Modified\",\"Created\"\n"
    "\"Passwords\",\"Bank Login\",\"joe\",\"pw1\",\"https://bank.example\",\"\",\"\",\"0\",\"\",\"\"\n"
    "\"Passwords\",\"Joe's Mail\",\"joe\",\"pw2\",\"\",\"two\nlines\",\"\",\"0\",\"\",\"\"\n"
    "\"Passwords/Work\",\"Too long\",\"joe\",\"" +
    QByteArray(51, 'p') + "\",\"\",\"\",\"\",\"0\",\"\",\"\"\n";

// Writes the bytes into the temporary directory and returns the full path, or stops the test if
// the file cannot be opened. The file is closed when f is destroyed at return, before any caller
// reads it.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(name));
    f.write(bytes);
    return f.fileName();
}

// Missing cells give an empty string, so the list always has one entry per table row.
QStringList column(QTableWidget& table, int c) {
    QStringList out;
    for (int r = 0; r < table.rowCount(); ++r)
        out.append(table.item(r, c) ? table.item(r, c)->text() : QString());
    return out;
}

// The callback counts completed imports only when a counter is passed. The three flags are the
// account's rights; the tests below vary the second and third.
ImportScreen::Setup setupFor(test::GuiSite& site, const ExchangeRights& rights, int* imported = nullptr) {
    return {site.st().store, site.ports.files, rights, false, [imported] {
                if (imported)
                    ++*imported;
            }};
}

} // namespace

class TestExchangeScreens : public QObject {
    Q_OBJECT

private slots:
    void previewOfKeePassXcCsv();
    void mappingOfAGenericHeader();
    void importNeedsTheAnswer();
    void unreadableFile();
    void exportAsksFirst();
    void mainWindowButton();
};

void TestExchangeScreens::previewOfKeePassXcCsv() {
    test::GuiSite site;
    site.addUsualEntries();
    QTemporaryDir dir;
    // The file-dialog port returns queued paths in order and records each dialog kind it was asked
    // for.
    site.ports.files.answers = {write(dir, QStringLiteral("kpx.csv"), KeePassXcCsv)};
    int imported = 0;
    ImportScreen screen(setupFor(site, {true, true, false}, &imported));
    QVERIFY(screen.chooseFile());
    QCOMPARE(site.ports.files.kinds, QStringList{QStringLiteral("open")});

    auto& rows = *test::child<QTableWidget>(screen, n::Rows);
    // A file of groups: one category per group, as the account may create them.
    QVERIFY(test::child<QCheckBox>(screen, n::PerGroup)->isChecked());
    // With the default clash choice, the first row clashes with an existing "Bank Login" and is
    // skipped; the third is refused for its length.
    QCOMPARE(column(rows, StatusColumn),
             (QStringList{QStringLiteral("Skipped"), QStringLiteral("Ready"), QStringLiteral("Refused")}));
    QCOMPARE(column(rows, CategoryColumn),
             (QStringList{QStringLiteral("PASSWORDS"), QStringLiteral("PASSWORDS"), QStringLiteral("WORK")}));
    // The refused row's group gets no category.
    QCOMPARE(screen.plan().newCategories, QStringList{QStringLiteral("PASSWORDS")});
    QCOMPARE(rows.item(2, ReasonColumn)->text(),
             QStringLiteral("The password is 51 characters long; the field holds at most 50."));
    // No secret in the preview.
    for (int c = 0; c < RowColumnCount; ++c)
        QVERIFY(!column(rows, c).join(QLatin1Char('|')).contains(QStringLiteral("pw1")));

    // The clash choice: a suffix instead.
    test::child<QComboBox>(screen, n::Clash)->setCurrentIndex(1);
    // Choosing the suffix turns the skipped row into a renamed one, so two entries are now ready.
    QCOMPARE(column(rows, StatusColumn).first(), QStringLiteral("Renamed"));
    QCOMPARE(column(rows, TitleColumn).first(), QStringLiteral("Bank Login (2)"));
    QVERIFY(
        test::child<QLabel>(screen, n::Summary)->text().startsWith(QStringLiteral("2 entries to import")));

    // The refused row is named before anything is written; yes imports the others, in one go.
    site.ports.messageBox.answers = {platform::Answer::Yes};
    QTest::mouseClick(test::child<QPushButton>(screen, n::Import), Qt::LeftButton);
    // Two boxes: the confirmation naming the refused row, then the result.
    QCOMPARE(site.ports.messageBox.shown.size(), 2);
    QCOMPARE(
        site.ports.messageBox.shown[0].text,
        QStringLiteral("1 row of the file cannot be stored and will be left out (the preview says why).\r\n"
                       "Import the other 2 entries?"));
    QCOMPARE(site.ports.messageBox.shown[1].text, QStringLiteral("2 entries imported."));
    // The callback fires once for the whole import, not once per entry.
    QCOMPARE(imported, 1);
    QCOMPARE(screen.result(), int(QDialog::Accepted));
    std::optional<entries::CategoryCaptions> captions;
    // The PASSWORDS category now exists, and "Joe's Mail" is stored.
    QVERIFY(entries::ReadCategoryCaptions(site.st().store, QStringLiteral("PASSWORDS"), captions));
    QVERIFY(captions);
    QCOMPARE(entries::DescriptionUnused(site.st().store, QStringLiteral("Joe's Mail")),
             entries::DescriptionUse::Used);
}

void TestExchangeScreens::mappingOfAGenericHeader() {
    test::GuiSite site;
    QTemporaryDir dir;
    // A semicolon-separated header with no recognised names gives one mapping row per column.
    const QString path = write(dir, QStringLiteral("generic.csv"), "Site;Account;Secret\nMail;joe;pw\n");
    ImportScreen screen(setupFor(site, {true, true, false}));
    QVERIFY(screen.loadFile(path));
    auto& mapping = *test::child<QTableWidget>(screen, n::Mapping);
    QCOMPARE(mapping.rowCount(), 3);
    // Nothing is taken for the title: the preview says so and offers no import.
    QCOMPARE(test::child<QLabel>(screen, n::Summary)->text(),
             QStringLiteral("No column is mapped to the title."));
    QVERIFY(!test::child<QPushButton>(screen, n::Import)->isEnabled());

    // Each mapping row holds a combo named cboUse plus the row index. Its index is set to the
    // position of the wanted use in columnUseChoices.
    const auto choose = [&](int row, ColumnUse use) {
        auto* box = test::child<QComboBox>(mapping, QStringLiteral("cboUse%1").arg(row));
        box->setCurrentIndex(static_cast<int>(columnUseChoices().indexOf(use)));
    };
    choose(0, ColumnUse::Title);
    choose(1, ColumnUse::UserName);
    choose(2, ColumnUse::Password);
    test::child<QComboBox>(screen, n::Category)->setCurrentText(QStringLiteral("HOME"));
    // The single data row is now stored under the HOME category chosen above.
    QCOMPARE(screen.plan().storedCount(), 1);
    QCOMPARE(screen.plan().rows[0].values.fields[2],
             QStringLiteral("pw")); // HOME: Account, User Name, Password
    QVERIFY(test::child<QPushButton>(screen, n::Import)->isEnabled());
}

void TestExchangeScreens::importNeedsTheAnswer() {
    test::GuiSite site;
    QTemporaryDir dir;
    ImportScreen screen(setupFor(site, {true, true, false}));
    QVERIFY(screen.loadFile(write(dir, QStringLiteral("kpx.csv"), KeePassXcCsv)));
    // Answering No to the confirmation leaves the store untouched: "Bank Login" stays unused.
    site.ports.messageBox.answers = {platform::Answer::No};
    screen.runImport();
    QCOMPARE(site.ports.messageBox.shown.size(), 1);
    QCOMPARE(entries::DescriptionUnused(site.st().store, QStringLiteral("Bank Login")),
             entries::DescriptionUse::Unused);

    // An account that may not create categories: one category for all, no group's category offered.
    ImportScreen limited(setupFor(site, {true, false, false}));
    // Reuses the file written above; it stays until dir is destroyed.
    QVERIFY(limited.loadFile(dir.filePath(QStringLiteral("kpx.csv"))));
    QVERIFY(!test::child<QCheckBox>(limited, n::PerGroup)->isEnabled());
    QVERIFY(!test::child<QCheckBox>(limited, n::PerGroup)->isChecked());
    QVERIFY(limited.plan().newCategories.isEmpty());
}

void TestExchangeScreens::unreadableFile() {
    test::GuiSite site;
    QTemporaryDir dir;
    ImportScreen screen(setupFor(site, {true, true, false}));
    // An unclosed quote makes loadFile fail and show exactly one message naming the line where the
    // field starts.
    QVERIFY(!screen.loadFile(write(dir, QStringLiteral("bad.csv"), "Title\n\"open\n")));
    QCOMPARE(site.ports.messageBox.shown.size(), 1);
    QCOMPARE(site.ports.messageBox.shown[0].text,
             QStringLiteral("The quoted field that starts on line 2 never ends."));
    // With no queued path, the open dialog returns nothing and chooseFile reports false.
    site.ports.files.answers.clear();
    QVERIFY(!screen.chooseFile()); // the dialog cancelled: nothing changes
}

void TestExchangeScreens::exportAsksFirst() {
    test::GuiSite site;
    site.addUsualEntries();
    site.st().console.user.item[2] = QStringLiteral("ADMIN");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xml"));
    site.ports.files.answers = {path};

    // No: no file is asked for, none written.
    site.ports.messageBox.answers = {platform::Answer::No};
    // With the answer No, runExport returns false before any save dialog, so no kinds are
    // recorded.
    QVERIFY(!runExport(site.st().store, site.ports.files, {true, true, true}, nullptr));
    QCOMPARE(site.ports.messageBox.shown.size(), 1);
    QCOMPARE(site.ports.messageBox.shown[0].text, exportQuestion());
    QVERIFY(site.ports.messageBox.shown[0].text.contains(QStringLiteral("plain text")));
    QCOMPARE(site.ports.messageBox.shown[0].buttons, platform::Buttons::YesNo);
    QVERIFY(site.ports.files.kinds.isEmpty());

    site.ports.messageBox.answers = {platform::Answer::Yes};
    QVERIFY(runExport(site.st().store, site.ports.files, {true, true, true}, nullptr));
    QCOMPARE(site.ports.files.kinds, QStringList{QStringLiteral("save")});
    // The written file must carry only owner read and write permission bits (0600).
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    QFile xml(path);
    QVERIFY(xml.open(QIODevice::ReadOnly));
    const QByteArray text = xml.readAll();
    QVERIFY(text.startsWith("<?xml"));
    QVERIFY(text.contains("<Value>Admin Only</Value>"));
    QVERIFY(!text.contains("My Own Secret")); // jsmith's private entry
    // The last message gives the exported count and the path.
    QCOMPARE(site.ports.messageBox.shown.last().text, QStringLiteral("4 entries exported to %1.").arg(path));

    // Not an administrator: nothing is asked.
    site.ports.messageBox.shown.clear();
    // With the third right off, runExport returns false without showing any box.
    QVERIFY(!runExport(site.st().store, site.ports.files, {true, true, false}, nullptr));
    QVERIFY(site.ports.messageBox.shown.isEmpty());
}

void TestExchangeScreens::mainWindowButton() {
    // The lambda adjusts the site before the main window is built.
    test::MainOnSite main([](test::GuiSite& s) { s.st().console.user.item[14] = QStringLiteral("0"); });
    auto* button = test::child<QPushButton>(*main.window, QStringLiteral("cmdExchange"));
    QVERIFY(button->menu());
    auto* importing = test::child<QAction>(*main.window, QStringLiteral("mnuImport"));
    auto* exporting = test::child<QAction>(*main.window, QStringLiteral("mnuExport"));
    // Enabled states are set when the menu is about to show, so each change to the account field
    // needs another emit.
    emit button->menu()->aboutToShow();
    QVERIFY(!importing->isEnabled());
    QVERIFY(!exporting->isEnabled());
    // The account field is "0" here; triggering the disabled Import action must not run any modal
    // dialog.
    importing->trigger(); // a read-only account: nothing opens
    QVERIFY(main.site.ports.modal.ran.isEmpty());

    main.site.st().console.user.item[14] = QStringLiteral("1");
    emit button->menu()->aboutToShow();
    QVERIFY(importing->isEnabled());
    QVERIFY(!exporting->isEnabled());
    // Modal-port callbacks receive the dialog that runs, so the check confirms it is the import
    // screen.
    main.site.ports.modal.callbacks.append(
        [](QDialog& d) { QCOMPARE(d.objectName(), QStringLiteral("frmImport")); });
    importing->trigger();
    QCOMPARE(main.site.ports.modal.ran, QStringList{QStringLiteral("frmImport")});

    // "2" enables Export as well as Import.
    main.site.st().console.user.item[14] = QStringLiteral("2");
    emit button->menu()->aboutToShow();
    QVERIFY(exporting->isEnabled());
}

QTEST_MAIN(TestExchangeScreens)
#include "tst_exchangescreens.moc"
