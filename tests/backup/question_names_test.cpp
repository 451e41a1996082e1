// A refusal names a question as the pupil finds it in the list. 编号 are
// counted per grade, term and subject, so a notebook holds a 编号 2 in every
// subject: the backup's and the restore's words name the grade, term and
// subject with the 编号 (and the 考点 where two questions are to be told
// apart), and both say what the pupil can change: the backup in the
// notebook, the restore in the notebook that made the archive.
#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BackupFixture.h"

namespace {

using namespace backuptest;

// Beside the fixture's question (高三 上学期 数学 编号 1), a 编号 2 in 数学
// and in 物理 of 高三 上学期 and one in 物理 of 高二 上学期 (base data ids:
// 11 高二, 12 高三, 13 上学期, 15 数学, 16 物理).
const char* const kSharedNumbers =
    "INSERT INTO detail(number, grade, term, subject, state, classification, cause, questiontype, point,"
    " detail_path, modify_date) VALUES"
    " (2, 12, 13, 15, 0, 24, 28, 32, '二次函数', 'math-2', DATETIME()),"
    " (2, 12, 13, 16, 0, 24, 28, 32, '受力' || char(10) || '分析', 'physics-2', DATETIME()),"
    " (2, 11, 13, 16, 0, 24, 28, 32, '浮力', 'grade11-physics-2', DATETIME());";

struct Case {
    const char* name;
    std::string sql;        // applied to the 高三 物理 编号 2 after kSharedNumbers
    QString reason;         // in both refusals
    QString advice;         // the backup's
    QString restoreAdvice;  // the restore's
};

std::vector<Case> cases()
{
    const std::string over4MiB = "CAST(zeroblob(4 * 1024 * 1024 + 1) AS TEXT)";
    return {
        {"its remark over 4 MiB", "UPDATE detail SET remark = " + over4MiB + " WHERE detail_path = 'physics-2';",
         QStringLiteral("高三 上学期 物理 编号 2 的错题的备注过长（超过 4 MB）"),
         QStringLiteral("请在错题本中改短这道错题的备注或删除这道错题，然后再备份"),
         QStringLiteral(
             "请在做这个备份的错题本中改短这道错题的备注或删除这道错题，重新备份后再还原；或选择其他备份文件")},
        {"a reserved text over 4 MiB, which the pupil cannot edit",
         "UPDATE detail SET dt_reserved3 = " + over4MiB + " WHERE detail_path = 'physics-2';",
         QStringLiteral("高三 上学期 物理 编号 2 的错题的dt_reserved3过长（超过 4 MB）"),
         QStringLiteral("请在错题本中删除这道错题，然后再备份"),
         QStringLiteral("请在做这个备份的错题本中删除这道错题，重新备份后再还原；或选择其他备份文件")},
        {"its folder name a path", "UPDATE detail SET detail_path = 'a/b' WHERE detail_path = 'physics-2';",
         QStringLiteral("高三 上学期 物理 编号 2 的错题的文件夹名不是一个普通的文件夹名"),
         QStringLiteral("这道错题的文件已无法读取，请在错题本中删除这道错题，然后再备份"),
         QStringLiteral(
             "这道错题的文件已无法读取，请在做这个备份的错题本中删除这道错题，重新备份后再还原；或选择其他备份文件")},
        // Told apart by their 考点, the newline of one shown as a space.
        {"its folder the 数学 编号 2's", "UPDATE detail SET detail_path = 'math-2' WHERE detail_path = 'physics-2';",
         QStringLiteral("高三 上学期 数学 编号 2（考点：二次函数） 和 高三 上学期 物理 编号 2（考点：受力 分析） "
                        "这两道错题使用同一个文件夹"),
         QStringLiteral("删除其中一道错题不会删除另一道的文件，删除后即可备份"),
         QStringLiteral("删除其中一道错题不会删除另一道的文件，请在做这个备份的错题本中删除其中一道，"
                        "重新备份后再还原；或选择其他备份文件")},
        // A subject name far longer than any the program makes is cut; a
        // grade the base data does not know is left out.
        {"a long subject name and an unknown grade",
         "UPDATE type SET name = hex(zeroblob(500)) WHERE id = 16;"
         "UPDATE detail SET grade = 999, remark = " +
             over4MiB + " WHERE detail_path = 'physics-2';",
         QStringLiteral("上学期 %1… 编号 2 的错题的备注过长（超过 4 MB）").arg(QString(20, QLatin1Char('0'))),
         QStringLiteral("请在错题本中改短这道错题的备注或删除这道错题，然后再备份"),
         QStringLiteral(
             "请在做这个备份的错题本中改短这道错题的备注或删除这道错题，重新备份后再还原；或选择其他备份文件")},
    };
}

class QuestionNames : public BackupProgram {
protected:
    QString database() const { return data + "/database/Lorvane.db"; }
};

TEST_F(QuestionNames, BothRefusalsNameTheQuestionByGradeTermAndSubject)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        makeDatabase(database(), 4, "first");
        execOn(database(), kSharedNumbers);
        execOn(database(), c.sql);

        // The backup of this notebook: nothing written, the pupil told what
        // to change.
        setArchive(backups + "/refused.zip");
        QFile::remove(archive);
        const Outcome saved = runProgram("0");
        EXPECT_EQ(saved.exitCode, 1);
        EXPECT_EQ(saved.output, QStringLiteral("备份失败：%1，这样的备份无法还原。%2。").arg(c.reason, c.advice));
        EXPECT_FALSE(QFile::exists(archive));

        // An archive holding it, restored over a good notebook: refused, the
        // notebook unchanged.
        const QByteArray archived = fileBytes(database());
        makeDatabase(database(), 4, "first");
        const QByteArray present = fileBytes(database());
        setArchive(backups + "/named.zip");
        makeZip(archive, {{"database/Lorvane.db", archived}, {"item/10000/physics-2/original.jpg", "x"}});
        const Outcome restored = runProgram("1");
        EXPECT_EQ(restored.exitCode, 1);
        // The restore: refused, the pupil told what to change in the notebook
        // that made the archive.
        EXPECT_EQ(restored.output, QStringLiteral("还原失败：%1，本错题本无法还原这个备份。%2。当前错题本没有改变。")
                                       .arg(c.reason, c.restoreAdvice));
        EXPECT_EQ(fileBytes(database()), present);
    }
}

}  // namespace
