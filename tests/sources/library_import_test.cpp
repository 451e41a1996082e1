// Copying chosen files into the library folder under the running number, and
// listing the library in page order.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>

#include "capture/sources/LeftWork.h"
#include "capture/sources/LibraryImport.h"
#include "capture/sources/PieceCopy.h"
#include "core/Settings.h"
#include "sources/FifoWatchdog.h"
#include "sources/HeldCheck.h"
#include "sources/UnnamedFiles.h"
#include "support/ChildRun.h"
#include "support/HostilePictures.h"
#include "support/TestEnv.h"

namespace {

class LibraryImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        data_ = testenv::prepareDataFolder();
        QDir(QStringLiteral("documents")).removeRecursively();
        QDir().mkpath(QStringLiteral("documents"));
        QDir(QStringLiteral("sources")).removeRecursively();
        QDir().mkpath(QStringLiteral("sources"));
        QFile::remove(QStringLiteral("Lorvane.ini"));
    }

    // A small picture of colour `color` at sources/<name>.
    QString source(const QString& name, Qt::GlobalColor color)
    {
        QImage image(16, 12, QImage::Format_RGB888);
        image.fill(color);
        const QString path = data_ + QStringLiteral("/sources/") + name;
        const QByteArray format = QFileInfo(name).suffix().toUpper() == QLatin1String("PNG") ? "PNG" : "JPG";
        EXPECT_TRUE(image.save(path, format.constData()));
        return path;
    }

    static QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    QString data_;
};

}  // namespace

TEST_F(LibraryImport, RunningNumberAndSuffixes)
{
    setIniValue(QStringLiteral("import_index"), 7);
    const QString photo = source(QStringLiteral("photo.JPG"), Qt::red);
    const QString scan = source(QStringLiteral("scan.png"), Qt::blue);

    const QStringList copied = libraryimport::copyIntoLibrary({photo, scan});
    EXPECT_EQ(copied, (QStringList{"documents/7.JPG", "documents/8.png"}));
    EXPECT_EQ(bytesOf(QStringLiteral("documents/7.JPG")), bytesOf(photo));
    EXPECT_EQ(bytesOf(QStringLiteral("documents/8.png")), bytesOf(scan));
    EXPECT_EQ(getIniValue<int>(QStringLiteral("import_index"), 0), 9);

    QStringList listed;
    ASSERT_TRUE(libraryimport::listImages(QStringLiteral("documents"), listed));
    EXPECT_EQ(listed, copied);
}

TEST_F(LibraryImport, FirstImportWithoutSetting)
{
    const QStringList copied = libraryimport::copyIntoLibrary({source(QStringLiteral("a.bmp"), Qt::green)});
    EXPECT_EQ(copied, QStringList{"documents/1.bmp"});
    EXPECT_EQ(getIniValue<int>(QStringLiteral("import_index"), 0), 2);
}

TEST_F(LibraryImport, TakenNumberMovesToTheNextFreeOne)
{
    // Pages 7 and 8 are there already (under other suffixes); the running
    // number was lost (settings file replaced).
    QFile::copy(source(QStringLiteral("old7.png"), Qt::black), QStringLiteral("documents/7.png"));
    QFile::copy(source(QStringLiteral("old8.jpg"), Qt::black), QStringLiteral("documents/8.jpg"));
    setIniValue(QStringLiteral("import_index"), 7);
    const QString fresh = source(QStringLiteral("fresh.jpg"), Qt::yellow);

    const QStringList copied = libraryimport::copyIntoLibrary({fresh});
    ASSERT_EQ(copied, QStringList{"documents/9.jpg"});
    EXPECT_EQ(bytesOf(QStringLiteral("documents/9.jpg")), bytesOf(fresh));
    EXPECT_NE(bytesOf(QStringLiteral("documents/8.jpg")), bytesOf(fresh));
    EXPECT_EQ(getIniValue<int>(QStringLiteral("import_index"), 0), 10);
}

TEST_F(LibraryImport, UnreadableFileConsumesItsNumber)
{
    setIniValue(QStringLiteral("import_index"), 3);
    const QStringList copied = libraryimport::copyIntoLibrary(
        {data_ + QStringLiteral("/sources/missing.png"), source(QStringLiteral("b.png"), Qt::cyan)});
    EXPECT_EQ(copied, QStringList{"documents/4.png"});
    EXPECT_FALSE(QFile::exists(QStringLiteral("documents/3.png")));
    EXPECT_EQ(getIniValue<int>(QStringLiteral("import_index"), 0), 5);
}

// Each source is held open from its check to its copy, but an import of many
// files holds only a few open at once, whatever its checks run ahead: a
// process may hold few descriptors.
TEST_F(LibraryImport, AnImportOfManyFilesHoldsFewOpen)
{
    const int count = 120;
    QStringList files;
    for (int i = 0; i < count; ++i)
        files.append(source(QStringLiteral("p%1.png").arg(i), Qt::darkGreen));
    const QString folder = data_ + QStringLiteral("/sources/");
    std::atomic<int> mostOpen{0};
    libraryimport::ImportChecks plan;
    plan.workers = 8;
    plan.check = [&](const QString&) {
        // The sources open now: descriptors of this process leading there.
        int open = 0;
        for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
            open += fd.symLinkTarget().startsWith(folder) ? 1 : 0;
        int most = mostOpen.load();
        while (open > most && !mostOpen.compare_exchange_weak(most, open)) {
        }
        return QString();
    };
    const QStringList copied = libraryimport::copyIntoLibrary(files, libraryimport::libraryFolder(), nullptr, plan);
    EXPECT_EQ(copied.size(), count);
    EXPECT_GT(mostOpen.load(), 0);
    EXPECT_LE(mostOpen.load(), 40) << "sources held open at once";
}

TEST_F(LibraryImport, NothingChosenLeavesTheSettingAlone)
{
    setIniValue(QStringLiteral("import_index"), 4);
    EXPECT_TRUE(libraryimport::copyIntoLibrary({}).isEmpty());
    EXPECT_EQ(getIniValue<int>(QStringLiteral("import_index"), 0), 4);
}

TEST_F(LibraryImport, ListInNumericOrderAnyCase)
{
    for (const char* name : {"10.jpg", "2.png", "1.bmp", "3.JPEG", "x.png", "11.PNG", "5.txt", "4.gif"}) {
        QFile file(QStringLiteral("documents/") + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QDir().mkpath(QStringLiteral("documents/12.png"));  // a folder is no page
    QStringList listed{"stale"};
    ASSERT_TRUE(libraryimport::listImages(QStringLiteral("documents"), listed));
    EXPECT_EQ(listed, (QStringList{"documents/x.png", "documents/1.bmp", "documents/2.png", "documents/3.JPEG",
                                   "documents/10.jpg", "documents/11.PNG"}));
}

TEST_F(LibraryImport, MissingFolderIsNotListed)
{
    QStringList listed{"kept"};
    EXPECT_FALSE(libraryimport::listImages(QStringLiteral("no-such-folder"), listed));
    EXPECT_EQ(listed, QStringList{"kept"});
}

// What a pupil imports from a phone and what a hostile folder holds: a
// photo with a motion-photo video or metadata after its end enters the
// library byte for byte; a picture cut short (a JPEG with an end marker glued
// on, a BMP), and an ICO or SVG named .png, do not.
TEST_F(LibraryImport, PhonePhotosEnterAndCutOrForeignPicturesDoNot)
{
    const QByteArray photo = hostile::jpeg(320, 240);
    const QByteArray inner = hostile::png(500, 400);
    const QByteArray picture = hostile::bmp(200, 100);
    const QString damaged = QStringLiteral("不是图片或已损坏");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString reason;  // empty: imported
    };
    const Case cases[] = {
        {"motion.jpg", photo + hostile::randomTrailer(3 << 20), QString()},
        {"trailer.JPG", photo + QByteArray("\xFF\xDA metadata block", 18), QString()},
        {"video.jpg", photo + hostile::randomTrailer(9 << 20), QString()},  // copied in several pieces
        {"picture.bmp", picture, QString()},
        {"cut.jpg", hostile::jpegCutWithEnd(photo, 60), damaged},
        {"cut.bmp", hostile::cut(picture, picture.size() / 3), damaged},
        {"icon.png", hostile::icoHolding(inner), damaged},
        {"drawing.png", hostile::svgShowing(inner), damaged},
    };
    QStringList files;
    for (const Case& c : cases) {
        files.append(data_ + QStringLiteral("/sources/") + QString::fromLatin1(c.name));
        ASSERT_TRUE(hostile::write(files.last(), c.bytes));
        EXPECT_EQ(libraryimport::refusalReason(files.last()), c.reason) << c.name;
    }
    QStringList refused;
    const QStringList copied = libraryimport::copyIntoLibrary(files, libraryimport::libraryFolder(), &refused);
    EXPECT_EQ(copied, (QStringList{"documents/1.jpg", "documents/2.JPG", "documents/3.jpg", "documents/4.bmp"}));
    for (int i = 0; i < copied.size(); ++i)
        EXPECT_EQ(bytesOf(copied.at(i)), cases[i].bytes) << cases[i].name;
    EXPECT_EQ(refused, (QStringList{"cut.jpg（不是图片或已损坏）", "cut.bmp（不是图片或已损坏）",
                                    "icon.png（不是图片或已损坏）", "drawing.png（不是图片或已损坏）"}));
}

// Eight pictures of 100 megapixels imported at once, on eight workers, would
// take 3.2 GB decoded side by side; the checks share the decode budget
// instead. The import runs in a process of its own whose address space eight
// whole decodes would break.
TEST_F(LibraryImport, EightLargePicturesAtOnceStayWithinTheMemoryBudget)
{
    if (childrun::sanitized())
        GTEST_SKIP() << "address-space limits cannot be set under AddressSanitizer (its shadow memory)";
    const int count = 8;
    if (childrun::inChild()) {
        const QString folder = childrun::value(QStringLiteral("LARGE_DIR"));
        QStringList files;
        for (int i = 0; i < count; ++i)
            files.append(QStringLiteral("%1/large%2.png").arg(folder).arg(i));
        ASSERT_TRUE(childrun::limitAddressSpace(2300LL << 20));
        QStringList refused;
        // As many workers as the pictures, whatever the machine's cores: all
        // eight decodes would run side by side but for the budget.
        libraryimport::ImportChecks plan;
        plan.workers = count;
        const QStringList copied = libraryimport::copyIntoLibrary(files, libraryimport::libraryFolder(), &refused,
                                                                  plan);
        std::printf("peak resident memory %lld MiB\n", childrun::peakResidentBytes() >> 20);
        EXPECT_EQ(copied.size(), count);
        EXPECT_TRUE(refused.isEmpty()) << refused.join(QLatin1Char('\n')).toStdString();
        return;
    }
    const QString folder = data_ + QStringLiteral("/sources");
    ASSERT_TRUE(hostile::write(folder + QStringLiteral("/large0.png"), hostile::plainPng(10000, 10000)));
    for (int i = 1; i < count; ++i)
        ASSERT_TRUE(
            QFile::copy(folder + QStringLiteral("/large0.png"), QStringLiteral("%1/large%2.png").arg(folder).arg(i)));
    childrun::setValue(QStringLiteral("LARGE_DIR"), folder);
    QString output;
    EXPECT_EQ(childrun::runThisTest(&output), 0) << output.toStdString();
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("peak")))
            std::printf("import of %d pictures of 100 megapixels: %s\n", count, line.toUtf8().constData());
    }
}

// While a check runs the window paints and the progress dialog answers; 取消
// ends the import before the file whose check it waited for, without waiting
// for that check. The files before it are in the library under their
// numbers, that file and the rest take no number and are neither copied nor
// named as refused, and no check starts after the press.
TEST_F(LibraryImport, TheWindowRunsDuringASlowCheckAndCancelStopsTheRest)
{
    setIniValue(QStringLiteral("import_index"), 5);
    QStringList files;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png"})
        files.append(source(QString::fromLatin1(name), Qt::magenta));
    heldcheck::HeldCheck held(files.at(1));
    heldcheck::CancellingUser user(held, files.at(1), QStringLiteral("导入图片"), libraryimport::kImportSteps);
    libraryimport::ImportChecks plan;
    plan.check = held.check();
    plan.workers = 1;  // checks in file order: none ahead of the held one

    QStringList refused;
    const QStringList copied = libraryimport::copyIntoLibrary(files, libraryimport::libraryFolder(), &refused, plan);
    EXPECT_TRUE(held.holding()) << "取消 waited for the check it had stopped waiting for";
    held.release();
    ASSERT_TRUE(leftwork::waitForAll(std::chrono::seconds(30)));
    EXPECT_TRUE(user.painted());
    EXPECT_TRUE(user.pressed());
    EXPECT_EQ(copied, QStringList{"documents/5.png"});
    EXPECT_EQ(QDir(QStringLiteral("documents")).entryList(QDir::Files), QStringList{"5.png"});
    EXPECT_EQ(bytesOf(QStringLiteral("documents/5.png")), bytesOf(files.at(0)));
    EXPECT_TRUE(refused.isEmpty()) << refused.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(getIniValue<int>(QStringLiteral("import_index"), 0), 6);
    EXPECT_EQ(held.askedFiles(), files.mid(0, 2));
}

namespace {

// A copy under the test's control, through one of an import's hooks on the
// copying thread (`reading`: offsets, `copying`: bytes written): it records
// the last figure and, from `holdAt` on, holds the copying thread until
// release() (at most 30 s: a copy never released ends the test instead of
// hanging it), as a read that stalls would. Smaller files pass unheld.
class HeldCopy {
public:
    explicit HeldCopy(qint64 holdAt) : holdAt_(holdAt) {}

    std::function<void(qint64)> hook()
    {
        return [this](qint64 figure) {
            figure_.store(figure);
            if (figure < holdAt_)
                return;
            std::unique_lock<std::mutex> lock(mutex_);
            holding_ = true;
            changed_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
            holding_ = false;
        };
    }
    qint64 figure() const { return figure_.load(); }
    // Whether the copy has come to the point where it is held.
    bool reached() const { return figure() >= holdAt_; }
    // Whether it is held now.
    bool holding() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return holding_;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    const qint64 holdAt_;
    std::atomic<qint64> figure_{0};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    bool holding_ = false;
};

// The pupil at the progress dialog `title`, driven by a timer on the GUI
// thread: once `copy` is held and the dialog shows `pressAt` (when not -1),
// presses its 取消 (when `press`), and records the values the bar showed.
class ProgressUser {
public:
    ProgressUser(HeldCopy& copy, const QString& title, int pressAt, bool press)
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this, &copy, title, pressAt, press] {
            QProgressDialog* dialog = heldcheck::progressDialog(title);
            if (!dialog)
                return;
            values_.insert(dialog->value());
            if (done_ || !copy.holding() || (pressAt >= 0 && dialog->value() != pressAt))
                return;
            done_ = true;
            if (!press) {
                copy.release();
                return;
            }
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("取消") && button->isVisible() && button->isEnabled()) {
                    pressedAt_ = copy.figure();
                    clock_.start();
                    button->click();
                }
            }
        });
        timer_.start();
    }
    // The copy's figure when 取消 was pressed; -1 when it never was.
    qint64 pressedAt() const { return pressedAt_; }
    // Whether the copy was held with the dialog at `pressAt`.
    bool done() const { return done_; }
    QElapsedTimer& clock() { return clock_; }
    const std::set<int>& values() const { return values_; }

private:
    QTimer timer_;
    bool done_ = false;
    qint64 pressedAt_ = -1;
    QElapsedTimer clock_;
    std::set<int> values_;
};

QStringList libraryEntries()
{
    return QDir(QStringLiteral("documents")).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace

// A photo followed by 1.5 GB (a sparse file: cheap on disk) passes the check
// at once; its copy's read of the second piece stalls, and 取消 pressed then
// gives the window back without waiting for it. Nothing of the file is named
// in the library and it takes no number; where the part file has a name (no
// O_TMPFILE), the hidden part is there until the read returns, and the copy
// then removes it on its own. The page copied before it stays; the file after
// it is not touched.
TEST_F(LibraryImport, CancelDuringAStalledReadReturnsAtOnceAndTheCopyCleansUpAfter)
{
    const QString before = source(QStringLiteral("before.png"), Qt::red);
    const QString large = data_ + QStringLiteral("/sources/large.jpg");
    const qint64 largeSize = qint64(1536) << 20;
    ASSERT_TRUE(hostile::write(large, hostile::jpeg(320, 240)));
    ASSERT_TRUE(QFile::resize(large, largeSize));
    ASSERT_EQ(libraryimport::refusalReason(large), QString());
    const QString after = source(QStringLiteral("after.png"), Qt::blue);

    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "part unnamed" : "part named");
        QDir(QStringLiteral("documents")).removeRecursively();
        setIniValue(QStringLiteral("import_index"), 3);
        piececopy::setUnnamedParts(unnamed);
        HeldCopy read(kCopyPiece);  // the read of the second piece stalls
        libraryimport::ImportChecks plan;
        plan.reading = read.hook();
        ProgressUser user(read, QStringLiteral("导入图片"), -1, true);
        QStringList refused;
        const QStringList copied = libraryimport::copyIntoLibrary(
            {before, large, after}, libraryimport::libraryFolder(), &refused, plan);
        const qint64 returned = user.clock().isValid() ? user.clock().elapsed() : -1;
        const bool stalledAtReturn = read.holding();
        const QStringList atReturn = libraryEntries();
        read.release();
        ASSERT_TRUE(leftwork::waitForAll(std::chrono::seconds(30)));
        piececopy::setUnnamedParts(true);
        std::printf("取消 during a stalled read of a copy (part %s): back %lld ms after the press\n",
                    unnamed ? "unnamed" : "named", static_cast<long long>(returned));

        ASSERT_EQ(user.pressedAt(), kCopyPiece) << "取消 was never pressed during the stalled read";
        EXPECT_TRUE(stalledAtReturn) << "取消 waited for the stalled read";
        // The part of the copy left to end: unnamed, or the hidden named one.
        QStringList parts = atReturn.filter(QRegularExpression(QStringLiteral("^\\.4\\.jpg\\..*\\.part$")));
        EXPECT_EQ(parts.size(), unnamed && unnamedFilesIn(QStringLiteral("documents")) ? 0 : 1) << atReturn.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(atReturn.size(), 1 + parts.size()) << atReturn.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(copied, QStringList{"documents/3.png"});
        EXPECT_EQ(libraryEntries(), QStringList{"3.png"});
        EXPECT_EQ(bytesOf(QStringLiteral("documents/3.png")), bytesOf(before));
        EXPECT_TRUE(refused.isEmpty()) << refused.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(getIniValue<int>(QStringLiteral("import_index"), 0), 4);
        EXPECT_EQ(QFileInfo(large).size(), largeSize);
    }
}

// The bar of 导入图片 moves with the bytes of a large file: held half way
// through a copy of 64 MB, it shows half of that file's steps.
TEST_F(LibraryImport, TheBarMovesWithTheBytesOfALargeFile)
{
    setIniValue(QStringLiteral("import_index"), 1);
    const QString small = source(QStringLiteral("small.png"), Qt::red);
    const QString large = data_ + QStringLiteral("/sources/large.jpg");
    const qint64 largeSize = 16 * kCopyPiece;
    ASSERT_TRUE(hostile::write(large, hostile::jpeg(320, 240)));
    ASSERT_TRUE(QFile::resize(large, largeSize));

    HeldCopy copy(largeSize / 2);
    libraryimport::ImportChecks plan;
    plan.copying = copy.hook();
    const int steps = libraryimport::kImportSteps;
    ProgressUser user(copy, QStringLiteral("导入图片"), steps + steps / 2, false);
    const QStringList copied = libraryimport::copyIntoLibrary({small, large}, libraryimport::libraryFolder(),
                                                              nullptr, plan);
    copy.release();
    ASSERT_TRUE(leftwork::waitForAll(std::chrono::seconds(30)));
    std::printf("bar values seen during an import of a small file and one of %lld MiB: %zu\n",
                static_cast<long long>(largeSize >> 20), user.values().size());

    EXPECT_TRUE(user.done()) << "the bar never showed the file half copied";
    EXPECT_EQ(copied, (QStringList{"documents/1.png", "documents/2.jpg"}));
    EXPECT_EQ(QFileInfo(QStringLiteral("documents/2.jpg")).size(), largeSize);
}

// A file swapped for a FIFO after its check is copied as it was checked (the
// copy reads the file opened for the check, never the name again), and a
// name that is a FIFO from the start is refused as no file: neither is
// waited for.
TEST_F(LibraryImport, AFileSwappedForAFifoAfterItsCheckIsCopiedAsChecked)
{
    setIniValue(QStringLiteral("import_index"), 1);
    const QString first = source(QStringLiteral("a.png"), Qt::red);
    const QString swapped = source(QStringLiteral("b.jpg"), Qt::green);
    const QByteArray checkedBytes = bytesOf(swapped);
    const QString fifo = data_ + QStringLiteral("/sources/c.png");
    FifoWatchdog fromTheStart(fifo);
    FifoWatchdog swap(data_ + QStringLiteral("/sources/swap.fifo"));
    ASSERT_TRUE(fromTheStart.made() && swap.made());

    libraryimport::ImportChecks plan;
    plan.check = [&](const QString& file) {
        const QString reason = libraryimport::refusalReason(file);
        if (file == swapped)
            swap.moveTo(swapped);
        return reason;
    };
    QStringList refused;
    const QStringList copied = libraryimport::copyIntoLibrary({first, swapped, fifo}, libraryimport::libraryFolder(),
                                                              &refused, plan);
    ASSERT_TRUE(leftwork::waitForAll(std::chrono::seconds(30)));

    EXPECT_FALSE(swap.fired()) << "the copy opened the swapped name";
    EXPECT_FALSE(fromTheStart.fired()) << "the FIFO was opened";
    EXPECT_EQ(copied, (QStringList{"documents/1.png", "documents/2.jpg"}));
    EXPECT_EQ(bytesOf(QStringLiteral("documents/2.jpg")), checkedBytes);
    EXPECT_EQ(refused, QStringList{"c.png（不是文件）"});
    EXPECT_EQ(getIniValue<int>(QStringLiteral("import_index"), 0), 4);
}
