/*
 * Computes the main window's layout in twips without touching any widget. It starts from
 * designGeometry, overlays the controls' current places, then derives every moved control from the
 * outer and inner window sizes, one rule after another. Later rules read what earlier ones wrote,
 * so the order of the steps matters. Places wraps the working map so that a misspelt name throws
 * instead of silently adding a control. parentOf sorts each control into the container whose
 * coordinates it uses, from three fixed lists plus two single children.
 */
#include "entries/MainLayout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace vk::entries {

namespace n = names::frmMain;

namespace {

// Controls placed in the window's own coordinates. parentOf checks this list before the others,
// and each name belongs to only one list.
const QList<n::Name> WindowControls = {n::Shape1,   n::Picture3,  n::Label12,   n::Combo1,    n::Command61,
                                       n::Picture1, n::Command2,  n::Command10, n::Command11, n::Command8,
                                       n::Command6, n::Command16, n::Command22, n::Command3,  n::Command4,
                                       n::Command1, n::Command13, n::Command26, n::Picture15, n::Picture16};
const QList<n::Name> WorkAreaControls = {n::Label2,  n::Label1,  n::Picture4, n::Picture5, n::Picture7,
                                         n::Label35, n::Check1,  n::Check2,   n::Picture9, n::Picture17,
                                         n::Label43, n::Label29, n::Label42};

// Built once at static initialisation: the panel's fixed controls, then the caption, value box and
// copy picture of each of the five rows.
QList<n::Name> detailsControls() {
    QList<n::Name> names = {n::Label3, n::Label13, n::Label10, n::Picture6, n::Command49};
    for (std::size_t i = 0; i < n::Values.size(); ++i)
        names << n::Captions[i] << n::Values[i] << n::CopyPictures[i];
    return names;
}
const QList<n::Name> DetailsControls = detailsControls();

// Buttons are 580 wide and 675 apart, which leaves a 95-twip gap between neighbours.
constexpr int ButtonWidth = 580;
constexpr int ButtonHeight = 480;
constexpr int ButtonStep = 675;

// nearbyint uses the current rounding mode, which by default rounds halves to even. For example,
// 0.31 × 13505 = 4186.55 becomes 4187.
int rounded(double v) {
    return static_cast<int>(std::nearbyint(v));
}

[[noreturn]] void unknownControl(const char* where, QStringView name) {
    throw std::logic_error(std::string(where) + ": frmMain has no control named \"" +
                           name.toString().toStdString() + "\"");
}

// The working copy of the controls. Only the window's controls are in it: a name it does not hold is a
// fault of the rules, and looking it up fails instead of adding a control at 0, 0. A negative size is
// not applied.
class Places {
public:
    explicit Places(QMap<QString, Rect> m) : m_m(std::move(m)) {}
    // Looks up an existing control only; an unknown name throws std::logic_error rather than
    // inserting a zero Rect.
    Rect& operator[](const QString& name) {
        const auto it = m_m.find(name);
        if (it == m_m.end())
            unknownControl("LayoutMainWindow", name);
        return it.value();
    }
    // A negative width is dropped, so the control keeps its previous width.
    void setWidth(const QString& name, int w) {
        if (w >= 0)
            (*this)[name].width = w;
    }
    void setHeight(const QString& name, int h) {
        if (h >= 0)
            (*this)[name].height = h;
    }
    // Moves the map out; the Places object holds nothing afterwards and must not be used again.
    QMap<QString, Rect> take() { return std::move(m_m); }

private:
    QMap<QString, Rect> m_m;
};

} // namespace

// Any name outside the lists below throws. unknownControl is [[noreturn]], so no return statement
// is needed after it.
QString parentOf(QStringView control) {
    const auto in = [control](const QList<n::Name>& names) {
        return std::any_of(names.cbegin(), names.cend(), [control](n::Name name) { return name == control; });
    };
    if (in(WindowControls))
        return n::Window;
    if (in(WorkAreaControls))
        return n::Picture1;
    if (control == n::List1)
        return n::Picture4;
    if (control == n::Picture8)
        return n::Picture7;
    if (in(DetailsControls))
        return n::Picture5;
    unknownControl("parentOf", control);
}

QMap<QString, Rect> designGeometry() {
    QMap<QString, Rect> g;
    // Title band.
    g[n::Shape1] = {0, 0, 14785, 690};
    g[n::Picture3] = {10830, 60, 2700, 570};
    g[n::Label12] = {1500, 225, 945, 255};
    g[n::Combo1] = {2445, 180, 7780, 315};
    g[n::Command61] = {10285, 165, 375, 345};
    // Work area and button row.
    g[n::Picture1] = {120, 720, 13505, 7160};
    for (std::size_t i = 0; i < n::LeftButtons.size(); ++i)
        g[n::LeftButtons[i]] = {135 + static_cast<int>(i) * ButtonStep, 7955, ButtonWidth, ButtonHeight};
    for (std::size_t i = 0; i < n::RightButtons.size(); ++i)
        g[n::RightButtons[i]] = {13005 - static_cast<int>(i) * ButtonStep, 7955, ButtonWidth, ButtonHeight};
    g[n::Picture15] = {12000, 13940, 480, 480};
    g[n::Picture16] = {12600, 13940, 480, 480};
    // Inside the work area.
    g[n::Label2] = {120, 60, 4187, 255};
    g[n::Label1] = {4382, 60, 8998, 255};
    g[n::Picture4] = {120, 360, 4187, 6125};
    g[n::Picture5] = {4382, 360, 8998, 6260};
    g[n::Picture7] = {4382, 360, 8998, 6260};
    g[n::Label35] = {120, 6670, 600, 195};
    g[n::Check1] = {4382, 6670, 2500, 255};
    g[n::Check2] = {6947, 6670, 2000, 255};
    g[n::Picture9] = {10450, 6680, 240, 240};
    g[n::Picture17] = {12950, 6660, 240, 240};
    g[n::Label43] = {900, 6790, 2200, 165};
    g[n::Label29] = {900, 6930, 1400, 165};
    g[n::Label42] = {2400, 6930, 1700, 165};
    g[n::List1] = {0, 0, 4157, 6105};
    g[n::Picture8] = {3689, 1970, 1920, 1920};
    // Inside the details panel.
    g[n::Label3] = {100, 120, 7800, 375};
    g[n::Label13] = {85, 105, 7800, 375};
    g[n::Label10] = {100, 420, 8628, 165};
    g[n::Picture6] = {8008, 60, 720, 345};
    const int captionTops[5] = {540, 1140, 1725, 2310, 2895};
    const int boxTops[5] = {780, 1365, 1950, 2535, 3120};
    for (std::size_t i = 0; i < 5; ++i) {
        g[n::Captions[i]] = {480, captionTops[i], 3000, 195};
        g[n::Values[i]] = {480, boxTops[i], i == 0 ? 7903 : 8353, 315};
        g[n::CopyPictures[i]] = {150, boxTops[i] + 30, 255, 255};
    }
    // Raises only the notes box's height, overriding the 315 set in the loop; its left, top and
    // width stay.
    g[n::Text5].height = 2975;
    g[n::Command49] = {8428, 772, 405, 330};
    return g;
}

LayoutResult LayoutMainWindow(const LayoutInput& in) {
    Places p(designGeometry());
    // The current places replace the design ones. A name missing from designGeometry throws here.
    for (auto it = in.current.cbegin(); it != in.current.cend(); ++it)
        p[it.key()] = it.value();
    LayoutResult result;
    const int W = in.outerWidth;
    const int H = in.outerHeight;
    // The vertical frame difference minus the horizontal one leaves the caption bar. With the
    // default input this is (8940 − 8475) − (13785 − 13665) = 345.
    const int T = (H - in.innerHeight) - (W - in.innerWidth); // the caption bar
    const bool large = in.largeFonts;

    // Title band.
    p.setWidth(n::Shape1, W + 1000);
    p[n::Picture3].left = W - (large ? 2500 : 2955);
    if (large) {
        p[n::Picture3].top = 200;
        p[n::Label2].top = 20;
        p[n::Label1].top = 20;
        result.fontPointSize[n::Label12] = 8;
        p[n::Label10].top = 470;
    }

    // Filter and show-all button.
    p[n::Combo1].left = p[n::Label12].left + 945;
    // The filter stretches to 3050 short of the logo. By default the logo's left is 13785 − 2955 =
    // 10830, giving a width of 7780.
    p.setWidth(n::Combo1, p[n::Picture3].left - 3050);
    p[n::Command61].left = p[n::Combo1].right() + 60;

    // Button row.
    const int buttonTop = H - 640 - T;
    for (n::Name b : n::LeftButtons)
        p[b].top = buttonTop;
    for (std::size_t i = 0; i < n::RightButtons.size(); ++i) {
        p[n::RightButtons[i]].top = buttonTop;
        p[n::RightButtons[i]].left = W - 780 - static_cast<int>(i) * ButtonStep;
    }

    // Work area.
    const n::Name work = n::Picture1;
    // The work area ends 75 above the buttons: 7955 − 720 − 75 = 7160 by default.
    p.setHeight(work, buttonTop - p[work].top - 75);
    p.setWidth(work, W - 280);

    // List: 31 percent of the work area, whole lines only.
    const n::Name box = n::Picture4;
    const n::Name list = n::List1;
    p.setWidth(box, rounded(0.31 * p[work].width));
    p.setHeight(box, p[work].height - 900);
    p.setWidth(list, p[box].width - 30);
    const int asked = p[box].height;
    int listHeight = asked;
    // This is skipped for a negative height or a zero line height, which avoids division by zero;
    // the asked height then passes through, and setHeight drops it when it is negative.
    if (asked >= 0 && in.listLineHeight > 0) {
        // By default this is (6260 − 60) / 195 = 31 lines, so the list is 60 + 31 × 195 = 6105
        // high and its box is 6125.
        const int lines = std::max(0, (asked - in.listFrame) / in.listLineHeight);
        listHeight = in.listFrame + lines * in.listLineHeight;
    }
    p.setHeight(list, listHeight);
    p.setHeight(box, p[list].height + 20);

    // Details panel and empty panel beside the list.
    const n::Name details = n::Picture5;
    // By default this is 120 + 4187 + 75 = 4382; each panel is then 13505 − 125 − 4382 = 8998
    // wide.
    const int panelLeft = p[box].right() + 75;
    for (n::Name panel : {details, n::Picture7}) {
        p[panel].left = panelLeft;
        p.setWidth(panel, p[work].width - 125 - panelLeft);
        p.setHeight(panel, p[work].height - 900);
    }
    p.setWidth(n::Label2, p[box].width);
    p[n::Label1].left = p[details].left;
    p.setWidth(n::Label1, p[details].width);

    // Value boxes.
    const n::Name notes = n::Text5;
    // The notes fill the panel down to 165 from its bottom: 6260 − 165 − 3120 = 2975 by default.
    p.setHeight(notes, p[details].height - 165 - p[notes].top);
    p.setWidth(notes, p[details].width - 165 - p[notes].left);
    for (n::Name field : {n::Text2, n::Text3, n::Text4})
        p.setWidth(field, p[notes].width);
    // Field 1 stays 450 narrower than the other boxes to leave room for the equipment button.
    p.setWidth(n::Text1, p[notes].width - 450);

    // Equipment button and copy pictures.
    p[n::Command49].left = p[details].width - 570;
    p[n::Command49].top = p[n::Text1].top - (large ? 10 : 8);
    if (large) {
        const int tops[5] = {795, 1390, 1965, 2550, 3090};
        for (std::size_t i = 0; i < n::CopyPictures.size(); ++i)
            p[n::CopyPictures[i]].top = tops[i];
    }

    // Under the panels.
    const int underTop = p[details].bottom() + 50;
    p[n::Check1].top = underTop;
    p[n::Check1].left = p[details].left;
    p[n::Check2].top = underTop;
    p[n::Check2].left = p[n::Check1].left + 2565;
    p[n::Label35].top = underTop;
    p[n::Picture9].top = underTop + 10;
    p[n::Picture9].left = p[work].width - 3055;
    p[n::Picture17].top = p[n::Picture9].top - 20;
    p[n::Picture17].left = p[n::Picture9].left + 2500;

    // The empty panel's picture: centred, then 200 up and 150 right.
    const Rect empty = p[n::Picture7];
    Rect& emptyPicture = p[n::Picture8];
    // By default this is (8998 − 1920) / 2 + 150 = 3689 for the left and (6260 − 1920) / 2 − 200 =
    // 1970 for the top.
    emptyPicture.left = rounded((empty.width - emptyPicture.width) / 2.0) + 150;
    emptyPicture.top = rounded((empty.height - emptyPicture.height) / 2.0) - 200;

    // Last-change line.
    p[n::Label43].top = p[work].height - 370;
    p[n::Label29].top = p[n::Label43].top + 140;
    p[n::Label42].top = p[n::Label43].top + 140;

    // The attachments button's picture sources stay out of sight.
    p[n::Picture15].top = H + 5000;
    p[n::Picture16].top = H + 5000;

    // Category picture and the category line that ends at its right edge.
    p[n::Picture6].left = p[details].width - (large ? 890 : 990);
    p[n::Label10].left = p[n::Label3].left;
    // The category line ends 100 before the picture's right edge: 8008 + 720 − 100 = 8628 by
    // default.
    p.setWidth(n::Label10, p[n::Picture6].right() - 100);

    // This must be the last use of p, because take empties it.
    result.place = p.take();
    return result;
}

} // namespace vk::entries
