/*
 * Builds the search dialog, as a dialog or as a detached window, and drives a SearchRun. A search
 * clears the list, enters the busy state and starts the run; searchDone leaves the busy state and
 * fills the list, keeping each entry key in its item's data. Clicking a result passes the key and
 * text to the setup's choose callback. Close, Esc and detach first stop and wait for a running
 * search. HiddenWatcher reports hide events of the widget it is given.
 */
#include "search/gui/SearchScreen.h"

#include "widgets/Buttons.h"
#include "widgets/CharacterLimit.h"
#include "widgets/Pictures.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>
#include <QWindow>

namespace vk::search {

namespace n = names::frmSearch;

namespace {

QPushButton* button(QWidget* parent, QLatin1StringView name, const QString& picture, const QString& text,
                    const QString& tooltip) {
    return widgets::button(parent, name, text, tooltip, picture);
}

} // namespace

// Parented to the watched widget, the watcher is deleted with it. It emits hidden on every Hide
// event and never consumes the event.
HiddenWatcher::HiddenWatcher(QWidget* watched) : QObject(watched) {
    watched->installEventFilter(this);
}

bool HiddenWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide)
        emit hidden();
    return QObject::eventFilter(watched, event);
}

SearchScreen::SearchScreen(store::StoreContext& ctx, SearchSetup setup, QWidget* parent)
    : QDialog(parent, (setup.detached ? Qt::Window : Qt::Dialog) | Qt::WindowTitleHint |
                          Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_setup(std::move(setup)), m_run(ctx) {
    setObjectName(n::Window);
    setWindowTitle(QStringLiteral("Search"));
    auto* outer = new QVBoxLayout(this);
    auto* logo = new QLabel(this);
    logo->setObjectName(n::Picture1);
    logo->setPixmap(m_setup.logo);
    outer->addWidget(logo);

    outer->addWidget(new QLabel(QStringLiteral("Enter Search Word/Phrase:"), this));
    auto* phraseRow = new QHBoxLayout;
    m_phrase = new QLineEdit(this);
    m_phrase->setObjectName(n::Text1);
    new widgets::CharacterLimit(m_phrase, 30);
    m_phrase->setToolTip(QStringLiteral("Enter your search word / phrase here."));
    phraseRow->addWidget(m_phrase, 1);
    m_go = button(this, n::Command1, QStringLiteral("search"), QStringLiteral("Search"),
                  QStringLiteral("Click to perform search."));
    m_go->setDefault(true);
    phraseRow->addWidget(m_go);
    outer->addLayout(phraseRow);

    outer->addWidget(new QLabel(QStringLiteral("Record(s) that contain your Search Word/Phrase:"), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(n::List1);
    m_list->setToolTip(QStringLiteral("Results from your search are displayed here."));
    m_list->setMinimumSize(360, 240);
    outer->addWidget(m_list);

    auto* status = new QHBoxLayout;
    m_count = new QLabel(NoSearchYet, this);
    m_count->setObjectName(n::Label4);
    m_count->setToolTip(QStringLiteral("Indicates the number of matches that were found from your search."));
    status->addWidget(m_count);
    m_busyPicture = new QLabel(this);
    m_busyPicture->setObjectName(n::Picture4);
    m_busyPicture->setFixedSize(20, 20);
    m_busyPicture->hide();
    status->addWidget(m_busyPicture);
    m_busyText = new QLabel(QStringLiteral("Searching... Please wait."), this);
    m_busyText->setObjectName(n::Label3);
    m_busyText->hide();
    status->addWidget(m_busyText);
    status->addStretch();
    m_detach = button(this, n::Command2, QStringLiteral("show-all"), QStringLiteral("Detach"),
                      QStringLiteral("Click to detach search window."));
    m_detach->setEnabled(!m_setup.detached);
    status->addWidget(m_detach);
    auto* close = button(this, n::Command15, QStringLiteral("exit"), QStringLiteral("Close"),
                         QStringLiteral("Click to close the search window."));
    status->addWidget(close);
    outer->addLayout(status);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The busy picture turns while a search runs.
    m_spin = new QTimer(this);
    // Each 80 ms tick turns the picture 30 degrees, so a full turn takes 12 ticks, or 960 ms. The
    // modulo keeps the angle between 0 and 330.
    m_spin->setInterval(80);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        QPixmap turned(m_busyPicture->size());
        turned.fill(Qt::transparent);
        QPainter p(&turned);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Translating to the centre, rotating and translating back turns the picture about its
        // middle rather than its top-left corner.
        p.translate(turned.width() / 2.0, turned.height() / 2.0);
        p.rotate(m_angle);
        p.translate(-turned.width() / 2.0, -turned.height() / 2.0);
        p.drawPixmap(0, 0, widgets::icon(QStringLiteral("busy")).pixmap(turned.size()));
        p.end();
        m_busyPicture->setPixmap(turned);
    });

    connect(m_go, &QPushButton::clicked, this, &SearchScreen::search);
    // Enter in the phrase box can reach search twice, through returnPressed and through the
    // default button. The running check in search drops the second call.
    connect(m_phrase, &QLineEdit::returnPressed, this, &SearchScreen::search);
    connect(m_list, &QListWidget::itemClicked, this, &SearchScreen::resultChosen);
    connect(m_detach, &QPushButton::clicked, this, &SearchScreen::detach);
    connect(close, &QPushButton::clicked, this, &SearchScreen::reject);
    connect(&m_run, &SearchRun::finished, this, &SearchScreen::searchDone);
}

SearchScreen::~SearchScreen() {
    // Stopping and waiting first means no search ends during destruction. A held override cursor
    // and owner hold are then released once.
    m_run.stop();
    m_run.wait();
    if (m_holding) {
        QApplication::restoreOverrideCursor();
        if (m_setup.holdOwner)
            m_setup.holdOwner(false);
    }
}

void SearchScreen::showEvent(QShowEvent* event) {
    // Detached, the window belongs to the main window's group rather than staying above every window:
    // it stays over the main window, and the main window's questions and dialogs, raised when they
    // open, come over it.
    if (m_setup.detached && parentWidget()) {
        QWidget* owner = parentWidget()->window();
        // Creating both native windows first gives each a window handle for setTransientParent.
        owner->winId();
        winId();
        windowHandle()->setTransientParent(owner->windowHandle());
    }
    QDialog::showEvent(event);
}

void SearchScreen::setBusy(bool on) {
    m_busyText->setVisible(on);
    m_busyPicture->setVisible(on);
    m_go->setEnabled(!on);
    m_phrase->setReadOnly(on);
    m_list->setEnabled(!on);
    if (on) {
        // The first frame is shown at once, since the timer's first tick comes 80 ms later.
        m_busyPicture->setPixmap(widgets::icon(QStringLiteral("busy")).pixmap(m_busyPicture->size()));
        m_spin->start();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        m_spin->stop();
        // The override cursor is pushed once per busy period. m_holding records that push, so
        // turning busy off pops only a cursor this screen pushed, keeping the cursor stack
        // balanced.
        if (m_holding)
            QApplication::restoreOverrideCursor();
    }
    m_holding = on;
    if (m_setup.holdOwner)
        m_setup.holdOwner(on);
}

void SearchScreen::search() {
    if (m_run.running())
        return;
    m_list->clear();
    setBusy(true);
    m_run.start(m_phrase->text());
}

void SearchScreen::searchDone(bool ok, const QList<entries::ListedEntry>& results) {
    setBusy(false);
    // After a failed scan, the list stays as cleared at the start of the search.
    if (!ok)
        return; // reported; the count and the phrase keep what they held
    for (const entries::ListedEntry& e : results) {
        auto* item = new QListWidgetItem(e.description, m_list);
        item->setData(Qt::UserRole, e.key);
    }
    m_count->setText(countText(results.size()));
    m_phrase->clear();
    m_phrase->setFocus();
}

void SearchScreen::resultChosen() {
    QListWidgetItem* item = m_list->currentItem();
    // With no current item or no callback, the click does nothing. Otherwise the key stored with
    // the item comes back as a qlonglong.
    if (!item || !m_setup.choose)
        return;
    m_setup.choose(item->data(Qt::UserRole).toLongLong(), item->text());
}

void SearchScreen::detach() {
    // The flag is set before reject, so it is already true when the rejection is handled.
    m_detachRequested = true;
    reject();
}

void SearchScreen::reject() {
    // Esc and Close end a running search: its result would have nowhere to go.
    if (m_run.running()) {
        m_run.stop();
        m_run.wait();
        setBusy(false);
    }
    QDialog::reject();
}

} // namespace vk::search
