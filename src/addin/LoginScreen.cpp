#include "addin/LoginScreen.h"

#include "addin/LogoScreen.h"
#include "addin/ShellController.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>

namespace vk::addin {

namespace {

constexpr int PasswordMaxLength = 80;

// Design places in twips; large system fonts (12 twips per pixel) use their own.
struct LoginLayout {
    int windowWidth;
    int windowHeight;
    int textLeft;
    int textTop;
    int textWidth;
    int textHeight;
};
constexpr LoginLayout Standard{4200, 1860, 1380, 960, 2535, 285};
constexpr LoginLayout Large{4160, 1820, 1370, 980, 2535, 100};
constexpr double LargeFontPoints = 8.0;

// The picture behind the whole window: the logo at the left, the name above the password box.
QPixmap backdrop(QSize size, QPoint nameAt) {
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    QLinearGradient band(0, 0, size.width(), size.height());
    band.setColorAt(0.0, QColor(0x1f, 0x3a, 0x5f));
    band.setColorAt(1.0, QColor(0x4a, 0x6f, 0x9c));
    p.fillRect(pixmap.rect(), band);
    const int side = qMax(16, size.height() / 2);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(size.height() / 8, (size.height() - side) / 2, side, side), LogoScreen::logo());
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setBold(true);
    p.setFont(font);
    p.drawText(nameAt, QStringLiteral("Vorakeep"));
    return pixmap;
}

} // namespace

LoginScreen::LoginScreen(AddinState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_state(state) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Vorakeep"));

    const platform::Ports& ports = m_state.ports;
    const bool large = largeFonts(ports);
    const LoginLayout& l = large ? Large : Standard;
    const QSize size(twipsToPixels(ports, l.windowWidth, false), twipsToPixels(ports, l.windowHeight, true));
    setFixedSize(size);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_picture->setGeometry(QRect(QPoint(0, 0), size));
    m_picture->setPixmap(backdrop(
        size, QPoint(twipsToPixels(ports, l.textLeft, false), twipsToPixels(ports, l.textTop, true) / 2)));

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setEchoMode(QLineEdit::Password);
    m_text->setMaxLength(PasswordMaxLength);
    m_text->setToolTip(QStringLiteral("Enter your login password here."));
    if (large) {
        QFont font = m_text->font();
        font.setPointSizeF(LargeFontPoints);
        m_text->setFont(font);
    }
    m_text->setGeometry(twipsToPixels(ports, l.textLeft, false), twipsToPixels(ports, l.textTop, true),
                        twipsToPixels(ports, l.textWidth, false), twipsToPixels(ports, l.textHeight, true));
    connect(m_text, &QLineEdit::returnPressed, this, &LoginScreen::enter);

    // Centred on the screen.
    const auto m = ports.screen.metrics();
    move((m.widthPixels - size.width()) / 2, (m.heightPixels - size.height()) / 2);
}

bool LoginScreen::matches(const QString& typed, const QString& loginPassword) {
    return typed.toUpper().trimmed() == loginPassword;
}

bool LoginScreen::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        m_text->setFocus();
    return QDialog::event(e);
}

void LoginScreen::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    m_text->setFocus();
}

void LoginScreen::enter() {
    const QString typed = m_text->text();
    m_text->clear(); // the typed password does not outlive the prompt
    if (matches(typed, m_state.console.user.loginPassword()))
        accept();
    else
        reject();
}

} // namespace vk::addin
