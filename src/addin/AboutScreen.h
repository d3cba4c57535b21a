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
