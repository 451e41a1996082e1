// Speed of the capture window's library strip, of opening a 100 MP photo in
// it, and of paging in the question viewer, each against the work it cannot
// avoid, measured side by side in one run. A 10 ms timer measures the
// longest time the window went without processing events (its pause).
//
//  1. strip: a library of 200 photographed pages of 4000 x 3000 pixels (JPEG)
//     shown in the capture window's strip (loadList: every entry at once, the
//     thumbnails made on workers and filled in as they come): the time until
//     the thumbnails in view are shown, until all are, and the longest pause
//     meanwhile; against decoding the same 200 files at full size, and
//     against the same 200 thumbnails made from bare scaled decodes
//     (QImageReader) on as many worker threads, behind a progress dialog.
//     Then one page added to the 200 as an import adds it: the time until
//     its thumbnail shows, the pages read and the longest pause.
//  2. photo: one photo of 10000 x 10000 pixels imported with 导入图片 into an
//     empty library and opened in the cutter, then opened again by a click
//     on the strip after another page: the time until the cutter shows it,
//     and the longest pause from the click until 2 s after it shows.
//  3. viewer: 下一题 from the click until the window has painted the next
//     question (two 1024 x 1400 pictures read through the door, its answer and
//     its attributes), against decoding the question's two JPEG files alone,
//     bare and through the door; 下一题 with bare decodes is 下一题 less the
//     door's reads plus the bare ones, press by press.
//
// Prints medians and ratios. `bench_capture_window [strip] [photo] [viewer]`
// runs the parts named, all without arguments.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QListWidget>
#include <QPainter>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUuid>

#include <atomic>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/Startup.h"
#include "capture/common/WorkAhead.h"
#include "capture/cutter/imageCut.h"
#include "capture/sources/FileProgress.h"
#include "capture/viewer/QViewItem.h"
#include "capture/window/QImportTopic.h"
#include "capture/window/ThumbnailCache.h"
#include "core/AppContext.h"
#include "core/QuestionFolder.h"
#include "core/Settings.h"
#include "core/Sqlite.h"
#include "platform/PictureFile.h"
#include "support/EncodedPicture.h"
#include "transfer/QThumbnail.h"
#include "ui/ModalRecorder.h"

namespace {

constexpr int kPages = 200;
constexpr int kStripRounds = 6;
constexpr int kQuestions = 24;
constexpr int kViewerRounds = 3;

// A photographed page: paper with a soft shade, lines of text, a figure and
// sensor-like noise (what makes JPEG work hard).
QImage pagePicture(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB888);
    QPainter painter(&image);
    QLinearGradient paper(0, 0, width, height);
    paper.setColorAt(0, QColor(244, 240, 228));
    paper.setColorAt(1, QColor(214, 208, 196));
    painter.fillRect(image.rect(), paper);
    painter.setPen(QColor(30, 30, 40));
    QFont font = painter.font();
    font.setPixelSize(std::max(12, height / 45));
    painter.setFont(font);
    const int step = font.pixelSize() * 7 / 4;
    for (int y = step; y < height - step; y += step)
        painter.drawText(
            width / 25, y,
            QStringLiteral("%1. 已知 3x + %2 = 20，求 x 的值并检验。 Solve and check.").arg(y / step).arg(seed));
    painter.setPen(QPen(QColor(200, 30, 30), std::max(2, width / 300)));
    painter.drawEllipse(QPoint(width * 3 / 4, height / 3), width / 8, height / 10);
    painter.end();
    bench::addPaperNoise(image, 2024u + static_cast<quint32>(seed));
    return image;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// ---- 1. the library strip ---------------------------------------------------

QStringList makeLibrary()
{
    // Four different pages, each stored 50 times: the decoder's work is the
    // same for every file.
    std::vector<QByteArray> pages;
    for (int i = 0; i < 4; ++i)
        pages.push_back(testpages::encoded(pagePicture(4000, 3000, i), "JPEG", 90));
    QStringList files;
    for (int n = 1; n <= kPages; ++n) {
        const QString path = QStringLiteral("documents/%1.jpg").arg(n);
        writeFile(path, pages[static_cast<size_t>(n % 4)]);
        files << path;
    }
    std::printf("library: %d pages of 4000 x 3000, %lld KB each\n", kPages,
                static_cast<long long>(pages[0].size() / 1024));
    return files;
}

double decodeAll(const QStringList& files)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString& path : files) {
        const QImage image(path);
        if (image.width() != 4000) {
            std::fprintf(stderr, "cannot decode %s\n", qPrintable(path));
            std::exit(1);
        }
    }
    return timer.nsecsElapsed() / 1e6;
}

// Runs `fill` with a 10 ms timer going: its time, and in `longestGap` the
// longest time between two passes of the event loop meanwhile.
double timeFill(const std::function<void()>& fill, double& longestGap)
{
    QElapsedTimer sinceTick;
    sinceTick.start();
    double gap = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        gap = std::max(gap, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    tick.start();
    QElapsedTimer timer;
    timer.start();
    fill();
    const double ms = timer.nsecsElapsed() / 1e6;
    gap = std::max(gap, sinceTick.nsecsElapsed() / 1e6);
    longestGap = gap;
    return ms;
}

void checkStrip(QImportTopic& window, const QStringList& files)
{
    if (window.libraryStrip()->count() != files.size()) {
        std::fprintf(stderr, "the strip holds %d entries\n", window.libraryStrip()->count());
        std::exit(1);
    }
}

// Counts the time between the ticks of a 10 ms timer: the longest time the
// window's event loop went without running, from start() on.
class PauseMeter {
public:
    PauseMeter()
    {
        tick_.setInterval(10);
        QObject::connect(&tick_, &QTimer::timeout, [this] { note(); });
    }
    void start()
    {
        longest_ = 0;
        endedAt_ = 0;
        clock_.start();
        since_.start();
        tick_.start();
    }
    double longest()
    {
        note();
        return longest_;
    }
    // When the longest pause ended, since start().
    double endedAt() const { return endedAt_; }

private:
    void note()
    {
        const double gap = since_.nsecsElapsed() / 1e6;
        if (gap > longest_) {
            longest_ = gap;
            endedAt_ = clock_.nsecsElapsed() / 1e6;
        }
        since_.restart();
    }
    QTimer tick_;
    QElapsedTimer clock_;
    QElapsedTimer since_;
    double longest_ = 0;
    double endedAt_ = 0;
};

// Runs the event loop until `done` holds (at most a minute): the time since
// `clock` started.
double runUntil(const std::function<bool()>& done, const QElapsedTimer& clock)
{
    while (!done() && clock.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!done()) {
        std::fprintf(stderr, "no end within a minute\n");
        std::exit(1);
    }
    return clock.nsecsElapsed() / 1e6;
}

void settle(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    runUntil(done, clock);
}

void runFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The thumbnails that arrived for the window's strip since the start.
struct Arrivals {
    explicit Arrivals(QImportTopic& window)
    {
        connection = QObject::connect(&window.thumbnailCache(), &ThumbnailCache::ready,
                                      [this](const QString& path) { paths.insert(path); });
    }
    ~Arrivals() { QObject::disconnect(connection); }
    bool cover(const QStringList& wanted) const
    {
        return std::all_of(wanted.begin(), wanted.end(), [this](const QString& p) { return paths.contains(p); });
    }
    QSet<QString> paths;
    QMetaObject::Connection connection;
};

// The paths of the strip's entries in view.
QStringList entriesInView(QImportTopic& window)
{
    QListWidget* list = window.libraryStrip()->listWidget();
    QStringList visible;
    for (int row = 0; row < list->count(); ++row)
        if (list->visualItemRect(list->item(row)).intersects(list->viewport()->rect()))
            visible << window.libraryStrip()->getPath(row);
    return visible;
}

struct StripFill {
    double firstMs = 0;  // the thumbnails in view shown
    double allMs = 0;    // every thumbnail shown
    double pauseMs = 0;  // the longest pause meanwhile
    int inView = 0;
};

// The strip filled from the library, nothing selected (the time is the
// strip's alone, not the cutter's load of a page).
StripFill fillStrip(QImportTopic& window, const QStringList& files)
{
    StripFill fill;
    Arrivals arrived(window);
    PauseMeter pauses;
    pauses.start();
    QElapsedTimer clock;
    clock.start();
    window.loadList(files, files.size());
    const QStringList visible = entriesInView(window);
    fill.inView = visible.size();
    fill.firstMs = runUntil([&] { return arrived.cover(visible); }, clock);
    fill.allMs = runUntil([&] { return window.thumbnailCache().pending() == 0; }, clock);
    fill.pauseMs = pauses.longest();
    checkStrip(window, files);
    return fill;
}

// One page added after `files` as an import adds it (the strip's list with
// the new page, made current): the time until its thumbnail shows, the
// pages read and the longest pause meanwhile.
double addOnePage(QImportTopic& window, QStringList& files, const QByteArray& bytes, int& reads, double& pause)
{
    const QString path = QStringLiteral("documents/%1.jpg").arg(files.size() + 1);
    writeFile(path, bytes);
    files << path;
    std::atomic<int> counted{0};
    ThumbnailCache::setBeforeRead([&counted](const QString&) { ++counted; });
    Arrivals arrived(window);
    PauseMeter pauses;
    pauses.start();
    QElapsedTimer clock;
    clock.start();
    window.loadList(files, files.size() - 1);
    const double ms = runUntil([&] { return arrived.cover({path}); }, clock);
    runUntil([&] { return window.thumbnailCache().pending() == 0 && !window.cutter()->isLoading(); }, clock);
    pause = pauses.longest();
    ThumbnailCache::setBeforeRead(nullptr);
    reads = counted.load();
    checkStrip(window, files);
    return ms;
}

// A thumbnail as a bare decode makes it: QImageReader at the fitted size
// (libjpeg's own reduction, then smooth scaling), centred on white.
QImage bareThumbnail(const QString& path, int side)
{
    QImage canvas(side, side, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QImageReader reader(path);
    const QSize source = reader.size();
    if (!source.isValid() || source.isEmpty())
        return canvas;
    reader.setScaledSize(source.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    const QImage picture = reader.read();
    QPainter painter(&canvas);
    painter.drawImage((side - picture.width()) / 2, (side - picture.height()) / 2, picture);
    return canvas;
}

// The same strip filled as loadList fills it (its progress dialog, its
// worker threads ahead of the list), from bare decodes.
double fillStripBare(QImportTopic& window, const QStringList& files, double& longestGap)
{
    QThumbnail* strip = window.libraryStrip();
    const double ms = timeFill(
        [&] {
            auto progress = makeFileProgress(QStringLiteral("加载列表"), files.size());
            strip->clear();
            const int side = strip->thumbnailSide();
            WorkAhead<QImage> decoding(static_cast<size_t>(files.size()),
                                       [&](size_t i) { return bareThumbnail(files.at(static_cast<int>(i)), side); });
            decoding.start(ThumbnailCache::workerCount());
            for (int i = 0; i < files.size(); ++i) {
                strip->addItem(files.at(i), decoding.take(static_cast<size_t>(i)));
                progress->setValue(i + 1);
            }
        },
        longestGap);
    checkStrip(window, files);
    return ms;
}

// A capture window shown on an empty library, as an import finds it.
std::unique_ptr<QImportTopic> openOnEmptyLibrary()
{
    const QString hidden = QStringLiteral("documents-hidden");
    QDir().rename(QStringLiteral("documents"), hidden);
    QDir().mkpath(QStringLiteral("documents"));
    auto window = std::make_unique<QImportTopic>();
    window->resize(1400, 900);
    window->show();
    QApplication::processEvents();
    QDir(QStringLiteral("documents")).removeRecursively();
    QDir().rename(hidden, QStringLiteral("documents"));
    return window;
}

void benchStrip()
{
    QStringList files = makeLibrary();
    const QByteArray extraPage = testpages::encoded(pagePicture(4000, 3000, 7), "JPEG", 90);
    std::vector<double> decode, first, all, pauses, bare, bareGaps, add, addPauses;
    int inView = 0, addReads = 0;
    for (int round = 0; round < kStripRounds; ++round) {
        decode.push_back(decodeAll(files));
        // The strip and the bare one in turn first.
        for (int pass = 0; pass < 2; ++pass) {
            std::unique_ptr<QImportTopic> window = openOnEmptyLibrary();
            if ((pass + round) % 2 == 0) {
                const StripFill fill = fillStrip(*window, files);
                first.push_back(fill.firstMs);
                all.push_back(fill.allMs);
                pauses.push_back(fill.pauseMs);
                inView = fill.inView;
                double pause = 0;
                add.push_back(addOnePage(*window, files, extraPage, addReads, pause));
                addPauses.push_back(pause);
                QFile::remove(files.takeLast());
            } else {
                double gap = 0;
                bare.push_back(fillStripBare(*window, files, gap));
                bareGaps.push_back(gap);
            }
        }
    }
    const double d = bench::median(decode), a = bench::median(all), b = bench::median(bare);
    std::printf("\nstrip (%d rounds, medians, ms; %d cores)\n", kStripRounds, QThread::idealThreadCount());
    std::printf("decode the 200 pages at full size:          %9.1f\n", d);
    std::printf("open: the %d thumbnails in view shown:       %9.1f\n", inView, bench::median(first));
    std::printf("open: all 200 thumbnails shown:             %9.1f   ratio %.3f (target <= 0.25)\n", a, a / d);
    std::printf("  the same from bare decodes (blocking):    %9.1f   strip / bare %.2f\n", b, a / b);
    std::printf("longest pause while filling:                %9.1f   (largest of the rounds %.1f)\n",
                bench::median(pauses), *std::max_element(pauses.begin(), pauses.end()));
    std::printf("  the same from bare decodes (blocking):    %9.1f   (largest of the rounds %.1f)\n",
                bench::median(bareGaps), *std::max_element(bareGaps.begin(), bareGaps.end()));
    std::printf("add one page to 200: its thumbnail shown:   %9.1f   pages read %d, longest pause %.1f\n",
                bench::median(add), addReads, bench::median(addPauses));
}

// ---- 2. a 100 MP photo -------------------------------------------------------

struct PhotoOpen {
    double shownMs = 0;   // until the cutter shows the photo
    double pauseMs = 0;   // the longest pause until 2 s after that
    double pauseEnd = 0;  // when it ended
};

// Runs `act` (a click) with the pause meter going, until the cutter shows
// `path` and the strip has its thumbnails, then 2 s more.
PhotoOpen openPhoto(QImportTopic& window, const QString& path, const std::function<void()>& act)
{
    PhotoOpen open;
    PauseMeter pauses;
    pauses.start();
    QElapsedTimer clock;
    clock.start();
    act();
    imageCut* cutter = window.cutter();
    open.shownMs = runUntil(
        [&] {
            return cutter->filePath() == path && !cutter->isLoading() && !cutter->displayImage().isNull() &&
                   window.thumbnailCache().pending() == 0;
        },
        clock);
    runFor(2000);
    open.pauseMs = pauses.longest();
    open.pauseEnd = pauses.endedAt();
    return open;
}

void benchPhoto(ModalRecorder& modals)
{
    const QString folder = QStringLiteral("picked");
    QDir().mkpath(folder);
    const QString photo = QFileInfo(folder + QStringLiteral("/photo.jpg")).absoluteFilePath();
    const QString small = QFileInfo(folder + QStringLiteral("/small.jpg")).absoluteFilePath();
    {
        const QImage picture = pagePicture(10000, 10000, 99);
        writeFile(photo, testpages::encoded(picture, "JPEG", 90));
    }
    writeFile(small, testpages::encoded(pagePicture(1600, 1200, 98), "JPEG", 90));
    std::printf("\nphoto: 10000 x 10000, %lld KB\n", static_cast<long long>(QFileInfo(photo).size() / 1024));

    std::vector<double> importShown, importPause, clickShown, clickPause;
    for (int round = 0; round < 3; ++round) {
        QDir(QStringLiteral("documents")).removeRecursively();
        QDir().mkpath(QStringLiteral("documents"));
        setIniValue(QStringLiteral("import_index"), 1);
        std::unique_ptr<QImportTopic> window = openOnEmptyLibrary();
        modals.setPaths({small});
        window->sourceButton("tool_importImage")->click();
        settle([&] { return !window->cutter()->isLoading() && window->thumbnailCache().pending() == 0; });
        modals.setPaths({photo});
        const QString page = QStringLiteral("documents/2.jpg");
        const PhotoOpen imported = openPhoto(*window, page, [&] { window->sourceButton("tool_importImage")->click(); });
        importShown.push_back(imported.shownMs);
        importPause.push_back(imported.pauseMs);
        std::printf("  import: shown at %.1f, longest pause %.1f ending at %.1f\n", imported.shownMs, imported.pauseMs,
                    imported.pauseEnd);

        window->libraryStrip()->setCurrentItem(0);
        settle([&] { return !window->cutter()->isLoading(); });
        const PhotoOpen clicked = openPhoto(*window, page, [&] { window->libraryStrip()->setCurrentItem(1); });
        clickShown.push_back(clicked.shownMs);
        clickPause.push_back(clicked.pauseMs);
        std::printf("  click: shown at %.1f, longest pause %.1f ending at %.1f\n", clicked.shownMs, clicked.pauseMs,
                    clicked.pauseEnd);
    }
    std::printf("photo (3 rounds, medians, ms; largest of the rounds in brackets)\n");
    std::printf(
        "导入图片 until the cutter shows it:          %9.1f   longest pause to 2 s after %.1f (%.1f; target <= 500)\n",
        bench::median(importShown), bench::median(importPause),
        *std::max_element(importPause.begin(), importPause.end()));
    std::printf(
        "click on the strip until shown:             %9.1f   longest pause to 2 s after %.1f (%.1f; target <= 500)\n",
        bench::median(clickShown), bench::median(clickPause), *std::max_element(clickPause.begin(), clickPause.end()));
}

// ---- 3. paging in the viewer ------------------------------------------------

std::vector<_detail_t> storeQuestions()
{
    const AppContext* ctx = AppContext::instance();
    std::vector<QByteArray> pictures;
    for (int i = 0; i < 6; ++i)
        pictures.push_back(testpages::encoded(pagePicture(1024, 1400, 10 + i), "JPEG", 90));
    std::vector<_detail_t> details;
    for (int n = 0; n < kQuestions; ++n) {
        _detail_t d;
        d.user_id = ctx->user.id;
        d.grade = ctx->grade.id;
        d.term = ctx->term.id;
        d.subject = ctx->subject.id;
        d.classification = ctx->classifications.front().id;
        d.cause = ctx->causes.front().id;
        d.questiontype = ctx->questiontypes.front().id;
        d.point = "一元一次方程";
        d.source = "期中考试";
        d.detail_path = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        QDir().mkpath(questionfolder::folder(ctx->user_folder, d.detail_path).value());
        writeFile(questionfolder::file(d.user_id, d.detail_path, questionfolder::kQuestion).value(),
                  pictures[static_cast<size_t>(n % 6)]);
        writeFile(questionfolder::file(d.user_id, d.detail_path, questionfolder::kWrongAnswer).value(),
                  pictures[static_cast<size_t>((n + 3) % 6)]);
        const QString html = QStringLiteral(
            "<html><head><meta charset=\"utf-8\"></head><body><p>解：移项得 3x = 15，所以 x = 5。</p>"
            "<p>分析：注意移项要变号。</p></body></html>");
        writeFile(questionfolder::file(d.user_id, d.detail_path, questionfolder::kAnswer).value(), html.toUtf8());
        std::string err;
        Singleton<sqlite>::instance()->addDetail(d, err);
        Singleton<sqlite>::instance()->getLastInsertId(d.id, err);
        details.push_back(d);
    }
    std::printf("\nviewer: %d questions, pictures 1024 x 1400, %lld KB each\n", kQuestions,
                static_cast<long long>(pictures[0].size() / 1024));
    return details;
}

// The question's two pictures decoded by `read`, in ms.
double decodeQuestion(const _detail_t& d, const std::function<QImage(const QString&)>& read)
{
    QElapsedTimer timer;
    timer.start();
    const QImage a = read(questionfolder::file(d.user_id, d.detail_path, questionfolder::kQuestion).value());
    const QImage b = read(questionfolder::file(d.user_id, d.detail_path, questionfolder::kWrongAnswer).value());
    if (a.isNull() || b.isNull())
        std::exit(1);
    return timer.nsecsElapsed() / 1e6;
}

void benchViewer()
{
    std::vector<_detail_t> details = storeQuestions();
    QViewItem viewer(details, 0, nullptr);
    viewer.resize(1400, 1000);
    viewer.show();
    QApplication::processEvents();

    std::vector<double> next, decode, door, nextBare;
    const auto bare = [](const QString& path) { return QImage(path); };
    const auto throughDoor = [](const QString& path) { return platform::readPicture(path); };
    for (int round = 0; round < kViewerRounds; ++round) {
        // From the first question to the last, 下一题 after 下一题.
        viewer.buttonClicked(0);
        while (viewer.index() > 0)
            viewer.buttonClicked(0);
        QApplication::processEvents();
        for (int i = 1; i < kQuestions; ++i) {
            QElapsedTimer timer;
            timer.start();
            viewer.nextButton()->click();
            viewer.repaint();  // painted now, not at the next pass of the loop
            next.push_back(timer.nsecsElapsed() / 1e6);
            decode.push_back(decodeQuestion(details[static_cast<size_t>(i)], bare));
            door.push_back(decodeQuestion(details[static_cast<size_t>(i)], throughDoor));
            nextBare.push_back(next.back() - door.back() + decode.back());
            QApplication::processEvents();
        }
    }
    const double n = bench::median(next), d = bench::median(decode), o = bench::median(door);
    const double nb = bench::median(nextBare);
    std::printf("viewer (%zu presses, medians, ms)\n", next.size());
    std::printf("decode the question's two JPEGs alone:      %9.1f   through the door %.1f (door / bare %.2f)\n", d, o,
                o / d);
    std::printf(
        "下一题 until painted:                        %9.1f   ratio %.2f, 90th percentile %.1f (target <= 50)\n", n,
        n / d, bench::quantile(next, 0.9));
    std::printf("下一题 with bare decodes instead:            %9.1f   door / bare %.2f\n", nb, n / nb);
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir appData(QDir::tempPath() + QStringLiteral("/lorvane-bench-XXXXXX"));
    bench::useOffscreenAndPrivateData(appData);
    QApplication app(argc, argv);
    createDataFolders();
    bench::loginBuiltInUser();
    ModalRecorder modals;  // nothing blocks; a box would show up as recorded

    // The parts named on the command line (strip, photo, viewer); all without.
    const QStringList parts = app.arguments().mid(1);
    const auto wanted = [&parts](const char* part) { return parts.isEmpty() || parts.contains(QLatin1String(part)); };
    if (wanted("strip"))
        benchStrip();
    if (wanted("photo"))
        benchPhoto(modals);
    if (wanted("viewer"))
        benchViewer();
    if (modals.count() != 0) {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(modals.last().text));
        return 1;
    }
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
