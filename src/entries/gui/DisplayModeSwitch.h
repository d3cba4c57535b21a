#pragma once

// The two display check boxes under the details: "&Display information discreetly." (Check1) and
// "&Hide information." (Check2). Each one's handler unchecks the other, sets the value boxes' colour
// and saves the choice; a small guard keeps the other box's handler from running meanwhile.

#include <QObject>
#include <functional>

class QCheckBox;

namespace vk::entries {

class DetailsPanel;

class DisplayModeSwitch : public QObject {
    Q_OBJECT

public:
    // Which handler runs: 0 none, 1 the discreet box's, 2 the hide box's.
    enum Guard { Idle = 0, DiscreetRunning = 1, HideRunning = 2 };
    // Saving receives whether the clicked box is now checked.
    using Save = std::function<void(bool checked)>;

    DisplayModeSwitch(QCheckBox& discreet, QCheckBox& hide, DetailsPanel& details, Save saveDiscreet,
                      Save saveHide, QObject* parent = nullptr);

    int guard() const { return m_guard; }

private:
    // A box's handler runs whenever its state changes, by a click or by the program.
    void discreetChanged();
    void hideChanged();

    QCheckBox& m_discreet;
    QCheckBox& m_hide;
    DetailsPanel& m_details;
    Save m_saveDiscreet;
    Save m_saveHide;
    int m_guard = Idle;
};

} // namespace vk::entries
