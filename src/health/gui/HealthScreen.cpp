/*
 * Builds the health report dialog and drives one read at a time through HealthRun. check() clears
 * the list, marks the screen busy and starts the read, and HealthRun::finished brings the result
 * to checkDone, which fills the list and the summary. Each line keeps its entry key in the
 * description column, where lineChosen reads it back for the setup's choose callback. m_holding
 * pairs each wait cursor that is set with one restore, so busy, done, close and destruction can
 * end in any order.
 */
#include "health/gui/HealthScreen.h"

#include "entries/EntryStore.h"
#include "widgets/Buttons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vk::health {

namespace n = names::frmHealth;

// Joins the broken rules in a fixed order: weak, reused, old. reusedWith holds only the other
// entries, so the +1 counts this one. For example, weak, with two others and ageDays 400, gives
// "weak password, used by 3 entries, unchanged for 400 days". A line that breaks no rule gives an
// empty text.
QString findingText(const HealthLine& line) {
    QStringList parts;
    if (line.weak)
        parts.append(QStringLiteral("weak password"));
    if (line.reused())
        parts.append(QStringLiteral("used by %1 entries").arg(line.reusedWith.size() + 1));
    if (line.old)
        parts.append(!line.ageDays        ? QStringLiteral("last change date unknown")
                     : *line.ageDays == 1 ? QStringLiteral("unchanged for 1 day")
                                          : QStringLiteral("unchanged for %1 days").arg(*line.ageDays));
    return parts.join(QStringLiteral(", "));
}

// For example, checked 1 with 3 lines gives "1 entry checked, 3 need attention.". The unreadable
// notice follows after a space, but only when unreadableNotice returns text.
QString summaryText(const HealthReport& report) {
    QString text = (report.checked == 1 ? QStringLiteral("1 entry checked")
                                        : QStringLiteral("%1 entries checked").arg(report.checked)) +
                   QStringLiteral(", ") +
                   (report.lines.size() == 1 ? QStringLiteral("1 needs attention.")
                                             : QStringLiteral("%1 need attention.").arg(report.lines.size()));
    const QString notice = entries::unreadableNotice(report.unreadable);
    if (!notice.isEmpty())
        text += QLatin1Char(' ') + notice;
    return text;
}

HealthScreen::HealthScreen(store::StoreContext& ctx, HealthSetup setup, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      m_setup(std::move(setup)), m_run(ctx) {
    setObjectName(n::Window);
    setWindowTitle(QStringLiteral("Password Health Report"));
    auto* outer = new QVBoxLayout(this);
    auto* logo = new QLabel(this);
    logo->setObjectName(n::Logo);
    logo->setPixmap(m_setup.logo);
    outer->addWidget(logo);

    outer->addWidget(new QLabel(
        QStringLiteral("Entries you can see whose passwords are weak, used by more than one entry, or old:"),
        this));
    auto* daysRow = new QHBoxLayout;
    auto* daysCaption = new QLabel(QStringLiteral("Old after (days):"), this);
    daysRow->addWidget(daysCaption);
    m_days = new QSpinBox(this);
    m_days->setObjectName(n::Days);
    m_days->setRange(1, 36500);
    m_days->setValue(DefaultMaxAgeDays);
    m_days->setToolTip(QStringLiteral("An entry unchanged for more days than this is listed as old."));
    daysCaption->setBuddy(m_days);
    daysRow->addWidget(m_days);
    m_check = widgets::button(this, n::Check, QStringLiteral("Check"),
                              QStringLiteral("Click to check the entries again."), QStringLiteral("search"));
    m_check->setDefault(true);
    daysRow->addWidget(m_check);
    daysRow->addStretch();
    outer->addLayout(daysRow);

    m_lines = new QTreeWidget(this);
    m_lines->setObjectName(n::Lines);
    m_lines->setColumnCount(3);
    m_lines->setHeaderLabels(
        {QStringLiteral("Category"), QStringLiteral("Description"), QStringLiteral("Finding")});
    m_lines->setRootIsDecorated(false);
    m_lines->setUniformRowHeights(true);
    m_lines->setAllColumnsShowFocus(true);
    m_lines->setToolTip(QStringLiteral("Click an entry to show it in the main window."));
    m_lines->setMinimumSize(640, 320);
    m_lines->header()->setStretchLastSection(true);
    m_lines->setColumnWidth(CategoryColumn, 130);
    m_lines->setColumnWidth(DescriptionColumn, 220);
    outer->addWidget(m_lines, 1);

    auto* bottom = new QHBoxLayout;
    m_summary = new QLabel(this);
    m_summary->setObjectName(n::Summary);
    bottom->addWidget(m_summary, 1);
    auto* close =
        widgets::button(this, n::Close, QStringLiteral("Close"),
                        QStringLiteral("Click to close the health report."), QStringLiteral("exit"));
    bottom->addWidget(close);
    outer->addLayout(bottom);

    connect(m_check, &QPushButton::clicked, this, &HealthScreen::check);
    connect(m_lines, &QTreeWidget::itemClicked, this, &HealthScreen::lineChosen);
    connect(m_lines, &QTreeWidget::itemActivated, this, &HealthScreen::lineChosen);
    connect(close, &QPushButton::clicked, this, &HealthScreen::reject);
    connect(&m_run, &HealthRun::finished, this, &HealthScreen::checkDone);
}

// The read is stopped and awaited before the members go, so the thread does not outlive the
// HealthRun it writes through. A cursor that is still held is restored, because application
// override cursors stack.
HealthScreen::~HealthScreen() {
    m_run.stop();
    m_run.wait();
    if (m_holding)
        QApplication::restoreOverrideCursor();
}

// When on is set twice, only one cursor is pushed. When off comes without on, nothing is restored.
// This keeps QApplication's cursor stack balanced.
void HealthScreen::setBusy(bool on) {
    m_check->setEnabled(!on);
    m_days->setEnabled(!on);
    if (on) {
        m_summary->setText(QStringLiteral("Checking... Please wait."));
        if (!m_holding)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_holding) {
        QApplication::restoreOverrideCursor();
    }
    m_holding = on;
}

void HealthScreen::check() {
    if (m_run.running())
        return;
    // The old lines go before the read starts, so they are not shown beside "Checking...".
    m_lines->clear();
    setBusy(true);
    m_run.start(m_days->value());
}

void HealthScreen::reject() {
    // Esc and Close end a running read: its lines would have nowhere to go.
    if (m_run.running()) {
        m_run.stop();
        m_run.wait();
        // A stopped read emits no finished(), so checkDone never runs for it. The controls and the
        // cursor are therefore given back here.
        setBusy(false);
    }
    QDialog::reject();
}

void HealthScreen::checkDone(const std::optional<HealthReport>& report) {
    setBusy(false);
    // Clears "Checking...", so a failed read leaves an empty summary rather than a stale message.
    m_summary->clear();
    if (!report)
        return; // reported
    QList<QTreeWidgetItem*> items;
    items.reserve(report->lines.size());
    for (const HealthLine& line : report->lines) {
        auto* item = new QTreeWidgetItem({line.category, line.description, findingText(line)});
        // The key rides on the description column. lineChosen reads it from the same column and
        // role.
        item->setData(DescriptionColumn, Qt::UserRole, line.key);
        if (line.reused())
            item->setToolTip(FindingColumn,
                             QStringLiteral("Also used by: ") + line.reusedWith.join(QStringLiteral(", ")));
        items.append(item);
    }
    m_lines->addTopLevelItems(items);
    m_summary->setText(summaryText(*report));
}

// Both a click and an activation land here. The current item is read rather than a signal
// argument. Nothing happens when no line is current or no choose callback was set.
void HealthScreen::lineChosen() {
    QTreeWidgetItem* item = m_lines->currentItem();
    if (!item || !m_setup.choose)
        return;
    m_setup.choose(item->data(DescriptionColumn, Qt::UserRole).toLongLong(), item->text(DescriptionColumn));
}

} // namespace vk::health
