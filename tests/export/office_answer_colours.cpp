// An answer with transparent, half-transparent and coloured backgrounds,
// exported as .docx and printed by LibreOffice: no black bar where the
// editor shows no background, the colours where it shows them.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>

#include "AnswerColours.h"
#include "ExportFixture.h"
#include "PastedAnswer.h"
#include "export/office/Soffice.h"

namespace {

// The first page of the .docx at `docx` as LibreOffice prints it, at 50 dpi.
QImage printed(const QString& docx, const QString& dir)
{
    QString why;
    if (!office::convert({docx}, QStringLiteral("pdf"), dir, why)) {
        ADD_FAILURE() << why.toStdString();
        return QImage();
    }
    const QString pdf = office::convertedPath(docx, QStringLiteral("pdf"), dir);
    const QString prefix = QFileInfo(pdf).path() + QLatin1Char('/') + QFileInfo(pdf).completeBaseName();
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-singlefile"),
             QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, prefix});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftoppm failed";
        return QImage();
    }
    return QImage(prefix + QStringLiteral(".png"));
}

// Pixels whose colour lies within 24 of `rgb` in each channel.
int pixelsNear(const QImage& image, QRgb rgb)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(rgb)) <= 24 && std::abs(qGreen(p) - qGreen(rgb)) <= 24 &&
                std::abs(qBlue(p) - qBlue(rgb)) <= 24)
                ++n;
        }
    return n;
}

int darkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 64)
                ++n;
    return n;
}

TEST(OfficeAnswerColours, NoBlackBarWhereTheEditorShowsNoBackground)
{
    ASSERT_FALSE(office::findSoffice().isEmpty()) << "LibreOffice (soffice) is needed";
    exportfixture::openDatabase();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    int leftOut = -1;
    std::string err;
    const QString coloured = out.filePath(QStringLiteral("coloured.docx"));
    const QString plain = out.filePath(QStringLiteral("plain.docx"));
    ASSERT_TRUE(pasted::exportAnswer(colours::answerHtml(), coloured, leftOut, err)) << err;
    ASSERT_TRUE(pasted::exportAnswer(colours::plainHtml(), plain, leftOut, err)) << err;

    const QImage page = printed(coloured, out.path());
    const QImage plainPage = printed(plain, out.path());
    ASSERT_FALSE(page.isNull());
    ASSERT_FALSE(plainPage.isNull());
    // The same words without colours print about as much black; a bar under
    // the transparent words would print several times more.
    EXPECT_LT(darkPixels(page), darkPixels(plainPage) * 3 / 2 + 50)
        << darkPixels(page) << " dark pixels against " << darkPixels(plainPage);
    EXPECT_GT(pixelsNear(page, qRgb(255, 255, 0)), 20) << "the yellow background";
    EXPECT_GT(pixelsNear(page, qRgb(255, 128, 128)), 20) << "the half-transparent red, over white";
    EXPECT_GT(pixelsNear(page, qRgb(0, 255, 0)), 20) << "the green cell";
}

}  // namespace
