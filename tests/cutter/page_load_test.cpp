// The cutter reads and processes a page on a worker: what it shows while the
// page loads, and which page it shows when loads overlap.
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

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

// The page asked for last is the one shown, however the loads end: the
// first page's read is held until the second one was dealt with.
TEST_F(PageLoad, OnlyTheLastPageAskedForIsShown)
{
    const QImage second = testpages::coordinatePage(700, 500);
    const QString secondPath = writePage(second, QStringLiteral("second.png"));
    for (const bool cleared : {false, true}) {
        SCOPED_TRACE(cleared ? "cleared after the second page" : "second page");
        imageCut& cutter = makeCutter();
        cutter.toolBar()->button(imageCutBar::kBackground)->click();
        QSignalSpy loaded(&cutter, &imageCut::loaded);
        {
            HeldReads reads(&pageload::setBeforeRead, true, path_);
            cutter.loadImage(path_);
            ASSERT_TRUE(reads.waitHeld(1));
            cutter.loadImage(secondPath);
            if (cleared) {
                cutter.clear();
                EXPECT_FALSE(cutter.isLoading());
                EXPECT_TRUE(waitFor([&] { return reads.paths().size() == 2; }));
            } else {
                ASSERT_TRUE(waitFor([&] { return !cutter.isLoading(); }));
                EXPECT_EQ(cutter.loadedImage(), second);
            }
            reads.release();
        }
        settle();
        EXPECT_FALSE(cutter.isLoading());
        if (cleared) {
            EXPECT_TRUE(cutter.displayImage().isNull());
            EXPECT_TRUE(cutter.loadedImage().isNull());
            EXPECT_EQ(loaded.count(), 0);
        } else {
            EXPECT_EQ(cutter.loadedImage(), second);
            EXPECT_EQ(cutter.displayImage(), second);
            EXPECT_EQ(cutter.filePath(), secondPath);
            EXPECT_EQ(loaded.count(), 1);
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

TEST_F(PageLoad, CutterClosedDuringALoadGetsNothing)
{
    imageCut& cutter = makeCutter();
    HeldReads reads(&pageload::setBeforeRead);
    cutter.loadImage(path_);
    ASSERT_TRUE(reads.waitHeld(1));
    cutter_.reset();
    reads.release();
    settle();  // the page made for the cutter that went is dropped
    SUCCEED();
}
