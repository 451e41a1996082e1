/*
 * Drives the cutter through its action bar and checks what each choice produces in each mode: the
 * signals emitted, the result image, any pending upper half, and the page point that each result
 * pixel came from. Other tests check the action bar on its own, covering the buttons each mode
 * shows, their texts and the keyboard shortcuts. The last tests cover the band that shows a
 * pending upper half and follows the cutter's signals. Every cutter test starts from showPage,
 * which turns background removal off and expects an identity view, so drags in widget points are
 * page points.
 */
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "CutterFixture.h"
#include "capture/cutter/half_image.h"
#include "capture/cutter/imageCutBar.h"
#include "capture/cutter/showRectWidget.h"

namespace {

// Builds a rectangle from inclusive corners, so corners(100, 50, 399, 249) is 300 x 200, matching
// the sizes the cases expect of a cut.
QRect corners(int x1, int y1, int x2, int y2)
{
    QRect r;
    r.setCoords(x1, y1, x2, y2);
    return r;
}

// An 800 x 600 coordinate page fills the 800 x 600 cutter at 1:1, so widget
// and page points are the same.
class Composition : public CutterTest {
protected:
    // The background button is clicked before loading, so the coordinate page is read with removal
    // off and its pixels still encode their page points.
    imageCut& showPage(int mode)
    {
        imageCut& cutter = makeCutter(mode);
        cutter.toolBar()->button(imageCutBar::kBackground)->click();
        EXPECT_TRUE(load(writePage(testpages::coordinatePage(800, 600))));
        // choose() relies on this identity view to treat the drag's widget points as page points.
        EXPECT_EQ(cutter.viewMatrix(), QTransform());
        return cutter;
    }

    // Draws `selection` and clicks the action bar's button `id`.
    void choose(const QRect& selection, int id)
    {
        // The assertion stops the case if the drag did not give exactly this selection, since the
        // button would otherwise act on something else.
        drag(selection.topLeft(), selection.bottomRight());
        ASSERT_EQ(cutter_->selection(), selection);
        cutter_->actionBar()->button(id)->click();
    }
};

bool isWhite(const QImage& image, const QPoint& at)
{
    return image.pixelColor(at) == QColor(Qt::white);
}

}  // namespace

// Each case runs on a new cutter from showPage, and only the last step is checked; the result
// sizes follow from the steps, e.g. appending a 500 x 100 cut below a 400 x 600 one gives max(400,
// 500) x (600 + 100) = 500 x 700.
TEST_F(Composition, ChoicesMakeTheirImages)
{
    struct Step {
        QRect selection;
        int id;
    };
    struct Case {
        const char* name;
        int mode;
        std::vector<Step> steps;                      // the last one is checked
        std::vector<std::string> emitted;             // by the last step, in order
        QSize result;                                 // of the result image (null: none)
        QSize upper;                                  // of the pending upper half (null: none)
        std::vector<QPoint> white;                    // result pixels that are white
        std::vector<std::pair<QPoint, QPoint>> from;  // result pixel -> page point
    };
    // In these cases id 3 makes a question from the selection, 0 appends it below the last result,
    // 1 keeps an upper half and 2 joins a lower half to it; a choice whose input is missing emits
    // nothing.
    const Case cases[] = {
        {"new question",
         0,
         {{corners(100, 50, 399, 249), 3}},
         {"finished"},
         {300, 200},
         {},
         {},
         {{{0, 0}, {100, 50}}, {{299, 199}, {399, 249}}}},
        {"append below the previous question",
         0,
         {{corners(0, 0, 399, 599), 3}, {corners(100, 50, 599, 149), 0}},
         {"first_half_hide", "finished"},
         {500, 700},
         {},
         {{450, 10}, {499, 599}, {400, 0}},
         {{{0, 0}, {0, 0}}, {{399, 599}, {399, 599}}, {{0, 600}, {100, 50}}, {{499, 699}, {599, 149}}}},
        {"append without a previous question", 0, {{corners(100, 50, 599, 149), 0}}, {}, {}, {}, {}, {}},
        {"keep the upper half",
         1,
         {{corners(0, 0, 799, 299), 1}},
         {"first_half_clicked", "next_page"},
         {},
         {800, 300},
         {},
         {}},
        {"join the halves",
         1,
         {{corners(0, 0, 799, 299), 1}, {corners(0, 300, 599, 499), 2}},
         {"first_half_hide", "finished"},
         {800, 500},
         {},
         {{600, 300}, {799, 499}, {700, 400}},
         {{{0, 0}, {0, 0}}, {{799, 299}, {799, 299}}, {{0, 300}, {0, 300}}, {{599, 499}, {599, 499}}}},
        {"lower half without an upper half", 1, {{corners(0, 300, 599, 499), 2}}, {}, {}, {}, {}, {}},
        {"a new question while an upper half is pending",
         1,
         {{corners(0, 0, 799, 299), 1}, {corners(10, 20, 109, 69), 3}},
         {"finished"},
         {100, 50},
         {800, 300},
         {},
         {{{0, 0}, {10, 20}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        imageCut& cutter = showPage(c.mode);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            // Cleared before every step, so signals_ ends up holding only what the last step
            // emitted.
            signals_.clear();
            choose(c.steps[i].selection, c.steps[i].id);
        }
        EXPECT_EQ(signals_, c.emitted);
        const QImage& result = *cutter.getImage();
        // A default QSize is invalid and marks "none" in the table, while a null image reports 0 x
        // 0, so the expectation is mapped to that.
        EXPECT_EQ(result.size(), c.result.isValid() ? c.result : QSize(0, 0));
        EXPECT_EQ(cutter.upperHalf().size(), c.upper.isValid() ? c.upper : QSize(0, 0));
        // A null result has no meaningful format, so the format is checked only when there is an
        // image.
        if (!result.isNull()) {
            EXPECT_EQ(result.format(), QImage::Format_RGB888);
        }
        for (const QPoint& p : c.white)
            EXPECT_TRUE(isWhite(result, p)) << p.x() << "," << p.y();
        // coordinateAt reads back the page point a result pixel was copied from, e.g. result (0,
        // 600) of the append case comes from page (100, 50), the first pixel of the second cut.
        for (const auto& [at, page] : c.from)
            EXPECT_EQ(testpages::coordinateAt(result, at), page) << at.x() << "," << at.y();
        // A choice that lacks its input does nothing but reset the cursor.
        const bool used = !c.emitted.empty();
        // A used choice clears the selection and hides the bar; an unused one leaves both as they
        // were.
        EXPECT_EQ(cutter.selection().isNull(), used);
        EXPECT_EQ(cutter.actionBar()->isVisible(), !used);
        EXPECT_EQ(cutter.pointerState(), 0);
    }
}

// Tests the bar without a cutter, calling group_clicked directly; in mode 1 taking the upper half
// leaves only button 2, and taking the lower half restores 1 and 3, while mode 0 and any other
// value ignore the clicks.
TEST_F(Composition, TheBarOffersTheChoicesOfItsMode)
{
    struct Case {
        int mode;
        std::vector<int> clicks;
        std::vector<int> shown;  // button ids shown afterwards
        QString newText;
    };
    const Case cases[] = {
        {0, {}, {0, 3}, QStringLiteral("新建题目(F1)")},
        {0, {1}, {0, 3}, QStringLiteral("新建题目(F1)")},
        {1, {}, {1, 3}, QStringLiteral("新建题目(Enter)")},
        {1, {1}, {2}, QStringLiteral("新建题目(Enter)")},
        {1, {1, 2}, {1, 3}, QStringLiteral("新建题目(Enter)")},
        {7, {}, {0, 3}, QStringLiteral("新建题目(F1)")},  // another value changes nothing
    };
    for (const Case& c : cases) {
        showRectWidget bar;
        bar.setMode(c.mode);
        for (int id : c.clicks)
            bar.group_clicked(id);
        std::vector<int> shown;
        // Ids 0 to 3 are the bar's four buttons; the order of the collected ids matches the table.
        for (int id = 0; id < 4; ++id) {
            if (!bar.button(id)->isHidden())
                shown.push_back(id);
        }
        EXPECT_EQ(shown, c.shown) << "mode " << c.mode << " after " << c.clicks.size() << " clicks";
        // Only button 3's text changes with the mode, naming that mode's shortcut key.
        EXPECT_EQ(bar.button(3)->text(), c.newText);
        EXPECT_EQ(bar.button(0)->text(), QStringLiteral("接上一题(F2)"));
        EXPECT_EQ(bar.button(1)->text(), QStringLiteral("抽取上半题"));
        EXPECT_EQ(bar.button(2)->text(), QStringLiteral("抽取下半题"));
        EXPECT_EQ(bar.button(0)->objectName(), QStringLiteral("showRectBtn"));
        EXPECT_EQ(bar.button(0)->focusPolicy(), Qt::NoFocus);
    }
}

TEST_F(Composition, CutterReadsTheModeFromTheSettings)
{
    for (int mode : {0, 1}) {
        imageCut& cutter = makeCutter(mode);
        EXPECT_EQ(cutter.actionBar()->mode(), mode);
        EXPECT_FALSE(cutter.actionBar()->isVisible());
    }
}

TEST_F(Composition, ShortcutsActOnlyInTheirModeWhileTheBarShows)
{
    struct Case {
        int mode;
        bool barShown;
        int key;
        int id;  // emitted; -1 none
    };
    const Case cases[] = {
        {0, true, Qt::Key_F1, 3},   {0, true, Qt::Key_F2, 0},   {0, true, Qt::Key_Return, -1},
        {1, true, Qt::Key_F1, -1},  {1, true, Qt::Key_F2, -1},  {1, true, Qt::Key_Return, 3},
        {0, false, Qt::Key_F1, -1}, {0, false, Qt::Key_F2, -1}, {1, false, Qt::Key_Return, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.barShown ? " shown " : " hidden ") << c.key);
        imageCut& cutter = showPage(c.mode);
        // Key shortcuts reach a widget only in the active window, so the test waits for activation
        // before typing.
        QApplication::setActiveWindow(&cutter);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&cutter));
        // The drag makes a selection, which shows the bar; the hidden cases then hide it directly
        // while keeping the selection.
        drag({100, 100}, {300, 200});
        if (!c.barShown)
            cutter.actionBar()->hide();
        QSignalSpy spy(cutter.actionBar(), &showRectWidget::btn_clicked);
        QTest::keyClick(&cutter, static_cast<Qt::Key>(c.key));
        if (c.id < 0) {
            EXPECT_EQ(spy.count(), 0);
        } else {
            ASSERT_EQ(spy.count(), 1);
            EXPECT_EQ(spy.at(0).at(0).toInt(), c.id);
        }
    }
}

TEST_F(Composition, ShortcutThreeTakesTheHalfOnOffer)
{
    showRectWidget bar;
    bar.setMode(1);
    bar.show();
    QSignalSpy spy(&bar, &showRectWidget::btn_clicked);
    // In mode 1 the third shortcut alternates between taking the upper half (1) and the lower half
    // (2); the count stays at 3 after switching to mode 0, so mode 0 emits nothing.
    bar.Shortcut3();
    bar.Shortcut3();
    bar.Shortcut3();
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 2);
    EXPECT_EQ(spy.at(2).at(0).toInt(), 1);
    bar.setMode(0);
    bar.Shortcut3();
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(Composition, UpperHalfBandFollowsTheCutter)
{
    imageCut& cutter = showPage(1);
    half_image band;
    band.resize(600, 100);
    // Connects the band to the cutter through their signals and slots: a kept upper half shows it,
    // joining hides it, and its close button drops the pending half.
    QObject::connect(&cutter, &imageCut::first_half_clicked, &band, &half_image::setImage);
    QObject::connect(&cutter, &imageCut::first_half_hide, &band, &QWidget::hide);
    QObject::connect(&band, &half_image::btn_hide, &cutter, &imageCut::half_image_close);

    choose(corners(0, 0, 799, 299), 1);
    ASSERT_TRUE(band.isVisible());
    EXPECT_EQ(band.image(), cutter.upperHalf());
    // Comparing the data pointers shows the band holds a separate copy of the image rather than
    // sharing the cutter's buffer.
    EXPECT_NE(band.image().constBits(), cutter.upperHalf().constBits()) << "the band keeps its own copy";

    // Its close button drops the pending half and offers the upper half again.
    QSignalSpy hidden(&band, &half_image::btn_hide);
    band.closeButton()->click();
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_FALSE(band.isVisible());
    EXPECT_TRUE(cutter.upperHalf().isNull());
    // After the close the bar is back in its first state: button 1 offered again, button 2 hidden.
    EXPECT_FALSE(cutter.actionBar()->button(1)->isHidden());
    EXPECT_TRUE(cutter.actionBar()->button(2)->isHidden());

    // Joined: the band hides.
    choose(corners(0, 0, 799, 299), 1);
    ASSERT_TRUE(band.isVisible());
    choose(corners(0, 300, 599, 499), 2);
    EXPECT_FALSE(band.isVisible());
}

TEST_F(Composition, BandDrawsTheHintOnlyWithAnImage)
{
    half_image band;
    band.resize(400, 100);
    // The hint colour animation lasts 2000 ms, repeats forever (loop count -1), and is pure green
    // at 0.4 of its course.
    EXPECT_EQ(band.animation()->duration(), 2000);
    EXPECT_EQ(band.animation()->loopCount(), -1);
    EXPECT_EQ(band.animation()->keyValueAt(0.4).value<QColor>(), QColor(0, 255, 0));
    EXPECT_EQ(band.closeButton()->toolTip(), QStringLiteral("关闭"));

    // Dark pixels along the middle row: the hint band over a white picture.
    auto darkInMiddle = [&band] {
        const QImage shot = band.grab().toImage();
        int dark = 0;
        for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, shot.height() / 2)) < 180;
        return dark;
    };
    band.show();
    EXPECT_EQ(darkInMiddle(), 0);
    QImage white(400, 100, QImage::Format_RGB888);
    white.fill(Qt::white);
    band.setImage(&white);
    EXPECT_GT(darkInMiddle(), 20);

    // The colour runs on by itself.
    const QColor first = band.color();
    // The wait runs the event loop for 300 ms, letting the animation advance without any further
    // call.
    QTest::qWait(300);
    EXPECT_NE(band.color(), first);
}
