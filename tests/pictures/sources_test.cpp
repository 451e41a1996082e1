// Where answer pictures come from and where they go: the question page, a
// file, the camera and a screen capture; unique file names; a picture that
// cannot be stored.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSet>
#include <QStandardPaths>
#include <QTextEdit>
#include <QToolButton>
#include <QTransform>
#include <QUdpSocket>
#include <QScopeGuard>
#include <QUuid>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "capture/editor/importImage.h"
#include "capture/question/AnswerPicture.h"
#include "capture/question/TextEdit.h"
#include "capture/sources/QVideoView.h"
#include "capture/sources/ScreenCapture.h"
#include "core/Settings.h"
#include "pictures/PictureFixture.h"
#include "platform/WindowSystem.h"
#include "platform/camera/FileFeed.h"
#include "support/HostilePictures.h"
#include "support/SyntheticPictures.h"
#include "support/TestPages.h"
#include "ui/ModalRecorder.h"

using picturetest::picturesOf;
using picturetest::Shown;

namespace {

// The tests share an editor factory, a handler that accepts the picture dialog, and the two
// members that handler fills in for later checks.
class PictureSources : public picturetest::Fixture {
protected:
    void SetUp() override
    {
        picturetest::Fixture::SetUp();
        // Files to import are written under import/, relative to the current directory, so that
        // folder must exist before any test saves into it.
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("import")));
    }
    void TearDown() override
    {
        // The screen capture program and the camera backend factory are process-wide settings that
        // single tests replace. Clearing both keeps one test's helper or fake camera out of the
        // next test.
        ScreenCapture::setProgram(QString());
        camera::setBackendFactory({});
    }

    // An editor of the question folder q1.
    static std::unique_ptr<TextEdit> editor()
    {
        // The editor works on question folder q1; the tests expect its stored pictures under
        // folder().
        auto edit = std::make_unique<TextEdit>(nullptr, QString(), QStringLiteral("q1"));
        return edit;
    }
    // Accepts the picture dialog and remembers the picture it held.
    void acceptPictureDialog(ModalRecorder& modals)
    {
        // Any dialog other than the picture dialog is rejected. For the picture dialog, the image
        // it holds and its size are kept in edited_ and dialogSize_ before it is accepted, so
        // tests can check what the user would have been shown.
        modals.onDialog([this](QDialog& dialog) {
            auto* picture = qobject_cast<importImage*>(&dialog);
            if (!picture)
                return int(QDialog::Rejected);
            edited_ = picture->getImage();
            dialogSize_ = picture->size();
            return int(QDialog::Accepted);
        });
    }
    // The one picture of the editor's document, which must be a file of the
    // question folder.
    static QString onlyPicture(TextEdit& edit)
    {
        // EXPECT is used rather than ASSERT because ASSERT cannot return a value from a non-void
        // function; a wrong count is reported, and an empty name is returned instead of indexing
        // an empty vector.
        const std::vector<Shown> shown = picturesOf(edit.textEdit()->toHtml());
        EXPECT_EQ(shown.size(), 1u);
        return shown.empty() ? QString() : shown[0].name;
    }

    // Set only by a dialog handler that accepted the picture dialog; it stays null when none was
    // accepted.
    QImage edited_;
    QSize dialogSize_;
};

bool samePixels(const QImage& a, const QImage& b)
{
    // Both images are brought to the same 24-bit RGB format first, so images from different
    // sources compare by colour values alone, whatever their format or alpha.
    return a.convertToFormat(QImage::Format_RGB888) == b.convertToFormat(QImage::Format_RGB888);
}

}  // namespace

// Imports a 300 x 200 PNG through the file chooser, then checks the chooser's title, filter and
// start folder, the stored copy in the question folder, the inserted width, the folder that is
// remembered and the picture dialog's size.
TEST_F(PictureSources, FromAFile)
{
    const QString file = QDir::current().absoluteFilePath(QStringLiteral("import/ink.png"));
    ASSERT_TRUE(pictures::blueInkOnGrey(300, 200).save(file));
    ModalRecorder modals;
    // The recorder answers the file chooser with this path.
    modals.setPaths({file});
    acceptPictureDialog(modals);
    auto edit = editor();
    edit->toolButton(TextEdit::ImageFromFile)->click();

    // This first chooser starts in the documents folder, since import_topic_image is not yet set.
    const auto choosers = modals.ofKind(modal::Kind::OpenFile);
    ASSERT_EQ(choosers.size(), 1u);
    EXPECT_EQ(choosers[0].title, QStringLiteral("选择图片"));
    EXPECT_EQ(choosers[0].filter, QStringLiteral("Images(*.png *.jpg *.jpeg *.bmp)"));
    EXPECT_EQ(choosers[0].text, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // count() without a kind leaves out the chooser and the picture dialog (the cancelled case
    // below has one dialog and count() still 0), so zero means no message box; the last box's text
    // is printed on failure.
    ASSERT_EQ(modals.count(), 0) << modals.last().text.toStdString();
    const QString name = onlyPicture(*edit);
    EXPECT_TRUE(name.startsWith(folder() + QLatin1Char('/')) && name.endsWith(QStringLiteral(".png")))
        << name.toStdString();
    const QImage stored(name);
    ASSERT_FALSE(stored.isNull());
    EXPECT_EQ(stored.size(), QSize(300, 200));
    EXPECT_EQ(picturesOf(edit->textEdit()->toHtml())[0].width, 300);
    EXPECT_EQ(edit->selectedImages(), QVector<QString>{name});
    // After a successful import, the folder of the chosen file is kept under import_topic_image,
    // not the file itself.
    EXPECT_EQ(getIniValue(QStringLiteral("import_topic_image"), ""), QFileInfo(file).absolutePath());
    const QRect area = platform::primaryAvailableGeometry();
    // The dialog is three quarters of the primary screen's available area, rounded down by integer
    // division: an area of 1366 x 738 gives 1024 x 553.
    EXPECT_EQ(dialogSize_, QSize((area.width() * 3) / 4, (area.height() * 3) / 4));

    // The next choice starts in the folder of this one.
    edit->toolButton(TextEdit::ImageFromFile)->click();
    EXPECT_EQ(modals.ofKind(modal::Kind::OpenFile).back().text, QFileInfo(file).absolutePath());
}

// A phone photo stored lying sideways (EXIF orientation 6) opens upright in
// the picture dialog, as the strip and the cutter show it, and is stored so.
TEST_F(PictureSources, APhonePhotoIsStoredUpright)
{
    // The upright picture is 200 wide and 300 high, green with a dark band across its top 30 rows,
    // so its orientation can be read from two pixels.
    QImage upright(200, 300, QImage::Format_RGB32);
    upright.fill(QColor(40, 160, 90));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
            upright.setPixelColor(x, y, QColor(20, 20, 20));
    const QString file = QDir::current().absoluteFilePath(QStringLiteral("import/phone.jpg"));
    ASSERT_TRUE(testpages::writeFile(
        file, testpages::jpegWithOrientation(upright.transformed(QTransform().rotate(270)), 6)));
    ModalRecorder modals;
    modals.setPaths({file});
    acceptPictureDialog(modals);
    auto edit = editor();
    edit->toolButton(TextEdit::ImageFromFile)->click();
    ASSERT_EQ(modals.count(), 0) << modals.last().text.toStdString();
    // edited_ being 200 x 300, not 300 x 200, shows that the dialog already received the turned
    // image.
    EXPECT_EQ(edited_.size(), QSize(200, 300));
    const QImage stored(onlyPicture(*edit));
    ASSERT_EQ(stored.size(), QSize(200, 300));
    // The pixel (100, 5) lies in the band, where qGray of (20, 20, 20) is 20. At (5, 150) the
    // green (40, 160, 90) gives (11*40 + 16*160 + 5*90) / 32 = 107, so 70 separates the two.
    EXPECT_LT(qGray(stored.pixel(100, 5)), 70) << "the dark band on top";
    EXPECT_GT(qGray(stored.pixel(5, 150)), 70);
}

TEST_F(PictureSources, CancelledOrUnreadableFilesInsertNothing)
{
    const QString file = QDir::current().absoluteFilePath(QStringLiteral("import/ink.png"));
    ASSERT_TRUE(pictures::blueInkOnGrey(300, 200).save(file));
    auto edit = editor();
    {
        // With no path set, the chooser returns no file, so no picture dialog opens.
        ModalRecorder modals;  // no file chosen
        edit->toolButton(TextEdit::ImageFromFile)->click();
        EXPECT_EQ(modals.count(modal::Kind::Dialog), 0);
    }
    {
        // No dialog handler is set here, so the picture dialog is shown but not accepted, and no
        // message box follows.
        ModalRecorder modals;  // the picture dialog cancelled
        modals.setPaths({file});
        edit->toolButton(TextEdit::ImageFromFile)->click();
        EXPECT_EQ(modals.count(modal::Kind::Dialog), 1);
        EXPECT_EQ(modals.count(), 0);
    }
    // The folder is remembered only after an import succeeds; neither the empty choice nor the
    // cancelled dialog wrote import_topic_image.
    EXPECT_EQ(getIniValue(QStringLiteral("import_topic_image"), "unset"), QStringLiteral("unset"));
    {
        // A file that is no picture: nothing to store.
        const QString broken = QDir::current().absoluteFilePath(QStringLiteral("import/broken.png"));
        // The file has a .png name but holds plain text, so it passes the chooser's filter yet
        // cannot be read as a picture. The handler accepts, so the failure shows as one error box.
        QFile out(broken);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("not a picture");
        out.close();
        ModalRecorder modals;
        modals.setPaths({broken});
        acceptPictureDialog(modals);
        edit->toolButton(TextEdit::ImageFromFile)->click();
        ASSERT_EQ(modals.count(), 1);
        EXPECT_EQ(modals.last().title, QStringLiteral("错误提示"));
        EXPECT_EQ(modals.last().text, QStringLiteral("图片保存失败!"));
    }
    {
        // A picture that declares 12000 x 12000 pixels in a few bytes: named,
        // and no dialog opens on it.
        const QString bomb = QDir::current().absoluteFilePath(QStringLiteral("import/bomb.png"));
        // pngDeclaring writes a small file whose header claims 12000 x 12000. The box must contain
        // the file's path, so the user can tell which file was refused.
        ASSERT_TRUE(hostile::write(bomb, hostile::pngDeclaring(12000, 12000)));
        ModalRecorder modals;
        modals.setPaths({bomb});
        acceptPictureDialog(modals);
        edit->toolButton(TextEdit::ImageFromFile)->click();
        EXPECT_EQ(modals.count(modal::Kind::Dialog), 0);
        ASSERT_EQ(modals.count(), 1);
        EXPECT_EQ(modals.last().title, QStringLiteral("提示"));
        EXPECT_TRUE(modals.last().text.contains(bomb)) << modals.last().text.toStdString();
    }
    // After all four attempts, the document holds no picture and the question folder holds no
    // picture file.
    EXPECT_TRUE(picturesOf(edit->textEdit()->toHtml()).empty());
    EXPECT_TRUE(pictureFiles().isEmpty());
}

TEST_F(PictureSources, TwoPicturesInOneSecondAreTwoFiles)
{
    // Every name of the next seconds is taken already: the pictures must not
    // overwrite them, nor each other.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QSet<QString> squatters;
    // Thirty files named <folder>/<seconds>.png, one per second from now on, fill every name a
    // seconds-based choice could make while the test runs. Each is a 10 x 10 red square, so an
    // overwrite would show as a change of size.
    for (qint64 s = now; s < now + 30; ++s) {
        const QString name = QStringLiteral("%1/%2.png").arg(folder()).arg(s);
        ASSERT_TRUE(pictures::flat(10, 10, Qt::red).save(name));
        squatters.insert(name);
    }
    const QString file = QDir::current().absoluteFilePath(QStringLiteral("import/ink.png"));
    ASSERT_TRUE(pictures::blueInkOnGrey(300, 200).save(file));
    ModalRecorder modals;
    modals.setPaths({file});
    acceptPictureDialog(modals);
    auto edit = editor();
    // The same file is imported twice in quick succession; both imports go through the accepting
    // handler.
    edit->toolButton(TextEdit::ImageFromFile)->click();
    edit->toolButton(TextEdit::ImageFromFile)->click();
    ASSERT_EQ(modals.count(), 0);

    const std::vector<Shown> shown = picturesOf(edit->textEdit()->toHtml());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].name, shown[1].name);
    for (const Shown& picture : shown) {
        EXPECT_FALSE(squatters.contains(picture.name)) << picture.name.toStdString();
        EXPECT_EQ(QImage(picture.name).size(), QSize(300, 200)) << picture.name.toStdString();
    }
    // Every squatter keeps its 10 x 10 size, so neither import wrote over an existing file.
    for (const QString& name : squatters)
        EXPECT_EQ(QImage(name).size(), QSize(10, 10)) << name.toStdString();
}

// Names come from one counter of the folder in the whole program: each is
// handed out once, skipping numbers whose file exists, and never goes back.
TEST_F(PictureSources, NamesComeFromOneCounterOfTheFolder)
{
    // A fresh UUID gives a question folder no earlier test has used; this matters because a
    // folder's counter lives for the whole program.
    const QString question = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString base = QStringLiteral("item/7/") + question + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(base));
    // 1001.png exists before the first reservation, so the counter has to step over it.
    ASSERT_TRUE(pictures::flat(4, 4, Qt::red).save(base + QStringLiteral("1001.png")));
    // Reserves a slot in item 7's folder for this question and strips the folder prefix. An empty
    // string stands for a refused reservation.
    const auto name = [&](const QString& suffix, qint64 seconds) {
        const auto slot = answerpicture::reserve(QStringLiteral("7"), question, suffix, seconds);
        return slot ? slot->name().mid(base.size()) : QString();
    };
    // Traced: seconds 1000 gives 1000. Asking for 1000 again gives 1001, which is taken on disk,
    // so 1002. A jpg at 1000 gives 1003. Seconds 5 lies below the counter, so 1004, and the empty
    // suffix comes out as jpg. Seconds 2000 is ahead of the counter, so the counter jumps to 2000.
    EXPECT_EQ(name(QStringLiteral("png"), 1000), QStringLiteral("1000.png"));
    EXPECT_EQ(name(QStringLiteral("png"), 1000), QStringLiteral("1002.png")) << "1001 is there, 1000 was handed out";
    EXPECT_EQ(name(QStringLiteral("jpg"), 1000), QStringLiteral("1003.jpg"));
    EXPECT_EQ(name(QString(), 5), QStringLiteral("1004.jpg"));
    EXPECT_EQ(name(QStringLiteral("png"), 2000), QStringLiteral("2000.png"));
    EXPECT_FALSE(answerpicture::reserve(QStringLiteral("7"), QString(), QStringLiteral("png"), 5))
        << "no question folder";
    // After giveUpFolder, reserve for that question fails.
    answerpicture::giveUpFolder(base);
    EXPECT_FALSE(answerpicture::reserve(QStringLiteral("7"), question, QStringLiteral("png"), 5))
        << "the question went";
}

TEST_F(PictureSources, WideSourcesAreStoredAtMost1024Wide)
{
    const auto slot = answerpicture::reserve(QStringLiteral("7"), QStringLiteral("q1"), QStringLiteral("png"), 42);
    ASSERT_TRUE(slot);
    // A 2048 x 512 source is stored at 1024 x 256: the width is capped at 1024 and the height
    // scaled by the same factor, which keeps the 4:1 shape.
    ASSERT_TRUE(answerpicture::store(pictures::gradient(2048, 512), *slot));
    EXPECT_EQ(QImage(slot->name()).size(), QSize(1024, 256));
    const auto none = answerpicture::reserve(QStringLiteral("7"), QStringLiteral("q1"), QStringLiteral("png"), 42);
    // A null image is refused, and its reserved name is not left behind as a file.
    EXPECT_FALSE(answerpicture::store(QImage(), *none));
    EXPECT_FALSE(QFile::exists(none->name()));
}

// A store never writes over a file and never makes a folder; nothing half
// written is left.
TEST_F(PictureSources, AStoreNeverReplacesAFileNorMakesAFolder)
{
    // taken.png is made by the test, not reserved, so store meets an existing file that it must
    // leave as it is.
    const QString taken = folder() + QStringLiteral("/taken.png");
    ASSERT_TRUE(pictures::flat(4, 4, Qt::red).save(taken));
    EXPECT_FALSE(answerpicture::store(pictures::gradient(300, 200), taken));
    EXPECT_EQ(QImage(taken).size(), QSize(4, 4));
    // item/7/gone does not exist; store fails rather than creating it.
    EXPECT_FALSE(answerpicture::store(pictures::gradient(300, 200), QStringLiteral("item/7/gone/1.png")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("item/7/gone")));
    // Only the file made by the test is in the question folder, so the refused stores left no
    // partial file.
    EXPECT_EQ(pictureFiles(), QStringList{QStringLiteral("taken.png")});
}

TEST_F(PictureSources, FromTheQuestionPage)
{
    // The page is saved as original.jpg in the question folder, which is where the page button
    // reads it from.
    const QImage page = pictures::redTickOnWhite(500, 400);
    ASSERT_TRUE(page.save(folder() + QStringLiteral("/original.jpg")));
    ModalRecorder modals;
    acceptPictureDialog(modals);
    auto edit = editor();
    edit->toolButton(TextEdit::ImageFromPage)->click();
    ASSERT_EQ(modals.count(), 0);
    EXPECT_EQ(edited_.size(), QSize(500, 400));
    const QString name = onlyPicture(*edit);
    // The stored copy keeps the page's jpg suffix and its 500 x 400 size.
    EXPECT_TRUE(name.endsWith(QStringLiteral(".jpg"))) << name.toStdString();
    EXPECT_EQ(QImage(name).size(), QSize(500, 400));

    // A question without its page: nothing to store, and the user is told.
    QFile::remove(folder() + QStringLiteral("/original.jpg"));
    edit->toolButton(TextEdit::ImageFromPage)->click();
    ASSERT_EQ(modals.count(), 1);
    EXPECT_EQ(modals.last().text, QStringLiteral("图片保存失败!"));
    // The failed second click leaves the picture from the first click in place.
    EXPECT_EQ(picturesOf(edit->textEdit()->toHtml()).size(), 1u);
}

TEST_F(PictureSources, FromTheCameraTheLastShot)
{
    setIniValue(QStringLiteral("scan_boxDesk"), 0);
    // The factory gives the camera window a backend with one device, "cam", feeding a single 320 x
    // 240 frame at 30 frames per second.
    camera::setBackendFactory([] {
        auto backend = std::make_unique<camera::FileFeedBackend>();
        backend->plugIn("cam", std::vector<QImage>{pictures::gradient(320, 240)}, 30.0);
        return backend;
    });
    ModalRecorder modals;
    QStringList shots;
    // The camera window is driven through its scan button. Once the button is enabled, two shots
    // are taken, their files are read and 1 is returned; if it never becomes enabled, 0 is
    // returned. The picture dialog that follows is accepted and its image kept.
    modals.onDialog([&](QDialog& dialog) {
        if (auto* camera = qobject_cast<QVideoView*>(&dialog)) {
            auto* shoot = camera->findChild<QToolButton*>(QStringLiteral("toolScan"));
            if (!waitFor([&] { return shoot->isEnabled(); }))
                return 0;
            shoot->click();
            shoot->click();
            shots = camera->getFiles();
            return 1;
        }
        auto* picture = qobject_cast<importImage*>(&dialog);
        if (!picture)
            return 0;
        edited_ = picture->getImage();
        return int(QDialog::Accepted);
    });
    auto edit = editor();
    edit->toolButton(TextEdit::ImageFromCamera)->click();
    ASSERT_EQ(modals.count(), 0) << modals.last().text.toStdString();
    ASSERT_EQ(shots.size(), 2);
    // The picture dialog receives the last of the two shots, compared by pixels.
    EXPECT_TRUE(samePixels(edited_, QImage(shots.last())));
    const QString name = onlyPicture(*edit);
    EXPECT_TRUE(name.startsWith(folder() + QLatin1Char('/')) && name.endsWith(QStringLiteral(".jpg")))
        << name.toStdString();
    // The stored file is a jpg with the frame's 320 x 240 size.
    EXPECT_EQ(QImage(name).size(), QSize(320, 240));
}

TEST_F(PictureSources, CameraWithoutShotsInsertsNothing)
{
    // The backend has no device plugged in, so no shot can be taken.
    camera::setBackendFactory([] { return std::make_unique<camera::FileFeedBackend>(); });
    ModalRecorder modals;
    int dialogs = 0;
    // Every dialog is counted and answered with 1. Only the camera window opens; with no shot, no
    // picture dialog follows.
    modals.onDialog([&](QDialog&) {
        ++dialogs;
        return 1;
    });
    auto edit = editor();
    edit->toolButton(TextEdit::ImageFromCamera)->click();
    EXPECT_EQ(dialogs, 1) << "the camera window only";
    EXPECT_TRUE(picturesOf(edit->textEdit()->toHtml()).empty());
}

namespace {

class ScreenSource : public PictureSources {
protected:
    // The ASSERT fails unless the whole datagram was written to the report port on localhost.
    static void send(const QByteArray& datagram)
    {
        QUdpSocket sender;
        ASSERT_EQ(sender.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), kScreenReportPort),
                  datagram.size());
    }
    static QByteArray report(const QByteArray& path)
    {
        // A report is a fixed three-byte prefix, one byte holding the path's length, then the
        // path. "tmp/77.png" has 10 bytes, so its datagram is 14 bytes long.
        return QByteArray("\x7E\x00\x01", 3) + static_cast<char>(path.size()) + path;
    }
    static bool portFree()
    {
        // The port counts as free when a fresh socket can bind it, that is, when no capture is
        // listening on it.
        QUdpSocket probe;
        return probe.bind(QHostAddress(QHostAddress::LocalHost), kScreenReportPort);
    }
};

}  // namespace

TEST_F(ScreenSource, TheReportedCaptureIsStoredAndInserted)
{
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("tmp")));
    const QImage captured = pictures::gradient(200, 120);
    // The capture file is placed under tmp/, as accepted captures are reported.
    ASSERT_TRUE(captured.save(QStringLiteral("tmp/77.png")));
    // /bin/true starts and exits at once, so starting the capture succeeds, and the datagram sent
    // below takes the place of the helper's report.
    ScreenCapture::setProgram(QStringLiteral("/bin/true"));
    ModalRecorder modals;
    auto edit = editor();
    edit->toolButton(TextEdit::ImageFromScreen)->click();
    ASSERT_EQ(modals.count(), 0) << modals.last().text.toStdString();
    send(report("tmp/77.png"));
    // The report is handled asynchronously, so the test waits until the editor lists a selected
    // picture.
    ASSERT_TRUE(waitFor([&] { return !edit->selectedImages().isEmpty(); }));
    EXPECT_EQ(modals.count(modal::Kind::Dialog), 0) << "no picture dialog for a capture";
    const QString name = onlyPicture(*edit);
    EXPECT_TRUE(name.startsWith(folder() + QLatin1Char('/')) && name.endsWith(QStringLiteral(".png")))
        << name.toStdString();
    EXPECT_EQ(QImage(name).size(), QSize(200, 120));
    // Once the capture is handled, its socket is closed and the port can be bound again.
    EXPECT_TRUE(portFree()) << "the capture ended";
}

TEST_F(ScreenSource, ACaptureWithoutPictureInsertsNothing)
{
    ScreenCapture::setProgram(QStringLiteral("/bin/true"));
    ModalRecorder modals;
    auto edit = editor();
    // Cancelled by the user; then reports naming a file that is not there
    // and files that are no capture of the helper (outside tmp/, no picture).
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("tmp")));
    // notes.png lies in tmp/ with a picture suffix but holds text.
    QFile notes(QStringLiteral("tmp/notes.png"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture\n");
    notes.close();
    const QStringList refused{"tmp/none.png", "/etc/passwd", "tmp/notes.png"};
    // The first datagram is sent before the three reports. Since the box count below equals
    // refused.size(), it brings no box.
    QList<QByteArray> datagrams{QByteArray("\x7E\x00\x02\x00", 4)};
    for (const QString& path : refused)
        datagrams.append(report(path.toUtf8()));
    // Each round starts a capture, checks that it holds the port, sends one datagram and waits
    // until the port is released, so the rounds never overlap.
    for (const QByteArray& datagram : datagrams) {
        edit->toolButton(TextEdit::ImageFromScreen)->click();
        ASSERT_FALSE(portFree());
        send(datagram);
        ASSERT_TRUE(waitFor([&] { return portFree(); }));
    }
    // One box per refused path, in order, each naming that path.
    ASSERT_EQ(modals.count(), refused.size());
    for (int i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(modals.boxes().at(static_cast<size_t>(i)).title, QStringLiteral("提示"));
        EXPECT_TRUE(modals.boxes().at(static_cast<size_t>(i)).text.contains(refused.at(i)));
    }
    EXPECT_TRUE(picturesOf(edit->textEdit()->toHtml()).empty());
    EXPECT_TRUE(pictureFiles().isEmpty());
}

TEST_F(ScreenSource, AStartThatFailsIsReported)
{
    auto edit = editor();
    {
        // holder keeps the port bound, so the capture cannot bind it and reports the failure in a
        // box.
        QUdpSocket holder;
        ASSERT_TRUE(holder.bind(QHostAddress(QHostAddress::LocalHost), kScreenReportPort));
        ModalRecorder modals;
        edit->toolButton(TextEdit::ImageFromScreen)->click();
        ASSERT_EQ(modals.count(), 1);
        EXPECT_EQ(modals.last().title, QStringLiteral("提示"));
        EXPECT_TRUE(modals.last().text.startsWith(QStringLiteral("UDP blind failed ")))
            << modals.last().text.toStdString();
    }
    {
        // The helper path under the test's data root does not exist, so the start fails and a box
        // says so.
        ScreenCapture::setProgram(testenv::appDataRoot() + QStringLiteral("/no-such-helper"));
        ModalRecorder modals;
        edit->toolButton(TextEdit::ImageFromScreen)->click();
        ASSERT_EQ(modals.count(), 1);
        EXPECT_EQ(modals.last().title, QStringLiteral("提示"));
        EXPECT_TRUE(modals.last().text.startsWith(QStringLiteral("启动截屏失败 "))) << modals.last().text.toStdString();
        // No socket is left bound after the failed start.
        EXPECT_TRUE(portFree());
    }
}

// A stored answer picture is a file like its neighbours in the question's
// folder: the mode a file made there gets, under the umask in force.
TEST_F(PictureSources, StoredPicturesGetTheModeOfTheirNeighbours)
{
    // umask 027 is set for this test. The guard restores the previous mask on every exit,
    // including a failed ASSERT.
    const mode_t before = ::umask(027);
    const auto restore = qScopeGuard([before] { ::umask(before); });
    // Returns the permission bits of a path, or 0 when stat fails.
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(0);
    };
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("item/7/q-mode")));
    const auto slot = answerpicture::reserve(QStringLiteral("7"), QStringLiteral("q-mode"), QStringLiteral("png"), 7);
    ASSERT_TRUE(slot);
    ASSERT_TRUE(answerpicture::store(pictures::flat(8, 8, Qt::red), *slot));
    // A neighbour file made with QFile in the same folder, under the same umask.
    QFile neighbour(QFileInfo(slot->name()).path() + QStringLiteral("/answer_right.html"));
    ASSERT_TRUE(neighbour.open(QIODevice::WriteOnly));
    neighbour.close();
    // 0640 is 0666 with the umask's 027 bits cleared.
    EXPECT_EQ(modeOf(slot->name()), mode_t(0640));
    EXPECT_EQ(modeOf(slot->name()), modeOf(neighbour.fileName()));
}
