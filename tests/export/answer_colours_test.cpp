// The colours of an answer in its .docx: a transparent background gives no
// shading (LibreOffice's pasted text and the words typed after it), a
// half-transparent one is blended over white as the editor shows it, a
// coloured one is kept; text colours and table cells alike.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>

#include "AnswerColours.h"
#include "DocxInspect.h"
#include "ExportFixture.h"
#include "PastedAnswer.h"

namespace {

// The run (or cell) whose text holds `words`.
const colours::Look* lookOf(const std::map<QString, colours::Look>& looks, const QString& words)
{
    for (const auto& entry : looks)
        if (entry.first.contains(words))
            return &entry.second;
    return nullptr;
}

// "RRGGBB" within one step of each channel of `expected` (the rounding of
// an alpha of one half).
bool near(const std::string& colour, const char* expected)
{
    if (colour.size() != 6)
        return false;
    for (int i = 0; i < 6; i += 2) {
        const long got = std::strtol(colour.substr(i, 2).c_str(), nullptr, 16);
        const long want = std::strtol(std::string(expected + i, 2).c_str(), nullptr, 16);
        if (std::labs(got - want) > 1)
            return false;
    }
    return true;
}

TEST(AnswerColours, TransparentGivesNoShadingAndHalfTransparentIsBlendedOverWhite)
{
    exportfixture::openDatabase();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString path = out.filePath(QStringLiteral("answers.docx"));
    int leftOut = -1;
    std::string err;
    ASSERT_TRUE(pasted::exportAnswer(colours::answerHtml(), path, leftOut, err)) << err;
    inspect::Docx doc;
    ASSERT_TRUE(doc.open(path)) << doc.error;
    std::map<QString, colours::Look> runs;
    std::map<QString, colours::Look> cells;
    colours::looks(doc.part("word/document.xml"), runs, cells);

    struct Case {
        const char* words;
        bool cell;
        const char* fill;    // "" for no shading
        const char* colour;  // "" for none written
    };
    // clang-format off
    const Case cases[] = {
        {"透明粘贴", false, "", ""},
        {"随后输入", false, "", ""},
        {"半透明底", false, "FF8080", ""},
        {"黄色底", false, "FFFF00", ""},
        {"半透明字", false, "", "8080FF"},
        {"透明格", true, "", ""},
        {"绿格", true, "00FF00", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const colours::Look* look = lookOf(c.cell ? cells : runs, QString::fromUtf8(c.words));
        ASSERT_NE(look, nullptr);
        if (*c.fill)
            EXPECT_TRUE(near(look->fill, c.fill)) << look->fill;
        else
            EXPECT_EQ(look->fill, "");
        if (*c.colour)
            EXPECT_TRUE(near(look->colour, c.colour)) << look->colour;
        else
            EXPECT_EQ(look->colour, "");
    }
    const std::string xml = doc.part("word/document.xml");
    EXPECT_EQ(xml.find("w:fill=\"000000\""), std::string::npos) << "a black bar";
}

}  // namespace
