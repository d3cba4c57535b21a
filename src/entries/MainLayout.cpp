#include "entries/MainLayout.h"

#include <cmath>

namespace vk::entries {

namespace {

const QStringList WindowControls = {
    QStringLiteral("Shape1"),    QStringLiteral("Picture3"),  QStringLiteral("Label12"),
    QStringLiteral("Combo1"),    QStringLiteral("Command61"), QStringLiteral("Picture1"),
    QStringLiteral("Command2"),  QStringLiteral("Command10"), QStringLiteral("Command11"),
    QStringLiteral("Command8"),  QStringLiteral("Command6"),  QStringLiteral("Command16"),
    QStringLiteral("Command22"), QStringLiteral("Command3"),  QStringLiteral("Command4"),
    QStringLiteral("Command1"),  QStringLiteral("Command13"), QStringLiteral("Command26"),
    QStringLiteral("Picture15"), QStringLiteral("Picture16")};
const QStringList WorkAreaControls = {
    QStringLiteral("Label2"),    QStringLiteral("Label1"),   QStringLiteral("Picture4"),
    QStringLiteral("Picture5"),  QStringLiteral("Picture7"), QStringLiteral("Label35"),
    QStringLiteral("Check1"),    QStringLiteral("Check2"),   QStringLiteral("Picture9"),
    QStringLiteral("Picture17"), QStringLiteral("Label43"),  QStringLiteral("Label29"),
    QStringLiteral("Label42")};

// The left group keeps its places; the right group follows the right edge, help button first.
const QStringList LeftButtons = {QStringLiteral("Command2"),  QStringLiteral("Command10"),
                                 QStringLiteral("Command11"), QStringLiteral("Command8"),
                                 QStringLiteral("Command6"),  QStringLiteral("Command16")};
const QStringList RightButtons = {QStringLiteral("Command22"), QStringLiteral("Command3"),
                                  QStringLiteral("Command4"),  QStringLiteral("Command1"),
                                  QStringLiteral("Command13"), QStringLiteral("Command26")};

constexpr int ButtonWidth = 580;
constexpr int ButtonHeight = 480;
constexpr int ButtonStep = 675;

int rounded(double v) {
    return static_cast<int>(std::nearbyint(v));
}

// The working copy of the controls; a negative size is not applied.
class Places {
public:
    explicit Places(QMap<QString, Rect> m) : m_m(std::move(m)) {}
    Rect& operator[](const QString& name) { return m_m[name]; }
    void setWidth(const QString& name, int w) {
        if (w >= 0)
            m_m[name].width = w;
    }
    void setHeight(const QString& name, int h) {
        if (h >= 0)
            m_m[name].height = h;
    }
    QMap<QString, Rect> take() { return std::move(m_m); }

private:
    QMap<QString, Rect> m_m;
};

} // namespace

QString parentOf(const QString& control) {
    if (WindowControls.contains(control))
        return QStringLiteral("frmMain");
    if (WorkAreaControls.contains(control))
        return QStringLiteral("Picture1");
    if (control == QStringLiteral("List1"))
        return QStringLiteral("Picture4");
    if (control == QStringLiteral("Picture8"))
        return QStringLiteral("Picture7");
    return QStringLiteral("Picture5");
}

QMap<QString, Rect> designGeometry() {
    QMap<QString, Rect> g;
    // Title band.
    g[QStringLiteral("Shape1")] = {0, 0, 14785, 690};
    g[QStringLiteral("Picture3")] = {10830, 60, 2700, 570};
    g[QStringLiteral("Label12")] = {1500, 225, 945, 255};
    g[QStringLiteral("Combo1")] = {2445, 180, 7780, 315};
    g[QStringLiteral("Command61")] = {10285, 165, 375, 345};
    // Work area and button row.
    g[QStringLiteral("Picture1")] = {120, 720, 13505, 7160};
    for (int i = 0; i < LeftButtons.size(); ++i)
        g[LeftButtons[i]] = {135 + i * ButtonStep, 7955, ButtonWidth, ButtonHeight};
    for (int i = 0; i < RightButtons.size(); ++i)
        g[RightButtons[i]] = {13005 - i * ButtonStep, 7955, ButtonWidth, ButtonHeight};
    g[QStringLiteral("Picture15")] = {12000, 13940, 480, 480};
    g[QStringLiteral("Picture16")] = {12600, 13940, 480, 480};
    // Inside the work area.
    g[QStringLiteral("Label2")] = {120, 60, 4187, 255};
    g[QStringLiteral("Label1")] = {4382, 60, 8998, 255};
    g[QStringLiteral("Picture4")] = {120, 360, 4187, 6125};
    g[QStringLiteral("Picture5")] = {4382, 360, 8998, 6260};
    g[QStringLiteral("Picture7")] = {4382, 360, 8998, 6260};
    g[QStringLiteral("Label35")] = {120, 6670, 600, 195};
    g[QStringLiteral("Check1")] = {4382, 6670, 2500, 255};
    g[QStringLiteral("Check2")] = {6947, 6670, 2000, 255};
    g[QStringLiteral("Picture9")] = {10450, 6680, 240, 240};
    g[QStringLiteral("Picture17")] = {12950, 6660, 240, 240};
    g[QStringLiteral("Label43")] = {900, 6790, 2200, 165};
    g[QStringLiteral("Label29")] = {900, 6930, 1400, 165};
    g[QStringLiteral("Label42")] = {2400, 6930, 1700, 165};
    g[QStringLiteral("List1")] = {0, 0, 4157, 6105};
    g[QStringLiteral("Picture8")] = {3689, 1970, 1920, 1920};
    // Inside the details panel.
    g[QStringLiteral("Label3")] = {100, 120, 7800, 375};
    g[QStringLiteral("Label13")] = {85, 105, 7800, 375};
    g[QStringLiteral("Label10")] = {100, 420, 8628, 165};
    g[QStringLiteral("Picture6")] = {8008, 60, 720, 345};
    const int captionTops[5] = {540, 1140, 1725, 2310, 2895};
    const int boxTops[5] = {780, 1365, 1950, 2535, 3120};
    for (int i = 0; i < 5; ++i) {
        g[QStringLiteral("Label%1").arg(4 + i)] = {480, captionTops[i], 3000, 195};
        g[QStringLiteral("Text%1").arg(1 + i)] = {480, boxTops[i], i == 0 ? 7903 : 8353, 315};
        g[QStringLiteral("Picture%1").arg(10 + i)] = {150, boxTops[i] + 30, 255, 255};
    }
    g[QStringLiteral("Text5")].height = 2975;
    g[QStringLiteral("Command49")] = {8428, 772, 405, 330};
    return g;
}

LayoutResult LayoutMainWindow(const LayoutInput& in) {
    QMap<QString, Rect> start = designGeometry();
    for (auto it = in.current.cbegin(); it != in.current.cend(); ++it)
        start[it.key()] = it.value();
    Places p(std::move(start));
    LayoutResult result;
    const int W = in.outerWidth;
    const int H = in.outerHeight;
    const int T = (H - in.innerHeight) - (W - in.innerWidth); // the caption bar
    const bool large = in.largeFonts;

    // Title band.
    p.setWidth(QStringLiteral("Shape1"), W + 1000);
    p[QStringLiteral("Picture3")].left = W - (large ? 2500 : 2955);
    if (large) {
        p[QStringLiteral("Picture3")].top = 200;
        p[QStringLiteral("Label2")].top = 20;
        p[QStringLiteral("Label1")].top = 20;
        result.fontPointSize[QStringLiteral("Label12")] = 8;
        p[QStringLiteral("Label10")].top = 470;
    }

    // Filter and show-all button.
    p[QStringLiteral("Combo1")].left = p[QStringLiteral("Label12")].left + 945;
    p.setWidth(QStringLiteral("Combo1"), p[QStringLiteral("Picture3")].left - 3050);
    p[QStringLiteral("Command61")].left = p[QStringLiteral("Combo1")].right() + 60;

    // Button row.
    const int buttonTop = H - 640 - T;
    for (const QString& b : LeftButtons)
        p[b].top = buttonTop;
    for (int i = 0; i < RightButtons.size(); ++i) {
        p[RightButtons[i]].top = buttonTop;
        p[RightButtons[i]].left = W - 780 - i * ButtonStep;
    }

    // Work area.
    const QString work = QStringLiteral("Picture1");
    p.setHeight(work, buttonTop - p[work].top - 75);
    p.setWidth(work, W - 280);

    // List: 31 percent of the work area, whole lines only.
    const QString box = QStringLiteral("Picture4");
    const QString list = QStringLiteral("List1");
    p.setWidth(box, rounded(0.31 * p[work].width));
    p.setHeight(box, p[work].height - 900);
    p.setWidth(list, p[box].width - 30);
    const int asked = p[box].height;
    int listHeight = asked;
    if (asked >= 0 && in.listLineHeight > 0) {
        const int lines = std::max(0, (asked - in.listFrame) / in.listLineHeight);
        listHeight = in.listFrame + lines * in.listLineHeight;
    }
    p.setHeight(list, listHeight);
    p.setHeight(box, p[list].height + 20);

    // Details panel and empty panel beside the list.
    const QString details = QStringLiteral("Picture5");
    const int panelLeft = p[box].right() + 75;
    for (const QString& panel : {details, QStringLiteral("Picture7")}) {
        p[panel].left = panelLeft;
        p.setWidth(panel, p[work].width - 125 - panelLeft);
        p.setHeight(panel, p[work].height - 900);
    }
    p.setWidth(QStringLiteral("Label2"), p[box].width);
    p[QStringLiteral("Label1")].left = p[details].left;
    p.setWidth(QStringLiteral("Label1"), p[details].width);

    // Value boxes.
    const QString notes = QStringLiteral("Text5");
    p.setHeight(notes, p[details].height - 165 - p[notes].top);
    p.setWidth(notes, p[details].width - 165 - p[notes].left);
    for (const char* name : {"Text2", "Text3", "Text4"})
        p.setWidth(QString::fromLatin1(name), p[notes].width);
    p.setWidth(QStringLiteral("Text1"), p[notes].width - 450);

    // Equipment button and copy pictures.
    p[QStringLiteral("Command49")].left = p[details].width - 570;
    p[QStringLiteral("Command49")].top = p[QStringLiteral("Text1")].top - (large ? 10 : 8);
    if (large) {
        const int tops[5] = {795, 1390, 1965, 2550, 3090};
        for (int i = 0; i < 5; ++i)
            p[QStringLiteral("Picture%1").arg(10 + i)].top = tops[i];
    }

    // Under the panels.
    const int underTop = p[details].bottom() + 50;
    p[QStringLiteral("Check1")].top = underTop;
    p[QStringLiteral("Check1")].left = p[details].left;
    p[QStringLiteral("Check2")].top = underTop;
    p[QStringLiteral("Check2")].left = p[QStringLiteral("Check1")].left + 2565;
    p[QStringLiteral("Label35")].top = underTop;
    p[QStringLiteral("Picture9")].top = underTop + 10;
    p[QStringLiteral("Picture9")].left = p[work].width - 3055;
    p[QStringLiteral("Picture17")].top = p[QStringLiteral("Picture9")].top - 20;
    p[QStringLiteral("Picture17")].left = p[QStringLiteral("Picture9")].left + 2500;

    // The empty panel's picture: centred, then 200 up and 150 right.
    const Rect empty = p[QStringLiteral("Picture7")];
    Rect& emptyPicture = p[QStringLiteral("Picture8")];
    emptyPicture.left = rounded((empty.width - emptyPicture.width) / 2.0) + 150;
    emptyPicture.top = rounded((empty.height - emptyPicture.height) / 2.0) - 200;

    // Last-change line.
    p[QStringLiteral("Label43")].top = p[work].height - 370;
    p[QStringLiteral("Label29")].top = p[QStringLiteral("Label43")].top + 140;
    p[QStringLiteral("Label42")].top = p[QStringLiteral("Label43")].top + 140;

    // The attachments button's picture sources stay out of sight.
    p[QStringLiteral("Picture15")].top = H + 5000;
    p[QStringLiteral("Picture16")].top = H + 5000;

    // Category picture and the category line that ends at its right edge.
    p[QStringLiteral("Picture6")].left = p[details].width - (large ? 890 : 990);
    p[QStringLiteral("Label10")].left = p[QStringLiteral("Label3")].left;
    p.setWidth(QStringLiteral("Label10"), p[QStringLiteral("Picture6")].right() - 100);

    result.place = p.take();
    return result;
}

int twipsToPixels(double twips, double pixelsPerInch) {
    return rounded(twips / 1440.0 * pixelsPerInch);
}

} // namespace vk::entries
