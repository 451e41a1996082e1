// The one join of the data folder with a row's names, the export's copy of a
// question folder, and the bounded read of an answer file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <string>

#include "core/QuestionFolder.h"

namespace {

// Creates any missing parent folders first, so nested paths such as src/sub/1.png can be written
// in one call; a failed ASSERT_TRUE here leaves only this helper, so the write is skipped and the
// calling test goes on.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Gives the text "<missing>" when the file cannot be opened, so a failed check prints that rather
// than an empty value, which would look like an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

// Both the string and the numeric user form join to "item/<user>/<folder>", with the file name
// appended for file(); spaces, dots and CJK inside a name are accepted as they stand.
TEST(QuestionFolder, JoinsPlainNamesAndRefusesEveryOther)
{
    const std::string uuid = "0b5c7c1e-3f9d-4f3a-9a57-3f0e1a2b3c4d";
    EXPECT_EQ(questionfolder::folder("10000", uuid).value(), QString::fromStdString("item/10000/" + uuid));
    EXPECT_EQ(questionfolder::folder(10000, uuid).value(), QString::fromStdString("item/10000/" + uuid));
    EXPECT_EQ(questionfolder::file(10000, uuid, questionfolder::kAnswer).value(),
              QString::fromStdString("item/10000/" + uuid + "/answer_right.html"));
    EXPECT_EQ(questionfolder::file("10000", "题目 a.b", "1700000000.png").value(),
              QStringLiteral("item/10000/题目 a.b/1700000000.png"));

    struct Case {
        const char* what;
        std::string user, folder, name;
    };
    const Case refused[] = {
        {"empty folder", "10000", "", "a"},
        {"dot", "10000", ".", "a"},
        {"dot dot", "10000", "..", "a"},
        {"climbs out", "10000", "../../../home/pupil", "a"},
        {"nested", "10000", "a/b", "a"},
        {"absolute", "10000", "/home/pupil", "a"},
        {"trailing slash", "10000", "abc/", "a"},
        {"backslash", "10000", "..\\..\\x", "a"},
        {"NUL inside", "10000", std::string("ab\0../x", 7), "a"},
        {"line break", "10000", "a\nb", "a"},
        {"control character", "10000", "a\x01", "a"},
        {"not UTF-8", "10000", "\xff\xfe", "a"},
        {"too long", "10000", std::string(256, 'a'), "a"},
        {"empty user", "", "abc", "a"},
        {"user climbs out", "..", "abc", "a"},
        {"user nested", "10000/..", "abc", "a"},
        {"file climbs out", "10000", "abc", "../x"},
        {"empty file", "10000", "abc", ""},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(questionfolder::file(c.user, c.folder, c.name.c_str()).has_value());
        // These two rows are faulty only in the file name, which folder() does not take, so
        // folder() would rightly accept them.
        if (c.what != std::string("file climbs out") && c.what != std::string("empty file")) {
            EXPECT_FALSE(questionfolder::folder(c.user, c.folder).has_value());
        }
    }
    EXPECT_TRUE(questionfolder::folder("10000", std::string(255, 'a')).has_value()) << "the longest name";
    // A null file name gives no value, just as an empty one does.
    EXPECT_FALSE(questionfolder::file("10000", "abc", nullptr).has_value());
}

// Each case prepares a fresh root, copies root/src to root/<to>, compares the returned flag, and
// then checks what is on disk.
TEST(QuestionFolder, CopyFilesMakesAFreshFolderAndNeverReplacesAFile)
{
    struct Case {
        const char* name;
        std::function<void(const QString& root)> prepare;
        const char* to;
        bool result;
        std::function<void(const QString& root)> check;
    };
    const auto question = [](const QString& root) {
        writeFile(root + "/src/original.jpg", "jpg");
        writeFile(root + "/src/answer_right.html", "<html/>");
        writeFile(root + "/src/题目.png", "中文");
        writeFile(root + "/src/sub/1.png", "nested");
        writeFile(root + "/src/.hidden", "secret");
        writeFile(root + "/outside.txt", "outside");
        QFile::link(root + "/outside.txt", root + "/src/link.txt");
    };
    const Case cases[] = {
        {"plain files into a fresh folder", question, "dst", true,
         [](const QString& root) {
             EXPECT_EQ(readFile(root + "/dst/original.jpg"), "jpg");
             EXPECT_EQ(readFile(root + "/dst/answer_right.html"), "<html/>");
             EXPECT_EQ(readFile(root + "/dst/题目.png"), "中文");
             // Hidden entries are listed too, so a copied .hidden would raise the count above 3.
             EXPECT_EQ(QDir(root + "/dst").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3)
                 << "no folder, link or hidden file";
         }},
        {"an existing folder is left as it is",
         [&](const QString& root) {
             // The target already exists with one file. The copy returns false, keeps "old" and
             // adds none of the source files.
             question(root);
             writeFile(root + "/dst/original.jpg", "old");
         },
         "dst", false,
         [](const QString& root) {
             EXPECT_EQ(readFile(root + "/dst/original.jpg"), "old");
             EXPECT_FALSE(QFile::exists(root + "/dst/answer_right.html"));
         }},
        {"the source itself is left as it is", question, "src", false,
         [](const QString& root) {
             // Copying onto the source returns false and leaves the source files, and the file its
             // link points to, unchanged.
             EXPECT_EQ(readFile(root + "/src/original.jpg"), "jpg");
             EXPECT_EQ(readFile(root + "/src/answer_right.html"), "<html/>");
             EXPECT_EQ(readFile(root + "/outside.txt"), "outside");
         }},
        {"the same folder by another way", question, "dst/../src", false,
         [](const QString& root) { EXPECT_EQ(readFile(root + "/src/original.jpg"), "jpg"); }},
        {"missing source", [](const QString&) {}, "dst", false,
         [](const QString& root) { EXPECT_FALSE(QFileInfo::exists(root + "/dst")); }},
        {"missing parent of the target", question, "no/dst", false,
         [](const QString& root) { EXPECT_FALSE(QFileInfo::exists(root + "/no")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new temporary folder for each case, so no case sees another case's files.
        QTemporaryDir dir;
        const QString root = dir.path();
        c.prepare(root);
        EXPECT_EQ(questionfolder::copyFiles(root + "/src", root + "/" + c.to), c.result);
        c.check(root);
    }
}

TEST(QuestionFolder, AnAnswerFileBeyondTheBoundIsNotRead)
{
    QTemporaryDir dir;
    const QString answer = dir.filePath(QStringLiteral("answer_right.html"));
    QByteArray bytes("<old>");
    // A missing file gives Missing and also clears the output, which held "<old>" before the call.
    EXPECT_EQ(questionfolder::readAnswer(answer, bytes), questionfolder::AnswerRead::Missing);
    EXPECT_TRUE(bytes.isEmpty());
    // A path that names a folder gives Failed, not Missing.
    EXPECT_EQ(questionfolder::readAnswer(dir.path(), bytes), questionfolder::AnswerRead::Failed);

    writeFile(answer, "<html>答案</html>");
    EXPECT_EQ(questionfolder::readAnswer(answer, bytes), questionfolder::AnswerRead::Read);
    EXPECT_EQ(bytes, QByteArray("<html>答案</html>"));

    // At the bound it reads; one byte beyond, nothing is read (the file is
    // sparse: it takes no disk space).
    QFile file(answer);
    // Growing the file with resize fills it with zero bytes up to exactly the bound; one byte more
    // gives TooLarge and leaves the output empty.
    ASSERT_TRUE(file.resize(questionfolder::kMaxAnswerBytes));
    EXPECT_EQ(questionfolder::readAnswer(answer, bytes), questionfolder::AnswerRead::Read);
    EXPECT_EQ(bytes.size(), questionfolder::kMaxAnswerBytes);
    ASSERT_TRUE(file.resize(questionfolder::kMaxAnswerBytes + 1));
    EXPECT_EQ(questionfolder::readAnswer(answer, bytes), questionfolder::AnswerRead::TooLarge);
    EXPECT_TRUE(bytes.isEmpty());
}
