/*
 * Builds a modal dialog of seven check boxes, one for each entry value, that puts the checked
 * values on the clipboard. The constructor keeps its own copy of the seven fields. It lays out the
 * logo strip, the prompt, the box grid and four buttons, and connects those buttons to checkAll,
 * copyChecked and reject. copyChecked reads the boxes' states when it is clicked, so Select All,
 * Deselect All and direct clicks all feed the same copy, and copying does not close the dialog.
 */
#include "entries/gui/ClipScreen.h"

#include "entries/ClipScreenNames.h"
#include "widgets/Buttons.h"
#include "widgets/DesignFonts.h"
#include "widgets/LogoBand.h"
#include "widgets/Pictures.h"
#include "widgets/Twips.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk::entries {

namespace n = names::frmMainClip;

ClipScreen::ClipScreen(const Fields& fields, const QPixmap& logo, const platform::ScreenMetrics& screen,
                       platform::SecretClipboard& clipboard, platform::MessageBox& messageBox,
                       QWidget* parent)
    // A fixed dialog without a window menu.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_fields(fields),
      m_clipboard(clipboard), m_messageBox(messageBox) {
    widgets::useDesignFonts();
    setObjectName(n::Window);
    setWindowTitle(QStringLiteral("Copy to Clipboard"));
    setModal(true);

    // The top strip carries the main window's band colour and its logo at the right. With large fonts
    // the logo sits 250 twips from the right edge and 370 from the top.
    std::optional<QMargins> logoPlace;
    // A logo place is given only with large fonts; otherwise logoPlace stays empty and logoBand
    // gets no margins. Twips are 1/1440 inch, so 370 twips is about a quarter inch at any DPI.
    if (screen.largeFonts())
        logoPlace = QMargins(0, widgets::twipsToPixels(370, screen.logicalDpiY),
                             widgets::twipsToPixels(250, screen.logicalDpiX), 0);
    QFrame* strip = widgets::logoBand(
        this, logo,
        {.logoName = n::Picture2, .bandName = n::Picture1, .logoHeight = 48, .margins = logoPlace});

    auto* prompt = new QLabel(QStringLiteral("Select the fields you want to copy:"), this);
    prompt->setObjectName(n::Label1);

    auto* grid = new QGridLayout;
    // i % 4 is the row and i / 4 the column, so boxes 0 to 3 fill column 0 and boxes 4 to 6 take
    // rows 0 to 2 of column 1; for example, box 5 lands at row 1, column 1. Each box is stored in
    // m_boxes at its field's index, which copyChecked relies on to pair box i with m_fields[i].
    for (int i = 0; i < 7; ++i) {
        auto* box = new QCheckBox(m_fields[static_cast<std::size_t>(i)].caption, this);
        box->setObjectName(n::Boxes[static_cast<std::size_t>(i)]);
        // Everything but the category starts checked.
        box->setChecked(i < 6);
        m_boxes[static_cast<std::size_t>(i)] = box;
        grid->addWidget(box, i % 4, i / 4);
    }

    QPushButton* all = widgets::button(this, n::Command4, QStringLiteral("Select &All"),
                                       QStringLiteral("Click to select all fields."));
    QPushButton* none = widgets::button(this, n::Command3, QStringLiteral("&Deselect All"),
                                        QStringLiteral("Click to deselect all fields."));
    // Only the copy button is made auto-default, and setDefault below makes it the button that
    // Enter presses.
    QPushButton* copy =
        widgets::button(this, n::Command20, QStringLiteral("&Copy"),
                        QStringLiteral("Click to copy the selected entry information to your clipboard."),
                        QStringLiteral("copy"), widgets::AutoDefault::On);
    QPushButton* close = widgets::button(this, n::Command5, QStringLiteral("C&lose"),
                                         QStringLiteral("Click to close the copy screen."));
    // Enter copies; Esc closes (the dialog's own reject).
    copy->setDefault(true);

    connect(all, &QPushButton::clicked, this, [this] { checkAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { checkAll(false); });
    connect(copy, &QPushButton::clicked, this, &ClipScreen::copyChecked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(close);

    QVBoxLayout* body = widgets::bandOverBody(this, strip);
    body->addWidget(prompt);
    body->addLayout(grid);
    body->addLayout(buttons);
}

void ClipScreen::checkAll(bool checked) {
    for (QCheckBox* box : m_boxes)
        box->setChecked(checked);
}

// The text depends on the answer to the question and on the boxes' states at the moment of the
// click.
void ClipScreen::copyChecked() {
    // The clipboard is emptied before the question, so nothing old is left on it whatever follows.
    m_clipboard.copy(QString());
    const bool titles =
        m_messageBox.show(QStringLiteral("Do you want field titles to accompany the data?"),
                          QStringLiteral("Copy to Clipboard"), platform::Icon::Information,
                          platform::Buttons::YesNo, platform::Answer::Yes) == platform::Answer::Yes;
    // Each checked box adds its own text as the caption and the stored value of the field at the
    // same index. Unchecked boxes are skipped, so with none checked clipboardText receives an
    // empty list.
    QList<ClipField> checked;
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        if (m_boxes[i]->isChecked())
            checked.append({m_boxes[i]->text(), m_fields[i].value});
    // The answer only decides whether captions go with the values; clipboardText decides how the
    // text is laid out.
    m_clipboard.copy(clipboardText(checked, titles));
}

} // namespace vk::entries
