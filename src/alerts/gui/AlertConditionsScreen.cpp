/*
 * Shows every stored alert condition in a read-only grid with single-row selection and lets the
 * user add, edit or delete them. Adding and editing run a fresh AlertConditionEditor through the
 * injected ModalRunner, and deleting calls DeleteAlert. Each editor run and each confirmed delete
 * ends with reload(), so the grid shows what is stored rather than what was typed. chosen() turns
 * the current row back into an AlertCondition. Enter, Delete and double clicks on the grid reach
 * the same handlers as the buttons. m_bypassConfirm is held by reference, so its value at delete
 * time decides whether a success message appears.
 */
#include "alerts/gui/AlertConditionsScreen.h"

#include "alerts/gui/AlertConditionEditor.h"
#include "alerts/gui/AlertScreenNames.h"
#include "widgets/Buttons.h"
#include "widgets/DesignFonts.h"
#include "widgets/LogoBand.h"
#include "widgets/Twips.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vk::alerts {

namespace n = names::frmAlerts;

namespace {

// A cell with no item reads as empty text, so reading a row never dereferences a null item.
QString cellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

AlertConditionsScreen::AlertConditionsScreen(store::StoreContext& ctx, platform::ModalRunner& modal,
                                             const platform::ScreenMetrics& screen, const bool& bypassConfirm,
                                             const QPixmap& logo, QWidget* parent)
    // A fixed dialog without a window menu.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_ctx(ctx), m_modal(modal),
      m_screen(screen), m_bypassConfirm(bypassConfirm), m_logo(logo) {
    widgets::useDesignFonts();
    setObjectName(n::Window);
    setWindowTitle(QStringLiteral("Alert Conditions"));
    setModal(true);

    // With large fonts the logo moves 40 twips down and 200 to the right.
    QFrame* strip =
        widgets::logoBand(this, logo,
                          {.logoName = n::Picture1,
                           .minimumHeight = 24,
                           .margins = widgets::movedWithLargeFonts(QMargins(0, 4, 16, 4), screen, 40, 200)});

    auto* caption = new QLabel(QStringLiteral("Active Alerts:"), this);
    caption->setObjectName(n::Label1);

    // Starts with no rows and three columns; rows are added only by reload().
    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(n::m1);
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("Action"), QStringLiteral("Notify"), QStringLiteral("Priority")});
    m_grid->verticalHeader()->hide();
    // Each row is the font height plus 6 pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setSectionsClickable(false);
    m_grid->horizontalHeader()->setHighlightSections(false);
    int width = 0;
    // Column widths are in twips and are converted at the screen's horizontal DPI; at 96 DPI (1440
    // twips per inch), 1000, 1500 and 2300 give about 67, 100 and 153 pixels.
    const int columns[] = {1000, 1500, 2300};
    for (int c = 0; c < 3; ++c) {
        const int px = widgets::twipsToPixels(columns[c], screen.logicalDpiX);
        m_grid->setColumnWidth(c, px);
        width += px;
    }
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The width is the columns' sum plus both frame edges plus 2 pixels; with the widths above and
    // a 1-pixel frame that is about 324. The height is fixed at 220.
    m_grid->setFixedSize(width + 2 * m_grid->frameWidth() + 2, 220);
    // The filter lets Enter and Delete on the grid act like the Edit and Delete buttons.
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { editCondition(); });

    QPushButton* add = widgets::button(this, n::Command14, QStringLiteral("&Add"),
                                       QStringLiteral("Click here to ADD a new alert."));
    QPushButton* edit = widgets::button(this, n::Command12, QStringLiteral("&Edit"),
                                        QStringLiteral("Click here to EDIT the selected alert."));
    QPushButton* remove = widgets::button(this, n::Command13, QStringLiteral("&Delete"),
                                          QStringLiteral("Click here to DELETE the selected alert."));
    QPushButton* close = widgets::button(this, n::Command15, QStringLiteral("&Close"),
                                         QStringLiteral("Click to close the alert conditions screen."));
    connect(add, &QPushButton::clicked, this, &AlertConditionsScreen::addCondition);
    connect(edit, &QPushButton::clicked, this, &AlertConditionsScreen::editCondition);
    connect(remove, &QPushButton::clicked, this, &AlertConditionsScreen::deleteCondition);
    // Esc is the dialog's own reject.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(close);

    QVBoxLayout* body = widgets::bandOverBody(this, strip);
    body->addWidget(caption);
    body->addWidget(m_grid);
    body->addLayout(buttons);

    // Filled during construction, so the grid already holds the stored conditions when the dialog
    // first shows.
    reload();
}

// Cells are returned as shown, untrimmed, unlike chosen(); a missing item reads as empty.
QList<AlertCondition> AlertConditionsScreen::shown() const {
    QList<AlertCondition> rows;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        rows.append({cellText(m_grid, r, 0), cellText(m_grid, r, 1), cellText(m_grid, r, 2)});
    return rows;
}

void AlertConditionsScreen::reload() {
    // Back to the header row first: a failed load shows no stale conditions.
    m_grid->setRowCount(0);
    const std::optional<QList<AlertCondition>> conditions = LoadAlertList(m_ctx);
    if (!conditions)
        return;
    // All rows are made at once, then filled with type, user and priority in columns 0 to 2.
    m_grid->setRowCount(static_cast<int>(conditions->size()));
    int r = 0;
    for (const AlertCondition& c : *conditions) {
        int col = 0;
        for (const QString& text : {c.type, c.user, c.priority})
            m_grid->setItem(r, col++, new QTableWidgetItem(text));
        ++r;
    }
    // Makes the first row current so that Edit and Delete work without a click; an empty grid
    // keeps no current row.
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, 0);
}

std::optional<AlertCondition> AlertConditionsScreen::chosen() const {
    const int row = m_grid->currentRow();
    // currentRow() is -1 when nothing is current; the upper bound also rejects a row that is no
    // longer in the grid.
    if (row < 0 || row >= m_grid->rowCount())
        return std::nullopt;
    return AlertCondition{cellText(m_grid, row, 0).trimmed(), cellText(m_grid, row, 1).trimmed(),
                          cellText(m_grid, row, 2).trimmed()};
}

void AlertConditionsScreen::runEditor(const std::optional<AlertCondition>& previous) {
    // A new editor for each run, so no choice carries over from an earlier one.
    AlertConditionEditor editor(m_ctx, m_screen, m_logo, this);
    if (previous)
        editor.editCondition(*previous);
    m_modal.run(editor);
    // Whatever the editor did, the grid shows what is stored now.
    reload();
}

void AlertConditionsScreen::addCondition() {
    runEditor(std::nullopt);
}

// With no current row, nothing happens.
void AlertConditionsScreen::editCondition() {
    const std::optional<AlertCondition> condition = chosen();
    if (!condition)
        return;
    runEditor(condition);
}

void AlertConditionsScreen::deleteCondition() {
    const QTableWidgetItem* current = m_grid->currentItem();
    // Only the current cell's text is tested, so a row whose current cell is blank is never
    // deleted.
    if (!current || current->text().trimmed().isEmpty())
        return;
    const int row = m_grid->currentRow();
    // The question lists the row's cells as shown, separated by dashes, in the form "type - user -
    // priority?".
    const QString question = QStringLiteral("Delete the following alert:\r\n") + cellText(m_grid, row, 0) +
                             QStringLiteral(" - ") + cellText(m_grid, row, 1) + QStringLiteral(" - ") +
                             cellText(m_grid, row, 2) + QLatin1Char('?');
    // Any answer but Yes, including closing the box, keeps the alert.
    if (m_ctx.messageBox.show(question, QStringLiteral("Delete Alert?"), platform::Icon::Question,
                              platform::Buttons::YesNo, platform::Answer::No) != platform::Answer::Yes)
        return;
    // The row is read again after the question, trimmed, and handed to DeleteAlert. A failed
    // delete still reloads the grid but shows no success message.
    const std::optional<AlertCondition> condition = chosen();
    const bool deleted = condition && DeleteAlert(m_ctx, *condition);
    reload();
    // Shown only for a delete that succeeded and only while bypassConfirm is false.
    if (deleted && !m_bypassConfirm)
        m_ctx.messageBox.show(QStringLiteral("Alert successfully deleted."), QStringLiteral("Success"),
                              platform::Icon::Information);
}

bool AlertConditionsScreen::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the grid are taken. Returning true keeps the grid from also handling the
    // key.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            editCondition();
            return true;
        }
        if (key == Qt::Key_Delete) {
            deleteCondition();
            return true;
        }
    }
    // Every other event goes on as usual.
    return QDialog::eventFilter(watched, event);
}

void runAlertConditions(store::StoreContext& ctx, platform::ModalRunner& modal,
                        const platform::ScreenMetrics& screen, const bool& bypassConfirm, const QPixmap& logo,
                        QWidget* parent) {
    // The screen lives on the stack, so it exists only while modal.run is working with it.
    AlertConditionsScreen screenDialog(ctx, modal, screen, bypassConfirm, logo, parent);
    modal.run(screenDialog);
}

} // namespace vk::alerts
