#pragma once

// frmHealth: the password health report of the signed-in account. Lists the entries whose secrets are
// weak or used by more than one entry, or that have not changed for more than a number of days, grouped
// by category; choosing a line shows its entry in the main window.

#include "health/HealthReport.h"
#include "health/HealthRun.h"

#include <QDialog>
#include <QLatin1StringView>
#include <QPixmap>
#include <functional>

class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace vk::health {

namespace names::frmHealth {
using Name = QLatin1StringView;
inline constexpr Name Window{"frmHealth"};
inline constexpr Name Days{"spnDays"};       // N: days after which an unchanged entry is old
inline constexpr Name Check{"cmdCheck"};     // reads the report again
inline constexpr Name Lines{"lstHealth"};    // one line per entry that breaks a rule
inline constexpr Name Summary{"lblSummary"}; // the count, or "Checking... Please wait."
inline constexpr Name Close{"cmdClose"};
inline constexpr Name Logo{"Picture1"};
} // namespace names::frmHealth

// The columns of a line.
enum HealthColumn { CategoryColumn, DescriptionColumn, FindingColumn };

// What a line says of its entry, the rules it breaks in words: "weak password", "used by 3 entries",
// "unchanged for 412 days" (or "last change date unknown"), joined by ", ".
QString findingText(const HealthLine& line);
// The line under the list: how many entries were checked and how many need attention, and the rows that
// could not be read.
QString summaryText(const HealthReport& report);

struct HealthSetup {
    QPixmap logo;
    // Shows the chosen entry in the main window, by its key and its description as the list shows it.
    std::function<void(qint64 key, const QString& description)> choose;
};

class HealthScreen : public QDialog {
    Q_OBJECT

public:
    HealthScreen(store::StoreContext& ctx, HealthSetup setup, QWidget* parent = nullptr);
    ~HealthScreen() override;
    Q_DISABLE_COPY_MOVE(HealthScreen)

    // Starts reading the report with the days box's number, on a thread of its own; the lines appear when
    // it ends. A failure is reported then and leaves the list empty. Nothing while a read is running.
    void check();
    bool checking() const { return m_run.running(); }
    void lineChosen();

protected:
    void reject() override;

private:
    void checkDone(const std::optional<HealthReport>& report);
    void setBusy(bool on);

    HealthSetup m_setup;
    HealthRun m_run;
    bool m_holding = false; // the wait cursor is shown
    QSpinBox* m_days = nullptr;
    QPushButton* m_check = nullptr;
    QTreeWidget* m_lines = nullptr;
    QLabel* m_summary = nullptr;
};

} // namespace vk::health
