#include "entries/MainLayout.h"

#include <QTest>

using namespace vk::entries;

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
};

void TestMainLayout::designSizeKeepsDesign() {
    // The rules applied to the designed window give the designed places back.
    const LayoutResult r = LayoutMainWindow(LayoutInput{});
    const QMap<QString, Rect> design = designGeometry();
    for (auto it = design.cbegin(); it != design.cend(); ++it)
        QVERIFY2(r.place.value(it.key()) == it.value(), qPrintable(it.key()));
    QVERIFY(r.fontPointSize.isEmpty());
}

void TestMainLayout::maximised() {
    // 1920 x 1080 pixels at 15 twips per pixel, maximised: the frame reaches past the screen.
    LayoutInput in;
    in.outerWidth = 28920;
    in.outerHeight = 15720;
    in.innerWidth = 28800;
    in.innerHeight = 15255; // caption bar 345
    const LayoutResult r = LayoutMainWindow(in);
    const auto at = [&r](const char* name) { return r.place.value(QString::fromLatin1(name)); };

    QCOMPARE(at("Shape1").width, 29920);
    QCOMPARE(at("Picture3").left, 25965);
    QCOMPARE(at("Combo1").left, 2445);
    QCOMPARE(at("Combo1").width, 22915);
    QCOMPARE(at("Command61").left, 25420);
    // Button row at the bottom; the right group follows the right edge, the left group stays.
    const int buttonTop = 15720 - 640 - 345;
    const char* right[] = {"Command22", "Command3", "Command4", "Command1", "Command13", "Command26"};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(at(right[i]).top, buttonTop);
        QCOMPARE(at(right[i]).left, 28140 - 675 * i);
    }
    QCOMPARE(at("Command2").left, 135);
    QCOMPARE(at("Command16").left, 3510);
    QCOMPARE(at("Command16").top, buttonTop);
    // Work area, list at 31 percent, details panel with the rest.
    QCOMPARE(at("Picture1").width, 28640);
    QCOMPARE(at("Picture1").height, buttonTop - 720 - 75);
    QCOMPARE(at("Picture4").width, 8878);
    QCOMPARE(at("List1").width, 8848);
    QCOMPARE(at("List1").height, 60 + 66 * 195);
    QCOMPARE(at("Picture4").height, 60 + 66 * 195 + 20);
    QCOMPARE(at("Picture5").left, 9073);
    QCOMPARE(at("Picture5").width, 19442);
    QCOMPARE(at("Picture5").height, 13040);
    QCOMPARE(at("Picture7"), at("Picture5"));
    QCOMPARE(at("Label2").width, 8878);
    QCOMPARE(at("Label1").left, 9073);
    QCOMPARE(at("Label1").width, 19442);
    // Value boxes and the buttons and pictures of the details panel.
    QCOMPARE(at("Text5").width, 18797);
    QCOMPARE(at("Text5").height, 13040 - 165 - 3120);
    QCOMPARE(at("Text2").width, 18797);
    QCOMPARE(at("Text4").width, 18797);
    QCOMPARE(at("Text1").width, 18347);
    QCOMPARE(at("Command49").left, 18872);
    QCOMPARE(at("Command49").top, 772);
    QCOMPARE(at("Picture6").left, 18452);
    QCOMPARE(at("Label10").left, 100);
    QCOMPARE(at("Label10").width, 19072);
    // Under the panels.
    QCOMPARE(at("Check1").top, 13450);
    QCOMPARE(at("Check1").left, 9073);
    QCOMPARE(at("Check2").left, 11638);
    QCOMPARE(at("Label35").top, 13450);
    QCOMPARE(at("Picture9").top, 13460);
    QCOMPARE(at("Picture9").left, 25585);
    QCOMPARE(at("Picture17").top, 13440);
    QCOMPARE(at("Picture17").left, 28085);
    QCOMPARE(at("Label43").top, 13570);
    QCOMPARE(at("Label29").top, 13710);
    QCOMPARE(at("Label42").top, 13710);
    QCOMPARE(at("Picture8").left, (19442 - 1920) / 2 + 150);
    QCOMPARE(at("Picture8").top, (13040 - 1920) / 2 - 200);
    QCOMPARE(at("Picture15").top, 20720);
    QCOMPARE(at("Picture16").top, 20720);
}

void TestMainLayout::largeFonts() {
    LayoutInput in;
    in.largeFonts = true;
    in.listLineHeight = 192;
    const LayoutResult r = LayoutMainWindow(in);
    const auto at = [&r](const char* name) { return r.place.value(QString::fromLatin1(name)); };
    QCOMPARE(at("Picture3").left, 13785 - 2500);
    QCOMPARE(at("Picture3").top, 200);
    QCOMPARE(at("Combo1").width, 13785 - 2500 - 3050);
    QCOMPARE(at("Label2").top, 20);
    QCOMPARE(at("Label1").top, 20);
    QCOMPARE(at("Label10").top, 470);
    QCOMPARE(r.fontPointSize.value(QStringLiteral("Label12")), 8.0);
    const int tops[] = {795, 1390, 1965, 2550, 3090};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(r.place.value(QStringLiteral("Picture%1").arg(10 + i)).top, tops[i]);
    QCOMPARE(at("Command49").top, at("Text1").top - 10);
    QCOMPARE(at("Picture6").left, 8998 - 890);
    QCOMPARE(at("Label10").width, 8998 - 890 + 720 - 100);
    QCOMPARE(at("List1").height, 60 + 32 * 192);
}

void TestMainLayout::listShowsWholeLines_data() {
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("listHeight"); // the work area asks 6260
    QTest::newRow("designed line") << 195 << 60 << 60 + 31 * 195;
    QTest::newRow("exact fit") << 100 << 60 << 6260;
    QTest::newRow("one twip short of a line") << 100 << 61 << 61 + 61 * 100;
    QTest::newRow("large line") << 400 << 30 << 30 + 15 * 400;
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
    QCOMPARE(r.place.value(QStringLiteral("List1")).height, listHeight);
    QCOMPARE(r.place.value(QStringLiteral("Picture4")).height, listHeight + 20);
    // The details panel takes the height asked, not the list's.
    QCOMPARE(r.place.value(QStringLiteral("Picture5")).height, 6260);
}

void TestMainLayout::fieldOneNarrowedAfterResize() {
    LayoutInput in;
    // The details view had widened field 1 to the width of field 2.
    in.current[QStringLiteral("Text1")].width = in.current[QStringLiteral("Text2")].width;
    in.outerWidth += 1500;
    in.innerWidth += 1500;
    const LayoutResult r = LayoutMainWindow(in);
    QCOMPARE(r.place.value(QStringLiteral("Text1")).width,
             r.place.value(QStringLiteral("Text5")).width - 450);
}

void TestMainLayout::tinyWindowKeepsSizes() {
    LayoutInput in;
    in.outerWidth = 2000;
    in.outerHeight = 600;
    in.innerWidth = 1880;
    in.innerHeight = 135;
    const LayoutResult r = LayoutMainWindow(in);
    const QMap<QString, Rect> design = designGeometry();
    // Sizes that come out negative are not applied; the positions still follow the rules.
    QCOMPARE(r.place.value(QStringLiteral("Picture1")).height,
             design.value(QStringLiteral("Picture1")).height);
    QCOMPARE(r.place.value(QStringLiteral("Combo1")).width, design.value(QStringLiteral("Combo1")).width);
    QCOMPARE(r.place.value(QStringLiteral("Picture1")).width, 2000 - 280);
    QCOMPARE(r.place.value(QStringLiteral("Command22")).left, 2000 - 780);
    QCOMPARE(r.place.value(QStringLiteral("Command2")).top, 600 - 640 - 345);
    for (auto it = r.place.cbegin(); it != r.place.cend(); ++it) {
        QVERIFY2(it.value().width >= 0, qPrintable(it.key()));
        QVERIFY2(it.value().height >= 0, qPrintable(it.key()));
    }
}

void TestMainLayout::twipsToPixels_data() {
    QTest::addColumn<double>("twips");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::newRow("designed width") << 13785.0 << 96.0 << 919;
    QTest::newRow("large fonts") << 13785.0 << 120.0 << 1149;
    QTest::newRow("half rounds to even, down") << 7.5 << 96.0 << 0;
    QTest::newRow("half rounds to even, up") << 22.5 << 96.0 << 2;
    QTest::newRow("zero") << 0.0 << 96.0 << 0;
}

void TestMainLayout::twipsToPixels() {
    QFETCH(double, twips);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(vk::entries::twipsToPixels(twips, dpi), pixels);
}

QTEST_GUILESS_MAIN(TestMainLayout)
#include "tst_mainlayout.moc"
