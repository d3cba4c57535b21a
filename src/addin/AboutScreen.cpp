/*
 * Builds the fixed-size About dialog and the helpers it uses: the role caption, the shortcut list
 * and opening a web address through a host component. Every place is kept in twips and turned into
 * pixels through the ports when it is set, and large fonts move the logo, fade and link. The
 * dialog shows the logo, version, the console user's details, notices and the shortcuts in two
 * columns. A left click on the link label, caught by the event filter, opens the maker's page, and
 * OK rejects the dialog. Following any address first needs the role rules' leave and then runs as
 * a store attempt under VK702.
 */
#include "addin/AboutScreen.h"

#include "addin/ScreenNames.h"

#include "addin/ClsMain.h"
#include "addin/ShellController.h"
#include "admin/RoleRules.h"
#include "automation/ComponentRegistry.h"
#include "store/Retry.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace vk::addin {

namespace n = names::frmAbout;

namespace {

// A rectangle in twips; only place() turns it into pixels, with left and width on the horizontal
// scale and top and height on the vertical.
struct Twips {
    int left;
    int top;
    int width;
    int height;
};

constexpr int WindowWidth = 7200;
// The keyboard shortcuts take a block of their own under the notices; the link and the close button
// follow below it.
constexpr int ShortcutsTop = 4560;
constexpr int ShortcutRow = 240;
// 5 × 240 = 1200 twips, added to the window height (5400 + 1200 = 6600) and to the tops of the
// link and the close button.
constexpr int ShortcutsHeight = 5 * ShortcutRow; // the title and four rows
constexpr int WindowHeight = 5400 + ShortcutsHeight;
// The main window's logo is a banner: it keeps its proportions inside this box and is never enlarged.
constexpr Twips LogoPlace{240, 240, 4800, 1140};
constexpr int LargeFontsLogoShift = 100;
constexpr Twips FadePlace{5640, 300, 1320, 240};
constexpr Twips LargeFontsFadePlace{5500, 370, 1320, 240};
constexpr Twips TitlePlace{240, 1500, 4800, 420};
constexpr Twips VersionPlace{240, 1920, 4800, 255};
constexpr int CaptionLeft = 240;
constexpr int CaptionWidth = 2200;
constexpr int ValueLeft = 2520;
constexpr int ValueWidth = 4440;
constexpr int FirstRowTop = 2340;
constexpr int RowPitch = 300;
constexpr int RowHeight = 255;
constexpr Twips NoticesPlace{240, 3600, 6720, 900};
// 4560 + 1200 = 5760: the link starts right where the shortcut block ends.
constexpr Twips LinkPlace{3780, 4560 + ShortcutsHeight, 3180, 255};
constexpr int LargeFontsLinkLeft = 3400;
// Top 4860 + 1200 = 6060 and 420 tall, so the button ends at 6480, inside the 6600-twip window.
constexpr Twips ClosePlace{5760, 4860 + ShortcutsHeight, 1200, 420};
constexpr int ShortcutColumnWidth = 3300;
// The step is 120 twips more than the width, which leaves that gap; the second column starts at
// 240 + 3420 = 3660.
constexpr int ShortcutColumnStep = 3420;

QString notices() {
    return LegalCopyright + QStringLiteral("\nVorakeep is licensed, not sold, for use with the Zuvo console. "
                                           "Copying or passing it on without the written consent of Zuvo "
                                           "Systems is not permitted.");
}

} // namespace

QString roleCaption(const QString& userRole) {
    // Read as a number, not compared as text: "2 " and " 2" are administrators here.
    const double role = store::leadingNumber(userRole);
    if (role == 0.0)
        return QStringLiteral("READ-ONLY");
    if (role == 1.0)
        return QStringLiteral("REGULAR");
    if (role == 2.0)
        return QStringLiteral("SYSTEM ADMINISTRATOR");
    return QStringLiteral("UNKNOWN");
}

bool openMakerPage(AddinState& state) {
    return openWebAddress(state, MakerWebAddress);
}

bool openWebAddress(AddinState& state, const QString& address) {
    // A role that may not follow links gets false before any component is made.
    if (!admin::mayFollowLinks(state.console.user.userRole(), state.options))
        return false;
    // Making the host and the browser call both run inside store::attempt with code VK702, whose
    // bool is returned.
    return store::attempt(state.store, store::Code::VK702, [&state, &address] {
        auto host = state.store.components.createHost();
        host->setDTFormat(state.console.flags.dateFormat());
        host->gBrowser(address, 1, 0);
        // Let the browser's window come up before the component is released.
        QCoreApplication::processEvents();
    });
}

const QList<KeyboardShortcut>& keyboardShortcuts() {
    // Nine entries, built once on first use; the About screen shows them as columns of five and
    // four.
    static const QList<KeyboardShortcut> keys = {
        {QStringLiteral("Ctrl+B"), QStringLiteral("Copy the user name")},
        {QStringLiteral("Ctrl+C"), QStringLiteral("Copy the password")},
        {QStringLiteral("Ctrl+H"), QStringLiteral("Reveal or mask the secret fields")},
        {QStringLiteral("Ctrl+U"), QStringLiteral("Open the address")},
        {QStringLiteral("Ctrl+E"), QStringLiteral("Edit the entry")},
        {QStringLiteral("Ctrl+N"), QStringLiteral("Add an entry")},
        {QStringLiteral("Ctrl+L"), QStringLiteral("Lock Vorakeep")},
        {QStringLiteral("Ctrl+F"), QStringLiteral("Filter the list")},
        {QStringLiteral("Ctrl+R"), QStringLiteral("Password health report")},
    };
    return keys;
}

QPixmap AboutScreen::fadePicture() {
    // 88 × 16 pixels, transparent except a 4-pixel band at rows 6 to 9, which runs from clear at
    // the left to opaque at the right.
    QPixmap pixmap(88, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    QLinearGradient fade(0, 0, pixmap.width(), 0);
    fade.setColorAt(0.0, QColor(0x1f, 0x3a, 0x5f, 0));
    fade.setColorAt(1.0, QColor(0x1f, 0x3a, 0x5f, 255));
    p.fillRect(QRect(0, 6, pixmap.width(), 4), fade);
    return pixmap;
}

AboutScreen::AboutScreen(AddinState& state, const QPixmap& logo, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_state(state) {
    setObjectName(n::Window);
    setWindowTitle(QStringLiteral("About Vorakeep"));

    const platform::Ports& ports = m_state.ports;
    // Large fonts change only the places of the fade, logo and link; every other control keeps its
    // place.
    const bool large = largeFonts(ports);
    // The flag picks the scale: false for left and width, true for top and height, as setFixedSize
    // uses them.
    auto place = [&ports](QWidget* w, const Twips& t) {
        w->setGeometry(twipsToPixels(ports, t.left, false), twipsToPixels(ports, t.top, true),
                       twipsToPixels(ports, t.width, false), twipsToPixels(ports, t.height, true));
    };
    auto label = [this](const auto& name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText); // the console's account names as typed, never as markup
        return l;
    };
    setFixedSize(twipsToPixels(ports, WindowWidth, false), twipsToPixels(ports, WindowHeight, true));

    auto* fade = label(n::Picture1, {});
    fade->setPixmap(fadePicture());
    place(fade, large ? LargeFontsFadePlace : FadePlace);

    auto* picture = label(n::Picture6, {});
    const QSize logoBox(twipsToPixels(ports, LogoPlace.width, false),
                        twipsToPixels(ports, LogoPlace.height, true));
    // Tested per side: a logo wider but not taller than the box is still scaled down to fit it.
    const bool fits = logo.width() <= logoBox.width() && logo.height() <= logoBox.height();
    picture->setPixmap(fits ? logo : logo.scaled(logoBox, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Twips logoPlace = LogoPlace;
    if (large) {
        // Only the position moves, by 100 twips right and down; the box size stays.
        logoPlace.left += LargeFontsLogoShift;
        logoPlace.top += LargeFontsLogoShift;
    }
    place(picture, logoPlace);

    auto* title = label(n::Label2, QStringLiteral("Zuvo") + QChar(0x2122) + QStringLiteral(" Vorakeep"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(12.0);
    title->setFont(titleFont);
    place(title, TitlePlace);

    const ProductInfo product = ProductInfo::current();
    place(label(n::Label4, QStringLiteral("Version %1.%2 - B%3")
                               .arg(product.major)
                               .arg(product.minor)
                               .arg(product.revision)),
          VersionPlace);

    struct Row {
        names::Name captionName;
        const char* caption;
        names::Name valueName;
        QString value;
        const char* tip;
    };
    const UserInfo& user = m_state.console.user;
    // Account name, number and title are upper-cased; the role is shown through roleCaption.
    const Row rows[] = {
        {n::Label5, "Name:", n::Label9, user.accountName().toUpper(), "Your Account Name."},
        {n::Label6, "Account Name / No.:", n::Label13, user.accountNumber().toUpper(),
         "Your Account Name / Number."},
        {n::Label7, "Title:", n::Label14, user.accountTitle().toUpper(), "Your Account Title."},
        {n::Label8, "Access:", n::Label10, roleCaption(user.userRole()), "Your Role (Access Level)."},
    };
    // Rows step 300 twips from 2340: tops 2340, 2640, 2940 and 3240, with the last ending at 3495,
    // above the notices at 3600.
    int top = FirstRowTop;
    for (const Row& row : rows) {
        place(label(row.captionName, QString::fromUtf8(row.caption)),
              {CaptionLeft, top, CaptionWidth, RowHeight});
        auto* value = label(row.valueName, row.value);
        value->setToolTip(QString::fromUtf8(row.tip));
        place(value, {ValueLeft, top, ValueWidth, RowHeight});
        top += RowPitch;
    }

    auto* notice = label(n::Label11, notices());
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(notice, NoticesPlace);

    auto* keysTitle =
        label(ShortcutsLabelName + QStringLiteral("Title"), QStringLiteral("Keyboard shortcuts:"));
    QFont keysTitleFont = keysTitle->font();
    keysTitleFont.setBold(true);
    keysTitle->setFont(keysTitleFont);
    // Width 2520 + 4440 − 240 = 6720 twips, from the captions' left edge to the values' right
    // edge.
    place(keysTitle, {CaptionLeft, ShortcutsTop, ValueLeft + ValueWidth - CaptionLeft, RowHeight});
    const QList<KeyboardShortcut>& keys = keyboardShortcuts();
    // Rounded up, so the first column takes the odd key: 9 keys give (9 + 1) / 2 = 5, then 4.
    const int perColumn = (static_cast<int>(keys.size()) + 1) / 2;
    for (int column = 0; column < 2; ++column) {
        QStringList lines;
        // std::min ends the second column at the last key instead of at 2 × perColumn.
        for (int i = column * perColumn;
             i < std::min(static_cast<int>(keys.size()), (column + 1) * perColumn); ++i)
            lines << keys[i].keys + QStringLiteral(": ") + keys[i].action;
        auto* list = label(column == 0 ? ShortcutsLabelName : ShortcutsLabelName + QStringLiteral("2"),
                           lines.join(QLatin1Char('\n')));
        list->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // One row under the title and 1200 − 240 = 960 twips tall, which is room for four rows of
        // 240.
        place(list, {CaptionLeft + column * ShortcutColumnStep, ShortcutsTop + ShortcutRow,
                     ShortcutColumnWidth, ShortcutsHeight - ShortcutRow});
    }

    m_link = label(n::Label12, QStringLiteral("www.zuvosystems.example"));
    QFont linkFont = m_link->font();
    linkFont.setUnderline(true);
    m_link->setFont(linkFont);
    QPalette linkColours = m_link->palette();
    linkColours.setColor(QPalette::WindowText, QColor(0x1a, 0x4f, 0xb4));
    m_link->setPalette(linkColours);
    m_link->setCursor(Qt::PointingHandCursor);
    Twips linkPlace = LinkPlace;
    if (large)
        linkPlace.left = LargeFontsLinkLeft;
    place(m_link, linkPlace);
    m_link->installEventFilter(this);

    auto* close = new QPushButton(QStringLiteral("OK"), this);
    close->setObjectName(n::Command1);
    close->setToolTip(QStringLiteral("Click to close the About screen."));
    place(close, ClosePlace);
    // The cancel button: Esc presses it, through the dialog's own reject.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

bool AboutScreen::eventFilter(QObject* watched, QEvent* event) {
    // Acting on release, and only inside the label, means a press that is dragged off the label
    // opens nothing.
    if (watched == m_link && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_link->rect().contains(mouse->position().toPoint()))
            openMakerPage(m_state);
        // Every release on the link is consumed, whatever the button, so the label never gets one.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vk::addin
