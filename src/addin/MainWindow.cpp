/*
 * Builds the password manager's main window and wires each feature to it. The constructor puts a
 * contents page and an unlock page in a stacked layout and builds the title band, the work area
 * and the button row. It then hands those widgets to EntryBrowser, DisplayModeSwitch and
 * ShellController, which drive the list, the details and the tray. The wire steps connect buttons,
 * found by object name through button(), and keyboard shortcuts to dialogs run through the state's
 * modal port. MainLayoutApplier, made last, places everything at each resize, and closing the
 * window ends the process.
 */
#include "addin/MainWindow.h"

#include "addin/AboutScreen.h"
#include "addin/AutoLock.h"
#include "addin/ClsMain.h"
#include "addin/DisplaySettings.h"
#include "addin/LogoScreen.h"
#include "addin/ShellController.h"
#include "addin/UnlockPage.h"
#include "admin/RoleRules.h"
#include "admin/gui/AdminScreen.h"
#include "alerts/gui/AlertConditionsScreen.h"
#include "alerts/gui/ReminderButton.h"
#include "attachments/gui/AttachmentsScreen.h"
#include "categories/gui/CategoryChart.h"
#include "categories/gui/CategoryEditor.h"
#include "entries/EntryShortcuts.h"
#include "entries/MainWindowNames.h"
#include "entries/gui/DetailsPanel.h"
#include "entries/gui/DisplayModeSwitch.h"
#include "entries/gui/EntryBrowser.h"
#include "entries/gui/EntryCopy.h"
#include "entries/gui/EntryDeletion.h"
#include "entries/gui/EntryEditor.h"
#include "entries/gui/EntryListPanel.h"
#include "entries/gui/MainLayoutApplier.h"
#include "entries/gui/MaskedFields.h"
#include "equipment/gui/EquipmentPicker.h"
#include "exchange/gui/ImportScreen.h"
#include "health/gui/HealthScreen.h"
#include "reports/gui/PrintDevice.h"
#include "reports/gui/PrintFlow.h"
#include "reports/gui/ReportingOptionsScreen.h"
#include "search/gui/SearchScreen.h"
#include "widgets/DesignFonts.h"
#include "widgets/LogoBand.h"
#include "widgets/Pictures.h"
#include "widgets/Twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>

namespace vk::addin {

namespace n = entries::names::frmMain;

namespace {

// The filter's drop-down list is 450 pixels tall.
constexpr int FilterDropDownPixels = 450;

// Fonts are built from a name and a point size, so the design's fractional sizes such as 8.25 are
// kept.
QFont arial(double points, bool bold) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QFont& font) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(font);
    l->setTextFormat(Qt::PlainText); // account names and dates as typed, never as markup
    return l;
}

// The label stretches its pixmap to whatever geometry the layout later gives it.
QLabel* picture(QWidget* parent, const QString& name, const QString& picture, QSize size) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setScaledContents(true);
    l->setPixmap(widgets::picture(picture, size));
    return l;
}

// Without auto-fill, the palette's Window colour would not be painted behind the widget.
void fill(QWidget* w, const QColor& colour) {
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
}

platform::ScreenMetrics metricsOf(const AddinState& state) {
    return state.ports.screen.metrics();
}

// Ctrl+C in a text box with nothing selected in it reaches the window's Ctrl+C (the first secret)
// instead of copying nothing; with a selection the box copies it as before.
class CopyWithoutSelection : public QObject {
public:
    using QObject::QObject;

    void watch(QWidget* box) { box->installEventFilter(this); }

protected:
    // Only Ctrl+C with no other modifier and no selection is taken. Ignoring the override tells Qt
    // that the box does not want the key as a key press, so the window's shortcut fires. Returning
    // true keeps the box from accepting the override itself. Ctrl+Shift+C and every other key pass
    // through unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_C || key->modifiers() != Qt::ControlModifier || hasSelection(watched))
            return QObject::eventFilter(watched, event);
        event->ignore();
        return true;
    }

private:
    // Any widget other than the two text box kinds counts as having no selection.
    static bool hasSelection(QObject* box) {
        if (auto* line = qobject_cast<QLineEdit*>(box))
            return line->hasSelectedText();
        if (auto* text = qobject_cast<QPlainTextEdit*>(box))
            return text->textCursor().hasSelection();
        return false;
    }
};

} // namespace

// The order of steps matters: the build steps create the widgets and buttons that the helpers and
// wire steps look up, and the layout applier comes last.
MainWindow::MainWindow(AddinState& state, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_state(state) {
    widgets::useDesignFonts();
    setObjectName(n::Window);
    setWindowIcon(QIcon(QPixmap::fromImage(LogoScreen::logo())));
    fill(this, QColor(0xe4, 0xe8, 0xed));

    // Two pages: the contents, and the unlock page that takes their place while the window is locked in
    // place. A page that is not current is hidden, with everything on it.
    m_contents = new QWidget(this);
    m_contents->setObjectName(n::Contents);
    m_unlockPage = new UnlockPage(m_state, this);
    // With this window as its parent, the stacked layout becomes the window's own layout, with no
    // margins.
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_contents);
    m_pages->addWidget(m_unlockPage);
    m_pages->setCurrentWidget(m_contents);
    connect(m_unlockPage, &UnlockPage::unlocked, this, &MainWindow::unlockInPlace);

    // Where a missing button is sent (see button()): a button on no window, never shown.
    m_limbo = std::make_unique<QWidget>();
    // The button is owned by m_limbo rather than the window, so it never appears on screen and is
    // deleted with m_limbo.
    m_noButton = new QPushButton(m_limbo.get());

    buildTitleBand();
    buildWorkArea();
    buildButtonRow();

    // The browser is given the filter, the list, the count, the details, the markers and the
    // attachments and delete buttons, so it can update them as the filter or the chosen entry
    // changes.
    m_browser = new entries::EntryBrowser(m_state.store, m_state.selected,
                                          {this, m_filter, m_list, m_count, m_details, m_empty, m_busy,
                                           m_privateMarker, m_changeDate, m_changeAccount,
                                           button(n::Command13), button(n::Command8)},
                                          this);
    // The two callbacks store each box's click in the user settings.
    m_displayMode = new entries::DisplayModeSwitch(
        *m_discreet, *m_hide, *m_details,
        [this](bool checked) { SaveDiscreetClicked(m_state.ports.settings, checked); },
        [this](bool checked) { SaveHideClicked(m_state.ports.settings, checked); }, this);
    // Tray locking, exit, help, the calendar and the about box all go through the shell
    // controller.
    m_shell = new ShellController(m_state, *this, *this, this);

    connect(button(n::Command61), &QPushButton::clicked, m_browser,
            &entries::EntryBrowser::showAllCategories);
    connect(button(n::Command2), &QPushButton::clicked, m_shell, &ShellController::exitAddin);
    connect(button(n::Command6), &QPushButton::clicked, m_shell, &ShellController::lockToTray);
    connect(button(n::Command22), &QPushButton::clicked, m_shell, &ShellController::openHelp);
    connect(button(n::Command26), &QPushButton::clicked, m_shell, &ShellController::openCalendar);
    connect(button(n::Command10), &QPushButton::clicked, this, &MainWindow::addEntry);
    connect(button(n::Command11), &QPushButton::clicked, this, &MainWindow::editEntry);
    // A left-button release on the banner logo opens the about box (see eventFilter).
    m_logo->installEventFilter(this);
    // wireShortcuts needs m_copy from wireDeletionAndCopy and m_health from wireHealth.
    // wireExchange and wireHealth must run before placeAtDesignSize, since applyLayout places
    // m_exchange and m_health.
    wireDeletionAndCopy();
    wireReminders();
    wirePrinting();
    wireAttachmentsAndEquipment();
    wireCategoriesAndSearch();
    wireAdministration();
    wireExchange();
    wireHealth();
    wireShortcuts();
    wireAutoLock();

    // The load step: the filter's drop-down height, and smaller check box captions with large fonts.
    const platform::ScreenMetrics screen = metricsOf(m_state);
    // One drop-down row is taken as the font height plus 4 pixels. With a 16-pixel font, 450 / 20
    // gives 22 visible items; the max keeps at least one row for a very large font.
    const int line = QFontMetrics(m_filter->font()).height() + 4;
    m_filter->setMaxVisibleItems(std::max(1, FilterDropDownPixels / line));
    if (screen.largeFonts()) {
        for (QCheckBox* box : {m_discreet, m_hide}) {
            QFont f = box->font();
            f.setPointSizeF(8);
            box->setFont(f);
        }
    }
    m_details->setPixelsPerInch(screen.logicalDpiX);

    // Created last: resizeEvent skips the layout while m_layout is null, so any resize during
    // construction does nothing.
    m_layout = std::make_unique<entries::MainLayoutApplier>(*this, *m_contents);
    placeAtDesignSize();
}

MainWindow::~MainWindow() {
    // Destruction releases: the tray icon goes. Ending the process is for the shut-down paths.
    if (m_shell)
        m_shell->removeTrayIcon();
}

// The band, the logo, the filter and the show-all button sit on the contents page, so the unlock
// page hides all of them. Show-all joins m_buttons so that button() can find it by name.
void MainWindow::buildTitleBand() {
    m_band = new QFrame(m_contents);
    m_band->setObjectName(n::Shape1);
    fill(m_band, widgets::bandColour());

    m_logo = picture(m_contents, n::Picture3, QStringLiteral("logo-banner"), QSize(360, 76));
    m_logo->setToolTip(QStringLiteral("Click to view the ABOUT screen."));
    m_logo->setCursor(Qt::PointingHandCursor);

    QLabel* caption = label(m_contents, n::Label12, QStringLiteral(" Category:"), arial(8.25, true));
    QPalette white = caption->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    caption->setPalette(white);

    m_filter = new QComboBox(m_contents);
    m_filter->setObjectName(n::Combo1);
    m_filter->setEditable(false);
    m_filter->setToolTip(QStringLiteral("Select category to only view associated items."));

    auto* showAll = new QPushButton(m_contents);
    showAll->setObjectName(n::Command61);
    showAll->setIcon(widgets::icon(QStringLiteral("show-all")));
    showAll->setToolTip(QStringLiteral("Show all categories."));
    m_buttons.append(showAll);
}

// The details panel, the empty-category picture, the busy marker and the private marker start
// hidden, as do the list's neighbours, until the browser that receives them changes them.
void MainWindow::buildWorkArea() {
    m_work = new QFrame(m_contents);
    m_work->setObjectName(n::Picture1);
    m_work->setFrameShape(QFrame::StyledPanel);
    m_work->setFrameShadow(QFrame::Sunken);
    fill(m_work, QColor(0xf4, 0xf6, 0xf8));

    // Label2 must stay a direct child of m_work, because wireReminders looks it up there by name.
    label(m_work, n::Label2, QStringLiteral("P A S S W O R D S"), arial(8, true));
    label(m_work, n::Label1, QStringLiteral("P A S S W O R D      D E T A I L S"), arial(8, true));

    m_list = new entries::EntryListPanel(m_work);
    m_details = new entries::DetailsPanel(m_work);
    m_details->hide();

    m_empty = new QFrame(m_work);
    m_empty->setObjectName(n::Picture7);
    m_empty->setFrameShape(QFrame::StyledPanel);
    fill(m_empty, Qt::white);
    picture(m_empty, n::Picture8, QStringLiteral("empty"), QSize(256, 256));
    m_empty->hide();

    m_count = label(m_work, n::Label35, QStringLiteral("0"), arial(8, true));
    m_count->setToolTip(
        QStringLiteral("Displays the number of entries within the current category. (Click for graph.)"));

    m_discreet = new QCheckBox(QStringLiteral("&Display information discreetly."), m_work);
    m_discreet->setFont(arial(8.25, false));
    m_discreet->setObjectName(n::Check1);
    m_discreet->setToolTip(QStringLiteral("Select to discreetly view information."));
    m_hide = new QCheckBox(QStringLiteral("&Hide information."), m_work);
    m_hide->setFont(arial(8.25, false));
    m_hide->setObjectName(n::Check2);
    m_hide->setToolTip(QStringLiteral("Select to hide information."));

    m_busy = picture(m_work, n::Picture9, QStringLiteral("busy"), QSize(32, 32));
    m_busy->setToolTip(QStringLiteral("Decrypting message."));
    m_busy->hide();
    m_privateMarker = picture(m_work, n::Picture17, QStringLiteral("private"), QSize(32, 32));
    m_privateMarker->setToolTip(QStringLiteral("Private entry."));
    m_privateMarker->hide();

    m_changeCaption = label(m_work, n::Label43, QStringLiteral("LAST UPDATED ON / BY:"), arial(6.75, true));
    m_changeDate = label(m_work, n::Label29, QString(), arial(6.75, false));
    m_changeDate->setToolTip(QStringLiteral("Date this entry was last updated."));
    m_changeAccount = label(m_work, n::Label42, QString(), arial(6.75, false));
    m_changeAccount->setToolTip(QStringLiteral("Last user to update this entry."));
}

// The administrator button starts hidden until setAdminButtonVisible shows it. Its place in the
// layout is still used by applyLayout for the exchange and health buttons.
void MainWindow::buildButtonRow() {
    addButton(n::Command2, QStringLiteral("exit"), QStringLiteral("Exit Vorakeep."));
    addButton(n::Command10, QStringLiteral("add"), QStringLiteral("Create a new password entry."));
    addButton(n::Command11, QStringLiteral("edit"), QStringLiteral("Edit the selected password entry."));
    addButton(n::Command8, QStringLiteral("delete"), QStringLiteral("Delete the selected password entry."));
    addButton(n::Command6, QStringLiteral("lock"), QStringLiteral("Click to lock vorakeep to system tray."));
    addButton(n::Command16, QStringLiteral("admin"), QStringLiteral("Click for the Administrator's menu."))
        ->hide();
    addButton(n::Command22, QStringLiteral("help"), QStringLiteral("Click for additional help."));
    addButton(n::Command3, QStringLiteral("search"), QStringLiteral("Click to perform a detalied SEARCH."));
    addButton(n::Command4, QStringLiteral("print"), QStringLiteral("Click to PRINT current entry."));
    addButton(n::Command1, QStringLiteral("copy"),
              QStringLiteral("Copy the selected entry to your clipboard."));
    addButton(n::Command13, QStringLiteral("attachments-none"), QStringLiteral("View attachments."));
    addButton(n::Command26, QStringLiteral("calendar"), QStringLiteral("Click to view calendar."));

    // The two sources of the attachments button's pictures, kept out of sight by the layout.
    picture(m_contents, n::Picture15, QStringLiteral("attachments-none"), QSize(32, 32));
    picture(m_contents, n::Picture16, QStringLiteral("attachments"), QSize(32, 32));
}

// Tab focus only, so a click on a button leaves the focus where it was, on the entry list for
// instance.
QPushButton* MainWindow::addButton(const QString& name, const QString& picture, const QString& tooltip) {
    auto* b = new QPushButton(m_contents);
    b->setObjectName(name);
    b->setIcon(widgets::icon(picture));
    b->setIconSize(QSize(24, 24));
    b->setToolTip(tooltip);
    b->setFocusPolicy(Qt::TabFocus);
    m_buttons.append(b);
    return b;
}

// A linear search of m_buttons by object name. Only buttons made by addButton or buildTitleBand
// can be found.
QPushButton* MainWindow::button(const QString& name) const {
    for (QPushButton* b : m_buttons)
        if (b->objectName() == name)
            return b;
    // A name the window does not have is a fault of the caller. Released builds go on with a button that
    // belongs to no window, so the caller's next call does no harm.
    Q_ASSERT_X(false, "MainWindow::button", qPrintable(QStringLiteral("frmMain has no button ") + name));
    qCritical().noquote() << "frmMain has no button" << name;
    return m_noButton;
}

QPixmap MainWindow::logo() const {
    return m_logo->pixmap();
}

void MainWindow::setAdminButtonVisible(bool visible) {
    button(n::Command16)->setVisible(visible);
}

// The last-change caption, date and account are shown or hidden together by one rule.
void MainWindow::applyButtonRules(const entries::ButtonRules& rules) {
    button(n::Command10)->setEnabled(rules.add);
    button(n::Command11)->setEnabled(rules.edit);
    button(n::Command8)->setEnabled(rules.remove);
    button(n::Command4)->setEnabled(rules.print);
    for (QLabel* l : {m_changeCaption, m_changeDate, m_changeAccount})
        l->setVisible(rules.lastChangeShown);
}

// The exchange and health buttons are not part of the design layout, so they are placed after it,
// from the lock and administrator buttons.
void MainWindow::applyLayout() {
    m_layout->apply(metricsOf(m_state));
    // One step after the administrator button's place, whether that button is shown or not.
    const QRect admin = button(n::Command16)->geometry();
    // step is the distance between the left edges of the lock and administrator buttons. The
    // exchange starts one step past the administrator, and health follows the exchange with the
    // same gap (step minus the administrator's width). With the administrator at x 500 and 40 wide
    // and the lock at 440, the exchange starts at 560. A 100-wide exchange ends at 659, so health
    // starts at 680.
    const int step = admin.left() - button(n::Command6)->geometry().left();
    m_exchange->setGeometry(admin.left() + step, admin.top(), m_exchange->sizeHint().width(), admin.height());
    m_health->setGeometry(m_exchange->geometry().right() + 1 + step - admin.width(), admin.top(),
                          m_health->sizeHint().width(), admin.height());
}

// Sizes the client area to the design size, then centres an outer frame of 13785 by 8940 twips on
// the screen, about 919 by 596 pixels at 96 dpi. On a screen smaller than that, the window goes to
// the top-left corner instead of off screen.
void MainWindow::placeAtDesignSize() {
    const platform::ScreenMetrics screen = metricsOf(m_state);
    const QSize client = entries::MainLayoutApplier::designClientSize(screen);
    resize(client);
    const int outerWidth = widgets::twipsToPixels(13785, screen.logicalDpiX);
    const int outerHeight = widgets::twipsToPixels(8940, screen.logicalDpiY);
    move(std::max(0, (screen.widthPixels - outerWidth) / 2),
         std::max(0, (screen.heightPixels - outerHeight) / 2));
    applyLayout();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_layout)
        applyLayout();
}

// Closing the window ends the whole process; the event is accepted only after shutDown has run.
void MainWindow::closeEvent(QCloseEvent* event) {
    shutDown();
    event->accept();
}

// The unlock page is prepared before it replaces the contents, which are then hidden with
// everything on them.
void MainWindow::lockInPlace() {
    m_unlockPage->prepare();
    m_pages->setCurrentWidget(m_unlockPage);
}

// Focus goes to the list only when the list has rows.
void MainWindow::unlockInPlace() {
    m_pages->setCurrentWidget(m_contents);
    auto* list = m_list->list();
    if (list->count() > 0)
        list->setFocus();
}

bool MainWindow::lockedInPlace() const {
    return m_pages->currentWidget() == m_unlockPage;
}

// AutoLock calls these lambdas when it needs them, so a changed LockMinutes, or a window newly
// hidden or locked in place, takes effect without rewiring.
void MainWindow::wireAutoLock() {
    // A hidden window is locked away already, or not yet signed in to.
    m_autoLock = new AutoLock(
        {m_state.ports.clock, m_state.ports.session, [this] { return m_state.options.LockMinutes; },
         [this] { return isVisible() && !lockedInPlace(); }, [this] { m_shell->lockToTray(); }},
        this);
}

// The delete button and the browser's delete request both reach the same deleteChosen slot.
void MainWindow::wireDeletionAndCopy() {
    m_deletion = new entries::EntryDeletion(m_state.store, *m_list, *m_filter, *m_browser,
                                            m_state.bypassConfirm, this);
    connect(button(n::Command8), &QPushButton::clicked, m_deletion, &entries::EntryDeletion::deleteChosen);
    connect(m_browser, &entries::EntryBrowser::deleteRequested, m_deletion,
            &entries::EntryDeletion::deleteChosen);

    // The logo callback hands the copy feature the banner picture as it is at the moment it asks.
    m_copy =
        new entries::EntryCopy({m_state.store, *m_list, m_state.selected, m_state.clipboard,
                                m_state.ports.modal, m_state.ports.screen, this, [this] { return logo(); }},
                               this);
    connect(m_details, &entries::DetailsPanel::copyRequested, m_copy, &entries::EntryCopy::copyField);
    m_details->setClipboard(m_state.clipboard);
    connect(button(n::Command1), &QPushButton::clicked, m_copy, &entries::EntryCopy::copyEntry);

    // A double-click on the last-change account shows it in a message box (see eventFilter).
    m_changeAccount->installEventFilter(this);
}

void MainWindow::wireReminders() {
    // If the heading is missing, a release build simply goes without the reminder button.
    auto* heading = m_work->findChild<QLabel*>(n::Label2, Qt::FindDirectChildrenOnly);
    Q_ASSERT(heading);
    if (heading)
        new alerts::ReminderButton(
            m_state.store, [this] { return m_list->currentText(); }, *heading, m_work);
}

void MainWindow::wirePrinting() {
    const ProductInfo product = ProductInfo::current();
    reports::ProductTexts texts;
    // The version reads major.minor.revision, for instance 3.1.0.
    texts.version = QStringLiteral("%1.%2.%3").arg(product.major).arg(product.minor).arg(product.revision);
    texts.copyright = LegalCopyright;
    m_printers = std::make_unique<reports::SystemPrinters>();
    m_printing = new reports::PrintFlow({m_state.store, m_state.selected, m_state.reportOptions,
                                         m_state.ports.modal, m_state.ports.files, this, button(n::Command4),
                                         [this] { return m_list->currentText(); }, texts},
                                        *m_printers, this);
    connect(button(n::Command4), &QPushButton::clicked, m_printing, &reports::PrintFlow::printRequested);
}

void MainWindow::wireCategoriesAndSearch() {
    m_categoryRun = std::make_unique<categories::CategoryRunState>();
    // The entry editor is given this hook so it can open the category editor for its own category
    // choice.
    m_categoryEditorHook = [this](QComboBox& choice) {
        categories::CategoryEditorSetup setup{logo(), m_state.bypassConfirm, m_filter, &choice};
        // The entry list stays as it is while categories are edited.
        m_browser->setCategoryEditorShown(true);
        {
            // The scope destroys the category editor before the browser is told that the editor is
            // closed.
            categories::CategoryEditor editor(m_state.store, m_state.ports.modal, *m_categoryRun, setup,
                                              choice.window());
            m_state.ports.modal.run(editor);
        }
        m_browser->setCategoryEditorShown(false);
    };

    // A click on the entry count opens the category chart only for roles the options allow.
    // Transfers in the chart are enabled per role as well, and a finished transfer refreshes the
    // list around the current entry.
    auto* countClicks = new categories::ClickWatcher(m_count);
    connect(countClicks, &categories::ClickWatcher::clicked, this, [this] {
        const QString role = m_state.console.user.userRole();
        if (!admin::maySeeChart(role, m_state.options))
            return;
        categories::ChartSetup setup;
        setup.logo = logo();
        setup.transferEnabled = admin::mayTransfer(role, m_state.options);
        setup.bypassConfirm = m_state.bypassConfirm;
        setup.jump = [this](const QString& category) { m_browser->chooseFilter(category); };
        setup.transferred = [this] { refreshAfterSave(m_list->currentText(), m_list->currentKey()); };
        categories::ShowCategoryBreakdown(m_state.store, m_state.ports.modal, setup, this);
    });

    const auto searchSetup = [this](bool detached) {
        search::SearchSetup setup;
        setup.logo = logo();
        setup.detached = detached;
        // While a search is busy, the whole contents page is disabled, which also silences the
        // window's shortcuts.
        setup.holdOwner = [this](bool busy) { m_contents->setEnabled(!busy); };
        setup.choose = [this](qint64 key, const QString& text) { showChosenEntry(key, text); };
        return setup;
    };
    auto* contentsHidden = new search::HiddenWatcher(m_contents);
    connect(button(n::Command3), &QPushButton::clicked, this, [this, searchSetup, contentsHidden] {
        // Opening a new search first discards any detached search screen.
        m_detachedSearch.reset();
        bool detach = false;
        {
            search::SearchScreen screen(m_state.store, searchSetup(false), this);
            m_state.ports.modal.run(screen);
            detach = screen.detachRequested();
        }
        // A second, detached screen is made only when the modal search asked to detach; it is
        // shown without blocking the window.
        if (!detach)
            return;
        m_detachedSearch = std::make_unique<search::SearchScreen>(m_state.store, searchSetup(true), this);
        // Locking hides the contents: the detached window closes with them. It is the connection's
        // context, so the connection goes with the window.
        connect(contentsHidden, &search::HiddenWatcher::hidden, m_detachedSearch.get(), &QWidget::close);
        m_detachedSearch->show();
    });
}

// The list is hidden while the filter switches to all categories, so the chosen entry is found
// whatever its category. Matching here is case-sensitive, unlike in refreshAfterSave.
void MainWindow::showChosenEntry(qint64 key, const QString& text) {
    m_list->hide();
    if (m_filter->currentText() != categories::AllCategories)
        m_browser->chooseFilter(categories::AllCategories);
    m_list->choose(key, text, Qt::CaseSensitive);
    m_list->show();
}

// Not part of the design layout: applyLayout places it after the exchange button.
void MainWindow::wireHealth() {
    m_health = new QPushButton(QStringLiteral("Health Report"), m_contents);
    m_health->setObjectName(QStringLiteral("cmdHealth"));
    m_health->setToolTip(
        QStringLiteral("List the entries whose passwords are weak, used more than once or old (Ctrl+R)."));
    m_health->setFocusPolicy(Qt::TabFocus);
    connect(m_health, &QPushButton::clicked, this, &MainWindow::openHealthReport);
}

void MainWindow::openHealthReport() {
    health::HealthSetup setup;
    setup.logo = logo();
    setup.choose = [this](qint64 key, const QString& text) { showChosenEntry(key, text); };
    health::HealthScreen screen(m_state.store, std::move(setup), this);
    // check runs before the screen is shown through the modal port.
    screen.check();
    m_state.ports.modal.run(screen);
}

void MainWindow::zoomChangeAccount() {
    // Shows the last-change account in a message box titled Data Zoom.
    m_state.ports.messageBox.show(m_changeAccount->text(), QStringLiteral("Data Zoom"),
                                  platform::Icon::Information);
}

// Both handled events are consumed; every other event goes to the base filter.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_changeAccount && event->type() == QEvent::MouseButtonDblClick) {
        zoomChangeAccount();
        return true;
    }
    if (watched == m_logo && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        m_shell->showAbout(logo());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::addEntry() {
    entries::EditorSetup setup;
    setup.mode = entries::EditorSetup::Mode::Add;
    runEntryEditor(setup);
}

// Nothing happens for a blank list text or an item that carries no key; a failed read also stops
// quietly.
void MainWindow::editEntry() {
    if (m_list->currentText().trimmed().isEmpty())
        return;
    const std::optional<qint64> key = m_list->currentKey();
    if (!key)
        return;
    entries::EditorSetup setup;
    setup.mode = entries::EditorSetup::Mode::Edit;
    setup.key = *key;
    // The stored values, not the trimmed display: an edit keeps what the user does not touch.
    if (!entries::ReadEntryForEdit(m_state.store, *key, setup.entry))
        return;
    if (!setup.entry) {
        // Gone, or no longer visible to this account: the list should stop naming it.
        refreshAfterSave(m_list->currentText(), std::nullopt);
        return;
    }
    runEntryEditor(setup);
}

void MainWindow::runEntryEditor(entries::EditorSetup& setup) {
    setup.logo = logo();
    // Either display mode makes the editor open discreetly.
    setup.discreet = m_discreet->isChecked() || m_hide->isChecked();
    setup.categoryEditorEnabled =
        admin::mayOpenCategoryEditor(m_state.console.user.userRole(), m_state.options);
    setup.bypassConfirm = m_state.bypassConfirm;
    entries::EditorHooks hooks;
    // After a save, the editor refreshes the list through refreshAfterSave, using the saved text
    // and key.
    hooks.refresh = [this](const QString& text, std::optional<qint64> key) { refreshAfterSave(text, key); };
    hooks.selectEquipment = m_selectEquipment;
    hooks.viewEquipment = m_viewEquipment;
    hooks.categoryEditor = m_categoryEditorHook;
    hooks.runModal = [this](QDialog& dialog) { return m_state.ports.modal.run(dialog); };
    entries::EntryEditor editor(m_state.store, std::move(setup), std::move(hooks), this);
    m_state.ports.modal.run(editor);
}

// The filter text and the first visible row are recorded before the list is refilled, so the same
// category and scroll place come back after a save. If that text is no longer in the filter,
// filterChosen refills for whatever the filter shows now. The entry is then chosen by key and
// text, ignoring case.
void MainWindow::refreshAfterSave(const QString& text, std::optional<qint64> key) {
    const QString filterText = m_filter->currentText();
    // The list stays where the user scrolled it, as far as the saved entry stays in sight.
    const int top = m_list->list()->topRow();
    m_list->hide();
    // Setting the filter back runs its handler, which refills the list.
    if (m_filter->findText(filterText, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        m_browser->chooseFilter(filterText);
    else
        m_browser->filterChosen();
    m_list->show();
    m_list->choose(key, text, Qt::CaseInsensitive);
    m_list->list()->setTopRow(top);
}

// The tray icon is removed before the process ends, the same step the destructor takes.
void MainWindow::shutDown() {
    if (m_shell)
        m_shell->removeTrayIcon();
    m_state.ports.process.end(0);
}

void MainWindow::wireAttachmentsAndEquipment() {
    // Only a non-blank item that carries a key opens the screen. The add right fills the first and
    // third rights, and the delete right fills the second.
    connect(button(n::Command13), &QPushButton::clicked, this, [this] {
        if (m_list->currentText().trimmed().isEmpty())
            return;
        // The entry the list names, by the key its item carries.
        const std::optional<qint64> key = m_list->currentKey();
        if (!key)
            return;
        attachments::AttachmentsScreen screen(m_state.store, m_state.ports, *key, this);
        screen.load();
        const QString& role = m_state.console.user.userRole();
        const bool add = admin::mayAdd(role, m_state.options);
        screen.applyRights({add, admin::mayDelete(role, m_state.options), add});
        screen.setLogo(logo());
        m_state.ports.modal.run(screen);
        // The button's picture changes only after a save, to show whether any attachment remains.
        if (screen.saved())
            button(n::Command13)
                ->setIcon(widgets::icon(screen.savedAny() ? QStringLiteral("attachments")
                                                          : QStringLiteral("attachments-none")));
    });
    m_viewEquipment = [this](const QString& id) {
        equipment::ShowEquipmentDetails(m_state.store, m_state.messageBox, id, equipment::IdSource::Field);
    };
    // The picker is given the editor's field and opens over the editor's window.
    m_selectEquipment = [this](QLineEdit& field1) {
        equipment::SelectEquipment(m_state.store, m_state.ports, m_state.equipmentFolder, field1, logo(),
                                   field1.window());
    };
    // The details panel's equipment button looks up the ID shown in field 0.
    connect(m_details->equipmentButton(), &QPushButton::clicked, this,
            [this] { m_viewEquipment(m_details->field(0)->text()); });
}

void MainWindow::wireAdministration() {
    // Both hooks are handed to the administrator screen, which opens them over itself.
    m_openAlertConditions = [this](QWidget& owner) {
        alerts::runAlertConditions(m_state.store, m_state.ports.modal, m_state.ports.screen.metrics(),
                                   m_state.bypassConfirm, logo(), &owner);
    };
    // A failed load of the stored options leaves the reporting options screen closed.
    m_openReportingOptions = [this](QWidget& owner) {
        // What is stored now, not what an earlier visit left in memory.
        if (!reports::LoadReportOptions(m_state.store, m_state.reportOptions))
            return;
        reports::ReportingOptionsScreen screen({m_state.store, m_state.ports, m_state.reportOptions,
                                                m_state.reportImagePath, m_state.bypassConfirm,
                                                m_state.console.user.userRole()},
                                               &owner);
        m_state.ports.modal.run(screen);
    };
    connect(button(n::Command16), &QPushButton::clicked, this, [this] {
        // A non-empty equipment folder tells the administrator screen that the equipment add-in
        // was found.
        admin::AdminScreen screen({m_state.store, m_state.ports, m_state.clipboard, m_state.options,
                                   m_state.bypassConfirm, m_state.locations,
                                   !m_state.equipmentFolder.isEmpty(), logo(), m_openAlertConditions,
                                   m_openReportingOptions, [this] { m_browser->refillFilter(); }},
                                  this);
        // Every opening shows the stored reporting options too (the screen reloads the rest itself).
        reports::LoadReportOptions(m_state.store, m_state.reportOptions);
        m_state.ports.modal.run(screen);
    });
}

void MainWindow::wireExchange() {
    m_exchange = new QPushButton(QStringLiteral("Import/Export"), m_contents);
    m_exchange->setObjectName(QStringLiteral("cmdExchange"));
    m_exchange->setToolTip(QStringLiteral("Import entries from another credential store, or export them."));
    m_exchange->setFocusPolicy(Qt::TabFocus);
    auto* menu = new QMenu(m_exchange);
    QAction* importing = menu->addAction(QStringLiteral("&Import Entries..."));
    importing->setObjectName(QStringLiteral("mnuImport"));
    QAction* exporting = menu->addAction(QStringLiteral("&Export Entries..."));
    exporting->setObjectName(QStringLiteral("mnuExport"));
    m_exchange->setMenu(menu);
    // The role and the options as they are now: the options are loaded after the window is built.
    const auto rights = [this] {
        return exchange::rightsFor(m_state.console.user.userRole(), m_state.options);
    };
    // The menu items are enabled from the rights each time the menu opens, and the rights are
    // checked again when an item is triggered.
    connect(menu, &QMenu::aboutToShow, this, [importing, exporting, rights] {
        importing->setEnabled(rights().mayImport);
        exporting->setEnabled(rights().mayExport);
    });
    connect(importing, &QAction::triggered, this, [this, rights] {
        if (!rights().mayImport)
            return;
        exchange::ImportScreen screen({m_state.store, m_state.ports.files, rights(), m_state.bypassConfirm,
                                       [this] { m_browser->refillFilter(); }},
                                      this);
        m_state.ports.modal.run(screen);
    });
    connect(exporting, &QAction::triggered, this,
            [this, rights] { exchange::runExport(m_state.store, m_state.ports.files, rights(), this); });
}

void MainWindow::wireShortcuts() {
    // On the contents page: while it is hidden (locked in place) or disabled (a search holds the window),
    // the keys do nothing; a modal screen above the window takes its own keys.
    const auto key = [this](QKeyCombination combination, auto action) {
        // Each shortcut belongs to the contents page with window context, so it fires only while
        // that page is shown and enabled.
        auto* shortcut = new QShortcut(QKeySequence(combination), m_contents);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
        return shortcut;
    };
    // isHidden reads the control's own hidden flag, not whether the page it sits on is shown.
    const auto usable = [](const QWidget* control) { return control->isEnabled() && !control->isHidden(); };
    const auto role = [this] { return m_state.console.user.userRole(); };
    // The shown entry's field that the rule picks, copied as its copy picture copies it.
    const auto copyFieldBy = [this, usable](auto rule) {
        if (m_details->isHidden() || !m_state.selected.valid())
            return;
        const entries::SelectedEntry& s = m_state.selected;
        const std::optional<int> field =
            rule(entries::FieldCaptions{s.captions[0], s.captions[1], s.captions[2], s.captions[3]});
        if (field && usable(m_details->copyPicture(*field)))
            m_copy->copyField(*field);
    };

    // Ctrl+B copies the field that loginField picks from the four captions.
    QShortcut* login = key(Qt::CTRL | Qt::Key_B, [copyFieldBy] { copyFieldBy(entries::loginField); });
    login->setObjectName(QStringLiteral("keyCopyLogin"));
    // The first field the category marks secret; a category that marks none keeps the captions' rule.
    const auto firstSecret = [this](const entries::FieldCaptions& captions) -> std::optional<int> {
        const categories::SecretFields& marked = m_details->masks()->secret();
        for (int i = 0; i < 4; ++i)
            if (marked[static_cast<std::size_t>(i)])
                return i;
        return entries::secretField(captions);
    };
    QShortcut* secret = key(Qt::CTRL | Qt::Key_C, [copyFieldBy, firstSecret] { copyFieldBy(firstSecret); });
    secret->setObjectName(QStringLiteral("keyCopySecret"));
    // In the four detail fields, the notes and the list's filter box, Ctrl+C reaches keyCopySecret
    // unless text is selected there.
    auto* passThrough = new CopyWithoutSelection(this);
    for (int i = 0; i < 4; ++i)
        passThrough->watch(m_details->field(i));
    passThrough->watch(m_details->notes());
    passThrough->watch(m_list->filterBox());

    // Through the console's browser, as the about box's link, and under the same option for the roles.
    QShortcut* address = key(Qt::CTRL | Qt::Key_U, [this] {
        if (m_details->isHidden() || !m_state.selected.valid())
            return;
        const entries::SelectedEntry& s = m_state.selected;
        // The field is picked from the captions and the values; only a value that webAddress
        // accepts is opened.
        const std::optional<int> field =
            entries::addressField({s.captions[0], s.captions[1], s.captions[2], s.captions[3]},
                                  {s.fields[0], s.fields[1], s.fields[2], s.fields[3]});
        if (!field)
            return;
        if (const std::optional<QString> url =
                entries::webAddress(s.fields[static_cast<std::size_t>(*field)]))
            openWebAddress(m_state, *url);
    });
    address->setObjectName(QStringLiteral("keyOpenAddress"));

    // The edit and add keys need both a usable button and the role's right under the current
    // options.
    QShortcut* edit = key(Qt::CTRL | Qt::Key_E, [this, usable, role] {
        if (usable(button(n::Command11)) && admin::mayEdit(role(), m_state.options))
            editEntry();
    });
    edit->setObjectName(QStringLiteral("keyEdit"));
    QShortcut* add = key(Qt::CTRL | Qt::Key_N, [this, usable, role] {
        if (usable(button(n::Command10)) && admin::mayAdd(role(), m_state.options))
            addEntry();
    });
    add->setObjectName(QStringLiteral("keyAdd"));
    QShortcut* lock = key(Qt::CTRL | Qt::Key_L, [this, usable] {
        if (usable(button(n::Command6)))
            m_shell->lockToTray();
    });
    lock->setObjectName(QStringLiteral("keyLock"));
    QShortcut* healthReport = key(Qt::CTRL | Qt::Key_R, [this, usable] {
        if (usable(m_health))
            openHealthReport();
    });
    healthReport->setObjectName(QStringLiteral("keyHealth"));
}

} // namespace vk::addin
