#pragma once

// The unlock page. Where the desktop has no notification area, locking cannot hide the window behind a
// tray icon (nothing would bring it back); the window stays and shows this page in place of its
// contents. The page says what it wants, takes the login password with the same check as frmLogin, tells
// the user when it is wrong, and reports a right one. With no login password, the Unlock button alone
// opens the window, as a click on the tray icon does.

#include "addin/AddinState.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vk::addin {

inline const QString UnlockPromptText =
    QStringLiteral("Vorakeep is locked. Type your login password to unlock it.");
inline const QString UnlockWithoutPasswordText =
    QStringLiteral("Vorakeep is locked. Click Unlock to open it.");

class UnlockPage : public QWidget {
    Q_OBJECT

public:
    explicit UnlockPage(AddinState& state, QWidget* parent = nullptr);

    QLabel* prompt() const { return m_prompt; }
    QLineEdit* passwordBox() const { return m_password; }
    QPushButton* unlockButton() const { return m_unlock; }
    // The wrong-password message; hidden until a wrong password is entered.
    QLabel* error() const { return m_error; }

    // Readies the page for a new lock: the prompt for the present login password, an empty box, no
    // message.
    void prepare();

signals:
    void unlocked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool needsPassword() const;
    void tryUnlock();

    AddinState& m_state;
    QLabel* m_prompt;
    QLineEdit* m_password;
    QPushButton* m_unlock;
    QLabel* m_error;
};

} // namespace vk::addin
