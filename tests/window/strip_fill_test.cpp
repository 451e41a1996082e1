// The capture window's library strip fills while the window goes on: every
// entry at once, the thumbnails as they are made (those in view first), an
// import adding its pages without reading the others again, and the cutter
// loading its page meanwhile.
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include "CaptureFixture.h"
#include "capture/cutter/PageLoad.h"
#include "capture/cutter/imageCut.h"
#include "capture/window/QImportTopic.h"
#include "capture/window/ThumbnailCache.h"
#include "core/Settings.h"
#include "cutter/HeldReads.h"
#include "support/WaitFor.h"
#include "transfer/QThumbnail.h"

namespace {

class StripFill : public CaptureTest {
protected:
    void addPages(int from, int to)
    {
        for (int i = from; i <= to; ++i)
            ASSERT_TRUE(numberedPicture(400, 300, i).save(QStringLiteral("documents/%1.png").arg(i)));
    }

    QImportTopic& open()
    {
        window = std::make_unique<QImportTopic>();
        window->show();
        QApplication::processEvents();
        return *window;
    }

    // The picture entry `row` shows.
    QImage icon(int row) const
    {
        QThumbnail* strip = window->libraryStrip();
        const int side = strip->thumbnailSide();
        return strip->listWidget()
            ->item(row)
            ->icon()
            .pixmap(side, side)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage thumbnailOf(int row) const
    {
        QThumbnail* strip = window->libraryStrip();
        return QThumbnail::makeThumbnail(strip->getPath(row), strip->thumbnailSide());
    }
    bool filled() const { return window->thumbnailCache().pending() == 0 && !window->cutter()->isLoading(); }
    QString label() const { return window->libraryLabel()->text(); }

    std::unique_ptr<QImportTopic> window;
};

}  // namespace

TEST_F(StripFill, ImportAddsItsPagesWithoutReadingTheOthers)
{
    addPages(1, 5);
    setIniValue(QStringLiteral("import_index"), 6);
    HeldReads reads(&ThumbnailCache::setBeforeRead, false);
    open();
    ASSERT_TRUE(waitFor([&] { return filled(); }));
    EXPECT_EQ(reads.paths().size(), 5);
    QListWidgetItem* kept = window->libraryStrip()->listWidget()->item(2);

    ASSERT_TRUE(QDir().mkpath(QStringLiteral("picked")));
    ASSERT_TRUE(numberedPicture(640, 480, 6).save(QStringLiteral("picked/a.png")));
    ASSERT_TRUE(numberedPicture(640, 480, 7).save(QStringLiteral("picked/b.png")));
    reads.forget();
    modals.setPaths({QFileInfo(QStringLiteral("picked/a.png")).absoluteFilePath(),
                     QFileInfo(QStringLiteral("picked/b.png")).absoluteFilePath()});
    window->sourceButton("tool_importImage")->click();
    EXPECT_EQ(label(), QStringLiteral("资料库(6/7)"));
    ASSERT_TRUE(waitFor([&] { return filled(); }));

    // The thumbnails are made side by side, in no set order: the reads are
    // those of the new pages, each once.
    QStringList read = reads.paths();
    read.sort();
    EXPECT_EQ(read, (QStringList{"documents/6.png", "documents/7.png"})) << "only the new pages are read";
    EXPECT_EQ(window->libraryStrip()->listWidget()->item(2), kept) << "the entries held stay";
    EXPECT_EQ(window->libraryStrip()->count(), 7);
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(icon(row), thumbnailOf(row)) << row;
    EXPECT_EQ(label(), QStringLiteral("资料库(6/7)"));
    EXPECT_EQ(window->cutter()->filePath(), QStringLiteral("documents/6.png"));
    EXPECT_FALSE(window->cutter()->displayImage().isNull());
}

// While the thumbnails and the cutter's page are held on their workers, the
// strip lists every page, the label counts them, the window's loop runs and
// the cutter says it loads; the entries in view are read first.
TEST_F(StripFill, OpeningListsEveryPageAtOnceAndFillsTheThumbnailsAsTheyCome)
{
    const int workers = ThumbnailCache::workerCount();
    const int pages = workers + 40;
    addPages(1, pages);
    HeldReads thumbnails(&ThumbnailCache::setBeforeRead);
    HeldReads page(&pageload::setBeforeRead);
    open();
    ASSERT_TRUE(thumbnails.waitHeld(workers));
    ASSERT_TRUE(page.waitHeld(1));

    QThumbnail* strip = window->libraryStrip();
    EXPECT_EQ(strip->count(), pages);
    EXPECT_EQ(label(), QStringLiteral("资料库(1/%1)").arg(pages));
    EXPECT_TRUE(window->cutter()->isLoading());
    EXPECT_TRUE(window->cutter()->loadingLabel()->isVisible());
    EXPECT_NE(icon(workers + 1), thumbnailOf(workers + 1)) << "not made yet";
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    EXPECT_TRUE(waitFor([&] { return ticks >= 5; }));

    // Scrolled to the end: the entries now in view go first.
    QScrollBar* bar = strip->listWidget()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    QListWidget* list = strip->listWidget();
    QStringList visible;
    for (int row = 0; row < pages; ++row)
        if (list->visualItemRect(list->item(row)).intersects(list->viewport()->rect()))
            visible << strip->getPath(row);
    ASSERT_FALSE(visible.isEmpty());
    ASSERT_TRUE(visible.contains(strip->getPath(pages - 1)));
    EXPECT_EQ(window->thumbnailCache().queued().mid(0, visible.size()).join(' '), visible.join(' '));

    thumbnails.release();
    page.release();
    ASSERT_TRUE(waitFor([&] { return filled(); }));
    for (int row = 0; row < pages; row += 7)
        EXPECT_EQ(icon(row), thumbnailOf(row)) << row;
    EXPECT_EQ(window->cutter()->filePath(), QStringLiteral("documents/1.png"));
    EXPECT_FALSE(window->cutter()->loadingLabel()->isVisible());
    EXPECT_EQ(window->cutter()->loadedImage().size(), QSize(400, 300));
    EXPECT_EQ(label(), QStringLiteral("资料库(1/%1)").arg(pages));
}
