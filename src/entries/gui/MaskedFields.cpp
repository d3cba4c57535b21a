/*
 * Keeps four line edits' echo modes and their trailing reveal actions in step with two arrays:
 * which fields are secret and which the user has revealed. Every change, whether from setSecret,
 * one button or Ctrl+H, ends in apply(), which derives the echo mode, the button's visibility, its
 * icon and its tooltip from those arrays.
 */
#include "entries/gui/MaskedFields.h"

#include "widgets/Pictures.h"

#include <QAction>
#include <QLineEdit>

namespace vk::entries {

MaskedFields::MaskedFields(const Boxes& boxes, const ButtonNames& buttonNames, QObject* parent)
    : QObject(parent), m_boxes(boxes) {
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        // The action is owned by its box and shown inside it at the right end.
        auto* button = new QAction(m_boxes[i]);
        button->setObjectName(buttonNames[i]);
        m_boxes[i]->addAction(button, QLineEdit::TrailingPosition);
        const int field = static_cast<int>(i);
        // The field index is captured by value, so each button toggles only its own box.
        connect(button, &QAction::triggered, this, [this, field] { toggle(field); });
        m_buttons[i] = button;
        apply(field);
    }
}

void MaskedFields::setSecret(const categories::SecretFields& secret) {
    m_secret = secret;
    // A new set of secret fields starts with all of them masked.
    m_revealed = {};
    for (int i = 0; i < 4; ++i)
        apply(i);
}

void MaskedFields::toggle(int i) {
    const auto at = static_cast<std::size_t>(i);
    // A box that is not secret has no visible button and is never revealed.
    if (!m_secret[at])
        return;
    m_revealed[at] = !m_revealed[at];
    apply(i);
}

void MaskedFields::toggleAll() {
    bool anyMasked = false;
    for (int i = 0; i < 4; ++i)
        anyMasked = anyMasked || masked(i);
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        m_revealed[i] = m_secret[i] && anyMasked;
    for (int i = 0; i < 4; ++i)
        apply(i);
}

bool MaskedFields::masked(int i) const {
    const auto at = static_cast<std::size_t>(i);
    return m_secret[at] && !m_revealed[at];
}

void MaskedFields::apply(int i) {
    const auto at = static_cast<std::size_t>(i);
    QLineEdit* box = m_boxes[at];
    QAction* button = m_buttons[at];
    const bool isMasked = masked(i);
    box->setEchoMode(isMasked ? QLineEdit::Password : QLineEdit::Normal);
    button->setVisible(m_secret[at]);
    button->setIcon(widgets::icon(isMasked ? QStringLiteral("reveal") : QStringLiteral("conceal")));
    button->setToolTip(isMasked ? RevealTip : MaskTip);
}

} // namespace vk::entries
