/*
 * Builds the page a locked window shows in place of its contents, and decides when it may open
 * again. The constructor lays out a fixed-width column of logo, prompt, password box with Unlock
 * button, and a red error line, centred on a grey page. Both Return in the box and the button lead
 * to tryUnlock, which checks the typed text against the login password held in the shared
 * AddinState and either emits unlocked or shows the error. prepare() is meant to run before each
 * lock so the prompt and box match the password as it stands then.
 */
#include "addin/UnlockPage.h"

#include "addin/LoginScreen.h"
#include "addin/LogoScreen.h"
#include "addin/ShellController.h"
#include "entries/MainWindowNames.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk::addin {

namespace {

namespace n = entries::names::frmMain;

constexpr int PasswordMaxLength = 80;
constexpr int ColumnWidthTwips = 5400;

} // namespace

UnlockPage::UnlockPage(AddinState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    setObjectName(n::UnlockPage);
    setAutoFillBackground(true);
    QPalette background = palette();
    // The page paints its own grey background; without setAutoFillBackground above, the Window
    // colour set here would not be drawn.
    background.setColor(QPalette::Window, QColor(0xe4, 0xe8, 0xed));
    setPalette(background);

    auto* logo = new QLabel(this);
    logo->setPixmap(QPixmap::fromImage(LogoScreen::logo()));
    logo->setAlignment(Qt::AlignCenter);

    m_prompt = new QLabel(UnlockPromptText, this);
    m_prompt->setObjectName(n::UnlockPrompt);
    m_prompt->setWordWrap(true);
    m_prompt->setAlignment(Qt::AlignCenter);
    QFont bold = m_prompt->font();
    bold.setBold(true);
    m_prompt->setFont(bold);

    m_password = new QLineEdit(this);
    m_password->setObjectName(n::UnlockPassword);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(PasswordMaxLength);
    m_password->setToolTip(QStringLiteral("Enter your login password here."));
    m_prompt->setBuddy(m_password);

    // The ampersand makes Alt+U press the button, and the button shows "Unlock" with the U
    // underlined.
    m_unlock = new QPushButton(QStringLiteral("&Unlock"), this);
    m_unlock->setObjectName(n::UnlockButton);
    m_unlock->setToolTip(QStringLiteral("Unlock Vorakeep."));

    m_error = new QLabel(this);
    m_error->setObjectName(n::UnlockError);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    QPalette red = m_error->palette();
    red.setColor(QPalette::WindowText, QColor(0xb0, 0x1c, 0x1c));
    m_error->setPalette(red);
    m_error->setFont(bold);
    // Its room is kept while it is hidden, so the page does not move when it appears.
    QSizePolicy keep = m_error->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_error->setSizePolicy(keep);
    m_error->hide();

    auto* entry = new QHBoxLayout;
    entry->addWidget(m_password, 1);
    entry->addWidget(m_unlock);

    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    column->addWidget(logo);
    column->addWidget(m_prompt);
    column->addLayout(entry);
    column->addWidget(m_error);

    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    auto* columnHolder = new QWidget(this);
    columnHolder->setLayout(column);
    // The column's width is fixed in twips and converted through the ports, so it follows the
    // screen's resolution, while the stretches on either side take the rest of the width.
    columnHolder->setFixedWidth(twipsToPixels(m_state.ports, ColumnWidthTwips, false));
    centred->addWidget(columnHolder);
    centred->addStretch(1);

    auto* page = new QVBoxLayout(this);
    // The stretches above and below split the free height 1 to 2, so the column sits about a third
    // of the way down: with 300 spare pixels, 100 go above and 200 below.
    page->addStretch(1);
    page->addLayout(centred);
    page->addStretch(2);

    // Return in the box and a click on the button both run the same check, so either finishes an
    // attempt.
    connect(m_password, &QLineEdit::returnPressed, this, &UnlockPage::tryUnlock);
    connect(m_unlock, &QPushButton::clicked, this, &UnlockPage::tryUnlock);
}

bool UnlockPage::needsPassword() const {
    // The stored password is trimmed first, so one made only of spaces counts as no password and
    // the button alone unlocks.
    return !m_state.console.user.loginPassword().trimmed().isEmpty();
}

void UnlockPage::prepare() {
    const bool password = needsPassword();
    m_prompt->setText(password ? UnlockPromptText : UnlockWithoutPasswordText);
    m_password->clear();
    // With no password the box is hidden, and showEvent then gives focus to the Unlock button
    // instead.
    m_password->setVisible(password);
    m_error->clear();
    m_error->hide();
}

void UnlockPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_password->isVisible())
        m_password->setFocus();
    else
        m_unlock->setFocus();
}

void UnlockPage::tryUnlock() {
    const QString typed = m_password->text();
    // The text is copied before the box is cleared, so the check below still sees what was typed.
    m_password->clear(); // the typed password does not outlive the attempt
    // needsPassword is read again here rather than kept from prepare, so the check follows the
    // login password as it stands at the moment of the attempt.
    if (!needsPassword() || LoginScreen::matches(typed, m_state.console.user.loginPassword())) {
        m_error->hide();
        emit unlocked();
        return;
    }
    m_error->setText(WrongPasswordText);
    m_error->show();
    // Focus goes back to the emptied box so the user can type again without reaching for the
    // mouse.
    m_password->setFocus();
}

} // namespace vk::addin
