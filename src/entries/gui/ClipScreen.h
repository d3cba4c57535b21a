#pragma once

// frmMainClip: the copy screen. Seven boxes choose which of the shown entry's values go on the
// clipboard, with or without their captions; the screen stays open after a copy.

#include "entries/EntryClip.h"
#include "platform/Ports.h"
#include "platform/SecretClipboard.h"

#include <QDialog>
#include <QPixmap>
#include <array>

class QCheckBox;

namespace vk::entries {

class ClipScreen : public QDialog {
    Q_OBJECT

public:
    // What each of the seven boxes copies, in the order description, field 1 to 4, notes, category.
    using Fields = std::array<ClipField, 7>;

    ClipScreen(const Fields& fields, const QPixmap& logo, const platform::ScreenMetrics& screen,
               platform::SecretClipboard& clipboard, platform::MessageBox& messageBox,
               QWidget* parent = nullptr);

    QCheckBox* box(int i) const { return m_boxes[static_cast<std::size_t>(i)]; }
    // Command4 and Command3.
    void checkAll(bool checked);
    // Command20: asks whether the captions go with the values, and copies the checked ones.
    void copyChecked();

private:
    Fields m_fields;
    platform::SecretClipboard& m_clipboard;
    platform::MessageBox& m_messageBox;
    std::array<QCheckBox*, 7> m_boxes{};
};

} // namespace vk::entries
