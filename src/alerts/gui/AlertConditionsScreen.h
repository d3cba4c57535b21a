#pragma once

// frmAlerts: every alert condition in a grid (Action, Notify, Priority), with buttons to add, edit and
// delete them. It stands alone: whoever opens it hands over the store, the modal runner for the editor,
// the screen's measures and the flag that suppresses success messages.

#include "alerts/AlertConditions.h"
#include "platform/Ports.h"

#include <QDialog>
#include <QPixmap>
#include <optional>

class QTableWidget;

namespace vk::alerts {

class AlertConditionEditor;

class AlertConditionsScreen : public QDialog {
    Q_OBJECT

public:
    AlertConditionsScreen(store::StoreContext& ctx, platform::ModalRunner& modal,
                          const platform::ScreenMetrics& screen, const bool& bypassConfirm,
                          const QPixmap& logo = {}, QWidget* parent = nullptr);

    QTableWidget* grid() const { return m_grid; }
    // The conditions the grid shows, row by row.
    QList<AlertCondition> shown() const;

    // Refills the grid from the table.
    void reload();
    // Command14: the editor, adding.
    void addCondition();
    // Command12, Enter or a double click in the grid: the editor, on the chosen row.
    void editCondition();
    // Command13 or the Delete key in the grid: the chosen row, after a question.
    void deleteCondition();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<AlertCondition> chosen() const;
    void runEditor(const std::optional<AlertCondition>& previous);

    store::StoreContext& m_ctx;
    platform::ModalRunner& m_modal;
    platform::ScreenMetrics m_screen;
    const bool& m_bypassConfirm;
    QPixmap m_logo;
    QTableWidget* m_grid = nullptr;
};

// Opens the alert conditions screen modally over parent, as the administration screen does.
void runAlertConditions(store::StoreContext& ctx, platform::ModalRunner& modal,
                        const platform::ScreenMetrics& screen, const bool& bypassConfirm,
                        const QPixmap& logo = {}, QWidget* parent = nullptr);

} // namespace vk::alerts
