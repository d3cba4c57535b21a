#pragma once

// Picture5: the details of the entry on display: the description header, the category line and
// picture, the five captions and value boxes, the copy pictures and the equipment button. The category's
// secret fields show dots, each with a reveal button; Ctrl+H reveals or masks them all. The display
// modes' colours apply to the dots as to any text.

#include "entries/EntryStore.h"

#include <QColor>
#include <QFrame>
#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vk::platform {
class SecretClipboard;
}

namespace vk::entries {

class MaskedFields;
class SecretBoxGuard;

// A stored text as a tooltip shows it: as text, never as markup.
QString plainToolTip(const QString& text);

class DetailsPanel : public QFrame {
    Q_OBJECT

public:
    // The text colours of the three display modes; the background stays white.
    static inline const QColor NormalColour{0, 0, 0};
    static inline const QColor DiscreetColour{224, 224, 224};
    static inline const QColor HiddenColour{255, 255, 255};
    // How much narrower the field 1 box is than the field 2 box while the equipment button shows.
    static constexpr int EquipmentNarrowingTwips = 500;

    explicit DetailsPanel(QWidget* parent = nullptr);

    // Copies a details view into the controls: header, category line and picture, values, captions
    // and the value boxes' tooltips; the secret fields are masked again. Colours are left alone.
    void showView(const DetailsView& view);
    // The equipment button and the width of the field 1 box beside it.
    void setEquipmentButton(bool shown);
    // The display mode's text colour of the five value boxes.
    void setValueColour(const QColor& colour);
    QColor valueColour() const;
    // Copies from the value boxes (keys, context menu) go to this clipboard as secrets, and selections in
    // them are kept off the primary selection.
    void setClipboard(platform::SecretClipboard& clipboard);
    // Pixels per inch of the screen, for the lengths the panel sets in twips.
    void setPixelsPerInch(double horizontal) { m_ppiX = horizontal; }

    QLabel* header() const { return m_header; }
    QLabel* headerShadow() const { return m_headerShadow; }
    QLabel* categoryLine() const { return m_category; }
    QLabel* categoryPicture() const { return m_picture; }
    QLabel* caption(int i) const { return m_captions[static_cast<std::size_t>(i)]; }
    QLineEdit* field(int i) const { return m_fields[static_cast<std::size_t>(i)]; }
    QPlainTextEdit* notes() const { return m_notes; }
    QLabel* copyPicture(int i) const { return m_copy[static_cast<std::size_t>(i)]; }
    QPushButton* equipmentButton() const { return m_equipment; }
    SecretBoxGuard* copyGuard() const { return m_guard; }
    MaskedFields* masks() const { return m_masks; }
    // The value shown in box i (0..3 the fields, 4 the notes).
    QString value(int i) const;

signals:
    // A copy picture was clicked: field 0..3 or the notes (4).
    void copyRequested(int field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whatever hides the panel (the lock, the window going away) masks the revealed fields again.
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* m_header;       // Label3
    QLabel* m_headerShadow; // Label13, white, above and left of the header
    QLabel* m_category;     // Label10
    QLabel* m_picture;      // Picture6
    std::array<QLabel*, 5> m_captions{};
    std::array<QLineEdit*, 4> m_fields{};
    QPlainTextEdit* m_notes;
    std::array<QLabel*, 5> m_copy{};
    QPushButton* m_equipment; // Command49
    SecretBoxGuard* m_guard = nullptr;
    MaskedFields* m_masks = nullptr;
    QColor m_colour = NormalColour;
    double m_ppiX = 96.0;
};

} // namespace vk::entries
