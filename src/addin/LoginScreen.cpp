/*
 * Builds the fixed-size, centred lock dialog and checks the typed password against the console
 * user's login password. The place values come in twips from Standard or Large, chosen by whether
 * large fonts are in use, and are converted to pixels. The prompt and error labels are then placed
 * above and below the password box from its pixel geometry. The backdrop is painted once at the
 * window's size, with the logo on it. Each Enter clears the box, then either accepts the dialog or
 * shows the error and keeps the focus in the box.
 */
#include "addin/LoginScreen.h"

#include "addin/LogoScreen.h"
#include "addin/ScreenNames.h"
#include "addin/ShellController.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>

namespace vk::addin {

namespace n = names::frmLogin;

namespace {

// The box refuses any character typed beyond this count.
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
// The window size and the password box's place, all in twips. Large fonts use their own set and an
// 8-point font in the box.
constexpr LoginLayout Standard{4200, 1860, 1380, 960, 2535, 285};
constexpr LoginLayout Large{4160, 1820, 1370, 980, 2535, 100};
constexpr double LargeFontPoints = 8.0;

// The picture behind the whole window: the logo at the left.
QPixmap backdrop(QSize size) {
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    QLinearGradient band(0, 0, size.width(), size.height());
    band.setColorAt(0.0, QColor(0x1f, 0x3a, 0x5f));
    band.setColorAt(1.0, QColor(0x4a, 0x6f, 0x9c));
    p.fillRect(pixmap.rect(), band);
    // The logo square is half the window height, but at least 16 pixels. It is set in from the
    // left by an eighth of the height and centred vertically. A 124-pixel-high window gets a
    // 62-pixel logo at (15, 31).
    const int side = qMax(16, size.height() / 2);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(size.height() / 8, (size.height() - side) / 2, side, side), LogoScreen::logo());
    return pixmap;
}

} // namespace

LoginScreen::LoginScreen(AddinState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_state(state) {
    setObjectName(n::Window);
    setWindowTitle(QStringLiteral("Vorakeep"));

    const platform::Ports& ports = m_state.ports;
    const bool large = largeFonts(ports);
    const LoginLayout& l = large ? Large : Standard;
    const QSize size(twipsToPixels(ports, l.windowWidth, false), twipsToPixels(ports, l.windowHeight, true));
    setFixedSize(size);

    // The picture covers the whole window and is created first, so the widgets made after it sit
    // on top of it.
    m_picture = new QLabel(this);
    m_picture->setObjectName(n::Picture1);
    m_picture->setGeometry(QRect(QPoint(0, 0), size));
    m_picture->setPixmap(backdrop(size));

    m_text = new QLineEdit(this);
    m_text->setObjectName(n::Text1);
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
    // Enter in the box is the only way to try a password; the dialog has no OK button.
    connect(m_text, &QLineEdit::returnPressed, this, &LoginScreen::enter);

    // What the prompt wants, above the box, and what went wrong, under it.
    const int textLeft = m_text->x();
    // The margin is a sixteenth of the height, at least 4 pixels: 7 pixels for a 124-pixel window.
    // The prompt fills the space from one margin below the top to one margin above the box. It is
    // bottom-aligned, so its text sits next to the box.
    const int margin = qMax(4, size.height() / 16);
    const int textWidth = size.width() - textLeft - margin;
    m_prompt = new QLabel(PromptText, this);
    m_prompt->setObjectName(n::Label1);
    m_prompt->setWordWrap(true);
    m_prompt->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_prompt->setGeometry(textLeft, margin, textWidth, m_text->y() - 2 * margin);
    m_error = new QLabel(this);
    m_error->setObjectName(n::Label2);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The error starts half a margin below the box's bottom edge and runs to half a margin above
    // the window's bottom.
    const int errorTop = m_text->geometry().bottom() + 1 + margin / 2;
    m_error->setGeometry(textLeft, errorTop, textWidth, size.height() - errorTop - margin / 2);
    // One palette serves both labels: white text for the prompt, then the same palette with amber
    // text for the error.
    QPalette light = m_prompt->palette();
    light.setColor(QPalette::WindowText, Qt::white);
    m_prompt->setPalette(light);
    light.setColor(QPalette::WindowText, QColor(0xff, 0xd2, 0x7f));
    m_error->setPalette(light);
    QFont bold = m_error->font();
    bold.setBold(true);
    m_error->setFont(bold);
    m_error->hide();

    // Centred on the screen.
    const auto m = ports.screen.metrics();
    move((m.widthPixels - size.width()) / 2, (m.heightPixels - size.height()) / 2);
}

bool LoginScreen::matches(const QString& typed, const QString& loginPassword) {
    return typed.toUpper().trimmed() == loginPassword;
}

// Focus returns to the box each time the dialog is activated, so typing after a switch of windows
// lands in the password box.
bool LoginScreen::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        m_text->setFocus();
    return QDialog::event(e);
}

// Focus is set after the base show, so the box gets it once the dialog is visible.
void LoginScreen::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    m_text->setFocus();
}

void LoginScreen::enter() {
    const QString typed = m_text->text();
    m_text->clear(); // the typed password does not outlive the attempt
    if (matches(typed, m_state.console.user.loginPassword())) {
        m_error->hide();
        accept();
        return;
    }
    // The prompt stays for another try; Esc closes it and the window stays locked.
    m_error->setText(WrongPasswordText);
    // The same message is shown again after each wrong try; nothing counts the attempts.
    m_error->show();
    m_text->setFocus();
}

} // namespace vk::addin
