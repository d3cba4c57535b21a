#pragma once

// frmLogin: asks for the console password before the main window comes back from the tray. It says what
// it wants; Enter accepts the dialog when the typed text, upper-cased and trimmed, equals the login
// password exactly. A wrong password is told on the prompt, which empties its box and stays for another
// try (there is no limit on attempts); Esc closes it and the window stays locked.

#include "addin/AddinState.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace vk::addin {

inline const QString PromptText =
    QStringLiteral("Vorakeep is locked. Type your login password to unlock it.");
inline const QString WrongPasswordText = QStringLiteral("The password is not correct.");

class LoginScreen : public QDialog {
    Q_OBJECT

public:
    explicit LoginScreen(AddinState& state, QWidget* parent = nullptr);

    QLineEdit* passwordBox() const { return m_text; }
    QLabel* prompt() const { return m_prompt; }
    // The wrong-password message; hidden until a wrong password is entered.
    QLabel* error() const { return m_error; }

    // Whether a typed text unlocks: compared exactly, so a stored password with lower-case letters
    // can never be matched.
    static bool matches(const QString& typed, const QString& loginPassword);

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void enter();

    AddinState& m_state;
    QLabel* m_picture;
    QLineEdit* m_text;
    QLabel* m_prompt;
    QLabel* m_error;
};

} // namespace vk::addin
