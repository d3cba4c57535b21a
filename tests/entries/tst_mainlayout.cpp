/*
 * Tests the main window's layout rules, which need no real window. Each test fills a LayoutInput
 * with outer and inner window size in twips, a large-fonts flag, list line height and frame, and
 * current control rectangles. It passes the input to LayoutMainWindow and checks the
 * LayoutResult's per-name places and font sizes against designGeometry or worked twip figures.
 * Other cases check twipsToPixels rounding and the parentOf container map. A name the window lacks
 * must throw std::logic_error from both parentOf and the layout.
 */
#include "entries/MainLayout.h"
#include "widgets/Twips.h"

#include <QTest>
#include <stdexcept>

using namespace vk::entries;

namespace n = names::frmMain;

class TestMainLayout : public QObject {
    Q_OBJECT
private slots:
    void designSizeKeepsDesign();
    void maximised();
    void largeFonts();
    void listShowsWholeLines_data();
    void listShowsWholeLines();
    void fieldOneNarrowedAfterResize();
    void tinyWindowKeepsSizes();
    void twipsToPixels_data();
    void twipsToPixels();
    void parents_data();
    void parents();
    void unknownNamesAreErrors();
};

// A default LayoutInput stands for the designed window, so every designed control must come back
// unchanged.
void TestMainLayout::designSizeKeepsDesign() {
    // The rules applied to the designed window give the designed places back.
    const LayoutResult r = LayoutMainWindow(LayoutInput{});
    const QMap<QString, Rect> design = designGeometry();
    for (auto it = design.cbegin(); it != design.cend(); ++it)
        QVERIFY2(r.place.value(it.key()) == it.value(), qPrintable(it.key()));
    // At design size no control gets a font size override.
    QVERIFY(r.fontPointSize.isEmpty());
}

void TestMainLayout::maximised() {
    // 1920 x 1080 pixels at 15 twips per pixel, maximised: the frame reaches past the screen.
    LayoutInput in;
    in.outerWidth = 28920;
    in.outerHeight = 15720;
    // 1920 pixels times 15 twips per pixel gives 28800.
    in.innerWidth = 28800;
    in.innerHeight = 15255; // caption bar 345
    const LayoutResult r = LayoutMainWindow(in);
    const auto at = [&r](const QString& name) { return r.place.value(name); };

    QCOMPARE(at(n::Shape1).width, 29920);
    QCOMPARE(at(n::Picture3).left, 25965);
    QCOMPARE(at(n::Combo1).left, 2445);
    QCOMPARE(at(n::Combo1).width, 22915);
    QCOMPARE(at(n::Command61).left, 25420);
    // Button row at the bottom; the right group follows the right edge, the left group stays.
    const int buttonTop = 15720 - 640 - 345;
    for (std::size_t i = 0; i < n::RightButtons.size(); ++i) {
        QCOMPARE(at(n::RightButtons[i]).top, buttonTop);
        // The first right button sits 780 twips inside the outer width (28920 - 780 = 28140), and
        // each later one is 675 further left, so the second is at 27465.
        QCOMPARE(at(n::RightButtons[i]).left, 28140 - 675 * static_cast<int>(i));
    }
    QCOMPARE(at(n::Command2).left, 135);
    QCOMPARE(at(n::Command16).left, 3510);
    QCOMPARE(at(n::Command16).top, buttonTop);
    // Work area, list at 31 percent, details panel with the rest.
    QCOMPARE(at(n::Picture1).width, 28640);
    // 14735 - 720 - 75 = 13940.
    QCOMPARE(at(n::Picture1).height, buttonTop - 720 - 75);
    // 31 percent of the work area width 28640 is 8878.4, which truncates to 8878.
    QCOMPARE(at(n::Picture4).width, 8878);
    QCOMPARE(at(n::List1).width, 8848);
    // The panel height 13040 less the 60 frame leaves 12980, which holds 66 whole lines of 195
    // (66.56 truncated).
    QCOMPARE(at(n::List1).height, 60 + 66 * 195);
    QCOMPARE(at(n::Picture4).height, 60 + 66 * 195 + 20);
    QCOMPARE(at(n::Picture5).left, 9073);
    QCOMPARE(at(n::Picture5).width, 19442);
    QCOMPARE(at(n::Picture5).height, 13040);
    // The empty-panel picture shares the details panel's rectangle exactly.
    QCOMPARE(at(n::Picture7), at(n::Picture5));
    QCOMPARE(at(n::Label2).width, 8878);
    QCOMPARE(at(n::Label1).left, 9073);
    QCOMPARE(at(n::Label1).width, 19442);
    // Value boxes and the buttons and pictures of the details panel.
    QCOMPARE(at(n::Text5).width, 18797);
    QCOMPARE(at(n::Text5).height, 13040 - 165 - 3120);
    QCOMPARE(at(n::Text2).width, 18797);
    QCOMPARE(at(n::Text4).width, 18797);
    // Field 1 is 450 narrower than the other value boxes, the same gap fieldOneNarrowedAfterResize
    // checks.
    QCOMPARE(at(n::Text1).width, 18347);
    QCOMPARE(at(n::Command49).left, 18872);
    QCOMPARE(at(n::Command49).top, 772);
    QCOMPARE(at(n::Picture6).left, 18452);
    QCOMPARE(at(n::Label10).left, 100);
    // Label10's width follows Picture6's left: 18452 + 720 - 100 = 19072, and largeFonts checks
    // the same sum.
    QCOMPARE(at(n::Label10).width, 19072);
    // Under the panels.
    QCOMPARE(at(n::Check1).top, 13450);
    QCOMPARE(at(n::Check1).left, 9073);
    QCOMPARE(at(n::Check2).left, 11638);
    QCOMPARE(at(n::Label35).top, 13450);
    QCOMPARE(at(n::Picture9).top, 13460);
    QCOMPARE(at(n::Picture9).left, 25585);
    QCOMPARE(at(n::Picture17).top, 13440);
    QCOMPARE(at(n::Picture17).left, 28085);
    QCOMPARE(at(n::Label43).top, 13570);
    QCOMPARE(at(n::Label29).top, 13710);
    QCOMPARE(at(n::Label42).top, 13710);
    // Picture8 is centred in the 19442 x 13040 panel for a 1920-twip size, then shifted 150 right
    // and 200 up. That gives left 8911 and top 5360.
    QCOMPARE(at(n::Picture8).left, (19442 - 1920) / 2 + 150);
    QCOMPARE(at(n::Picture8).top, (13040 - 1920) / 2 - 200);
    QCOMPARE(at(n::Picture15).top, 20720);
    QCOMPARE(at(n::Picture16).top, 20720);
}

void TestMainLayout::largeFonts() {
    LayoutInput in;
    in.largeFonts = true;
    in.listLineHeight = 192;
    const LayoutResult r = LayoutMainWindow(in);
    const auto at = [&r](const QString& name) { return r.place.value(name); };
    // 13785 is the designed outer width, the same figure the twipsToPixels rows convert.
    QCOMPARE(at(n::Picture3).left, 13785 - 2500);
    QCOMPARE(at(n::Picture3).top, 200);
    QCOMPARE(at(n::Combo1).width, 13785 - 2500 - 3050);
    QCOMPARE(at(n::Label2).top, 20);
    QCOMPARE(at(n::Label1).top, 20);
    QCOMPARE(at(n::Label10).top, 470);
    QCOMPARE(r.fontPointSize.value(n::Label12), 8.0);
    const int tops[] = {795, 1390, 1965, 2550, 3090};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(r.place.value(n::CopyPictures[static_cast<std::size_t>(i)]).top, tops[i]);
    // With large fonts Command49 rides 10 twips above field 1 instead of keeping a fixed top.
    QCOMPARE(at(n::Command49).top, at(n::Text1).top - 10);
    QCOMPARE(at(n::Picture6).left, 8998 - 890);
    QCOMPARE(at(n::Label10).width, 8998 - 890 + 720 - 100);
    // The work area asks 6260, and (6260 - 60) / 192 is 32.29, so 32 lines fit.
    QCOMPARE(at(n::List1).height, 60 + 32 * 192);
}

// The asked height is 6260. The list shrinks to frame plus the most whole lines that fit, for
// example (6260 - 61) / 100 = 61.99 truncates to 61 lines, giving 6161.
void TestMainLayout::listShowsWholeLines_data() {
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("listHeight"); // the work area asks 6260
    QTest::newRow("designed line") << 195 << 60 << 60 + 31 * 195;
    QTest::newRow("exact fit") << 100 << 60 << 6260;
    QTest::newRow("one twip short of a line") << 100 << 61 << 61 + 61 * 100;
    QTest::newRow("large line") << 400 << 30 << 30 + 15 * 400;
    // A zero line height turns off the rounding, so the list takes the asked height unchanged.
    QTest::newRow("no rounding") << 0 << 60 << 6260;
}

void TestMainLayout::listShowsWholeLines() {
    QFETCH(int, lineHeight);
    QFETCH(int, frame);
    QFETCH(int, listHeight);
    LayoutInput in;
    in.listLineHeight = lineHeight;
    in.listFrame = frame;
    const LayoutResult r = LayoutMainWindow(in);
    QCOMPARE(r.place.value(n::List1).height, listHeight);
    // The list's container stays 20 twips taller than the list in every row.
    QCOMPARE(r.place.value(n::Picture4).height, listHeight + 20);
    // The details panel takes the height asked, not the list's.
    QCOMPARE(r.place.value(n::Picture5).height, 6260);
}

void TestMainLayout::fieldOneNarrowedAfterResize() {
    LayoutInput in;
    // The details view had widened field 1 to the width of field 2.
    in.current[n::Text1].width = in.current[n::Text2].width;
    in.outerWidth += 1500;
    in.innerWidth += 1500;
    const LayoutResult r = LayoutMainWindow(in);
    QCOMPARE(r.place.value(n::Text1).width, r.place.value(n::Text5).width - 450);
}

void TestMainLayout::tinyWindowKeepsSizes() {
    LayoutInput in;
    in.outerWidth = 2000;
    in.outerHeight = 600;
    in.innerWidth = 1880;
    in.innerHeight = 135;
    // The inner height of 135 is too small for the work area and title band, so their computed
    // sizes would be negative.
    const LayoutResult r = LayoutMainWindow(in);
    const QMap<QString, Rect> design = designGeometry();
    // Sizes that come out negative are not applied; the positions still follow the rules.
    QCOMPARE(r.place.value(n::Picture1).height, design.value(n::Picture1).height);
    QCOMPARE(r.place.value(n::Combo1).width, design.value(n::Combo1).width);
    QCOMPARE(r.place.value(n::Picture1).width, 2000 - 280);
    QCOMPARE(r.place.value(n::Command22).left, 2000 - 780);
    // 600 - 640 - 345 = -385 is kept: a negative position is applied, only negative sizes are
    // refused.
    QCOMPARE(r.place.value(n::Command2).top, 600 - 640 - 345);
    for (auto it = r.place.cbegin(); it != r.place.cend(); ++it) {
        QVERIFY2(it.value().width >= 0, qPrintable(it.key()));
        QVERIFY2(it.value().height >= 0, qPrintable(it.key()));
    }
}

void TestMainLayout::twipsToPixels_data() {
    QTest::addColumn<double>("twips");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    // Pixels are twips / 1440 * dpi, so 13785 at 96 dpi is 13785 / 15 = 919. At 120 dpi it is
    // 1148.75, which rounds to 1149.
    QTest::newRow("designed width") << 13785.0 << 96.0 << 919;
    QTest::newRow("large fonts") << 13785.0 << 120.0 << 1149;
    // 7.5 / 15 = 0.5 rounds to the even 0, while 22.5 / 15 = 1.5 rounds to the even 2.
    QTest::newRow("half rounds to even, down") << 7.5 << 96.0 << 0;
    QTest::newRow("half rounds to even, up") << 22.5 << 96.0 << 2;
    QTest::newRow("zero") << 0.0 << 96.0 << 0;
}

void TestMainLayout::twipsToPixels() {
    QFETCH(double, twips);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(vk::widgets::twipsToPixels(twips, dpi), pixels);
}

void TestMainLayout::parents_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("parent");
    QTest::newRow("title band") << QString(n::Combo1) << QString(n::Window);
    QTest::newRow("button") << QString(n::Command26) << QString(n::Window);
    QTest::newRow("work area") << QString(n::Check2) << QString(n::Picture1);
    QTest::newRow("list") << QString(n::List1) << QString(n::Picture4);
    // The picture of the empty panel belongs to Picture7, not to the details panel it overlaps.
    QTest::newRow("empty panel's picture") << QString(n::Picture8) << QString(n::Picture7);
    QTest::newRow("details") << QString(n::Text5) << QString(n::Picture5);
    QTest::newRow("copy picture") << QString(n::CopyPictures[2]) << QString(n::Picture5);
}

void TestMainLayout::parents() {
    QFETCH(QString, control);
    QFETCH(QString, parent);
    QCOMPARE(parentOf(control), parent);
}

void TestMainLayout::unknownNamesAreErrors() {
    // A name that is not one of the window's controls is a fault: it fails instead of being placed at 0, 0.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, parentOf(u"Command99"));
    // Matching is case-sensitive, so a lower-case form of a real control name is unknown too.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, parentOf(u"command10")); // names are exact
    LayoutInput in;
    in.current[QStringLiteral("Command99")] = Rect{1, 2, 3, 4};
    // An unknown name in the current rectangles is rejected too, not ignored.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, LayoutMainWindow(in));
    // The layout is run a second time to read the exception; the message must quote the offending
    // name.
    try {
        LayoutMainWindow(in);
    } catch (const std::logic_error& e) {
        QVERIFY2(QByteArray(e.what()).contains("\"Command99\""), e.what());
    }
}

QTEST_GUILESS_MAIN(TestMainLayout)
#include "tst_mainlayout.moc"
