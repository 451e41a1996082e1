// An answer with transparent, half-transparent and coloured backgrounds,
// exported as .docx and printed by LibreOffice: no black bar where the
// editor shows no background, the colours where it shows them.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "AnswerColours.h"
#include "ExportFixture.h"
#include "OfficePrint.h"
#include "PastedAnswer.h"
#include "export/office/Soffice.h"

namespace {

using officeprint::darkPixels;
using officeprint::pixelsNear;
using officeprint::printed;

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
