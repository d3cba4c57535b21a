#pragma once

// frmResource: the five categories that hold the most entries, as a bar chart. Choosing a bar tells its
// count, or jumps the main window's filter to it; the transfer screen opens from here.

#include "categories/CategoryStore.h"
#include "categories/gui/CategoryScreens.h"
#include "platform/Ports.h"

#include <QDialog>
#include <QPixmap>
#include <functional>

class QCheckBox;
class QLabel;
class QChart;
class QChartView;

namespace vk::categories {

namespace names::frmResource {
using Name = QLatin1StringView;
inline constexpr Name Window{"frmResource"};
inline constexpr Name m1{"m1"};             // the chart
inline constexpr Name Label1{"Label1"};     // series information
inline constexpr Name Check1{"Check1"};     // jump to category
inline constexpr Name Command1{"Command1"}; // transfer
inline constexpr Name Command5{"Command5"}; // close
inline constexpr Name Picture1{"Picture1"}; // logo
} // namespace names::frmResource

struct ChartSetup {
    QPixmap logo;
    bool transferEnabled = false;
    bool bypassConfirm = false;
    // Sets the main window's filter to the category (in the form the filter holds it).
    std::function<void(const QString& category)> jump;
    // Called after every completed transfer: the main window's list shows entries under their old
    // category until it is filled again.
    std::function<void()> transferred;
};

class CategoryChart : public QDialog {
    Q_OBJECT

public:
    CategoryChart(store::StoreContext& ctx, platform::ModalRunner& modal, QList<CategoryCount> shown,
                  ChartSetup setup, QWidget* parent = nullptr);

    // A bar was chosen: series index, 0 for the first bar.
    void barChosen(int series);
    void openTransfer();
    bool transferred() const { return m_transferred; }
    const QList<CategoryCount>& shown() const { return m_shown; }
    QChart* chart() const;

private:
    store::StoreContext& m_ctx;
    platform::ModalRunner& m_modal;
    QList<CategoryCount> m_shown;
    ChartSetup m_setup;
    bool m_transferred = false;
    QChartView* m_view = nullptr;
    QLabel* m_info = nullptr;
    QCheckBox* m_jump = nullptr;
};

// Opens the breakdown (code VK201 when it cannot be read: nothing is shown), and again after every
// completed transfer, so the chart shows the new counts.
void ShowCategoryBreakdown(store::StoreContext& ctx, platform::ModalRunner& modal, const ChartSetup& setup,
                           QWidget* parent);

} // namespace vk::categories
