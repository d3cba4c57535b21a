#pragma once

// frmAlertNew: chooses one account, one kind of change and one priority for an alert condition, and
// saves it. A fresh editor adds; editCondition() turns it into the editor of a stored condition.

#include "alerts/AlertConditions.h"
#include "platform/Ports.h"

#include <QDialog>
#include <QPixmap>
#include <optional>

class QComboBox;

namespace vk::alerts {

class AlertConditionEditor : public QDialog {
    Q_OBJECT

public:
    // Loading fills the account list from the console and the two fixed lists, with nothing chosen.
    AlertConditionEditor(store::StoreContext& ctx, const platform::ScreenMetrics& screen,
                         const QPixmap& logo = {}, QWidget* parent = nullptr);

    // Edit mode: the condition's account, type and priority are chosen where the lists hold them (in
    // any letter case); a value the list lacks leaves that list without a choice.
    void editCondition(const AlertCondition& previous);
    bool editing() const { return m_previous.has_value(); }

    QComboBox* userBox() const { return m_user; }
    QComboBox* typeBox() const { return m_type; }
    QComboBox* priorityBox() const { return m_priority; }

    // Command16: each list must have a choice (the first empty one gets the focus); a condition the
    // account already has for that type is refused with a message, and the editor stays open; a save
    // closes it.
    void save();

private:
    store::StoreContext& m_ctx;
    std::optional<AlertCondition> m_previous;
    QComboBox* m_user = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_priority = nullptr;
};

} // namespace vk::alerts
