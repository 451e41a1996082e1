/*
 * Checks how the cutter shows a page and turns pointer, wheel and key input into a selection and a
 * cut. Most pages are coordinate pages, whose pixels record their own page point, so a cut can be
 * traced back to the rectangle it came from. showCoordinatePage loads them with background removal
 * off. The cutter is 800 wide here, so a narrower page shows at 1:1, centred. The tests cover the
 * fit buttons, thin strokes under reduction, drag-to-page mapping, the limits on selections and
 * handles, cursor zones, wheel zoom and scroll, the Space switch, arrow-key moves, clearing, and
 * loading of broken, rotated and transparent files.
 */
#include <QButtonGroup>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

#include "CutterFixture.h"
#include "capture/common/SpaceBarSwitch.h"
#include "capture/cutter/imageCutBar.h"
#include "capture/cutter/showRectWidget.h"

namespace {

class CutterView : public CutterTest {
protected:
    // A coordinate page shown without whitening (which would change the
    // pixels that tell where they are).
    imageCut& showCoordinatePage(int width, int height)
    {
        imageCut& cutter = makeCutter();
        cutter.toolBar()->button(imageCutBar::kBackground)->click();
        // Confirms the button click really turned removal off before the page is loaded.
        EXPECT_FALSE(cutter.options().removeBackground);
        EXPECT_TRUE(load(writePage(testpages::coordinatePage(width, height))));
        return cutter;
    }

    QRect corners(int x1, int y1, int x2, int y2)
    {
        QRect r;
        r.setCoords(x1, y1, x2, y2);
        return r;
    }
};

}  // namespace

// Worked numbers: a 500-wide page sits at 1:1 with dx = (800 − 500) / 2 = 150, and a 1600-wide
// page fits the width at 0.5 with dx 0; a 400 x 300 page stays 1:1 under either fit, dx 200.
TEST_F(CutterView, FitsNarrowAndWidePages)
{
    struct Case {
        QSize page;
        int button;  // the fit button clicked after loading; -1 none
        double scale;
        double dx;
    };
    const Case cases[] = {
        {{500, 400}, -1, 1.0, 150.0},                       // narrower: 1:1, centred
        {{1600, 1200}, -1, 0.5, 0.0},                       // wider: to the width
        {{1000, 2400}, imageCutBar::kFitHeight, 0.0, 0.0},  // the whole height above the bar (below)
        {{400, 300}, imageCutBar::kFitHeight, 1.0, 200.0},  // never above 1:1
        {{400, 300}, imageCutBar::kFitWidth, 1.0, 200.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page.width() << "x" << c.page.height());
        imageCut& cutter = showCoordinatePage(c.page.width(), c.page.height());
        if (c.button >= 0)
            cutter.toolBar()->button(c.button)->click();
        const QTransform& m = cutter.viewMatrix();
        // A scale of 0 in a case means it is computed here from the bar: if the bar's top were at
        // 480, the 1000 x 2400 page would get scale 480 / 2400 = 0.2 and dx = (800 − 200) / 2 =
        // 300.
        const double scale = c.scale > 0 ? c.scale : cutter.toolBar()->geometry().top() / double(c.page.height());
        const double dx = c.scale > 0 ? c.dx : (800 - c.page.width() * scale) / 2;
        EXPECT_DOUBLE_EQ(m.m11(), scale);
        EXPECT_DOUBLE_EQ(m.m22(), scale);
        EXPECT_DOUBLE_EQ(m.dx(), dx);
        // Every case shows the page from its top edge.
        EXPECT_DOUBLE_EQ(m.dy(), 0.0);
    }
}

// 垂直扩展 puts the page's foot just above the tool bar, whatever size the
// bar takes (large icons in a wide view, small ones in a narrow one): the
// last question is never behind the buttons.
TEST_F(CutterView, HeightFitShowsTheWholePageAboveTheToolBar)
{
    // Three view sizes make the tool bar take different heights, so the fit is checked against the
    // bar's actual top rather than a fixed number.
    const QSize views[] = {{800, 600}, {1200, 700}, {480, 420}};
    for (const QSize& view : views) {
        SCOPED_TRACE(testing::Message() << view.width() << "x" << view.height());
        imageCut& cutter = makeCutter();
        cutter.resize(view);
        // Processing events lets the resize lay out the tool bar before its geometry is read.
        QApplication::processEvents();
        cutter.toolBar()->button(imageCutBar::kBackground)->click();
        // A white page whose last 40 rows are black.
        QImage page(1000, 2400, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter(&page).fillRect(0, 2360, 1000, 40, Qt::black);
        ASSERT_TRUE(load(writePage(page)));
        cutter.toolBar()->button(imageCutBar::kFitHeight)->click();

        const int barTop = cutter.toolBar()->geometry().top();
        ASSERT_GT(barTop, 0);
        ASSERT_LT(barTop, view.height());
        // Maps the middle of the page's bottom edge, so the checks below require the foot to end
        // within one pixel above the bar's top.
        const QPointF foot = cutter.viewMatrix().map(QPointF(500, 2400));
        EXPECT_LE(foot.y(), barTop);
        EXPECT_GT(foot.y(), barTop - 1);
        // As shown: the black foot lies above the bar, grey background beside it.
        const QImage shown = cutter.grab().toImage();
        // Two rows above the foot lies inside the 40 black rows at any of these scales, so the
        // pixel must be dark.
        const int footRow = static_cast<int>(std::floor(foot.y())) - 2;
        EXPECT_LT(qGray(shown.pixel(qRound(foot.x()), footRow)), 60);
        // Row 2 at the same x is the page's white top, showing the page starts at the top of the
        // view.
        EXPECT_EQ(shown.pixel(qRound(foot.x()), 2), qRgb(255, 255, 255));
    }
}

namespace {

// A white page carrying signs drawn with strokes of one pixel -- "+" and
// "÷" (a bar with dots of 3 x 3) -- at several places, so that every phase
// of a reduction's sampling grid meets some of them.
struct SignPage {
    QImage page;
    std::vector<QRect> signs;  // the box of each sign
};

SignPage signPage(int width, int height)
{
    SignPage out;
    out.page = QImage(width, height, QImage::Format_RGB32);
    out.page.fill(Qt::white);
    QPainter painter(&out.page);
    int k = 0;
    // Signs sit every 97 pixels across and 233 down from (100, 100), stopping 60 before the far
    // edges; k runs on across rows, so the two kinds alternate through the whole grid.
    for (int y = 100; y + 60 < height; y += 233) {
        for (int x = 100; x + 60 < width; x += 97, ++k) {
            // Each sign's horizontal bar is 41 pixels wide centred on x, e.g. 80 to 120 for x =
            // 100.
            painter.fillRect(x - 20, y, 41, 1, Qt::black);
            if (k % 2 == 0) {
                painter.fillRect(x, y - 20, 1, 41, Qt::black);  // +
            } else {
                painter.fillRect(x - 1, y - 10, 3, 3, Qt::black);  // ÷
                painter.fillRect(x - 1, y + 8, 3, 3, Qt::black);
            }
            // The 49 x 49 box leaves a 4-pixel margin around the 41-pixel strokes, e.g. 76 to 124
            // for x = 100.
            out.signs.push_back(QRect(x - 24, y - 24, 49, 49));
        }
    }
    return out;
}

// The ink (darkness summed) of `image` within `box`.
double inkIn(const QImage& image, const QRect& box)
{
    double ink = 0;
    // Intersecting with the image counts only pixels that exist, so a box crossing an edge adds
    // nothing for the part outside.
    const QRect inside = box & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ink += 255 - qGray(image.pixel(x, y));
    return ink;
}

}  // namespace

// A page reduced by either fit keeps its thin strokes: each sign shows the
// ink it has on the page, in proportion to the area it is reduced to (a "+"
// stays "+", a "÷" keeps its dots), where sampling between neighbours would
// leave out the strokes it steps over.
TEST_F(CutterView, BothFitsKeepThinStrokes)
{
    struct Case {
        const char* what;
        QSize page;
        int button;
    };
    const Case cases[] = {
        {"tall page, 垂直扩展", {700, 3000}, imageCutBar::kFitHeight},
        {"wide page, 水平扩展", {3000, 700}, imageCutBar::kFitWidth},
        {"large page, 水平扩展", {3200, 3000}, imageCutBar::kFitWidth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        imageCut& cutter = makeCutter();
        cutter.toolBar()->button(imageCutBar::kBackground)->click();
        const SignPage signs = signPage(c.page.width(), c.page.height());
        ASSERT_TRUE(load(writePage(signs.page)));
        cutter.toolBar()->button(c.button)->click();
        const QImage shown = cutter.grab().toImage();
        // The reduced picture's size gives the area ratio, e.g. 700 x 3000 reduced to 140 x 600
        // gives 0.2 × 0.2 = 0.04 of the page ink expected in each sign.
        const QImage& picture = cutter.scaledPage().picture();
        ASSERT_FALSE(picture.isNull());
        // The page must be reduced below 0.3 for skipped strokes to be possible, so a weaker
        // reduction would make the test prove nothing.
        ASSERT_LT(cutter.viewMatrix().m11(), 0.3);
        const double area = double(picture.width()) / c.page.width() * picture.height() / c.page.height();
        const int barTop = cutter.toolBar()->geometry().top();
        int checked = 0;
        std::vector<std::string> faint;  // signs shown with much more or less ink than they have
        for (const QRect& box : signs.signs) {
            // The mapped box grows by 2 widget pixels so ink spread by filtering across the box
            // edge still counts.
            const QRect at = cutter.viewMatrix().mapRect(box).adjusted(-2, -2, 2, 2);
            if (at.bottom() >= barTop)
                continue;  // below the bar (the width fit runs past it)
            ++checked;
            // A share of 1 means the sign shows exactly its page ink scaled by the area; more than
            // 15% off either way marks it faint.
            const double share = inkIn(shown, at) / (inkIn(signs.page, box) * area);
            if (std::fabs(share - 1.0) > 0.15)
                faint.push_back(std::to_string(box.center().x()) + "," + std::to_string(box.center().y()) + ": " +
                                std::to_string(share));
        }
        // Requiring at least ten checked signs keeps the test from passing when most boxes fall
        // below the bar.
        EXPECT_GE(checked, 10);
        // The streamed message is evaluated only when the expectation fails, that is when faint
        // has entries, so front() then has an element.
        EXPECT_TRUE(faint.empty()) << faint.size() << " of " << checked << ", first " << faint.front();
    }
}

TEST_F(CutterView, DragMapsToTheExactCut)
{
    struct Case {
        QSize page;
        QPoint from, to;  // widget points
        QRect selection;  // inclusive corners on the page
    };
    // Worked: at scale 0.5 widget (100, 50) and (300, 200) map to page (200, 100) and (600, 400);
    // at 1:1 with dx 150, (160, 20) maps to (10, 20); a drag past the page stops at (499, 399).
    const Case cases[] = {
        {{1600, 1200}, {100, 50}, {300, 200}, corners(200, 100, 600, 400)},  // scale 0.5
        {{500, 400}, {160, 20}, {401, 333}, corners(10, 20, 251, 333)},      // 1:1, 150 in
        {{1600, 1200}, {0, 0}, {100, 100}, corners(0, 0, 200, 200)},         // from the corner
        {{500, 400}, {300, 300}, {200, 100}, corners(50, 100, 150, 300)},    // up and left
        {{500, 400}, {600, 300}, {700, 500}, corners(450, 300, 499, 399)},   // past the page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from.x() << "," << c.from.y());
        imageCut& cutter = showCoordinatePage(c.page.width(), c.page.height());
        drag(c.from, c.to);
        ASSERT_EQ(cutter.selection(), c.selection);
        EXPECT_TRUE(cutter.actionBar()->isVisible());
        // Calls the bar's handler with id 3 directly, as a click on the new-question button would.
        cutter.RectBarClicked(3);
        const QImage& cut = *cutter.getImage();
        // The inclusive corners make the cut one pixel larger than the difference of its corners
        // in each direction, e.g. 242 x 314 for (10, 20)-(251, 333).
        ASSERT_EQ(cut.size(), c.selection.size());
        EXPECT_EQ(testpages::coordinateAt(cut, {0, 0}), c.selection.topLeft());
        EXPECT_EQ(testpages::coordinateAt(cut, {cut.width() - 1, cut.height() - 1}), c.selection.bottomRight());
        EXPECT_EQ(signals_, std::vector<std::string>{"finished"});
        EXPECT_TRUE(cutter.selection().isNull());
        EXPECT_FALSE(cutter.actionBar()->isVisible());
    }
}

TEST_F(CutterView, DraggingUpOrLeftShowsNoRectangleUntilRelease)
{
    imageCut& cutter = showCoordinatePage(500, 400);
    hover({300, 300});
    mouse(QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {200, 100}, Qt::LeftButton);
    // While dragging the rectangle only grows right and down from the press.
    EXPECT_EQ(cutter.selection(), corners(150, 300, 150, 300));
    mouse(QEvent::MouseButtonRelease, {200, 100}, Qt::NoButton);
    EXPECT_EQ(cutter.selection(), corners(50, 100, 150, 300));
}

TEST_F(CutterView, ZoomStopsAtItsLimits)
{
    imageCut& cutter = showCoordinatePage(500, 400);
    // In the mouse tool the wheel zooms instead of scrolling.
    cutter.toolBar()->button(imageCutBar::kMouse)->click();
    ASSERT_EQ(cutter.toolState(), 0);
    int notches = 0;
    for (int i = 0; i < 20; ++i) {
        const double before = cutter.viewMatrix().m11();
        wheel(120);
        notches += cutter.viewMatrix().m11() != before;
    }
    // Each notch multiplies the scale by 1.1; 14 changes out of 20 put the upper limit between
    // 1.1^14 ≈ 3.80 and 1.1^15 ≈ 4.18.
    EXPECT_EQ(notches, 14);
    EXPECT_NEAR(cutter.viewMatrix().m11(), std::pow(1.1, 14), 1e-9);

    cutter.toolBar()->button(imageCutBar::kFitWidth)->click();
    // Width fit brings the 500-wide page back to 1:1 before zooming out.
    ASSERT_DOUBLE_EQ(cutter.viewMatrix().m11(), 1.0);
    notches = 0;
    for (int i = 0; i < 30; ++i) {
        const double before = cutter.viewMatrix().m11();
        wheel(-120);
        notches += cutter.viewMatrix().m11() != before;
    }
    // Each notch out multiplies by 0.9; 21 changes put the lower limit between 0.9^22 ≈ 0.098 and
    // 0.9^21 ≈ 0.109.
    EXPECT_EQ(notches, 21);
    EXPECT_NEAR(cutter.viewMatrix().m11(), std::pow(0.9, 21), 1e-9);
}

TEST_F(CutterView, WheelScrollsInTheCutTool)
{
    imageCut& cutter = showCoordinatePage(1600, 1200);
    // Tool state 1 is the cut tool the cutter starts in; here the wheel scrolls.
    ASSERT_EQ(cutter.toolState(), 1);
    wheel(120);
    EXPECT_DOUBLE_EQ(cutter.viewMatrix().m11(), 0.5);
    // One notch scrolls a twentieth of the page height in page pixels, shown at the view scale:
    // 1200 / 20 × 0.5 = 30 widget pixels.
    EXPECT_DOUBLE_EQ(cutter.viewMatrix().dy(), 1200 / 20 * 0.5);
    wheel(-120);
    wheel(-120);
    // Two notches back move 60 pixels the other way, from +30 to −30.
    EXPECT_DOUBLE_EQ(cutter.viewMatrix().dy(), -1200 / 20 * 0.5);
    // A gesture event without any turn moves nothing.
    wheel(0);
    EXPECT_DOUBLE_EQ(cutter.viewMatrix().dy(), -1200 / 20 * 0.5);
}

TEST_F(CutterView, SmallSelectionsAreDropped)
{
    // Page 500 x 400 at 1:1, 150 pixels in from the widget's left edge.
    struct Case {
        const char* name;
        QPoint from, to;          // the new selection
        QPoint editFrom, editTo;  // then a handle or move drag (from == to: a click)
        bool keptAfterNew;
        bool keptAfterEdit;
    };
    // The page is at 1:1, 150 in, so drag x − 150 gives page x; the first two cases put the drop
    // limit between 5 x 5 and 6 x 6 pixels.
    const Case cases[] = {
        {"5 x 5 is dropped", {250, 100}, {254, 104}, {}, {}, false, false},
        {"6 x 6 stays, a click on it drops it", {250, 100}, {255, 105}, {252, 102}, {252, 102}, true, false},
        {"40 x 6 stays, resizing keeps it 6 high: dropped",
         {250, 100},
         {289, 105},
         {289, 102},
         {320, 102},
         true,
         false},
        {"40 x 40 stays and moves", {250, 100}, {289, 139}, {270, 120}, {300, 150}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        imageCut& cutter = showCoordinatePage(500, 400);
        drag(c.from, c.to);
        EXPECT_EQ(!cutter.selection().isNull(), c.keptAfterNew);
        EXPECT_EQ(cutter.actionBar()->isVisible(), c.keptAfterNew);
        // A dropped selection has nothing to edit, so its case ends here.
        if (!c.keptAfterNew)
            continue;
        drag(c.editFrom, c.editTo);
        EXPECT_EQ(!cutter.selection().isNull(), c.keptAfterEdit);
        EXPECT_EQ(cutter.actionBar()->isVisible(), c.keptAfterEdit);
    }
}

TEST_F(CutterView, MovingKeepsTheSizeAndStaysOnThePage)
{
    imageCut& cutter = showCoordinatePage(500, 400);
    drag({250, 100}, {349, 199});  // (100, 100)-(199, 199)
    ASSERT_EQ(cutter.selection(), corners(100, 100, 199, 199));
    // The press lands inside the selection, so the drag moves it; the far target is clamped so the
    // 100 x 100 rectangle ends against the right and top page edges, (400, 0)-(499, 99).
    drag({300, 150}, {1000, -500});  // inside: a move, far up and right
    EXPECT_EQ(cutter.selection(), corners(400, 0, 499, 99));
    EXPECT_TRUE(cutter.actionBar()->isVisible());
}

TEST_F(CutterView, HandlesStopAtThePageAndAtThirtyPixels)
{
    struct Case {
        const char* name;
        QPoint grab, to;
        QRect expected;
    };
    // The selection (100, 100)-(200, 200); widget x = page x + 150.
    const Case cases[] = {
        {"right edge far right", {350, 150}, {790, 150}, corners(100, 100, 499, 200)},
        {"right edge far left", {350, 150}, {160, 150}, corners(100, 100, 130, 200)},
        {"left edge far left", {250, 150}, {0, 150}, corners(0, 100, 200, 200)},
        {"bottom edge far down", {300, 200}, {300, 590}, corners(100, 100, 200, 399)},
        {"top-left corner past the bottom right", {250, 100}, {700, 500}, corners(170, 170, 200, 200)},
        {"bottom-right corner past the page", {350, 200}, {780, 580}, corners(100, 100, 499, 399)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        imageCut& cutter = showCoordinatePage(500, 400);
        drag({250, 100}, {350, 200});
        ASSERT_EQ(cutter.selection(), corners(100, 100, 200, 200));
        hover(c.grab);
        // A non-zero pointer state shows a handle is under the pointer, which the drag needs in
        // order to edit the selection rather than start a new one.
        EXPECT_NE(cutter.pointerState(), 0);
        drag(c.grab, c.to);
        EXPECT_EQ(cutter.selection(), c.expected);
    }
}

TEST_F(CutterView, ZonesSetTheirCursors)
{
    imageCut& cutter = showCoordinatePage(500, 400);
    drag({250, 100}, {350, 200});
    const struct {
        QPoint at;
        int zone;
        Qt::CursorShape cursor;
    } zones[] = {
        {{250, 150}, 1, Qt::SizeHorCursor},   {{350, 150}, 2, Qt::SizeHorCursor},
        {{300, 100}, 3, Qt::SizeVerCursor},   {{300, 200}, 4, Qt::SizeVerCursor},
        {{250, 100}, 5, Qt::SizeFDiagCursor}, {{350, 100}, 6, Qt::SizeBDiagCursor},
        {{250, 200}, 7, Qt::SizeBDiagCursor}, {{350, 200}, 8, Qt::SizeFDiagCursor},
        {{280, 130}, 9, Qt::SizeAllCursor},   {{600, 300}, 0, Qt::BitmapCursor},
    };
    for (const auto& z : zones) {
        hover(z.at);
        EXPECT_EQ(cutter.pointerState(), z.zone) << z.at.x() << "," << z.at.y();
        EXPECT_EQ(cutter.cursor().shape(), z.cursor) << z.at.x() << "," << z.at.y();
    }
}

TEST_F(CutterView, SpaceSwitchesToTheMouseToolWhileHeld)
{
    // reset() is called on the class, not on a cutter, so the switch's state is shared; resetting
    // keeps an earlier test's Space from carrying over.
    SpaceBarSwitch::reset();
    imageCut& cutter = showCoordinatePage(500, 400);
    drag({250, 100}, {350, 200});
    ASSERT_TRUE(cutter.actionBar()->isVisible());

    key(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_EQ(cutter.toolState(), 0);
    EXPECT_EQ(cutter.cursor().shape(), Qt::OpenHandCursor);
    EXPECT_TRUE(cutter.toolBar()->button(imageCutBar::kMouse)->isChecked());
    EXPECT_FALSE(cutter.actionBar()->isVisible());
    // The third argument marks an auto-repeat press, which must leave the switch as it is.
    key(QEvent::KeyPress, Qt::Key_Space, true);  // held: auto-repeat changes nothing
    EXPECT_EQ(cutter.toolState(), 0);

    // Panning while held.
    mouse(QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {320, 290}, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {320, 290}, Qt::NoButton);
    // Panning 20 right and 10 up moves the view from dx 150, dy 0 to 170 and −10.
    EXPECT_DOUBLE_EQ(cutter.viewMatrix().dx(), 170.0);
    EXPECT_DOUBLE_EQ(cutter.viewMatrix().dy(), -10.0);

    key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(cutter.toolState(), 1);
    EXPECT_TRUE(cutter.toolBar()->button(imageCutBar::kCut)->isChecked());
    EXPECT_EQ(cutter.cursor().shape(), Qt::BitmapCursor);  // the cut cursor
    // Only a selection larger than 5 x 5 counts as kept, so this checks it was dropped on release.
    EXPECT_FALSE(cutter.selection().width() > 5 && cutter.selection().height() > 5) << "the selection is gone";

    // Chosen by its button, the mouse tool stays when Space is pressed.
    cutter.toolBar()->button(imageCutBar::kMouse)->click();
    key(QEvent::KeyPress, Qt::Key_Space);
    key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(cutter.toolState(), 0);
}

TEST_F(CutterView, ArrowKeysMoveFreelyAndTheCutStaysOnThePage)
{
    imageCut& cutter = showCoordinatePage(500, 400);
    drag({550, 300}, {649, 349});  // (400, 300)-(499, 349)
    ASSERT_EQ(cutter.selection(), corners(400, 300, 499, 349));
    const QRect barBefore = cutter.actionBar()->geometry();
    for (int i = 0; i < 10; ++i)
        cutter.move_showRect_right();
    cutter.move_showRect_up();
    // Each right move shifts the selection 2 pixels and the up move 2 pixels, and it may run past
    // the page: 400 + 20 = 420 to 519.
    EXPECT_EQ(cutter.selection(), corners(420, 298, 519, 347));
    EXPECT_EQ(cutter.actionBar()->geometry(), barBefore.translated(20, -2)) << "the action bar follows";
    cutter.RectBarClicked(3);
    const QImage& cut = *cutter.getImage();
    // The on-page part runs from 420 to 499 across and 298 to 347 down, 80 x 50.
    ASSERT_EQ(cut.size(), QSize(80, 50)) << "only the part on the page is cut";
    EXPECT_EQ(testpages::coordinateAt(cut, {79, 49}), QPoint(499, 347));

    // Off the page entirely: nothing to cut.
    drag({550, 300}, {649, 349});
    // Sixty right moves shift 120 pixels, putting the left edge at 520, past the last page column
    // 499, so the cut emits nothing.
    for (int i = 0; i < 60; ++i)
        cutter.move_showRect_right();
    signals_.clear();
    cutter.RectBarClicked(3);
    EXPECT_TRUE(signals_.empty());
}

TEST_F(CutterView, ClearEmptiesEverything)
{
    imageCut& cutter = makeCutter(1);
    // This page's pixels are never read back, so it is loaded with background removal still on.
    ASSERT_TRUE(load(writePage(testpages::coordinatePage(500, 400))));
    drag({250, 100}, {350, 200});
    cutter.actionBar()->button(1)->click();  // an upper half is pending
    ASSERT_FALSE(cutter.upperHalf().isNull());
    ASSERT_TRUE(cutter.actionBar()->button(1)->isHidden());
    drag({250, 100}, {350, 200});
    ASSERT_TRUE(cutter.actionBar()->isVisible());
    signals_.clear();

    cutter.clear();
    EXPECT_TRUE(cutter.displayImage().isNull());
    EXPECT_TRUE(cutter.loadedImage().isNull());
    EXPECT_TRUE(cutter.upperHalf().isNull());
    EXPECT_TRUE(cutter.getImage()->isNull());
    EXPECT_TRUE(cutter.selection().isNull());
    EXPECT_FALSE(cutter.actionBar()->isVisible());
    // Clearing with an upper half pending emits only the signal that hides its band.
    EXPECT_EQ(signals_, std::vector<std::string>{"first_half_hide"});
    EXPECT_FALSE(cutter.actionBar()->button(1)->isHidden()) << "the bar offers the upper half again";

    // F1 or Return after the last page is gone makes no empty question.
    signals_.clear();
    // With no page loaded every id, including the new-question and append choices, must emit
    // nothing.
    for (int id = 0; id < 4; ++id)
        cutter.RectBarClicked(id);
    EXPECT_TRUE(signals_.empty());
    drag({250, 100}, {350, 200});
    EXPECT_TRUE(cutter.selection().isNull()) << "no page, no selection";
}

TEST_F(CutterView, UnreadableFileLeavesTheCutterEmpty)
{
    imageCut& cutter = makeCutter();
    const QString path = dir_.filePath(QStringLiteral("broken.jpg"));
    ASSERT_TRUE(testpages::writeFile(path, QByteArray("not a picture")));
    // A file that does not decode makes load() fail, yet the cutter keeps its path.
    EXPECT_FALSE(load(path));
    EXPECT_TRUE(cutter.displayImage().isNull());
    EXPECT_EQ(cutter.filePath(), path);
    drag({250, 100}, {350, 200});
    EXPECT_TRUE(cutter.selection().isNull());
    cutter.repaint();  // grey only, no crash
}

TEST_F(CutterView, PortraitPhoneShotLoadsUpright)
{
    // Stored 80 wide and 40 high, red on the left and blue on the right, with
    // orientation 6: shown turned a quarter clockwise, red on top.
    QImage stored(80, 40, QImage::Format_RGB888);
    stored.fill(Qt::blue);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            stored.setPixelColor(x, y, Qt::red);
    const QString path = dir_.filePath(QStringLiteral("phone.jpg"));
    ASSERT_TRUE(testpages::writeFile(path, testpages::jpegWithOrientation(stored, 6)));

    imageCut& cutter = makeCutter();
    cutter.toolBar()->button(imageCutBar::kBackground)->click();
    ASSERT_TRUE(load(path));
    const QImage& page = cutter.loadedImage();
    // Orientation 6 turns the stored 80 x 40 picture a quarter clockwise to 40 x 80, so its red
    // left half becomes the top half.
    ASSERT_EQ(page.size(), QSize(40, 80));
    EXPECT_EQ(page.format(), QImage::Format_RGB888);
    const QColor top = page.pixelColor(20, 15);
    const QColor bottom = page.pixelColor(20, 65);
    // The colour thresholds leave room for JPEG compression, which does not keep pure red and
    // blue.
    EXPECT_GT(top.red(), 200);
    EXPECT_LT(top.blue(), 60);
    EXPECT_GT(bottom.blue(), 200);
    EXPECT_LT(bottom.red(), 60);
}

TEST_F(CutterView, TransparentPartsLieOnWhite)
{
    QImage shot(60, 40, QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    for (int x = 10; x < 50; ++x)
        shot.setPixelColor(x, 20, Qt::black);
    imageCut& cutter = makeCutter();
    cutter.toolBar()->button(imageCutBar::kBackground)->click();
    ASSERT_TRUE(load(writePage(shot)));
    // Fully transparent pixels are shown as white, while the opaque black line at row 20 keeps its
    // colour.
    EXPECT_EQ(cutter.displayImage().pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(cutter.displayImage().pixelColor(30, 20), QColor(Qt::black));
}
