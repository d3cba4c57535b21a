/*
 * Runs the naming dialog. The typed description is checked by checkName against the names the
 * attachments screen passed in, and only an accepted one is kept, in its storedName form, before
 * the dialog is accepted. Return or Enter in the text box runs the same check as the Save button.
 * Every way of cancelling goes through reject, which clears the description, so the caller reads
 * an empty description as nothing to attach.
 */
#include "attachments/gui/AttachmentNameScreen.h"

#include "attachments/AttachmentStore.h"
#include "widgets/Pictures.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk::attachments {

AttachmentNameScreen::AttachmentNameScreen(platform::MessageBox& messageBox, QStringList existing,
                                           QWidget* parent)
    // A small fixed dialog without a window menu.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_messageBox(messageBox),
      m_existing(std::move(existing)) {
    setObjectName(QStringLiteral("frmAttachName"));
    setWindowTitle(QStringLiteral("Attachment"));
    setModal(true);

    auto* caption = new QLabel(QStringLiteral("Enter a Description for this attachment:"), this);
    caption->setObjectName(QStringLiteral("Label1"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("Text2"));
    // NameLimit caps what can be typed at 50 characters; the cap counts the typed text, before
    // storedName trims it.
    m_text->setMaxLength(NameLimit);
    m_text->setToolTip(QStringLiteral("Description of the attachment."));
    // The filter sees keys before the line edit does; eventFilter uses it for Return, Enter and
    // "|".
    m_text->installEventFilter(this);

    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("Command26"));
    m_save->setIcon(widgets::icon(QStringLiteral("add")));
    m_save->setToolTip(QStringLiteral("Click to SAVE attachment."));
    // Neither button takes Return as a default button; Return in the text box is handled by
    // eventFilter instead.
    m_save->setAutoDefault(false);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("Command2"));
    m_cancel->setIcon(widgets::icon(QStringLiteral("exit")));
    m_cancel->setToolTip(QStringLiteral("Click here to CANCEL attachment."));
    m_cancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
    setFixedWidth(360);
    // The height is fixed to the layout's hint once the widgets are in, so the dialog keeps one
    // size both ways.
    setFixedHeight(sizeHint().height());

    connect(m_save, &QPushButton::clicked, this, &AttachmentNameScreen::save);
    connect(m_cancel, &QPushButton::clicked, this, &AttachmentNameScreen::cancel);
}

void AttachmentNameScreen::save() {
    const QString typed = m_text->text();
    // Each refused case returns with the dialog still open and m_description untouched. Empty is
    // silent and only refocuses the box; Duplicate shows its message without moving the focus.
    switch (checkName(typed, m_existing)) {
    case NameCheck::Empty:
        m_text->setFocus();
        return;
    case NameCheck::InvalidCharacter:
        m_messageBox.show(QStringLiteral("An invalid character has been used."),
                          QStringLiteral("Invalid Character"), platform::Icon::Error);
        m_text->setFocus();
        return;
    case NameCheck::Duplicate:
        m_messageBox.show(QStringLiteral("This item already exists!"), QStringLiteral("Duplicate Found"),
                          platform::Icon::Error);
        return;
    case NameCheck::Accepted:
        break;
    }
    // The caller gets the stored form: for example "  it's report " becomes "IT`S REPORT".
    m_description = storedName(typed);
    accept();
}

void AttachmentNameScreen::cancel() {
    reject();
}

// Cancel, Esc and the window's close button all end here, so every cancelled dialog hands back an
// empty description.
void AttachmentNameScreen::reject() {
    m_description.clear();
    QDialog::reject();
}

bool AttachmentNameScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            save();
            return true;
        }
        // A typed "|" is swallowed before it reaches the box; a "|" that arrives another way, such
        // as by pasting, is still refused by checkName.
        if (key->text() == QLatin1String("|"))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vk::attachments
