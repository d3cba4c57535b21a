/*
 * Builds a modal bar chart of category entry counts and reopens it after each completed transfer.
 * Each category becomes its own bar set with one value in a single series, so the legend names the
 * bars and a click on a set gives the category's index in m_shown. barChosen either hands the
 * category to the jump callback and closes, or writes its breakdown under the chart. openTransfer
 * runs the transfer screen on top and closes the chart only when a transfer completed.
 * ShowCategoryBreakdown reads the counts under a busy scope, shows the chart, and loops so the
 * next chart shows the new counts.
 */
#include "categories/gui/CategoryChart.h"

#include "categories/Categories.h"
#include "categories/gui/CategoryTransfer.h"
#include "entries/EntryStore.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

namespace vk::categories {

namespace n = names::frmResource;

CategoryChart::CategoryChart(store::StoreContext& ctx, platform::ModalRunner& modal,
                             QList<CategoryCount> shown, ChartSetup setup, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_modal(modal), m_shown(std::move(shown)), m_setup(std::move(setup)) {
    setObjectName(n::Window);
    setWindowTitle(QStringLiteral("Category Breakdown"));
    resize(640, 480);

    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Category Breakdown (Top 5)"));
    auto* series = new QBarSeries;
    // Largest count among the shown categories, used to size the value axis; it stays 0 when
    // m_shown is empty.
    int most = 0;
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        // One set per category holding a single value, so every bar sits on the one axis category
        // and the set name appears in the legend.
        auto* set = new QBarSet(m_shown[i].name);
        *set << m_shown[i].count;
        set->setLabelColor(Qt::white);
        QFont labelFont = set->labelFont();
        labelFont.setPointSize(10);
        set->setLabelFont(labelFont);
        series->append(set);
        most = std::max(most, m_shown[i].count);
        // i is captured by value and equals the set's position in the series, which matches its
        // index in m_shown because sets are appended in that order. The int from clicked is the
        // index inside the set and is always 0 here.
        connect(set, &QBarSet::clicked, this, [this, i](int) { barChosen(static_cast<int>(i)); });
    }
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    chart->addSeries(series);
    auto* categoryAxis = new QBarCategoryAxis;
    // A single blank category label, because each set has exactly one value; the category names
    // are shown by the legend instead.
    categoryAxis->append(QStringList{QStringLiteral(" ")});
    categoryAxis->setTitleText(QStringLiteral("Category"));
    chart->addAxis(categoryAxis, Qt::AlignBottom);
    series->attachAxis(categoryAxis);
    auto* valueAxis = new QValueAxis;
    valueAxis->setTitleText(QStringLiteral("Entries"));
    // Whole numbers only: one tick per entry for small counts, rounded steps for large ones.
    valueAxis->setLabelFormat(QStringLiteral("%d"));
    // Example: most = 3 gives range 0 to 3 with 4 ticks at 0, 1, 2 and 3. most = 0 gives range 0
    // to 1 with 2 ticks, so the axis never has zero length. Above 10, applyNiceNumbers may widen
    // the range and change the tick count to round values.
    if (most <= 10) {
        valueAxis->setRange(0, std::max(1, most));
        valueAxis->setTickCount(std::max(1, most) + 1);
    } else {
        valueAxis->setRange(0, most);
        valueAxis->applyNiceNumbers();
    }
    chart->addAxis(valueAxis, Qt::AlignLeft);
    series->attachAxis(valueAxis);
    chart->legend()->setAlignment(Qt::AlignRight);

    auto* outer = new QVBoxLayout(this);
    // chart() reaches the chart through this view, so m_view must be set before chart() is called.
    m_view = new QChartView(chart, this);
    m_view->setObjectName(n::m1);
    m_view->setToolTip(QStringLiteral("Category breakdown graph."));
    m_view->setRenderHint(QPainter::Antialiasing);
    outer->addWidget(m_view, 1);
    m_jump = new QCheckBox(QStringLiteral("&Jump to category when category is selected."), this);
    m_jump->setObjectName(n::Check1);
    m_jump->setToolTip(QStringLiteral("Enable to jump to selected category."));
    outer->addWidget(m_jump);
    auto* bottom = new QHBoxLayout;
    m_info = new QLabel(QStringLiteral("No data point selected."), this);
    m_info->setObjectName(n::Label1);
    m_info->setToolTip(QStringLiteral("Series information."));
    bottom->addWidget(m_info, 1);
    auto* logo = new QLabel(this);
    logo->setObjectName(n::Picture1);
    logo->setPixmap(m_setup.logo.scaledToHeight(32, Qt::SmoothTransformation));
    bottom->addWidget(logo);
    auto* transfer = screenButton(this, n::Command1, QStringLiteral("edit"), QStringLiteral("Transfer"),
                                  QStringLiteral("Click to perform a category transfer."));
    // The button stays visible but cannot be pressed unless the setup allows transfers.
    transfer->setEnabled(m_setup.transferEnabled);
    auto* close = screenButton(this, n::Command5, QStringLiteral("exit"), QStringLiteral("Close"),
                               QStringLiteral("Click to close the category breakdown screen."));
    bottom->addWidget(transfer);
    bottom->addWidget(close);
    outer->addLayout(bottom);
    connect(transfer, &QPushButton::clicked, this, &CategoryChart::openTransfer);
    // Close rejects and leaves m_transferred false, which ends the loop in ShowCategoryBreakdown.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

QChart* CategoryChart::chart() const {
    return m_view->chart();
}

// Indices outside m_shown are ignored, so a call with a stale or negative index changes nothing.
void CategoryChart::barChosen(int series) {
    if (series < 0 || series >= m_shown.size())
        return;
    const CategoryCount& c = m_shown[series];
    if (m_jump->isChecked()) {
        // The filter holds names trimmed and upper-cased; the table may hold another form.
        if (m_setup.jump)
            m_setup.jump(shownName(c.name));
        // The dialog closes in jump mode even when no jump callback was given.
        accept();
        return;
    }
    // Without jump mode the dialog stays open and only the label changes.
    m_info->setText(breakdownText(c));
}

void CategoryChart::openTransfer() {
    CategoryTransfer screen(m_ctx, m_setup.logo, m_setup.bypassConfirm, this);
    m_modal.run(screen);
    // A cancelled or failed transfer leaves the chart open with its old counts. A completed one
    // closes the chart with accept so the caller can reopen it with fresh counts.
    if (screen.transferred()) {
        m_transferred = true;
        accept();
    }
}

void ShowCategoryBreakdown(store::StoreContext& ctx, platform::ModalRunner& modal, const ChartSetup& setup,
                           QWidget* parent) {
    for (;;) {
        std::optional<QList<CategoryCount>> counts;
        {
            // The busy scope covers only the read; it ends at the closing brace, before the chart
            // is shown.
            const platform::BusyScope busy(ctx.busy);
            counts = entries::ReadCategoryBreakdown(ctx);
        }
        // An empty optional means the breakdown could not be read, so no chart is shown.
        if (!counts)
            return;
        CategoryChart chart(ctx, modal, topCategories(*counts), setup, parent);
        modal.run(chart);
        // The loop ends when the chart closes without a transfer; otherwise the callback runs and
        // the counts are read again.
        if (!chart.transferred())
            return;
        if (setup.transferred)
            setup.transferred();
    }
}

} // namespace vk::categories
