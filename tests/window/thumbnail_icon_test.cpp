// The thumbnails as the strips show them: the icon of each entry, for
// pictures of every shape and pixel format, and the menu operations on the
// files behind the entries.

#include <QFileInfo>
#include <QListWidget>
#include <QMap>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "capture/window/ThumbnailCache.h"
#include "cutter/HeldReads.h"
#include "support/WaitFor.h"
#include "transfer/QThumbnail.h"
#include "ui/ModalRecorder.h"

namespace {

// Icons are white wherever no picture is drawn, both around a letterboxed picture and over the
// whole icon of an unreadable file.
const QRgb kWhite = qRgb(255, 255, 255);

// A picture of `size` in `format`, filled with pure blue.
QImage bluePicture(QSize size, QImage::Format format)
{
    // Each picture is drawn in RGB32 first and then converted. The Indexed8 palette holds pure
    // blue (red is there too), and the Mono palette holds blue and white, so the nearest colour
    // for every pixel is exact blue.
    QImage rgb(size, QImage::Format_RGB32);
    rgb.fill(Qt::blue);
    if (format == QImage::Format_Indexed8)
        return rgb.convertToFormat(QImage::Format_Indexed8, {qRgb(0, 0, 255), qRgb(255, 0, 0)});
    if (format == QImage::Format_Mono)
        return rgb.convertToFormat(QImage::Format_Mono, {qRgb(0, 0, 255), qRgb(255, 255, 255)});
    return rgb.convertToFormat(format);
}

// strip() gives a shown 180 by 500 strip. icon() renders an entry at 140 by 140 and converts it to
// RGB32, so pixels compare the same whatever format Qt chose for the pixmap.
class ThumbnailIcon : public ::testing::Test {
protected:
    std::unique_ptr<QThumbnail> strip()
    {
        auto s = std::make_unique<QThumbnail>();
        s->resize(180, 500);
        s->show();
        return s;
    }
    static QImage icon(QThumbnail& s, int row)
    {
        return s.listWidget()->item(row)->icon().pixmap(140, 140).toImage().convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir dir;
    ModalRecorder modals;
};

}  // namespace

TEST_F(ThumbnailIcon, PicturesAreDrawnLetterboxedInEveryFormat)
{
    struct Case {
        const char* name;
        QSize size;  // null: an unreadable file
        QImage::Format format;
        QRect picture;  // where the picture lands in the 140 square
    };
    // The expected rectangles come from fitting each picture into 140 and centring it. For
    // example, 400 by 100 scales to 140 by 35, and (140 - 35) / 2 = 52.5 puts it at y 52. 280 by
    // 140 becomes 140 by 70 at y 35, and the square fills the whole icon.
    const Case cases[] = {
        {"wide.png", {400, 100}, QImage::Format_RGB32, {0, 52, 140, 35}},
        {"tall.jpg", {100, 400}, QImage::Format_RGB888, {52, 0, 35, 140}},
        {"indexed.png", {300, 300}, QImage::Format_Indexed8, {0, 0, 140, 140}},
        {"mono.png", {280, 140}, QImage::Format_Mono, {0, 35, 140, 70}},
        {"alpha.png", {140, 70}, QImage::Format_ARGB32, {0, 35, 140, 70}},
        {"broken.jpg", {}, QImage::Format_Invalid, {}},
    };
    auto s = strip();
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        // An invalid size marks the broken case. Its file holds text in place of an image, so the
        // icon must be white everywhere.
        if (c.size.isValid()) {
            ASSERT_TRUE(bluePicture(c.size, c.format).save(path)) << c.name;
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
        }
        // Rows are added in case order, so row n is checked against cases[n] below.
        s->addItem(path);
    }
    ASSERT_EQ(s->count(), 6);
    for (int row = 0; row < s->count(); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.name);
        const QImage image = icon(*s, row);
        ASSERT_EQ(image.size(), QSize(140, 140));
        // The inner rectangle shrinks the picture by 2 px per side, and the outer check grows it
        // by 2 px. The 4 px band between them is left unchecked, where scaling blends blue into
        // white.
        const QRect inner = c.picture.adjusted(2, 2, -2, -2);  // away from smoothed edges
        // Every third pixel in each direction is sampled, which keeps the check at about 47 by 47
        // points per icon.
        for (int y = 0; y < 140; y += 3) {
            for (int x = 0; x < 140; x += 3) {
                const QColor pixel = image.pixelColor(x, y);
                // Inside, blue only has to be within a tolerance (red under 60, blue over 190) to
                // allow for JPEG and smoothing. Outside, the pixel must be exactly white.
                if (!c.picture.isEmpty() && inner.contains(x, y)) {
                    ASSERT_LT(pixel.red(), 60) << x << "," << y;
                    ASSERT_GT(pixel.blue(), 190) << x << "," << y;
                } else if (c.picture.isEmpty() || !c.picture.adjusted(-2, -2, 2, 2).contains(x, y)) {
                    ASSERT_EQ(image.pixel(x, y), kWhite) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(ThumbnailIcon, MenuOperationsActOnFilesPathsAndSignals)
{
    struct Case {
        const char* name;
        int current;  // -1: none
        std::function<void(QThumbnail&)> run;
        QStringList left;    // names of the entries afterwards
        QList<int> emitted;  // rowChanged
        int currentAfter;
    };
    // Each case names the entries left and what rowChanged carries. For example, deleting row 2 of
    // a, b, c emits 1 and leaves row 1 current, and clearing emits -1. Moving the last entry down
    // changes nothing and emits nothing.
    const Case cases[] = {
        {"delete the first", 0, [](QThumbnail& s) { s.menu_delete_triggered(); }, {"b", "c"}, {0}, 0},
        {"delete the middle", 1, [](QThumbnail& s) { s.menu_delete_triggered(); }, {"a", "c"}, {0}, 0},
        {"delete the last", 2, [](QThumbnail& s) { s.menu_delete_triggered(); }, {"a", "b"}, {1}, 1},
        {"delete with none chosen", -1, [](QThumbnail& s) { s.menu_delete_triggered(); }, {"a", "b", "c"}, {}, -1},
        {"clear", 1, [](QThumbnail& s) { s.menu_clear_triggered(); }, {}, {-1}, -1},
        {"move up", 2, [](QThumbnail& s) { s.menu_moveup_triggered(); }, {"a", "c", "b"}, {}, 1},
        {"move down the last", 2, [](QThumbnail& s) { s.menu_movedown_triggered(); }, {"a", "b", "c"}, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own temporary folder and strip, so no case sees the files or entries
        // of another.
        QTemporaryDir files;
        auto s = strip();
        for (const char* n : {"a", "b", "c"}) {
            const QString path = files.filePath(QString::fromLatin1(n) + QStringLiteral(".png"));
            ASSERT_TRUE(bluePicture({20, 20}, QImage::Format_RGB32).save(path));
            s->addItem(path);
        }
        if (c.current >= 0)
            s->setCurrentItem(c.current);
        // The spy is attached after setCurrentItem, so only signals from the menu operation itself
        // are counted.
        QSignalSpy rows(s.get(), &QThumbnail::rowChanged);
        c.run(*s);

        QStringList names;
        for (const QString& p : s->paths())
            names << QFileInfo(p).baseName();
        EXPECT_EQ(names, c.left);
        EXPECT_EQ(s->listWidget()->count(), c.left.size());
        // A file must exist exactly when its entry remains. Deleting or clearing entries removes
        // the files on disk too.
        for (const char* n : {"a", "b", "c"})
            EXPECT_EQ(QFileInfo::exists(files.filePath(QString::fromLatin1(n) + QStringLiteral(".png"))),
                      c.left.contains(QString::fromLatin1(n)))
                << n;
        QList<int> emitted;
        for (const auto& args : rows)
            emitted << args.at(0).toInt();
        EXPECT_EQ(emitted, c.emitted);
        EXPECT_EQ(s->listWidget()->currentRow(), c.currentAfter);
    }
}

TEST(ThumbnailCacheTest, UnchangedFilesAreKnownAndChangedOnesReadAgain)
{
    QTemporaryDir files;
    QStringList paths;
    // The twelve pictures have different widths (40 to 51 px), so no two files are alike. The
    // missing path makes a thirteenth request.
    for (int i = 0; i < 12; ++i) {
        paths << files.filePath(QStringLiteral("%1.png").arg(i));
        ASSERT_TRUE(bluePicture({40 + i, 30}, QImage::Format_RGB32).save(paths.last()));
    }
    paths << files.filePath(QStringLiteral("missing.jpg"));

    ThumbnailCache cache;
    QMap<QString, QImage> made;
    QObject::connect(&cache, &ThumbnailCache::ready, [&](const QString& path, int side, const QImage& picture) {
        EXPECT_EQ(side, 140);
        made.insert(path, picture);
    });
    cache.request(paths, 140);
    // All 13 paths report ready, the missing one included. Its image is white, yet it is not kept,
    // so size() is 12.
    ASSERT_TRUE(waitFor([&] { return made.size() == 13 && cache.pending() == 0; }));
    EXPECT_EQ(made[paths[12]].pixel(70, 70), kWhite);
    EXPECT_EQ(made[paths[3]].pixel(70, 70), qRgb(0, 0, 255));
    EXPECT_EQ(cache.size(), 12) << "a missing file is not kept";
    // An equal cacheKey shows that known() returns the very image delivered by ready, not a new
    // one made again. A request at side 100 is not answered from the 140 entry.
    EXPECT_EQ(cache.known(paths[4], 140).cacheKey(), made[paths[4]].cacheKey());
    EXPECT_TRUE(cache.known(paths[4], 100).isNull()) << "made at another size";
    EXPECT_TRUE(cache.known(paths[12], 140).isNull());

    // Page 3 becomes a red one; the others stay as they were.
    QImage red(300, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    // Overwriting page 3 with a red 300 by 200 picture makes the cache forget it, while page 5 is
    // still known. Requesting it again makes a red thumbnail.
    ASSERT_TRUE(red.save(paths[3]));
    EXPECT_TRUE(cache.known(paths[3], 140).isNull());
    EXPECT_FALSE(cache.known(paths[5], 140).isNull());
    made.clear();
    cache.request({paths[3]}, 140);
    ASSERT_TRUE(waitFor([&] { return made.size() == 1 && cache.pending() == 0; }));
    EXPECT_EQ(made[paths[3]].pixel(70, 70), qRgb(255, 0, 0));
    EXPECT_EQ(cache.known(paths[3], 140).pixel(70, 70), qRgb(255, 0, 0));

    // retain keeps only the paths it is given, so two of the twelve remain.
    cache.retain(paths.mid(0, 2));
    EXPECT_EQ(cache.size(), 2);
}

// Queued jobs wait in the order asked for, the prioritized ones first, none
// twice; cancelled ones are never read.
TEST(ThumbnailCacheTest, QueueOrderPrioritiesAndCancel)
{
    const int workers = ThumbnailCache::workerCount();
    QTemporaryDir files;
    QStringList paths;
    for (int i = 0; i < workers + 10; ++i) {
        paths << files.filePath(QStringLiteral("%1.png").arg(i));
        ASSERT_TRUE(bluePicture({20, 20}, QImage::Format_RGB32).save(paths.last()));
    }
    // The first `workers` paths are taken at once by the workers and stop in the hook. The rest,
    // from index `workers` on, wait in the queue.
    const QStringList waiting = paths.mid(workers);
    ThumbnailCache cache;
    int delivered = 0;
    QObject::connect(&cache, &ThumbnailCache::ready, [&] { ++delivered; });
    {
        HeldReads reads(&ThumbnailCache::setBeforeRead);
        cache.request(paths.mid(0, workers + 5), 32);
        // The second request adds only the 5 paths that are not yet queued or taken. The queue is
        // exactly `waiting`, in order, and pending() counts the taken reads too, workers + 10 in
        // all.
        cache.request(paths, 32);  // the first ones are queued or taken already
        ASSERT_TRUE(reads.waitHeld(workers));
        const QStringList taken = reads.paths();
        EXPECT_EQ(QSet<QString>(taken.begin(), taken.end()), QSet<QString>(paths.begin(), paths.begin() + workers));
        EXPECT_EQ(cache.queued().join(' '), waiting.join(' '));
        EXPECT_EQ(cache.pending(), paths.size());

        // The prioritized paths that are still queued move to the front in the order given, and
        // paths[0] is skipped because it is already being read. With 4 workers, the queue becomes
        // paths 11, 7, 4, 5, 6, 8, 9, 10, 12, 13.
        cache.prioritize({waiting[7], paths[0], waiting[3]});  // paths[0] is under way
        QStringList reordered = waiting;
        reordered.removeOne(waiting[7]);
        reordered.removeOne(waiting[3]);
        EXPECT_EQ(cache.queued().join(' '), (QStringList({waiting[7], waiting[3]}) + reordered).join(' '));
        reads.release();
        ASSERT_TRUE(waitFor([&] { return delivered == paths.size(); }));
        EXPECT_EQ(reads.paths().size(), paths.size());
    }
    {
        HeldReads reads(&ThumbnailCache::setBeforeRead);
        // Side 16 differs from the 32 of the first round, so every path is read again. After
        // cancel() the queue is empty, and only the reads already held still count as pending and
        // are read.
        cache.request(paths, 16);
        ASSERT_TRUE(reads.waitHeld(workers));
        cache.cancel();
        EXPECT_TRUE(cache.queued().isEmpty());
        EXPECT_EQ(cache.pending(), workers) << "the reads under way";
        reads.release();
        ASSERT_TRUE(waitFor([&] { return cache.pending() == 0; }));
        EXPECT_EQ(reads.paths().size(), workers);
    }
}
