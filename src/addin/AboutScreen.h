#pragma once

// frmAbout: who is signed in, with which role, the version and the maker's notices, and a link to the
// maker's web page that the console's browser opens.

#include "addin/AddinState.h"

#include <QDialog>
#include <QPixmap>

class QLabel;
class QPushButton;

namespace vk::addin {

inline const QString MakerWebAddress = QStringLiteral("http://www.zuvosystems.example");

// The role as the about box names it; the role is read as a number, so "2 " is an administrator here.
QString roleCaption(const QString& userRole);

// The link label's action: nothing for a role other than "2" while option Links is off; otherwise the
// console's browser opens the maker's page (code VK702). Returns whether the browser was called and
// did not fail.
bool openMakerPage(AddinState& state);
// Any web address, by the same rule and the same way as the maker's page (the main window's Ctrl+U).
bool openWebAddress(AddinState& state, const QString& address);

// The main window's keys, as the about box and the guide list them.
struct KeyboardShortcut {
    QString keys;
    QString action;
};
const QList<KeyboardShortcut>& keyboardShortcuts();
// The about box's label that lists them.
inline const QString ShortcutsLabelName = QStringLiteral("lblShortcuts");

class AboutScreen : public QDialog {
    Q_OBJECT

public:
    AboutScreen(AddinState& state, const QPixmap& logo, QWidget* parent = nullptr);

    QLabel* linkLabel() const { return m_link; }

    // The thin decorative strip at the top right.
    static QPixmap fadePicture();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AddinState& m_state;
    QLabel* m_link;
};

} // namespace vk::addin
