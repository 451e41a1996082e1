// A picture an answer shows small: the .docx takes the stored file's own
// bytes (Word scales it), the older-style answers PDF carries it at the size
// it is printed at, not whole.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

#include "DocxInspect.h"
#include "ExportFixture.h"
#include "PdfPictures.h"
#include "export/WordProcessing.h"
#include "export/WordProcessing2.h"

namespace {

// The answer's HTML as the editor writes it, the picture shown `width` wide.
std::string shownAt(const QString& picture, int width)
{
    return QStringLiteral("<html><body><p>图：<img src=\"%1\" width=\"%2\"/></p></body></html>")
        .arg(picture)
        .arg(width)
        .toStdString();
}

class AnswerPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        exportfixture::openDatabase();
        ASSERT_TRUE(out.isValid());
        picture = out.filePath(QStringLiteral("big.jpg"));
        ASSERT_TRUE(exportfixture::writePicture(picture, 3000, 1500, QColor(30, 120, 200), QStringLiteral("大"), "JPG"));
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        stored = file.readAll().toStdString();
    }

    _answer_t answer(int width) const
    {
        _answer_t a;
        a.number = 1;
        a.questiontype = "解答题";
        a.content = shownAt(picture, width);
        return a;
    }

    QTemporaryDir out;
    QString picture;
    std::string stored;
    std::string err;
};

}  // namespace

TEST_F(AnswerPictures, TheDocxTakesTheStoredFilesOwnBytes)
{
    WordProcessing exporter;
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/templates/");
    exporter.answerTemplate = (dir + "templates2.dfw").toStdString();
    exporter.answerPath = out.filePath(QStringLiteral("答案与解析.docx")).toStdString();
    exporter.answers = {answer(30)};
    ASSERT_EQ(exporter.exportAnswer(err), 0) << err;

    inspect::Docx doc;
    ASSERT_TRUE(doc.open(QString::fromStdString(exporter.answerPath)));
    EXPECT_EQ(doc.pictureCount(), 1);
    const std::vector<std::string> media = doc.media();
    EXPECT_TRUE(std::any_of(media.begin(), media.end(), [&](const std::string& part) { return doc.part(part) == stored; }));
}

TEST_F(AnswerPictures, TheOlderStylePdfCarriesThePictureAtItsPrintedSize)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
        GTEST_SKIP() << "needs pdfimages (poppler-utils) to list the PDF's pictures";
    WordProcessing2 exporter;
    const QString pdf = out.filePath(QStringLiteral("答案.pdf"));
    exporter.answerPath = pdf.toLocal8Bit().toStdString();
    exporter.answers = {answer(300)};
    ASSERT_EQ(exporter.exportAnswer(err), 0) << err;

    const std::vector<QSize> pictures = inspect::pdfPictures(pdf);
    ASSERT_EQ(pictures.size(), 1u);
    // Printed 300 wide (the printer works at the screen's resolution), so
    // at most that many pixels at a ratio of 2, with its aspect.
    EXPECT_GE(pictures[0].width(), 300);
    EXPECT_LE(pictures[0].width(), 600);
    EXPECT_NEAR(static_cast<double>(pictures[0].width()) / pictures[0].height(), 2.0, 0.05);
}
