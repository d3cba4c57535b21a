/*
 * Builds and runs the administrator's dialog: a scrolling page with the two database folder boxes,
 * fourteen option boxes, a lock-minutes spinner, the equipment link state and buttons that start
 * the other tools, while Save and Close sit below the scroll area. The constructor builds the
 * widgets, loads the stored values into them, then sizes the window from the filled content.
 * m_boxes pairs each option box with its option key, and memberOf turns that key into a member
 * pointer of AdminOptions, so load and editedOptions move values between boxes and options through
 * the same table. Save checks the folder boxes and the active folder's databases before anything
 * is written, and only a successful save closes the dialog; the function buttons act on the boxes'
 * current, possibly unsaved, text.
 */
#include "admin/gui/AdminScreen.h"

#include "admin/AdminFolders.h"
#include "admin/BackupRestore.h"
#include "admin/gui/BackupScreen.h"
#include "admin/gui/CleanupScreen.h"
#include "admin/gui/PathBoxes.h"
#include "admin/gui/RepairRunner.h"
#include "store/Compaction.h"
#include "store/Engine.h"
#include "store/Schema.h"
#include "widgets/Buttons.h"
#include "widgets/DesignFonts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace vk::admin {

namespace {

// One option box's text: key is the option's name as loadOrder lists it, and caption and tooltip
// are shown after conversion from Latin-1.
struct BoxText {
    const char* key;
    const char* caption;
    const char* tooltip;
};

// The option boxes from the top of the group.
constexpr BoxText BoxTexts[] = {
    {"SysClose", "Close system to all non-administrator accounts.",
     "Enable/Disable system closure for non-admins."},
    {"NewCat", "Allow regular accounts to create new categories.",
     "Enable/Disable regular accounts to create new categories."},
    {"UpdateShow", "Display last updated date to non-administrator accounts.",
     "Enable/Disable last update date information to non-admin's."},
    {"RegAddCopy", "Regular accounts may ADD new passwords and attachments.", "Enable/Disable add control."},
    {"RegEdit", "Regular accounts may EDIT an existing password.", "Enable/Disable editing control."},
    {"RegDelete", "Regular accounts may DELETE passwords and attachments.",
     "Enable/Disable deletion control."},
    {"ROPrint", "Allow read-only accounts to PRINT passwords.", "Enable/Disable printing control."},
    {"AdminPrint", "Only allow administrator accounts to PRINT passwords.",
     "Enable/Disable administrator printing only."},
    {"Links", "Allow non-administrators to utilize E-Mail / Web Links.",
     "Enable/Disable external link control."},
    {"FullScr", "Maximize to full screen on startup.", "Enable/Disable full screen on startup."},
    {"ViewCat", "Allow non-administrator accounts to view category breakdown.",
     "Enable/Disable category breakdown control."},
    {"CatTrans", "Allow regular accounts to perform category transfers.",
     "Enable/Disable category transfer control."},
    {"DiscMode", "Startup in discreet mode.", "Enable/Disable startup in discreet mode."},
    {"CNFBYP", "Bypass confirmation messages.", "Bypass confirmation messages."},
};

// The object name of each option box: Check1 to Check14 from the top.
QString boxName(int index) {
    // Index 0 gives Check1 and index 13, the last of the fourteen boxes, gives Check14; Check15 is
    // the equipment link box made in build.
    return QStringLiteral("Check%1").arg(index + 1);
}

// Finds the AdminOptions member whose loadOrder entry carries this key by a linear search, and
// returns nullptr when no entry matches. load and editedOptions apply the result directly, so
// every key in BoxTexts must be one that loadOrder lists.
bool AdminOptions::*memberOf(const QString& key) {
    for (const OptionKey& k : loadOrder())
        if (k.key == key)
            return k.member;
    return nullptr;
}

// Every button of the screen is made through this one call, so each gets its object name, caption
// and tooltip the same way.
QPushButton* functionButton(QWidget* parent, const QString& name, const QString& caption,
                            const QString& tooltip) {
    return widgets::button(parent, name, caption, tooltip);
}

} // namespace

// Builds before loading because load fills the widgets build makes, and fits last because the
// loaded paths and link message change the size hints fitToScreen measures. With
// CustomizeWindowHint and only WindowTitleHint, the title bar has no window buttons, so Close or
// Esc are the ways out.
AdminScreen::AdminScreen(AdminScreenSetup setup, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint), m_setup(std::move(setup)) {
    widgets::useDesignFonts();
    setObjectName(QStringLiteral("frmAdmin"));
    setWindowTitle(QStringLiteral("Vorakeep Administration"));
    setModal(true);
    build();
    load();
    fitToScreen();
}

// Puts a header and two columns, stretched 3 to 2, inside m_content, which the scroll area holds;
// the Save and Close row goes on the outer layout after the scroll area, so it never scrolls away.
void AdminScreen::build() {
    auto* outer = new QVBoxLayout(this);
    // Everything but Save and Close scrolls, so on a small screen the two stay in reach.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("AdminScroll"));
    // Resizable, so the content follows the viewport's width and only its height can exceed the
    // viewport.
    m_scroll->setWidgetResizable(true);
    // The width is always given in full (see fitToScreen); only the height scrolls.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_content = new QWidget(m_scroll);
    auto* contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Vorakeep Administration"), m_content);
    QFont big = title->font();
    big.setPointSizeF(14);
    big.setBold(true);
    title->setFont(big);
    header->addWidget(title);
    header->addStretch();
    auto* picture = new QLabel(m_content);
    picture->setObjectName(QStringLiteral("Picture1"));
    // A null logo leaves the picture label empty; otherwise it is scaled to 48 pixels high with
    // its proportions kept.
    if (!m_setup.logo.isNull())
        picture->setPixmap(m_setup.logo.scaledToHeight(48, Qt::SmoothTransformation));
    header->addWidget(picture);
    contentLayout->addLayout(header);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    contentLayout->addLayout(columns);
    m_scroll->setWidget(m_content);
    outer->addWidget(m_scroll, 1);

    // Databases.
    auto* databases = new QGroupBox(QStringLiteral(" Databases "), m_content);
    auto* grid = new QGridLayout(databases);
    m_text1 = new QLineEdit(databases);
    m_text1->setObjectName(QStringLiteral("Text1"));
    // Both path boxes accept at most 255 characters.
    m_text1->setMaxLength(255);
    m_text1->setMinimumWidth(360);
    m_folder1 = functionButton(databases, QStringLiteral("Command8"), QStringLiteral("..."),
                               QStringLiteral("Click to select the location for the active database."));
    m_text2 = new QLineEdit(databases);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setMaxLength(255);
    m_folder2 = functionButton(databases, QStringLiteral("Command9"), QStringLiteral("..."),
                               QStringLiteral("Click to select the location to store the backup database."));
    grid->addWidget(new QLabel(QStringLiteral("Path of Active Database: (ZVKDFSC.MDB)"), databases), 0, 0, 1,
                    2);
    grid->addWidget(m_text1, 1, 0);
    grid->addWidget(m_folder1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Path of Backup Database: (ZVKDFSC.BAK)"), databases), 2, 0, 1,
                    2);
    grid->addWidget(m_text2, 3, 0);
    grid->addWidget(m_folder2, 3, 1);
    left->addWidget(databases);

    // System parameters.
    auto* parameters = new QGroupBox(QStringLiteral(" System Parameters "), m_content);
    auto* boxes = new QVBoxLayout(parameters);
    // Counts the boxes so their object names follow BoxTexts' order from the top.
    int index = 0;
    for (const BoxText& t : BoxTexts) {
        auto* b = new QCheckBox(QString::fromLatin1(t.caption), parameters);
        b->setObjectName(boxName(index++));
        b->setToolTip(QString::fromLatin1(t.tooltip));
        boxes->addWidget(b);
        // The key stays with its box, so load and editedOptions reach the matching option without
        // depending on the order of AdminOptions' members.
        m_boxes.append({QString::fromLatin1(t.key), b});
    }
    auto* lockRow = new QHBoxLayout;
    auto* lockLabel =
        new QLabel(QStringLiteral("Lock the window after this many idle minutes (0 = never):"), parameters);
    m_lockMinutes = new QSpinBox(parameters);
    m_lockMinutes->setObjectName(QStringLiteral("spnLockMinutes"));
    m_lockMinutes->setRange(0, MaxLockMinutes);
    // This default shows only until load puts the stored LockMinutes in its place.
    m_lockMinutes->setValue(DefaultLockMinutes);
    m_lockMinutes->setToolTip(QStringLiteral("Minutes without a key press or mouse movement before vorakeep "
                                             "locks itself; 0 never locks."));
    lockLabel->setBuddy(m_lockMinutes);
    lockRow->addWidget(lockLabel);
    lockRow->addWidget(m_lockMinutes);
    lockRow->addStretch();
    boxes->addLayout(lockRow);
    left->addWidget(parameters);

    // The equipment link: shown, never changed here.
    auto* link = new QGroupBox(QStringLiteral(" Automatic Object References "), m_content);
    auto* linkLayout = new QVBoxLayout(link);
    m_linked = new QCheckBox(QStringLiteral("Gearwright Add-In"), link);
    m_linked->setObjectName(QStringLiteral("Check15"));
    // Disabled: it only reports whether the equipment add-in was found, which load takes from the
    // setup.
    m_linked->setEnabled(false);
    // UNDETERMINED shows only until load sets the link status text.
    m_linkStatus = new QLabel(QStringLiteral("UNDETERMINED"), link);
    m_linkStatus->setObjectName(QStringLiteral("Label10"));
    QFont bold = m_linkStatus->font();
    bold.setBold(true);
    m_linkStatus->setFont(bold);
    m_linkText = new QLabel(link);
    m_linkText->setObjectName(QStringLiteral("Label11"));
    m_linkText->setWordWrap(true);
    linkLayout->addWidget(m_linked);
    linkLayout->addWidget(m_linkStatus);
    linkLayout->addWidget(m_linkText);
    right->addWidget(link);

    // Functions.
    auto* functions = new QGroupBox(QStringLiteral(" Functions "), m_content);
    auto* functionLayout = new QVBoxLayout(functions);
    auto* repairButton =
        functionButton(functions, QStringLiteral("Command5"), QStringLiteral("REPAIR &DATABASES"),
                       QStringLiteral("Click to repair databases."));
    auto* backupButton =
        functionButton(functions, QStringLiteral("Command7"), QStringLiteral("B&ACKUP / RESTORE DB"),
                       QStringLiteral("Click to backup/restore the database."));
    auto* reportingButton =
        functionButton(functions, QStringLiteral("Command10"), QStringLiteral("REPORTING &OPTIONS"),
                       QStringLiteral("Click to open the reporting menu."));
    auto* alertsButton =
        functionButton(functions, QStringLiteral("Command12"), QStringLiteral("ALERT &CONDITIONS"),
                       QStringLiteral("Click to set alert conditions."));
    auto* cleanupButton =
        functionButton(functions, QStringLiteral("Command3"), QStringLiteral("SYSTEM CLEANU&P"),
                       QStringLiteral("Click to perform a system cleanup."));
    // The five tool buttons get the same minimum height and are stacked in the order they were
    // made.
    for (QPushButton* b : {repairButton, backupButton, reportingButton, alertsButton, cleanupButton}) {
        b->setMinimumHeight(34);
        functionLayout->addWidget(b);
    }
    right->addWidget(functions);
    right->addStretch();

    // Save and Close are parented to the dialog itself, not to m_content, so they stay visible
    // however far the page scrolls.
    auto* bottom = new QHBoxLayout;
    auto* saveButton = functionButton(this, QStringLiteral("Command1"), QStringLiteral("&Save"),
                                      QStringLiteral("Click to save administrative options."));
    auto* closeButton = functionButton(this, QStringLiteral("Command2"), QStringLiteral("&Close"),
                                       QStringLiteral("Click to close administrative window."));
    bottom->addWidget(saveButton);
    bottom->addStretch();
    bottom->addWidget(closeButton);
    outer->addLayout(bottom);

    // Each button calls the public slot of the same job; Save only closes the dialog through
    // accept when save succeeds.
    connect(m_folder1, &QPushButton::clicked, this, &AdminScreen::chooseActiveFolder);
    connect(m_folder2, &QPushButton::clicked, this, &AdminScreen::chooseBackupFolder);
    connect(repairButton, &QPushButton::clicked, this, &AdminScreen::repair);
    connect(backupButton, &QPushButton::clicked, this, &AdminScreen::openBackup);
    connect(reportingButton, &QPushButton::clicked, this, &AdminScreen::openReportingOptions);
    connect(alertsButton, &QPushButton::clicked, this, &AdminScreen::openAlertConditions);
    connect(cleanupButton, &QPushButton::clicked, this, &AdminScreen::openCleanup);
    connect(saveButton, &QPushButton::clicked, this, &AdminScreen::save);
    // Esc is the dialog's reject, as the close button: nothing is written.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Bounds each dimension separately: on a 1366 by 768 screen the room is 1366 - 16 = 1350 wide and
// 768 - 48 = 720 high, so a wanted 900 by 1000 becomes 900 by 720. Zero or negative metrics leave
// the wanted size unchanged.
QSize fittedSize(const QSize& wanted, const platform::ScreenMetrics& screen) {
    if (screen.widthPixels <= 0 || screen.heightPixels <= 0)
        return wanted;
    // Room for the window's frame and title bar, which the window system adds outside the dialog.
    const QSize room(screen.widthPixels - 2 * FrameAllowance.width(),
                     screen.heightPixels - FrameAllowance.height());
    return wanted.boundedTo(room);
}

// Measures what the scroll area's content and the button row ask for, adds the outer margins and
// spacing, bounds that to the screen, and resizes the dialog to it; whatever does not fit
// vertically scrolls.
void AdminScreen::fitToScreen() {
    auto* outer = qobject_cast<QVBoxLayout*>(layout());
    const QMargins margins = outer->contentsMargins();
    ensurePolished();
    m_content->ensurePolished();
    // Polishing and activating first makes the size hint reflect the real fonts and the texts load
    // has just set.
    m_content->layout()->activate();
    const QSize content = m_content->layout()->sizeHint();
    QSize bottom;
    // Every outer item except the scroll area, which is the Save and Close row, adds to bottom by
    // taking the larger width and height seen so far.
    for (int i = 0; i < outer->count(); ++i)
        if (QLayoutItem* item = outer->itemAt(i); item->widget() != m_scroll)
            bottom = bottom.expandedTo(item->sizeHint());
    // Room for the vertical scroll bar, so that a screen too low for the content never also makes it
    // scroll sideways.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll) +
                          style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, m_scroll) +
                          2 * m_scroll->frameWidth() + 2;
    // The width is the wider of the content plus scroll bar room and the button row; the height
    // stacks the content, one spacing and the row.
    const QSize wanted(
        std::max(content.width() + scrollBar, bottom.width()) + margins.left() + margins.right(),
        content.height() + outer->spacing() + bottom.height() + margins.top() + margins.bottom());
    const QSize size = fittedSize(wanted, m_setup.ports.screen.metrics());
    // Clearing the scroll area's minimum lets the dialog shrink below its content, which then
    // scrolls instead.
    m_scroll->setMinimumSize(0, 0);
    // The minimum is 480 by 320 but never more than the fitted size, so a small screen still gets
    // a window it can show whole.
    setMinimumSize(std::min(size.width(), 480), std::min(size.height(), 320));
    resize(size);
}

// Runs on each construction, so every opening shows what the store holds at that moment rather
// than what an earlier screen left.
void AdminScreen::load() {
    m_linked->setChecked(m_setup.equipmentLinked);
    m_linkStatus->setText(m_setup.equipmentLinked ? QStringLiteral("S U C C E S S F U L    L I N K !")
                                                  : QStringLiteral("N O   L I N K   A V A I L A B L E"));
    m_linkText->setText(
        m_setup.equipmentLinked
            ? QStringLiteral(
                  "The Gearwright Add-In has been detected and can be referenced from this add-in.")
            : QStringLiteral("The Gearwright Add-In was not detected so equipment links cannot be created."));

    // Writes into the caller's Locations, so the rest of the program sees the freshly read folders
    // as well.
    m_setup.locations = store::LoadDatabaseLocations(m_setup.store);
    const PathBoxes boxes = pathBoxesFor(m_setup.locations, m_setup.store.folders.programFolder);
    m_text1->setText(boxes.text1);
    m_text2->setText(boxes.text2);
    m_text1->setToolTip(boxes.tooltip1);
    m_text2->setToolTip(boxes.tooltip2);
    // A locked result makes both boxes read-only, and folderButtonsEnabled decides separately
    // whether the dialog buttons may change them.
    m_text1->setReadOnly(boxes.locked);
    m_text2->setReadOnly(boxes.locked);
    m_folder1->setEnabled(boxes.folderButtonsEnabled);
    m_folder2->setEnabled(boxes.folderButtonsEnabled);

    // Fills the caller's options and bypassConfirm, both held by reference in the setup, before
    // the boxes copy them.
    LoadAdminOptions(m_setup.store, m_setup.options, m_setup.bypassConfirm);
    for (const auto& [key, b] : m_boxes)
        b->setChecked(m_setup.options.*memberOf(key));
    m_lockMinutes->setValue(m_setup.options.LockMinutes);
}

// Starts from a default-constructed AdminOptions, so any member not covered by a box or the
// spinner takes its default here rather than its stored value.
AdminOptions AdminScreen::editedOptions() const {
    AdminOptions edited;
    for (const auto& [key, b] : m_boxes)
        edited.*memberOf(key) = b->isChecked();
    edited.LockMinutes = m_lockMinutes->value();
    return edited;
}

// Refuses with an error message and puts focus in the faulty box at the first failed check: empty
// active path, empty backup path, then a server location with a problem or a folder missing a
// database. Only a true result from SaveAdminOptions closes the dialog; otherwise it stays open
// with the entries as typed.
void AdminScreen::save() {
    auto refuse = [this](QLineEdit* field, const QString& text, const QString& title) {
        m_setup.ports.messageBox.show(text, title, platform::Icon::Error);
        field->setFocus();
    };
    // Trimmed, so a box of spaces counts as empty.
    if (m_text1->text().trimmed().isEmpty())
        return refuse(m_text1, QStringLiteral("Invalid Active Path. Please enter path of active database."),
                      QStringLiteral("Missing Path"));
    if (m_text2->text().trimmed().isEmpty())
        return refuse(m_text2, QStringLiteral("Invalid Backup Path. Please enter path of backup database."),
                      QStringLiteral("Missing Path"));
    // Both databases must be there: options saved into a folder without its security database would be
    // lost, and the next start would find no options at all.
    const QString folder = locationToActivate(m_setup.store, m_text1->text());
    // A server location is checked through serverLocationProblem alone; an empty problem text
    // means it passed.
    if (store::isServerLocation(folder)) {
        // A server holds both databases' tables in the site's one schema.
        const QString problem = serverLocationProblem(m_setup.store, folder);
        if (!problem.isEmpty())
            return refuse(m_text1, problem, QStringLiteral("Invalid Path"));
    } else {
        // The data database is checked before the security database, and only the first one
        // missing is reported.
        const QPair<QString, QString> databases[] = {{store::DataDbFile, DataDbCheckName},
                                                     {store::SecurityDbFile, SecurityDbCheckName}};
        for (const auto& [file, shown] : databases) {
            if (holdsDatabase(folder, file))
                continue;
            QString text = QStringLiteral("The path of the ACTIVE DATABASE does not contain the %1 database.")
                               .arg(shown) +
                           QStringLiteral("\r\n\r\nThis database must exist in the assigned location before "
                                          "you can change it.");
            // Found only in another letter case: the program would not open it, so say what to rename.
            const QString variant = caseVariantOf(folder, file);
            // An empty variant means no file of that name in another letter case, and the message
            // ends without the rename advice.
            if (!variant.isEmpty())
                text +=
                    QStringLiteral("\r\n\r\nThe folder holds %1, but the database is opened as %2: rename "
                                   "the file to %2.")
                        .arg(variant, file);
            return refuse(m_text1, text, QStringLiteral("Invalid Path"));
        }
    }
    // SaveAdminOptions receives the edited options alongside the current ones and the caller's
    // bypassConfirm.
    if (SaveAdminOptions(m_setup.store, m_text1->text(), m_text2->text(), editedOptions(), m_setup.options,
                         m_setup.bypassConfirm))
        accept();
}

// The picker starts in the folder dialogStartFolder derives from the box's text. WrongFile shows
// an error, Chosen puts the chosen folder in the box, and any other choice leaves the box as it
// was.
void AdminScreen::chooseActiveFolder() {
    // Picks a file name only: the database is not written, so no question about replacing it.
    const QString file = m_setup.ports.files.pickFileName(
        this, QStringLiteral("Select Active Database:"), dialogStartFolder(m_setup.store, m_text1->text()),
        QStringLiteral("Active Database (ZVKDFSC.MDB) (*.MDB *.mdb)"));
    const ChosenFolder chosen = activeFolderFromFile(file);
    if (chosen.choice == FolderChoice::WrongFile)
        m_setup.ports.messageBox.show(QStringLiteral("Invalid Database. You must select a ZVKDFSC.MDB file."),
                                      QStringLiteral("Invalid Database"), platform::Icon::Error);
    else if (chosen.choice == FolderChoice::Chosen)
        m_text1->setText(chosen.folder);
}

// Works as chooseActiveFolder does, for the backup box and its own file type.
void AdminScreen::chooseBackupFolder() {
    const QString file = m_setup.ports.files.pickFileName(
        this, QStringLiteral("Select Backup Database:"), dialogStartFolder(m_setup.store, m_text2->text()),
        QStringLiteral("Backup Database (ZVKDFSC.BAK) (*.BAK *.bak)"));
    const ChosenFolder chosen = backupFolderFromFile(file);
    if (chosen.choice == FolderChoice::WrongFile)
        m_setup.ports.messageBox.show(QStringLiteral("Invalid Database. You must select a ZVKDFSC.BAK file."),
                                      QStringLiteral("Invalid Database"), platform::Icon::Error);
    else if (chosen.choice == FolderChoice::Chosen)
        m_text2->setText(chosen.folder);
}

// Clears leftovers, runs the repair on targets built from the program folder, the active box's
// text, whether the folder buttons are locked and the stored active path, and reports it through
// reportRepair. Then it tells what rebuilds recovered, any server findings, and the success
// message, in that order.
void AdminScreen::repair() {
    // What a killed copy or rebuild left is cleared first, so it neither fills the disk nor is
    // mistaken for a database.
    RemoveLeftovers(m_setup.store);
    // A disabled folder button stands for a locked location here, the state load set from
    // pathBoxesFor.
    const RepairRun run =
        runRepair(this,
                  store::repairTargets(m_setup.store.folders.programFolder, m_text1->text(),
                                       !m_folder1->isEnabled(), m_setup.store.folders.activePath),
                  m_setup.store.clock.now(), m_setup.store.waitBudget);
    const bool ok = store::reportRepair(m_setup.store, run.rebuilt, run.failure, run.findings);
    // A rebuilt file may hold fewer rows than the main window shows.
    if ((ok || !run.rebuilt.isEmpty()) && m_setup.dataChanged)
        m_setup.dataChanged();
    // What a rebuild saved and lost is told whether or not the rest succeeded.
    if (!run.rebuilt.isEmpty()) {
        // One description per rebuilt file, separated by blank lines in a single warning.
        QStringList parts;
        for (const store::FileRescue& r : run.rebuilt)
            parts << store::describeRescue(r);
        m_setup.ports.messageBox.show(parts.join(QStringLiteral("\r\n\r\n")),
                                      QStringLiteral("Damaged Database Rebuilt"), platform::Icon::Warning);
    }
    // What the check of a server's tables found; a server that lacks one failed the repair and said so.
    if (ok && !run.findings.isEmpty())
        m_setup.ports.messageBox.show(run.findings.join(QStringLiteral("\r\n\r\n")),
                                      QStringLiteral("Server Tables Checked"), platform::Icon::Information);
    // The success message follows only a report that returned true.
    if (ok)
        // Shown whatever BypassConfirm says: the administrator asked for it.
        m_setup.ports.messageBox.show(QStringLiteral("Databases succesfully compacted & repaired."),
                                      QStringLiteral("Success"), platform::Icon::Information);
}

// The backup screen gets the folders derived from the boxes' current text, so a backup or restore
// can use folders not yet saved.
void AdminScreen::openBackup() {
    // The folders as the boxes show them now, saved or not.
    BackupScreen backup({m_setup.store, m_setup.ports, m_setup.clipboard,
                         backupScreenActiveFolder(m_setup.store, m_text1->text()),
                         backupScreenBackupFolder(m_setup.store, m_text2->text()), m_setup.logo,
                         m_setup.dataChanged},
                        this);
    // Runs through the modal port, so this screen stays open underneath until the backup screen
    // closes.
    m_setup.ports.modal.run(backup);
}

// The cleanup screen shares the store, the message box port and dataChanged, so a cleanup that
// changes entries can refresh the main window.
void AdminScreen::openCleanup() {
    CleanupScreen cleanup(m_setup.store, m_setup.ports.messageBox, m_setup.dataChanged, this);
    m_setup.ports.modal.run(cleanup);
}

// An unset callback shows an information message instead of failing.
void AdminScreen::openAlertConditions() {
    if (m_setup.openAlertConditions)
        m_setup.openAlertConditions(*this);
    else
        m_setup.ports.messageBox.show(QStringLiteral("Alert conditions are not available yet."),
                                      QStringLiteral("Alert Conditions"), platform::Icon::Information);
}

// Same as openAlertConditions: the callback if the caller set one, otherwise a not-yet-available
// message.
void AdminScreen::openReportingOptions() {
    if (m_setup.openReportingOptions)
        m_setup.openReportingOptions(*this);
    else
        m_setup.ports.messageBox.show(QStringLiteral("Reporting options are not available yet."),
                                      QStringLiteral("Reporting Options"), platform::Icon::Information);
}

} // namespace vk::admin
