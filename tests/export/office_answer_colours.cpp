// An answer with transparent, half-transparent and coloured backgrounds,
// exported as .docx and printed by LibreOffice: no black bar where the
// editor shows no background, the colours where it shows them.

#include <gtest/gtest.h>

#include <QImage>

#include "AnswerColours.h"
#include "OfficePrint.h"

namespace {

using officeprint::darkPixels;
using officeprint::pixelsNear;
using officeprint::printedAnswer;

TEST(OfficeAnswerColours, NoBlackBarWhereTheEditorShowsNoBackground)
{
    const QImage page = printedAnswer(colours::answerHtml());
    const QImage plainPage = printedAnswer(colours::plainHtml());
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
