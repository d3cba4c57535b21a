#pragma once

// frmLogin: asks for the console password before the main window comes back from the tray. Enter
// accepts the dialog when the typed text, upper-cased and trimmed, equals the login password exactly,
// and rejects it otherwise; there is no message and no limit on attempts.

#include "addin/AddinState.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace vk::addin {

class LoginScreen : public QDialog {
    Q_OBJECT

public:
    explicit LoginScreen(AddinState& state, QWidget* parent = nullptr);

    QLineEdit* passwordBox() const { return m_text; }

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
};

} // namespace vk::addin
