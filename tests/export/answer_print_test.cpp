// The older-style answers PDF of an export whose pictures, at the size they
// are printed, take far more than the answers document's picture budget:
// every picture is printed, and the print keeps no more than the budget.

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ExportFixture.h"
#include "PdfPictures.h"
#include "export/WordProcessing2.h"
#include "platform/DocumentPicture.h"
#include "platform/PictureDocument.h"
#include "support/ChildRun.h"

namespace {

// A picture document that notes the most picture bytes it kept at once.
class WatchedDocument : public platform::PictureDocument {
public:
    explicit WatchedDocument(qint64 budgetBytes) : PictureDocument(nullptr, budgetBytes) {}

    qint64 mostKept() const { return mostKept_; }

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        const QVariant answer = PictureDocument::loadResource(type, name);
        mostKept_ = std::max(mostKept_, keptBytes());
        return answer;
    }

private:
    qint64 mostKept_ = 0;
};

// `count` distinct w x h JPEGs in `folder`; empty when one cannot be written.
QStringList writePictures(const QString& folder, int count, int w, int h)
{
    QStringList pictures;
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("答案图%1.jpg").arg(i));
        if (!exportfixture::writePicture(path, w, h, QColor::fromHsv(i * 359 / count, 160, 220),
                                         QStringLiteral("图 %1").arg(i)))
            return {};
        pictures << path;
    }
    return pictures;
}

// One answer per picture, as the editor writes it, the picture at its size.
std::vector<_answer_t> answersShowing(const QStringList& pictures)
{
    std::vector<_answer_t> answers;
    for (int i = 0; i < pictures.size(); ++i) {
        _answer_t a;
        a.number = i + 1;
        a.questiontype = "解答题";
        a.content = QStringLiteral("<html><body><p>解：</p><p><img src=\"%1\"/></p></body></html>")
                        .arg(pictures[i])
                        .toStdString();
        answers.push_back(a);
    }
    return answers;
}

constexpr qint64 kPictureBytes = 400 * 300 * 4;

}  // namespace

// 30 pictures of 400 x 300 take 3.5 times the 4 MB budget at printed size
// (the printer works at the screen's resolution: a pixel a pixel).
TEST(AnswerPrint, EveryPictureIsPrintedAtItsSizeWithinTheBudget)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
        GTEST_SKIP() << "needs pdfimages (poppler-utils) to list the PDF's pictures";
    exportfixture::openDatabase();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QStringList pictures = writePictures(out.path(), 30, 400, 300);
    ASSERT_EQ(pictures.size(), 30);
    const qint64 budget = 4LL << 20;
    ASSERT_GT(pictures.size() * kPictureBytes, 3 * budget);

    WordProcessing2 exporter;
    const QString pdf = out.filePath(QStringLiteral("答案.pdf"));
    exporter.answerPath = pdf.toLocal8Bit().toStdString();
    exporter.answers = answersShowing(pictures);
    WatchedDocument document(budget);
    std::string err;
    ASSERT_EQ(exporter.printAnswers(document, err), 0) << err;

    // None is the refusal mark, none is left out.
    const std::vector<QSize> printed = inspect::pdfPictures(pdf);
    EXPECT_EQ(printed.size(), 30u);
    for (size_t i = 0; i < printed.size(); ++i)
        EXPECT_EQ(printed[i], QSize(400, 300)) << "picture " << i;
    EXPECT_GE(document.mostKept(), kPictureBytes);
    EXPECT_LE(document.mostKept(), budget);
}

// Nothing else keeps the pictures while they print (a copy of the document
// with a cache of its own would keep every one until the end): the
// process's peak grows by the budget and the print's own buffers (some
// 15 MB), not by the 55 MB the pictures take.
TEST(AnswerPrint, ThePrintHoldsNoMorePicturesThanTheBudget)
{
    // A sanitized build keeps freed memory in quarantine: its peak says
    // nothing of what the print holds.
    if (childrun::sanitized())
        GTEST_SKIP() << "the peak of a sanitized build counts its quarantine";
    const qint64 budget = 4LL << 20;
    const int count = 60;
    if (!childrun::inChild()) {
        exportfixture::openDatabase();
        QTemporaryDir out;
        ASSERT_TRUE(out.isValid());
        ASSERT_EQ(writePictures(out.path(), count, 600, 400).size(), count);
        childrun::setValue(QStringLiteral("ANSWER_PRINT_FOLDER"), out.path());
        QString output;
        EXPECT_EQ(childrun::runThisTest(&output), 0) << output.toStdString();
        return;
    }
    exportfixture::openDatabase();
    const QString folder = childrun::value(QStringLiteral("ANSWER_PRINT_FOLDER"));
    QStringList pictures;
    for (int i = 0; i < count; ++i)
        pictures << QDir(folder).filePath(QStringLiteral("答案图%1.jpg").arg(i));
    WordProcessing2 exporter;
    exporter.answerPath = QDir(folder).filePath(QStringLiteral("答案.pdf")).toLocal8Bit().toStdString();
    exporter.answers = answersShowing(pictures);
    platform::PictureDocument document(nullptr, budget);

    const long long before = childrun::peakResidentBytes();
    std::string err;
    ASSERT_EQ(exporter.printAnswers(document, err), 0) << err;
    const long long grown = childrun::peakResidentBytes() - before;
    const qint64 allPictures = static_cast<qint64>(count) * 600 * 400 * 4;
    EXPECT_LT(grown, budget + allPictures / 2) << "peak grew by " << grown;
}

// A document drawn in order makes room for each next picture by dropping
// the one asked for longest ago; a picture larger than the whole budget is
// refused without dropping anything for it.
TEST(AnswerPrint, PicturesDrawnInOrderMakeRoomByDroppingTheOldest)
{
    exportfixture::openDatabase();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QStringList pictures = writePictures(out.path(), 4, 100, 100);
    ASSERT_EQ(pictures.size(), 4);
    const QString large = QDir(out.path()).filePath(QStringLiteral("large.jpg"));
    ASSERT_TRUE(exportfixture::writePicture(large, 200, 200, Qt::darkGreen, QStringLiteral("大")));
    const qint64 onePicture = QImage(100, 100, QImage::Format_RGB32).sizeInBytes();
    platform::PictureDocument document(nullptr, 3 * onePicture);
    document.setDrawnInOrder(true);
    QString html;
    for (const QString& picture : pictures + QStringList{large})
        html += QStringLiteral("<p><img src=\"%1\"/></p>").arg(picture);
    document.setHtml(html);
    const auto shown = [&](const QString& name) {
        return qvariant_cast<QImage>(document.resource(QTextDocument::ImageResource, QUrl(name)));
    };

    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shown(pictures[i]).size(), QSize(100, 100)) << i;
        EXPECT_EQ(document.keptBytes(), std::min(i + 1, 3) * onePicture) << i;
    }
    EXPECT_EQ(shown(large), platform::refusedPictureMark());
    EXPECT_EQ(document.keptBytes(), 3 * onePicture);
    // The first was dropped for the fourth; read again, it takes the room of
    // the second.
    EXPECT_EQ(shown(pictures[0]).size(), QSize(100, 100));
    EXPECT_EQ(document.keptBytes(), 3 * onePicture);
}

// An answer of more pictures in one paragraph than a paste keeps: the first
// 2000 are printed, each one beyond as the small grey mark.
TEST(AnswerPrint, PicturesBeyondTheBoundArePrintedAsMarks)
{
    exportfixture::openDatabase();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QStringList pictures = writePictures(out.path(), 1, 40, 30);
    ASSERT_EQ(pictures.size(), 1);
    QString content = QStringLiteral("<html><body><p>解：</p><p>");
    for (int i = 0; i < 2500; ++i)
        content += QStringLiteral("<img src=\"%1\"/>").arg(pictures[0]);
    std::vector<_answer_t> answers = answersShowing(pictures);
    answers[0].content = (content + QStringLiteral("</p></body></html>")).toStdString();

    WordProcessing2 exporter;
    exporter.answerPath = out.filePath(QStringLiteral("答案.pdf")).toLocal8Bit().toStdString();
    exporter.answers = answers;
    platform::PictureDocument document;
    std::string err;
    ASSERT_EQ(exporter.printAnswers(document, err), 0) << err;
    std::map<QString, int> printed;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                printed[it.fragment().charFormat().toImageFormat().name()] += it.fragment().length();
        }
    }
    EXPECT_EQ(printed, (std::map<QString, int>{{pictures[0], 2000}, {platform::refusedPictureName(), 500}}));
}
