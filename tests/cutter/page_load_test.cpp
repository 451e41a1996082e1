// The cutter reads and processes a page on a worker: what it shows while the
// page loads, and which page it shows when loads overlap.
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CutterFixture.h"
#include "capture/cutter/imageCutBar.h"
#include "capture/cutter/showRectWidget.h"
#include "cutter/HeldReads.h"
#include "ui/AwaitTask.h"

namespace {

QImage whitened(QImage image)
{
    EXPECT_TRUE(imageops::threshold(image));
    return image;
}

// The image-library operations called while it lives, on any thread.
class LibraryCalls {
public:
    LibraryCalls()
    {
        imageops::testing::setBeforeCall([state = state_](const char* operation) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->names.push_back(operation);
        });
    }
    ~LibraryCalls() { imageops::testing::setBeforeCall(nullptr); }
    LibraryCalls(const LibraryCalls&) = delete;
    LibraryCalls& operator=(const LibraryCalls&) = delete;

    std::vector<std::string> names() const
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->names;
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> names;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Calls `seen` as each paint of `widget` begins, while it lives.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget& widget, std::function<void()> seen) : widget_(widget), seen_(std::move(seen))
    {
        widget_.installEventFilter(this);
    }
    ~PaintWatch() override { widget_.removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &widget_ && event->type() == QEvent::Paint)
            seen_();
        return false;
    }

private:
    QWidget& widget_;
    std::function<void()> seen_;
};

class PageLoad : public CutterTest {
protected:
    void SetUp() override
    {
        CutterTest::SetUp();
        page_ = testpages::ruledPage(QSize(1600, 1200), 0.0);
        path_ = writePage(page_);
    }

    // Lets the workers end and the pages they made arrive (or be dropped).
    void settle()
    {
        waitForBackgroundWork();
        QApplication::processEvents();
    }

    QImage page_;
    QString path_;
};

}  // namespace

TEST_F(PageLoad, ShowsThatItLoadsWhileTheWindowGoesOn)
{
    imageCut& cutter = makeCutter();
    ASSERT_TRUE(load(writePage(testpages::coordinatePage(500, 400), QStringLiteral("before.png"))));
    drag({100, 100}, {300, 250});
    ASSERT_FALSE(cutter.selection().isNull());
    QSignalSpy loaded(&cutter, &imageCut::loaded);

    HeldReads reads(&pageload::setBeforeRead);
    cutter.loadImage(path_);
    ASSERT_TRUE(reads.waitHeld(1));
    EXPECT_TRUE(cutter.isLoading());
    EXPECT_TRUE(cutter.loadingLabel()->isVisible());
    EXPECT_EQ(cutter.loadingLabel()->text(), QStringLiteral("正在加载…"));
    EXPECT_EQ(cutter.filePath(), path_);
    EXPECT_TRUE(cutter.displayImage().isNull()) << "the page before is no longer shown";
    EXPECT_TRUE(cutter.selection().isNull());
    EXPECT_FALSE(cutter.actionBar()->isVisible());

    // The loop runs while the read is held: a timer keeps ticking.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    EXPECT_TRUE(waitFor([&] { return ticks >= 5; }));
    EXPECT_TRUE(cutter.isLoading());
    EXPECT_EQ(loaded.count(), 0);

    reads.release();
    ASSERT_TRUE(waitFor([&] { return !cutter.isLoading(); }));
    EXPECT_FALSE(cutter.loadingLabel()->isVisible());
    EXPECT_EQ(cutter.loadedImage(), page_);
    EXPECT_EQ(cutter.displayImage(), whitened(page_));
    EXPECT_DOUBLE_EQ(cutter.viewMatrix().m11(), 0.5) << "fitted to the width";
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_TRUE(loaded.at(0).at(0).toBool());
    EXPECT_EQ(reads.paths(), QStringList{path_});
}

// Pages passed while one loads (a key held down on the strip): the load
// under way, no longer wanted, stops before its read; the pages passed are
// never read; only the last one asked for is read, run through the pipeline
// and shown.
TEST_F(PageLoad, OfThePagesPassedOnlyTheLastIsReadAndShown)
{
    QStringList passed;
    for (int i = 0; i < 3; ++i)
        passed << writePage(testpages::coordinatePage(600 + 10 * i, 400), QStringLiteral("passed-%1.png").arg(i));
    const QImage last = testpages::coordinatePage(700, 500);
    const QString lastPath = writePage(last, QStringLiteral("last.png"));
    imageCut& cutter = makeCutter();
    QSignalSpy loaded(&cutter, &imageCut::loaded);
    LibraryCalls calls;
    HeldReads reads(&pageload::setBeforeRead, true, path_);
    cutter.loadImage(path_);
    ASSERT_TRUE(reads.waitHeld(1));
    for (const QString& page : passed)
        cutter.loadImage(page);
    cutter.loadImage(lastPath);
    EXPECT_TRUE(cutter.isLoading());
    reads.release();
    ASSERT_TRUE(waitFor([&] { return !cutter.isLoading(); }));
    settle();

    EXPECT_EQ(reads.paths().join(QLatin1Char('\n')).toStdString(), (QStringList{path_, lastPath}).join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(calls.names(), std::vector<std::string>{"Threshold"}) << "the pipeline ran for the last page only";
    EXPECT_EQ(cutter.loadedImage(), last);
    EXPECT_EQ(cutter.displayImage(), whitened(last));
    EXPECT_EQ(cutter.filePath(), lastPath);
    EXPECT_EQ(loaded.count(), 1);
}

// The cutter loads one page at a time: a page asked for while another is
// read starts no worker of its own; it waits, and the worker under way reads
// it once it is done.
TEST_F(PageLoad, APageAskedForWhileAnotherLoadsWaitsForThatWorker)
{
    const QString next = writePage(testpages::coordinatePage(600, 400), QStringLiteral("next.png"));
    imageCut& cutter = makeCutter();
    settle();
    ASSERT_EQ(backgroundWorkUnderWay(), 0);
    HeldReads reads(&pageload::setBeforeRead);
    cutter.loadImage(path_);
    ASSERT_TRUE(reads.waitHeld(1));
    ASSERT_EQ(backgroundWorkUnderWay(), 1);
    cutter.loadImage(next);
    EXPECT_EQ(backgroundWorkUnderWay(), 1) << "the page asked for started a worker of its own";
    reads.release();
    ASSERT_TRUE(waitFor([&] { return !cutter.isLoading(); }));
    settle();
    EXPECT_EQ(reads.paths(), (QStringList{path_, next}));
    EXPECT_EQ(cutter.filePath(), next);
    EXPECT_EQ(backgroundWorkUnderWay(), 0);
}

// A load no longer wanted (the page cleared, the cutter closed) while its
// read is held stops there: nothing is read after it, no step of the
// pipeline runs, nothing arrives.
TEST_F(PageLoad, LoadNoLongerWantedStopsBeforeItsPipeline)
{
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "cutter closed" : "cleared");
        imageCut& cutter = makeCutter();
        cutter.toolBar()->button(imageCutBar::kStraighten)->click();
        int arrived = 0;
        QObject::connect(&cutter, &imageCut::loaded, [&arrived] { ++arrived; });
        LibraryCalls calls;
        HeldReads reads(&pageload::setBeforeRead);
        cutter.loadImage(path_);
        ASSERT_TRUE(reads.waitHeld(1));
        if (closed) {
            cutter_.reset();
        } else {
            cutter.clear();
            EXPECT_FALSE(cutter.isLoading());
        }
        reads.release();
        settle();
        EXPECT_TRUE(calls.names().empty()) << calls.names().size() << " operations ran";
        EXPECT_EQ(reads.paths(), QStringList{path_});
        EXPECT_EQ(arrived, 0);
        if (!closed) {
            EXPECT_FALSE(cutter.isLoading());
            EXPECT_TRUE(cutter.loadedImage().isNull());
            EXPECT_TRUE(cutter.displayImage().isNull());
        }
    }
}

TEST_F(PageLoad, OptionsChangedWhileLoadingApplyToThePage)
{
    imageCut& cutter = makeCutter();
    HeldReads reads(&pageload::setBeforeRead);
    cutter.loadImage(path_);
    ASSERT_TRUE(reads.waitHeld(1));
    cutter.toolBar()->button(imageCutBar::kTurnRight)->click();
    cutter.toolBar()->button(imageCutBar::kBackground)->click();  // off
    reads.release();
    ASSERT_TRUE(waitFor([&] { return !cutter.isLoading(); }));

    QImage turned;
    ASSERT_TRUE(imageops::rotate(page_, 1, turned));
    EXPECT_EQ(cutter.displayImage(), turned);
    EXPECT_EQ(cutter.loadedImage(), page_);
    EXPECT_DOUBLE_EQ(cutter.viewMatrix().m11(), std::min(1.0, 800.0 / turned.width()));
}

// 扶正 pressed while the load runs its steps with the options before: the
// load takes it up, and the page arrives straightened, fitted to the width.
// No frame in between shows the page otherwise: every frame painted with a
// page shows this one at this scale.
TEST_F(PageLoad, OptionPressedDuringTheRunIsAppliedBeforeAnyFrame)
{
    const QImage skewed = testpages::ruledPage(QSize(1600, 1200), 3.0);
    const QString path = writePage(skewed, QStringLiteral("skewed.png"));
    imageCut& cutter = makeCutter();

    // The load's whitening with the options before waits until 扶正 is
    // pressed (at most a minute: a load that never gets there fails).
    struct Run {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool pressed = false;
        std::vector<std::string> calls;
    };
    auto run = std::make_shared<Run>();
    imageops::testing::setBeforeCall([run](const char* operation) {
        std::unique_lock<std::mutex> lock(run->mutex);
        run->calls.push_back(operation);
        if (run->calls.size() != 1)
            return;
        run->held = true;
        run->changed.notify_all();
        run->changed.wait_for(lock, std::chrono::minutes(1), [&] { return run->pressed; });
    });
    struct Frame {
        qint64 page;
        double scale;
    };
    std::vector<Frame> frames;
    PaintWatch watch(cutter, [&] {
        if (!cutter.displayImage().isNull())
            frames.push_back(Frame{cutter.displayImage().cacheKey(), cutter.viewMatrix().m11()});
    });

    cutter.loadImage(path);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> lock(run->mutex);
        return run->held;
    }));
    cutter.toolBar()->button(imageCutBar::kStraighten)->click();
    {
        std::lock_guard<std::mutex> lock(run->mutex);
        run->pressed = true;
        run->changed.notify_all();
    }
    ASSERT_TRUE(waitFor([&] { return !cutter.isLoading(); }));
    settle();
    cutter.repaint();
    imageops::testing::setBeforeCall(nullptr);

    {
        std::lock_guard<std::mutex> lock(run->mutex);
        EXPECT_EQ(run->calls.front(), "Threshold") << "held: the whitening of the page as loaded";
        EXPECT_NE(std::find(run->calls.begin(), run->calls.end(), "CalcDegree"), run->calls.end());
    }
    QImage straight;
    ASSERT_TRUE(imageops::rotateAngle(skewed, static_cast<float>(imageops::calcDegree(skewed)), straight));
    EXPECT_EQ(cutter.displayImage(), whitened(straight));
    const double fit = std::min(1.0, 800.0 / straight.width());
    EXPECT_DOUBLE_EQ(cutter.viewMatrix().m11(), fit);
    ASSERT_FALSE(frames.empty());
    for (const Frame& frame : frames) {
        EXPECT_EQ(frame.page, cutter.displayImage().cacheKey());
        EXPECT_DOUBLE_EQ(frame.scale, fit);
    }
}
