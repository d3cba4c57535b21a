#pragma once

// The masking of an entry's secret fields in a screen: each secret box shows dots, with a reveal button
// inside it at its right end; the other boxes show their text and no button. What the boxes hold never
// changes, so whatever reads a box (the copies, the save) gets the value itself.

#include "categories/Categories.h"

#include <QObject>
#include <array>

class QAction;
class QLineEdit;

namespace vk::entries {

class MaskedFields : public QObject {
    Q_OBJECT

public:
    using Boxes = std::array<QLineEdit*, 4>;
    using ButtonNames = std::array<QLatin1StringView, 4>;

    // The boxes of field 1 to 4 and the object names of their reveal buttons.
    MaskedFields(const Boxes& boxes, const ButtonNames& buttonNames, QObject* parent = nullptr);

    // Marks the boxes' secret fields, every one of them masked again.
    void setSecret(const categories::SecretFields& secret);
    const categories::SecretFields& secret() const { return m_secret; }
    // Reveals a masked secret box, masks a revealed one; nothing for a box that is not secret.
    void toggle(int i);
    // Ctrl+H: reveals every secret box while any of them is masked, else masks them all.
    void toggleAll();
    bool masked(int i) const;
    QAction* revealButton(int i) const { return m_buttons[static_cast<std::size_t>(i)]; }

    static inline const QString RevealTip =
        QStringLiteral("Reveal this secret value (Ctrl+H reveals or masks every secret field).");
    static inline const QString MaskTip =
        QStringLiteral("Mask this secret value (Ctrl+H reveals or masks every secret field).");

private:
    void apply(int i);

    Boxes m_boxes;
    std::array<QAction*, 4> m_buttons{};
    categories::SecretFields m_secret{};
    std::array<bool, 4> m_revealed{};
};

} // namespace vk::entries
