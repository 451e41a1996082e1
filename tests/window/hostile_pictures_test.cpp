// Hostile picture files against the capture window's surfaces: the library
// import, the screen-capture report and every reader of a whole picture.
// Each table asserts the outcome, the message and that nothing outside the
// data folder changed.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>

#include <sys/resource.h>

#include <functional>
#include <memory>

#include "CaptureFixture.h"
#include "capture/cutter/imageCut.h"
#include "capture/editor/ImageViewer.h"
#include "capture/question/AnswerPicture.h"
#include "capture/question/AnswerTextArea.h"
#include "capture/question/QTopicEdit.h"
#include "capture/question/TextEdit.h"
#include "capture/window/QImportTopic.h"
#include "capture/window/ThumbnailCache.h"
#include "core/Settings.h"
#include "core/Utils.h"
#include "support/AnswerPictures.h"
#include "support/FolderHash.h"
#include "support/HostilePictures.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "transfer/QThumbnail.h"

namespace {

// getrusage reports ru_maxrss as a high-water mark that never falls, so the difference between two
// readings is how far the peak rose in between; the tests bound that rise by 200 * 1024, that is
// 200 MB counted in kilobytes.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Adds, beside the data folder, a folder of real pictures that no surface may reach or change, and
// an empty tmp/ where screen captures are reported from.
class HostilePictures : public CaptureTest {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        outside = testenv::appDataRoot() + QStringLiteral("/outside");
        // Removed first so that files left by an earlier test of the same process do not enter the
        // folder hashes.
        QDir(outside).removeRecursively();
        QDir(QStringLiteral("tmp")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("tmp")));
        ASSERT_TRUE(hostile::write(outside + QStringLiteral("/secret.png"), hostile::png(120, 80)));
        ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/folder")));
        ASSERT_TRUE(hostile::write(outside + QStringLiteral("/folder/page.png"), hostile::png(120, 80)));
    }

    // Names of the question folders under the user's folder; comparing a list taken before a call
    // with one taken after finds the folders that call made.
    QStringList questionFolders() const { return QDir(userFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

    QString outside;  // a folder beside the data folder, holding real pictures
    std::unique_ptr<QImportTopic> window;
};

}  // namespace

// The library takes decodable pictures of the listed types only; the others
// are named together in one message.
TEST_F(HostilePictures, LibraryImportTakesOnlyPictures)
{
    // The picked files lie under outside, so the hash comparison at the end also shows that
    // importing copies them and leaves the originals unchanged.
    const QString picked = outside + QStringLiteral("/picked/");
    const QByteArray png = hostile::png(200, 150);
    const QByteArray jpeg = hostile::jpeg(200, 150);
    struct Case {
        const char* name;
        // A null array marks a folder; empty.png uses QByteArray(""), which is empty but not null,
        // so it is written as a zero-byte file.
        QByteArray bytes;  // null: a folder
        bool taken;
    };
    const Case cases[] = {
        {"good.png", png, true},
        {"good.JPG", jpeg, true},
        {"png-named.jpg", png, true},  // the content decides how it is read
        {"bomb.png", hostile::pngDeclaring(12000, 12000), false},
        {"bomb.jpg", hostile::jpegDeclaring(12000, 12000), false},
        {"cut.png", hostile::cut(png, png.size() / 2), false},
        {"cut.jpg", hostile::cut(jpeg, jpeg.size() / 2), false},
        {"empty.png", QByteArray(""), false},
        {"notes.png", QByteArray("not a picture\n"), false},
        {"moving.gif", png, false},  // a type the library does not list
        {"nosuffix", png, false},
        {"folder.png", QByteArray(), false},
    };
    QStringList paths;
    for (const Case& c : cases) {
        const QString path = picked + QString::fromLatin1(c.name);
        if (c.bytes.isNull()) {
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            ASSERT_TRUE(hostile::write(path, c.bytes));
        }
        paths.append(path);
    }
    // Hashed after the picked files are written, so only changes made by the import itself show
    // up.
    const testenv::FolderHashes before = testenv::folderHashes(outside);
    const long peak = peakKilobytes();

    window = std::make_unique<QImportTopic>();
    window->show();
    QApplication::processEvents();
    modals.clear();
    modals.setPaths(paths);
    window->sourceButton("tool_importImage")->click();

    // Decoding a 12000 by 12000 bomb at four bytes a pixel would take 576,000,000 bytes, about 549
    // MB, so a rise under 200 MB shows neither bomb was decoded.
    EXPECT_LT(peakKilobytes() - peak, 200 * 1024);
    ASSERT_EQ(modals.count(), 1);
    EXPECT_EQ(modals.last().title, QStringLiteral("提示"));
    const QString message = modals.last().text;
    QStringList stored;
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Every file takes its running number, taken or not.
        const QString suffix = QFileInfo(QString::fromLatin1(c.name)).suffix();
        // Each case's target is documents/ plus its one-based index plus its own suffix:
        // png-named.jpg, at index 2, is looked for as documents/3.jpg, and nosuffix, at index 10,
        // as documents/11 with no dot.
        const QString target = QStringLiteral("documents/%1").arg(i + 1) +
                               (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        EXPECT_EQ(QFileInfo::exists(target), c.taken);
        // A name appears in the message exactly when its file was refused, so a taken file is
        // never mentioned and a refused one always is.
        EXPECT_NE(message.contains(QString::fromLatin1(c.name)), c.taken) << message.toStdString();
        if (c.taken)
            stored.append(target);
    }
    EXPECT_EQ(QDir(QStringLiteral("documents")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
              stored.size());
    EXPECT_EQ(window->libraryStrip()->paths(), stored);
    // Twelve files used numbers 1 to 12, refused ones included, so the next number stored is 13.
    EXPECT_EQ(getIniValue<int>(QStringLiteral("import_index"), 0), static_cast<int>(std::size(cases)) + 1);
    EXPECT_EQ(testenv::folderHashes(outside), before);
}

// A reported screen capture is taken only from the data folder's tmp/, as a
// regular file of bounded size that decodes as a picture.
TEST_F(HostilePictures, ScreenReportTakesOnlyPicturesInTmp)
{
    const QByteArray png = hostile::png(300, 200);
    ASSERT_TRUE(hostile::write(QStringLiteral("tmp/shot.png"), png));
    ASSERT_TRUE(hostile::write(QStringLiteral("tmp/bomb.png"), hostile::pngDeclaring(12000, 12000)));
    ASSERT_TRUE(hostile::write(QStringLiteral("tmp/bomb.jpg"), hostile::jpegDeclaring(12000, 12000)));
    ASSERT_TRUE(hostile::write(QStringLiteral("tmp/cut.png"), hostile::cut(png, png.size() / 2)));
    ASSERT_TRUE(hostile::write(QStringLiteral("tmp/icon.png"), hostile::icoHolding(hostile::plainPng(5000, 5000))));
    ASSERT_TRUE(hostile::write(QStringLiteral("tmp/notes.png"), "not a picture\n"));
    ASSERT_TRUE(hostile::write(QStringLiteral("tmp/empty.png"), ""));
    ASSERT_TRUE(hostile::write(QStringLiteral("documents/page.png"), png));  // data folder, outside tmp/
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("tmp/folder.png")));
    // A link inside tmp/ to a picture outside, and a linked folder that makes tmp/linked/page.png
    // look as if it lay in tmp/ while its file is outside.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/secret.png"), QStringLiteral("tmp/link.png")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/folder"), QStringLiteral("tmp/linked")));
    {
        // A picture's beginning, then 65 MB (sparse: no room taken on disk).
        QFile big(QStringLiteral("tmp/big.png"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(png);
        // The file begins with a real PNG's bytes, so only its size can be the reason it is
        // refused.
        ASSERT_TRUE(big.resize(65LL * 1024 * 1024));
    }
    // The same shot given by its absolute path must be taken as well.
    const QString absoluteShot = QFileInfo(QStringLiteral("tmp/shot.png")).absoluteFilePath();

    struct Case {
        QString path;
        bool taken;
    };
    const Case cases[] = {
        {QStringLiteral("tmp/shot.png"), true},
        {absoluteShot, true},
        {QStringLiteral("/etc/passwd"), false},
        {outside + QStringLiteral("/secret.png"), false},
        {QStringLiteral("tmp/../documents/page.png"), false},
        {QStringLiteral("tmp/link.png"), false},
        {QStringLiteral("tmp/linked/page.png"), false},
        {QStringLiteral("tmp/folder.png"), false},
        {QStringLiteral("tmp/big.png"), false},
        {QStringLiteral("tmp/bomb.png"), false},
        {QStringLiteral("tmp/bomb.jpg"), false},
        {QStringLiteral("tmp/cut.png"), false},
        {QStringLiteral("tmp/icon.png"), false},
        {QStringLiteral("tmp/notes.png"), false},
        {QStringLiteral("tmp/empty.png"), false},
        {QStringLiteral("tmp/missing.png"), false},
    };
    const testenv::FolderHashes outsideBefore = testenv::folderHashes(outside);
    // tmp/ is hashed too: neither a taken nor a refused report may move or alter the reported
    // file.
    const testenv::FolderHashes tmpBefore = testenv::folderHashes(QStringLiteral("tmp"));
    const long peak = peakKilobytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A new window for each case, so every case starts from the wizard's NoQuestion step and
        // no question left by the case before.
        window = std::make_unique<QImportTopic>();
        modals.clear();
        const QStringList before = questionFolders();
        // No image is passed, only the reported path, so the window must read the file itself.
        window->createItem(nullptr, c.path);
        QStringList added = questionFolders();
        // What remains after removing the earlier names is exactly the folders this report
        // created.
        for (const QString& f : before)
            added.removeAll(f);
        if (c.taken) {
            EXPECT_EQ(modals.count(), 0);
            ASSERT_EQ(added.size(), 1);
            // original.jpg must hold the reported PNG's bytes unchanged, so a taken capture is
            // stored as it was and not encoded again.
            EXPECT_EQ(fileBytes(userFolder + QLatin1Char('/') + added.first() + QStringLiteral("/original.jpg")), png);
            EXPECT_EQ(window->wizard()->step(), QTopicEdit::QuestionStep);
            continue;
        }
        EXPECT_TRUE(added.isEmpty());
        ASSERT_EQ(modals.count(), 1);
        EXPECT_EQ(modals.last().title, QStringLiteral("提示"));
        // The message names the path exactly as it was reported, relative or absolute.
        EXPECT_TRUE(modals.last().text.contains(c.path)) << modals.last().text.toStdString();
        EXPECT_EQ(window->wizard()->step(), QTopicEdit::NoQuestion);
    }
    EXPECT_LT(peakKilobytes() - peak, 200 * 1024);
    EXPECT_EQ(testenv::folderHashes(outside), outsideBefore);
    EXPECT_EQ(testenv::folderHashes(QStringLiteral("tmp")), tmpBefore);
}

// Every reader of a whole picture refuses one that declares too many pixels
// before decoding it, and the readers the user waits on name the file.
TEST_F(HostilePictures, ReadersRefuseOversizedDeclarations)
{
    const QStringList bombs{QStringLiteral("documents/1.png"), QStringLiteral("documents/2.jpg")};
    ASSERT_TRUE(hostile::write(bombs.at(0), hostile::pngDeclaring(12000, 12000)));
    // A second shape of bomb: a very long, thin JPEG of 40000 by 100 instead of a large square.
    ASSERT_TRUE(hostile::write(bombs.at(1), hostile::jpegDeclaring(40000, 100)));
    // An honest 200 by 100 picture, read after the bombs to show that a reader still accepts real
    // pictures.
    ASSERT_TRUE(hostile::write(QStringLiteral("documents/3.png"), hostile::png(200, 100)));

    struct Reader {
        const char* name;
        std::function<bool(const QString&)> read;  // true: a picture came out
        bool tells;                                // names the file in a message box
    };
    const Reader readers[] = {
        {"cutter",
         [](const QString& p) {
             imageCut cutter;
             cutter.loadImage(p);
             // The cutter loads in the background, so the result is judged only after waitFor
             // reports that loading has ended; a null display image means the file was refused.
             return waitFor([&] { return !cutter.isLoading(); }) && !cutter.displayImage().isNull();
         },
         true},
        {"editor", [](const QString& p) { return !ImageViewer(nullptr, p, ImageViewer::kMouse).getImage().isNull(); },
         true},
        {"editor load",
         [](const QString& p) {
             ImageViewer editor(nullptr, QString(), ImageViewer::kMouse);
             editor.loadImage(p);
             return !editor.getImage().isNull();
         },
         true},
        {"answer picture",
         [this](const QString& p) {
             // A store makes no folder: the question's is there.
             QDir().mkpath(userFolder + QStringLiteral("/q"));
             // Stored under its own file name in the prepared folder; the call's result is the
             // reader's answer.
             return answerpicture::storeFile(p, userFolder + QStringLiteral("/q/") + QFileInfo(p).fileName());
         },
         false},
        {"answer text",
         [](const QString& p) {
             TextEdit edit(nullptr);
             edit.textEdit()->setHtml(QStringLiteral("<p>答案</p><img src=\"%1\">").arg(p));
             edit.resize(400, 300);
             answerpictures::shown(edit.textEdit());  // lays out, reads and paints the picture
             const QVariant shown = edit.textEdit()->document()->resource(QTextDocument::ImageResource, QUrl(p));
             // A refused picture is shown as the area's placeholder, so a resource of the
             // placeholder's size counts as no picture.
             return qvariant_cast<QImage>(shown).size() != AnswerTextArea::placeholder().size();
         },
         false},
        {"thumbnail",
         [](const QString& p) {
             // A refused file gives an all-white thumbnail, so any pixel that is not white shows
             // that a picture was decoded.
             const QImage thumbnail = QThumbnail::makeThumbnail(p, 32);
             for (int y = 0; y < thumbnail.height(); ++y)
                 for (int x = 0; x < thumbnail.width(); ++x)
                     if (thumbnail.pixelColor(x, y) != QColor(Qt::white))
                         return true;
             return false;
         },
         false},
        {"compressed copy",
         [](const QString& p) {
             compressImageFile(p, QStringLiteral("tmp/compressed.jpg"), 1024, 120);
             // The compression's result is not used: QFile::remove returns true only if the copy
             // was written, and removing it also leaves tmp/ as it was for the next call.
             return QFile::remove(QStringLiteral("tmp/compressed.jpg"));
         },
         false},
    };
    const long peak = peakKilobytes();
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        for (const QString& bomb : bombs) {
            SCOPED_TRACE(bomb.toStdString());
            modals.clear();
            EXPECT_FALSE(r.read(bomb));
            EXPECT_EQ(modals.count(), r.tells ? 1 : 0);
            // last() is only read when exactly one message was recorded.
            if (r.tells && modals.count() == 1) {
                EXPECT_TRUE(modals.last().text.contains(bomb)) << modals.last().text.toStdString();
            }
        }
        modals.clear();
        EXPECT_TRUE(r.read(QStringLiteral("documents/3.png")));  // an honest picture still reads
        EXPECT_EQ(modals.count(), 0);
    }
    EXPECT_LT(peakKilobytes() - peak, 200 * 1024);

    // The window's strip: the bomb gets a white square, the cutter a message.
    modals.clear();
    // The new window lists documents/ in number order in its library strip; the bombs get
    // thumbnails there and the first entry is loaded into the cutter.
    window = std::make_unique<QImportTopic>();
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->libraryStrip()->paths(), (QStringList{bombs.at(0), bombs.at(1), "documents/3.png"}));
    // The thumbnails and the cutter both load in the background, so messages are counted only
    // after both have finished; otherwise a late message could be missed.
    ASSERT_TRUE(waitFor([&] { return !window->cutter()->isLoading() && window->thumbnailCache().pending() == 0; }));
    ASSERT_EQ(modals.count(), 1);
    // Only the cutter reports, and only about the first bomb, the file it loaded; the strip's
    // thumbnails stay silent.
    EXPECT_TRUE(modals.last().text.contains(bombs.at(0)));
    EXPECT_LT(peakKilobytes() - peak, 200 * 1024);
}
