// The template exporter with the program's three templates.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <ctime>

#include "DocxInspect.h"
#include "ExportFixture.h"
#include "core/ShownText.h"
#include "export/WordProcessing.h"

namespace {

TEST(ChineseNumber, Headings)
{
    // The covered range is 1 to 99. Zero, 100 and negatives expect an empty heading, so a
    // hundredth type would get no numeral. Tens follow 十 for 10, 十一 for 11, 二十 for 20 and 二十一 for
    // 21.
    const std::pair<int, const char*> cases[] = {{0, ""},        {1, "一、"},      {9, "九、"},    {10, "十、"},
                                                 {11, "十一、"}, {19, "十九、"},   {20, "二十、"}, {21, "二十一、"},
                                                 {90, "九十、"}, {99, "九十九、"}, {100, ""},      {-3, ""}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(getChineseNumber(n), text) << n;
}

TEST(AttributeLine, OneFieldPerBitInBitOrderEachFollowedByABlank)
{
    _answer_t a;
    a.score = "5分";
    a.classification = "易错题";
    a.point = "勾股定理";
    a.cause = "计算错误";
    a.source = "期中";
    a.remark = "再做";
    // Bits map to fields as 1 score, 2 classification, 4 point, 8 cause, 16 source and 32 remark.
    // Fields are laid out in rising bit order, so 48 gives source before remark, and every chosen
    // field keeps its trailing blank.
    const std::pair<int, const char*> cases[] = {
        {0, ""},
        {1, "5分 "},
        {2, "易错题 "},
        {4, "勾股定理 "},
        {8, "计算错误 "},
        {16, "期中 "},
        {32, "再做 "},
        {48, "期中 再做 "},
        {15, "5分 易错题 勾股定理 计算错误 "},
        {63, "5分 易错题 勾股定理 计算错误 期中 再做 "},
    };
    for (const auto& [options, line] : cases)
        EXPECT_EQ(attributeLine(options, a), line) << options;
}

TEST(AttributeLine, StoredValuesOfMegabytesAreCutBeforeTheyAreLaidOut)
{
    _answer_t a;
    a.score = "5分";
    a.point = std::string(4 * 1024 * 1024, 'x');
    // The closing 再 lies past the cut, so only the y run shows before the ellipsis. The cut counts
    // shown characters, not the stored length.
    a.remark = std::string(4 * 1024 * 1024 - 2, 'y') + "再";
    // Classification, cause and source are left empty but are not chosen here, so nothing appears
    // for them.
    const std::string line = attributeLine(1 | 4 | 32, a);
    EXPECT_EQ(line,
              "5分 " + std::string(shown::kDocumentChars, 'x') + "… " + std::string(shown::kDocumentChars, 'y') + "… ");
}

TEST(BlankLines, KeptWithinOneToTwenty)
{
    // Stored counts are clamped to 1 to 20. For example, -4 and 0 become 1 and 25 becomes 20. A
    // type absent from the map, as 无 below, also gets 1.
    const std::map<std::string, int> space{{"零", 0}, {"负", -4}, {"三", 3}, {"二十", 20}, {"廿五", 25}};
    const std::pair<const char*, int> cases[] = {{"零", 1},    {"负", 1},    {"三", 3},
                                                 {"二十", 20}, {"廿五", 20}, {"无", 1}};
    for (const auto& [type, lines] : cases)
        EXPECT_EQ(blankLines(space, type), lines) << type;
}

class Templates : public ::testing::Test {
protected:
    void SetUp() override
    {
        exportfixture::openDatabase();
        ASSERT_TRUE(out.isValid());
        // The templates are taken from the templates folder beside the test binary. Every output
        // goes into the temporary folder, which is removed with the fixture.
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/templates/");
        exporter.topicTemplate = (dir + "templates1.dfw").toStdString();
        exporter.answerTemplate = (dir + "templates2.dfw").toStdString();
        exporter.reappearTemplate = (dir + "templates3.dfw").toStdString();
        exporter.topicPath = out.filePath("题目.docx").toStdString();
        exporter.answerPath = out.filePath("答案与解析.docx").toStdString();
        exporter.reappearPath = out.filePath("错题再现.docx").toStdString();
        exporter.title = "期中复习";
        exporter.appName = "错题本2.0.8";
        exporter.grade = "初一";
        exporter.term = "上学期";
        exporter.subject = "数学";
        // Score and cause, by the bit order tested above. This is why each answer's attribute line
        // reads "5分 计算错误 ".
        exporter.options = 1 | 8;
    }

    // Builds an answer whose score and cause match the fixture's options. Tests then only set the
    // number, type, content and any extra fields they check.
    _answer_t answer(int number, const char* type, const std::string& content) const
    {
        _answer_t a;
        a.number = number;
        a.questiontype = type;
        a.score = "5分";
        a.cause = "计算错误";
        a.content = content;
        return a;
    }

    QTemporaryDir out;
    WordProcessing exporter;
    // Receives the exporter's message when an export returns -1.
    std::string err;
};

TEST_F(Templates, QuestionsDocumentHasHeadingsNumbersPicturesAndBlankLines)
{
    const _detail_t q1 = exportfixture::makeQuestion(1, 0, "q1");
    const _detail_t q2 = exportfixture::makeQuestion(2, 0, "q2");
    const std::string pic1 = exportfixture::questionFile(q1, "questions.jpg").toStdString();
    const std::string pic2 = exportfixture::questionFile(q2, "questions.jpg").toStdString();
    // 选择题 stores 2 blank lines. 填空题 stores 0, which blankLines raises to 1.
    exporter.detailSpace = {{"选择题", 2}, {"填空题", 0}};
    // pic1 serves topics 1 and 3, so three pictures are placed from two files. Topic 4 has no type
    // name and a picture path that does not exist.
    exporter.topics = {{1, "选择题", pic1}, {2, "选择题", pic2}, {3, "填空题", pic1}, {4, "", "/no/such.jpg"}};
    ASSERT_EQ(exporter.exportTopic(err), 0) << err;

    inspect::Docx doc;
    ASSERT_TRUE(doc.open(QString::fromStdString(exporter.topicPath))) << doc.error;
    EXPECT_TRUE(doc.malformedParts().empty());
    EXPECT_TRUE(doc.danglingEmbeds().empty());
    EXPECT_EQ(doc.headerText(), QStringLiteral("错题本2.0.8"));
    const QStringList p = doc.paragraphs();
    // Each question gives its number line, one empty paragraph for the picture, then its blank
    // lines. The second line joins grade, term and subject, then a full-width space and the
    // document's name.
    const QStringList expected{"期中复习",
                               "初一上学期数学　题目",
                               "错题本2.0.8",
                               "一、选择题",
                               "编号：1",
                               "",
                               "",
                               "",  // picture, two blank lines
                               "编号：2",
                               "",
                               "",
                               "",
                               "二、填空题",
                               "编号：3",
                               "",
                               "",  // 0 lines stored: one
                               "三、",
                               "编号：4",
                               "",
                               ""};  // a type without name
    EXPECT_EQ(p, expected);
    EXPECT_EQ(doc.pictureCount(), 3);   // the missing picture leaves an empty place
    EXPECT_EQ(doc.media().size(), 3u);  // two pictures and the template's placeholder
}

TEST_F(Templates, HeadingsFollowEveryChangeOfType)
{
    const std::string pic =
        exportfixture::questionFile(exportfixture::makeQuestion(1, 0, "h"), "questions.jpg").toStdString();
    // Type A returns after B, so it gets a fresh third heading instead of going back to 一. A
    // heading is written whenever the type differs from the previous topic's.
    exporter.topics = {{1, "A", pic}, {2, "A", pic}, {3, "B", pic}, {4, "A", pic}};
    ASSERT_EQ(exporter.exportTopic(err), 0) << err;
    inspect::Docx doc;
    ASSERT_TRUE(doc.open(QString::fromStdString(exporter.topicPath)));
    QStringList headings;
    // Only headings end in A or B. Number lines end in digits and picture or blank paragraphs are
    // empty.
    for (const QString& line : doc.paragraphs()) {
        if (line.endsWith(QLatin1Char('A')) || line.endsWith(QLatin1Char('B')))
            headings << line;
    }
    EXPECT_EQ(headings, (QStringList{"一、A", "二、B", "三、A"}));
}

TEST_F(Templates, AnswersDocumentCarriesAttributesAndTheAnswerText)
{
    const _detail_t q = exportfixture::makeQuestion(7, 0, "a7");
    QFile file(exportfixture::questionFile(q, "answer_right.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string html = file.readAll().toStdString();
    // The stored file is read from its <html> tag onward. Answer 8 has plain HTML with a single
    // word and no picture.
    exporter.answers = {answer(7, "解答题", html.substr(html.find("<html>"))),
                        answer(8, "解答题", "<html><body>二</body></html>")};
    ASSERT_EQ(exporter.exportAnswer(err), 0) << err;

    inspect::Docx doc;
    ASSERT_TRUE(doc.open(QString::fromStdString(exporter.answerPath)));
    EXPECT_TRUE(doc.malformedParts().empty());
    EXPECT_TRUE(doc.danglingEmbeds().empty());
    const QStringList p = doc.paragraphs();
    EXPECT_EQ(p.mid(0, 9), (QStringList{"期中复习", "初一上学期数学　答案与解析", "错题本2.0.8", "一、解答题",
                                        "编号：7", "5分 计算错误 ", "第7题解析", "红色斜体下划线", "图："}));
    EXPECT_TRUE(p.contains(QStringLiteral("表格丁")));
    // The last answer ends with its body text "二" followed by one empty paragraph.
    EXPECT_EQ(p.mid(p.size() - 4), (QStringList{"编号：8", "5分 计算错误 ", "二", ""}));
    // The one picture comes from answer 7's HTML, since answer 8 has none.
    EXPECT_EQ(doc.pictureCount(), 1);
}

TEST_F(Templates, AnswersDocumentShowsStoredValuesOfMegabytesCut)
{
    const std::string huge(4 * 1024 * 1024, 'x');
    const QString shown = QString(shown::kDocumentChars, QLatin1Char('x')) + QStringLiteral("…");
    // Only point (bit 4) is shown. The subject, question type and point are all megabytes long and
    // each is expected to be cut to the same shown form.
    exporter.options = 4;
    exporter.subject = huge;
    _answer_t a = answer(5, huge.c_str(), "<html><body>答</body></html>");
    a.point = huge;
    exporter.answers = {a};
    ASSERT_EQ(exporter.exportAnswer(err), 0) << err;
    inspect::Docx doc;
    ASSERT_TRUE(doc.open(QString::fromStdString(exporter.answerPath)));
    const QStringList p = doc.paragraphs();
    ASSERT_GE(p.size(), 6);
    // The cut subject sits inside the subtitle, between the term and the full-width space.
    EXPECT_EQ(p[1], QStringLiteral("初一上学期") + shown + QStringLiteral("　答案与解析"));
    EXPECT_EQ(p[3], QStringLiteral("一、") + shown);
    EXPECT_EQ(p[4], QStringLiteral("编号：5"));
    EXPECT_EQ(p[5], shown + QLatin1Char(' '));
}

TEST_F(Templates, RedoDocumentShowsTheExportTimeInChinaTime)
{
    const _detail_t q = exportfixture::makeQuestion(3, 0, "r3");
    // Source and remark only, giving "期中 再做 " on the attribute line.
    exporter.options = 16 | 32;
    // For the redo document the content is a picture path, not HTML. Here that is the wrong-answer
    // picture.
    _answer_t a = answer(3, "选择题", exportfixture::questionFile(q, "answer_wrong.jpg").toStdString());
    a.source = "期中";
    a.remark = "再做";
    exporter.reappears = {a};
    // The times before and after the export bracket it, so the printed minute matches one of them
    // even if the minute changes during the export.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    ASSERT_EQ(exporter.exportReappear(err), 0) << err;
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    inspect::Docx doc;
    ASSERT_TRUE(doc.open(QString::fromStdString(exporter.reappearPath)));
    const QStringList p = doc.paragraphs();
    ASSERT_GE(p.size(), 8);
    const auto china = [](qint64 s) {
        // 28800 seconds is eight hours. UTC+8 is formed by offsetting UTC, without relying on the
        // machine's time zone.
        return QDateTime::fromSecsSinceEpoch(s + 28800, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    };
    const QString info = p[2];
    EXPECT_TRUE(info == QStringLiteral("导出时间：%1　　错题本2.0.8").arg(china(before)) ||
                info == QStringLiteral("导出时间：%1　　错题本2.0.8").arg(china(after)))
        << info.toStdString();
    EXPECT_EQ(p.mid(3, 3), (QStringList{"一、选择题", "编号：3", "期中 再做 "}));
    EXPECT_EQ(doc.pictureCount(), 1);
}

TEST_F(Templates, MissingInputsAreRefusedWithoutTouchingAFile)
{
    // With no topics, the empty-data check comes first. Each later step removes the earlier cause
    // so the next check is reached: the save path, then the template.
    EXPECT_EQ(exporter.exportTopic(err), -1);
    EXPECT_EQ(err, "没有数据");
    exporter.topics = {{1, "选择题", "x.jpg"}};
    exporter.topicPath.clear();
    EXPECT_EQ(exporter.exportTopic(err), -1);
    EXPECT_EQ(err, "保存路径为空");
    exporter.topicTemplate.clear();
    EXPECT_EQ(exporter.exportTopic(err), -1);
    EXPECT_EQ(err, "模板为空");
    // No refused export leaves a file behind, not even an empty one.
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

}  // namespace
