// A document's pictures are kept at the size they are drawn and within the
// document's budget together; data: pictures keep every byte of their
// percent-encoding.

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/DocumentPicture.h"
#include "platform/PictureDocument.h"
#include "support/EncodedPicture.h"
#include "support/HostilePictures.h"
#include "support/TestEnv.h"

namespace {

// Asks the document for the picture as a resource, so the result is what it would draw: the
// picture, `pictureStandIn()` or `refusedPictureMark()`.
QImage shown(QTextDocument& document, const QString& name)
{
    return qvariant_cast<QImage>(document.resource(QTextDocument::ImageResource, QUrl(name)));
}

// `count` files of a `width` x `height` PNG in the data folder: p0.png, ...
QStringList writePictures(int count, int width, int height)
{
    // One PNG is encoded once and written under each name.
    const QByteArray png = hostile::png(width, height);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names << QStringLiteral("p%1.png").arg(i);
        EXPECT_TRUE(hostile::write(names.last(), png));
    }
    return names;
}

QString paragraphs(const QStringList& images)
{
    QString html;
    for (const QString& img : images)
        html += QStringLiteral("<p>%1</p>").arg(img);
    return html;
}

// `toPercentEncoding` encodes every byte except letters, digits, "-._~" and the bytes in `keep`.
QString encoded(const QByteArray& bytes, const QByteArray& keep)
{
    return QString::fromLatin1(bytes.toPercentEncoding(keep));
}

}  // namespace

TEST(PictureDocument, EachPictureIsKeptAtTheSizeItIsDrawn)
{
    testenv::prepareDataFolder();
    // Seven files, one per case, so no case reads another case's picture.
    const QStringList p = writePictures(7, 400, 200);
    struct Case {
        const char* what;
        QString html;  // %1: the picture
        qreal ratio;
        QSize kept;
    };
    // From a 400 x 200 picture, width 100 gives 100·200/400 = 50 high, and height 50 gives 100
    // wide. 4000 x 90 keeps 90 but is held to 400 wide. 40 wide (40 x 20) and 30 high (60 x 30)
    // keep the larger, 60 x 30. Ratio 2 doubles 40 x 10 to 80 x 20.
    const Case cases[] = {
        {"both sides given", QStringLiteral("<img src=\"%1\" width=\"40\" height=\"10\"/>"), 1, QSize(40, 10)},
        {"width only: aspect kept", QStringLiteral("<img src=\"%1\" width=\"100\"/>"), 1, QSize(100, 50)},
        {"height only: aspect kept", QStringLiteral("<img src=\"%1\" height=\"50\"/>"), 1, QSize(100, 50)},
        {"no size: as declared", QStringLiteral("<img src=\"%1\"/>"), 1, QSize(400, 200)},
        {"drawn larger: never above declared", QStringLiteral("<img src=\"%1\" width=\"4000\" height=\"90\"/>"), 1,
         QSize(400, 90)},
        {"drawn twice: the larger", QStringLiteral("<img src=\"%1\" width=\"40\"/><img src=\"%1\" height=\"30\"/>"), 1,
         QSize(60, 30)},
        {"pixel ratio 2", QStringLiteral("<img src=\"%1\" width=\"40\" height=\"10\"/>"), 2, QSize(80, 20)},
    };
    for (int i = 0; i < 7; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        platform::PictureDocument document;
        document.setPixelRatio(c.ratio);
        document.setHtml(paragraphs({c.html.arg(p[i])}));
        const QImage picture = shown(document, p[i]);
        EXPECT_EQ(picture.size(), c.kept);
        // Only this one picture is kept, so the count equals its bytes.
        EXPECT_EQ(document.keptBytes(), picture.sizeInBytes());
    }
}

TEST(PictureDocument, APictureDrawnLargerAfterAnEditIsReadAgainAtThatSize)
{
    testenv::prepareDataFolder();
    const QString p = writePictures(1, 400, 200).first();
    platform::PictureDocument document;
    document.setHtml(paragraphs({QStringLiteral("<img src=\"%1\" width=\"40\"/>").arg(p)}));
    EXPECT_EQ(shown(document, p).size(), QSize(40, 20));

    // As the zoom button leaves it: the same picture, wider.
    QTextCursor cursor(&document);
    // The first character of the document is the picture, so selecting it lets its image format be
    // changed.
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    QTextImageFormat wider = cursor.charFormat().toImageFormat();
    ASSERT_TRUE(wider.isValid());
    wider.setWidth(120);
    cursor.setCharFormat(wider);
    // 120 wide gives 120·200/400 = 60 high, read again from the file.
    EXPECT_EQ(shown(document, p).size(), QSize(120, 60));
    // The 40 x 20 copy is replaced, not added to: only the 120 x 60 bytes count.
    EXPECT_EQ(document.keptBytes(), QImage(120, 60, QImage::Format_RGB32).sizeInBytes());
}

// The budget holds three pictures: the fourth shows the refusal mark
// without being decoded, and fits once a picture has left the document.
TEST(PictureDocument, APictureBeyondTheBudgetShowsTheRefusalMark)
{
    testenv::prepareDataFolder();
    const QStringList p = writePictures(4, 100, 100);
    // 100 x 100 at 4 bytes a pixel is 40000 bytes, so the budget is 120000.
    const qint64 onePicture = QImage(100, 100, QImage::Format_RGB32).sizeInBytes();
    platform::PictureDocument document(nullptr, 3 * onePicture);
    QStringList images;
    for (const QString& name : p)
        images << QStringLiteral("<img src=\"%1\"/>").arg(name);
    document.setHtml(paragraphs(images));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(shown(document, p[i]).size(), QSize(100, 100)) << i;
    EXPECT_EQ(shown(document, p[3]), platform::refusedPictureMark());
    EXPECT_LE(document.keptBytes(), 3 * onePicture);

    // The first paragraph's picture is deleted.
    QTextCursor cursor(document.begin());
    // Selects to the end of the first block, removing p0's picture, which frees its share of the
    // budget.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Asked again, the fourth picture now fits and is read.
    EXPECT_EQ(shown(document, p[3]).size(), QSize(100, 100));
    EXPECT_LE(document.keptBytes(), 3 * onePicture);

    // Clearing the document gives back every kept byte.
    document.clear();
    EXPECT_EQ(document.keptBytes(), 0);
}

TEST(PictureDocument, PercentEncodedDataPicturesKeepEveryByte)
{
    // Each pixel differs, so any changed byte in the encoded data would show in the decoded
    // comparison.
    QImage picture(30, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            picture.setPixel(x, y, qRgb(x * 8, y * 12, 200 - x * 5));
    const QByteArray png = testpages::encoded(picture, "PNG");
    ASSERT_FALSE(png.isEmpty());
    ASSERT_TRUE(png.contains('\x89'));  // a byte from 0x80 up, in the signature already
    const QImage expected = QImage::fromData(png).convertToFormat(QImage::Format_RGB32);
    const QString base64 = QString::fromLatin1(png.toBase64());
    struct Case {
        const char* what;
        QString url;
    };
    // Every encoding must decode to the same pixels: all bytes but unreserved ones encoded, only
    // what a URL cannot hold encoded, base64 with its symbols encoded, and the base64 name in
    // capitals.
    const Case cases[] = {
        {"every byte but letters and digits encoded", QStringLiteral("data:image/png,") + encoded(png, QByteArray())},
        {"only what a URL cannot hold encoded", QStringLiteral("data:image/png,") + encoded(png, "!$&'()*+,;=:@/")},
        {"base64 with its + / = encoded", QStringLiteral("data:image/png;base64,") + encoded(base64.toLatin1(), "")},
        {"base64 named in capitals", QStringLiteral("data:image/png;BASE64,") + base64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Decodes straight from the URL, with no document.
        const QImage read = platform::readDocumentPicture(QUrl(c.url));
        ASSERT_EQ(read.size(), expected.size());
        EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), expected);
    }
}

// Read on workers: the document answers at once with the stand-in, starts
// one read per picture however often it is asked, and shows the picture
// once it arrives; a picture held while its file is written is not read
// until it is released. The reads here run when the test says.
TEST(PictureDocument, PicturesReadLaterShowTheStandInUntilTheyArrive)
{
    testenv::prepareDataFolder();
    const QStringList p = writePictures(2, 400, 200);
    struct Job {
        std::function<QImage()> work;
        std::function<void(const QImage&)> deliver;
    };
    std::vector<Job> jobs;
    platform::PictureDocument document;
    // The hook queues each read instead of starting it, so the test decides when work and delivery
    // run.
    document.setReadLater([&jobs](QObject*, std::function<QImage()> work, std::function<void(const QImage&)> deliver) {
        jobs.push_back({std::move(work), std::move(deliver)});
    });
    document.setHtml(QStringLiteral("<p><img src=\"%1\" width=\"100\"/><img src=\"%2\"/></p>").arg(p[0], p[1]));
    // Held before it is first asked for, so no read of it starts.
    document.hold(QUrl(p[1]));

    EXPECT_EQ(shown(document, p[0]), platform::pictureStandIn());
    EXPECT_EQ(shown(document, p[0]), platform::pictureStandIn());
    EXPECT_EQ(shown(document, p[1]), platform::pictureStandIn());
    ASSERT_EQ(jobs.size(), 1u) << "one read, and none of the held picture";
    EXPECT_EQ(document.readsPending(), 1);

    QSignalSpy arrived(&document, &platform::PictureDocument::pictureRead);
    // Runs the read and delivers it on the test's thread, which emits `pictureRead` once.
    jobs[0].deliver(jobs[0].work());
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(document.readsPending(), 0);
    // 100 wide of 400 x 200 gives 50 high.
    EXPECT_EQ(shown(document, p[0]).size(), QSize(100, 50));

    document.release(QUrl(p[1]));
    // Once released, the next ask still answers `pictureStandIn()` but starts the read.
    EXPECT_EQ(shown(document, p[1]), platform::pictureStandIn());
    ASSERT_EQ(jobs.size(), 2u);
    jobs[1].deliver(jobs[1].work());
    EXPECT_EQ(shown(document, p[1]).size(), QSize(400, 200));

    // A read started before the document was emptied is dropped.
    document.setHtml(QStringLiteral("<p><img src=\"missing.png\"/></p>"));
    EXPECT_EQ(shown(document, QStringLiteral("missing.png")), platform::pictureStandIn());
    ASSERT_EQ(jobs.size(), 3u);
    document.clear();
    jobs[2].deliver(jobs[2].work());
    EXPECT_EQ(document.readsPending(), 0);
    // Still 2: the delivery after `clear()` is dropped without a signal.
    EXPECT_EQ(arrived.count(), 2);
}
