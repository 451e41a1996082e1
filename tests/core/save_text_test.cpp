// The words of a failed save: why, in the pupil's words, for the question
// as the pupil knows it.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "core/SaveText.h"

// Each errno value maps to one of three reasons: full disk (ENOSPC, EDQUOT), folder not writable
// (EACCES, EROFS, EPERM), and a general write failure for anything else, including 0.
TEST(SaveText, EveryFailureIsSaidInThePupilsWords)
{
    const struct {
        int error;
        const char* reason;
    } cases[] = {
        {ENOSPC, "磁盘空间不足"}, {EDQUOT, "磁盘空间不足"}, {EACCES, "文件夹不可写"}, {EROFS, "文件夹不可写"},
        {EPERM, "文件夹不可写"},  {EIO, "无法写入文件"},    {EISDIR, "无法写入文件"}, {0, "无法写入文件"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(savetext::reason(c.error), QString::fromUtf8(c.reason)) << c.error;
}

// A set number wins over the point. A point is trimmed, its inner line break becomes a space, and
// a long point is cut with "…" so the whole phrase stays within 30 characters. With neither set, a
// generic phrase is used.
TEST(SaveText, TheQuestionIsNamedByItsNumberElseItsPoint)
{
    _detail_t numbered;
    numbered.number = 12;
    numbered.point = "勾股定理";
    _detail_t pointed;
    pointed.point = "  二次函数\n的最值  ";
    _detail_t longPoint;
    longPoint.point = std::string(30, 'x');
    _detail_t bare;
    EXPECT_EQ(savetext::question(numbered), QStringLiteral("第12题"));
    EXPECT_EQ(savetext::question(pointed), QStringLiteral("考点为“二次函数 的最值”的题"));
    const QString cut = savetext::question(longPoint);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("考点为“xxxxxxxxxx"))) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith(QStringLiteral("…”的题"))) << cut.toStdString();
    EXPECT_LE(cut.size(), 30);
    EXPECT_EQ(savetext::question(bare), QStringLiteral("这道题"));

    // The path is not shown to the pupil: it is turned into the name of the part it holds, here
    // the answer page. partlySaved lists each saved part, joined with "、", and then gives the
    // reason for the rest.
    EXPECT_EQ(savetext::notSaved(numbered, QStringLiteral("item/1/a-b/answer_right.html"), ENOSPC),
              QStringLiteral("保存第12题的答案与解析失败：磁盘空间不足。本次修改没有保存。"));
    EXPECT_EQ(savetext::partlySaved(
                  numbered,
                  {QStringLiteral("item/1/a-b/answer_right.html"), QStringLiteral("item/1/a-b/questions.jpg")}, EROFS),
              QStringLiteral("第12题的答案与解析、题目图片已保存，其余修改没有保存：文件夹不可写。"));
}
