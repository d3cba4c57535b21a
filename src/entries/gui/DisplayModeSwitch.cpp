/*
 * Keeps the discreet and hide check boxes mutually exclusive and turns their state into the
 * details' text colour: light grey for discreet, white for hide, black for neither. Both handlers
 * follow the same order: set the guard, uncheck the other box, set the colour, clear the guard,
 * then save.
 */
#include "entries/gui/DisplayModeSwitch.h"

#include "entries/gui/DetailsPanel.h"

#include <QCheckBox>

namespace vk::entries {

DisplayModeSwitch::DisplayModeSwitch(QCheckBox& discreet, QCheckBox& hide, DetailsPanel& details,
                                     Save saveDiscreet, Save saveHide, QObject* parent)
    : QObject(parent), m_discreet(discreet), m_hide(hide), m_details(details),
      m_saveDiscreet(std::move(saveDiscreet)), m_saveHide(std::move(saveHide)) {
    connect(&m_discreet, &QCheckBox::toggled, this, &DisplayModeSwitch::discreetChanged);
    connect(&m_hide, &QCheckBox::toggled, this, &DisplayModeSwitch::hideChanged);
}

void DisplayModeSwitch::discreetChanged() {
    if (m_guard == HideRunning)
        return;
    m_guard = DiscreetRunning;
    // Unchecking hide fires hideChanged, which sees DiscreetRunning and returns at once. The hide
    // box's colour change and save callback are therefore skipped, and only this handler's choice
    // is saved.
    m_hide.setChecked(false);
    const bool checked = m_discreet.isChecked();
    m_details.setValueColour(checked ? DetailsPanel::DiscreetColour : DetailsPanel::NormalColour);
    m_guard = Idle;
    if (m_saveDiscreet)
        m_saveDiscreet(checked);
}

void DisplayModeSwitch::hideChanged() {
    if (m_guard == DiscreetRunning)
        return;
    m_guard = HideRunning;
    m_discreet.setChecked(false);
    const bool checked = m_hide.isChecked();
    m_details.setValueColour(checked ? DetailsPanel::HiddenColour : DetailsPanel::NormalColour);
    m_guard = Idle;
    if (m_saveHide)
        m_saveHide(checked);
}

} // namespace vk::entries
