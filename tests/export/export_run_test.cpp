// The export run (导出) through the dialog, with the template exporter.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <map>

#include "DocxInspect.h"
#include "ExportFixture.h"
#include "core/AppContext.h"
#include "core/Settings.h"
#include "export/QExportDialog.h"
#include "export/WordProcessing2.h"
#include "support/AnswerEncodings.h"
#include "ui/ModalRecorder.h"

namespace {

// Fixture for each export test: a fresh database, export settings that point at a temporary
// folder, and four questions numbered 5 down to 2 that alternate between two types. Every test can
// then check grouping and order against the same list.
class ExportRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        exportfixture::openDatabase();
        // An ASSERT inside SetUp stops the test before any path from an invalid temporary
        // directory is used.
        ASSERT_TRUE(out.isValid());
        // The destination is out's path, so every document lands under out and is removed with it
        // when the fixture ends.
        exportfixture::resetExportSettings(out.path());
        // This title is checked later as the first paragraph of the questions document.
        setIniValue(QStringLiteral("export_title"), QStringLiteral("单元复习"));
        // Type ids are looked up by name, not fixed. Tests that rely on their order check it first
        // (see ASSERT_LT).
        choice = exportfixture::typeId("选择题");
        fill = exportfixture::typeId("填空题");
        // Descending, types mixed, as a list sorted by number descending.
        list = {exportfixture::makeQuestion(5, fill, "r5"), exportfixture::makeQuestion(4, choice, "r4"),
                exportfixture::makeQuestion(3, fill, "r3"), exportfixture::makeQuestion(2, choice, "r2")};
        // This is a copy of the current subject. A test may rename it before open(), and
        // document() builds its file names from this copy.
        subject = AppContext::instance()->subject;
    }

    // The dialog gets the fixture's list by pointer, so edits made to list before the call are
    // exported. EXPECT is used because ASSERT cannot sit in a function that returns a value.
    std::unique_ptr<QExportDialog> open()
    {
        const AppContext* ctx = AppContext::instance();
        auto dialog = std::make_unique<QExportDialog>(&list, ctx->grade, ctx->term, subject);
        EXPECT_TRUE(dialog->isReady());
        return dialog;
    }
    QString document(const char* part, const char* extension = ".docx") const
    {
        const AppContext* ctx = AppContext::instance();
        // The name is grade, term and subject, then the document part, then "(5-2)" for the
        // fixture's numbers 5 down to 2. For example, the questions document is
        // <grade><term><subject>题目(5-2).docx inside the export folder.
        const QString name = QString::fromStdString(ctx->grade.name + ctx->term.name + subject.name) +
                             QString::fromUtf8(part) + QStringLiteral("(5-2)") + QString::fromLatin1(extension);
        return out.path() + QStringLiteral("/岚溪错题本导出/") + name;
    }
    // Gives the text of every captured message box in order, so a test compares the whole sequence
    // of messages at once.
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const modal::Request& r : modals.boxes())
            texts << r.text;
        return texts;
    }
    QStringList numberLines(const QString& path) const
    {
        inspect::Docx doc;
        EXPECT_TRUE(doc.open(path)) << doc.error;
        QStringList lines;
        for (const QString& p : doc.paragraphs()) {
            // Keeps only the number lines and the lines ending in 题, which are the type headings.
            // For the fixture that is six lines: two headings and four numbers. Analysis
            // paragraphs such as 第5题解析 are left out.
            if (p.startsWith(QStringLiteral("编号：")) || p.endsWith(QStringLiteral("题")))
                lines << p;
        }
        return lines;
    }

    QTemporaryDir out;
    int choice = 0;
    int fill = 0;
    std::vector<_detail_t> list;
    _type_t subject;
    // Captures the dialog's message boxes for boxTexts and last(). setAnswer picks the reply it
    // gives to a question box.
    ModalRecorder modals;
};

TEST_F(ExportRun, WritesTheQuestionsAndAnswersDocumentsGroupedByTypeInNumberOrder)
{
    auto dialog = open();
    // One run writes both documents and ends with a single completion box.
    dialog->clicked_create();
    EXPECT_EQ(boxTexts(), QStringList{"导出完成"});
    // Types in ascending id (选择题 before 填空题), numbers ascending.
    ASSERT_LT(choice, fill);
    EXPECT_EQ(numberLines(document("题目")),
              (QStringList{"一、选择题", "编号：2", "编号：4", "二、填空题", "编号：3", "编号：5"}));
    EXPECT_EQ(numberLines(document("答案与解析")),
              (QStringList{"一、选择题", "编号：2", "编号：4", "二、填空题", "编号：3", "编号：5"}));
    inspect::Docx topics;
    ASSERT_TRUE(topics.open(document("题目")));
    EXPECT_EQ(topics.paragraphs().value(0), QStringLiteral("单元复习"));
    // Each of the four questions adds one question picture. Removing a picture file lowers this
    // count (see PicturesTheDocumentsCannotHoldAreCounted).
    EXPECT_EQ(topics.pictureCount(), 4);
    EXPECT_EQ(topics.headerText(), QStringLiteral("错题本2.0.8"));
    inspect::Docx answers;
    ASSERT_TRUE(answers.open(document("答案与解析")));
    EXPECT_EQ(answers.pictureCount(), 4);
    EXPECT_TRUE(answers.paragraphs().contains(QStringLiteral("第5题解析")));
    // With the dialog's initial type selection, only the questions and answers documents are
    // written.
    EXPECT_FALSE(QFileInfo::exists(document("错题再现")));
}

TEST_F(ExportRun, RandomOrderNumbersTheDocumentsFromOneAndLeavesTheListAlone)
{
    auto dialog = open();
    // Order button 1 renumbers the exported questions from 1. The file name still carries (5-2)
    // because document() is used.
    dialog->orderGroup()->button(1)->click();
    dialog->clicked_create();
    EXPECT_EQ(boxTexts(), QStringList{"导出完成"});
    EXPECT_EQ(numberLines(document("题目")),
              (QStringList{"一、选择题", "编号：1", "编号：2", "二、填空题", "编号：3", "编号：4"}));
    // list[0] keeps its number 5, so the renumbering is never written back into the caller's list.
    EXPECT_EQ(list[0].number, 5);
}

TEST_F(ExportRun, AFileNameWithAForbiddenCharacterIsRefused)
{
    // The backslash reaches the file name. The dialog refuses before creating anything, and its
    // message lists every forbidden character.
    subject.name = "语文\\数学";
    auto dialog = open();
    dialog->clicked_create();
    EXPECT_EQ(boxTexts(), QStringList{"文件名称不能包含以下字符：\\ / : * ? \" < > |"});
    EXPECT_TRUE(QDir(out.path() + QStringLiteral("/岚溪错题本导出")).isEmpty());
}

TEST_F(ExportRun, AnExistingDocumentIsOverwrittenOnlyWithConsent)
{
    // A three-byte file holding "old" already sits at the questions document's path, so the dialog
    // must ask before replacing it.
    QDir().mkpath(out.path() + QStringLiteral("/岚溪错题本导出"));
    QFile old(document("题目"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    auto dialog = open();
    // Answer 0 declines. Declining ends the whole run: the old file keeps its 3 bytes, and the
    // answers document is never written.
    modals.setAnswer(0);  // the box closed
    dialog->clicked_create();
    const AppContext* ctx = AppContext::instance();
    const QString base = QString::fromStdString(ctx->grade.name + ctx->term.name + subject.name) +
                         QStringLiteral("题目(5-2)");
    // The question names the file without its extension and wraps it in bold markup, which is why
    // the box is rich text.
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("文件 <b>\"%1\"</b> 已存在，是否覆盖?").arg(base)});
    EXPECT_TRUE(modals.last().richText);  // the program's own bold
    EXPECT_EQ(QFileInfo(document("题目")).size(), 3);
    EXPECT_FALSE(QFileInfo::exists(document("答案与解析")));

    // This second run on the same dialog accepts with answer 1. Only the questions file exists, so
    // there is one question and then the completion box.
    modals.clear();
    modals.setAnswer(1);
    dialog->clicked_create();
    EXPECT_EQ(boxTexts().size(), 2);
    EXPECT_EQ(boxTexts().last(), QStringLiteral("导出完成"));
    EXPECT_GT(QFileInfo(document("题目")).size(), 3);
}

TEST_F(ExportRun, ANameWithoutXXXXStillGivesEachDocumentItsOwnFile)
{
    const QString folder = out.path() + QStringLiteral("/岚溪错题本导出/");
    QDir().mkpath(folder);
    // Both files that the typed base name gives already exist.
    for (const char* name : {"期中&复习题目.docx", "期中&复习答案与解析.docx"}) {
        QFile f(folder + QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    auto dialog = open();
    dialog->fileNameEdit()->setText(QStringLiteral("期中&复习"));
    // Answer 1 is given to every question box, so both overwrites are accepted.
    modals.setAnswer(1);
    dialog->clicked_create();
    // Each existing file asked about once, then both documents written; the
    // pupil's name goes into the bold escaped, so it shows as typed.
    EXPECT_EQ(boxTexts(), (QStringList{"文件 <b>\"期中&amp;复习题目\"</b> 已存在，是否覆盖?",
                                       "文件 <b>\"期中&amp;复习答案与解析\"</b> 已存在，是否覆盖?", "导出完成"}));
    // Six lines in each document: two headings and four numbers.
    EXPECT_EQ(numberLines(folder + QStringLiteral("期中&复习题目.docx")).size(), 6);
    EXPECT_EQ(numberLines(folder + QStringLiteral("期中&复习答案与解析.docx")).size(), 6);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("期中&复习.docx")));
}

TEST_F(ExportRun, TheRedoDocumentAsksOnlyAboutItself)
{
    QDir().mkpath(out.path() + QStringLiteral("/岚溪错题本导出"));
    for (const char* part : {"题目", "答案与解析"}) {
        QFile f(document(part));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // Set before open() so the dialog starts with this options value.
    setIniValue(QStringLiteral("export_options"), 8);
    auto dialog = open();
    // Type button 1 writes only the redo document. The two existing files are never asked about
    // and keep their 3 bytes.
    dialog->typeGroup()->button(1)->click();
    dialog->clicked_create();
    EXPECT_EQ(boxTexts(), QStringList{"导出完成"});
    EXPECT_EQ(QFileInfo(document("题目")).size(), 3);
    EXPECT_EQ(QFileInfo(document("答案与解析")).size(), 3);
    inspect::Docx redo;
    ASSERT_TRUE(redo.open(document("错题再现")));
    EXPECT_EQ(redo.pictureCount(), 4);
    // The trailing space belongs to the expected text, since contains() compares whole paragraphs.
    EXPECT_TRUE(redo.paragraphs().contains(QStringLiteral("计算错误 ")));
}

// A picture the notebook names but a document cannot hold is counted in the
// closing message, never dropped silently.
TEST_F(ExportRun, PicturesTheDocumentsCannotHoldAreCounted)
{
    // Question 5 loses its answer picture and question 3 its question picture. Each document drops
    // to three pictures, and the closing box counts both, giving 2.
    ASSERT_TRUE(QFile::remove(exportfixture::questionFile(list[0], "answer.png")));     // 5
    ASSERT_TRUE(QFile::remove(exportfixture::questionFile(list[2], "questions.jpg")));  // 3
    auto dialog = open();
    dialog->clicked_create();
    EXPECT_EQ(boxTexts(), QStringList{"导出完成，2 张图片无法读取，未能导出"});
    inspect::Docx answers;
    ASSERT_TRUE(answers.open(document("答案与解析")));
    EXPECT_EQ(answers.pictureCount(), 3);
    inspect::Docx topics;
    ASSERT_TRUE(topics.open(document("题目")));
    EXPECT_EQ(topics.pictureCount(), 3);
}

// An answer file is read as the answer editor reads it: by its byte-order
// mark or the <meta> of its head, else as UTF-8 where it is valid and
// GB18030 otherwise (support/AnswerEncodings.h).
TEST_F(ExportRun, AnswersAreReadAsTheAnswerEditorReadsThem)
{
    // Each case gives the raw bytes of an answer file, the text it should show, and a name for
    // failure output.
    const std::vector<answerencodings::Case> cases = answerencodings::cases();
    list.clear();
    // Numbers run from cases.size() down to 1, like the fixture's descending list, so question i
    // carries case i-1.
    for (int i = static_cast<int>(cases.size()); i >= 1; --i) {
        list.push_back(exportfixture::makeQuestion(i, fill, "e" + std::to_string(i)));
        QFile html(exportfixture::questionFile(list.back(), "answer_right.html"));
        ASSERT_TRUE(html.open(QIODevice::WriteOnly | QIODevice::Truncate));
        html.write(cases[static_cast<std::size_t>(i - 1)].bytes);
    }
    auto dialog = open();
    dialog->clicked_create();
    EXPECT_EQ(boxTexts(), QStringList{"导出完成"});
    const AppContext* ctx = AppContext::instance();
    // The name is built here because document() hard-codes (5-2). This list runs from cases.size()
    // to 1.
    const QString name = QString::fromStdString(ctx->grade.name + ctx->term.name + subject.name) +
                         QStringLiteral("答案与解析(%1-1).docx").arg(cases.size());
    inspect::Docx answers;
    ASSERT_TRUE(answers.open(out.path() + QStringLiteral("/岚溪错题本导出/") + name)) << name.toStdString();
    const QStringList paragraphs = answers.paragraphs();
    for (const answerencodings::Case& c : cases)
        EXPECT_TRUE(paragraphs.contains(c.shows)) << c.name << "\n" << paragraphs.join('|').toStdString();
}

TEST_F(ExportRun, UnreadableAnswersAreNamedAndLeftOut)
{
    // Questions 5 and 2 lose their answer files, and question 4 gets text with no HTML. Each is
    // reported in its own box, in the documents' order (2 and 4, then 5), before the completion
    // box.
    QFile::remove(exportfixture::questionFile(list[0], "answer_right.html"));  // 5
    QFile::remove(exportfixture::questionFile(list[3], "answer_right.html"));  // 2
    QFile noHtml(exportfixture::questionFile(list[1], "answer_right.html"));   // 4
    ASSERT_TRUE(noHtml.open(QIODevice::WriteOnly | QIODevice::Truncate));
    noHtml.write("just text");
    noHtml.close();

    auto dialog = open();
    dialog->clicked_create();
    EXPECT_EQ(boxTexts(), (QStringList{"读取文件失败：高三 上学期 数学 编号 2，它的答案与解析未导出。",
                                       "读取文件失败：高三 上学期 数学 编号 4，它的答案与解析未导出。",
                                       "读取文件失败：高三 上学期 数学 编号 5，它的答案与解析未导出。", "导出完成"}));
    // Only question 3 is left in the answers document. So only its type heading remains, numbered
    // 一. The questions document still has all six lines.
    EXPECT_EQ(numberLines(document("答案与解析")), (QStringList{"一、填空题", "编号：3"}));
    EXPECT_EQ(numberLines(document("题目")).size(), 6);
}

// A row whose folder name climbs out of the notebook, under a data folder
// whose path holds Chinese characters (the questions are copied into a
// temporary folder first): nothing of the folder it names is read, copied
// over or removed, and the others are exported.
TEST_F(ExportRun, AFolderNameThatClimbsOutIsLeftOutAndWhatItNamesStays)
{
    QTemporaryDir pupil;
    ASSERT_TRUE(pupil.isValid());
    // These files sit outside the notebook. Each must keep its exact bytes, and none may be added
    // or removed.
    const std::map<QString, QByteArray> files = {
        {QStringLiteral("photo.jpg"), "photo"},
        {QStringLiteral("essay.docx"), "essay"},
        {QStringLiteral("notes.txt"), "notes"},
        {QStringLiteral("questions.jpg"), "not a picture of a question"},
        {QStringLiteral("answer_right.html"), "<html><body>outside</body></html>"},
    };
    for (const auto& [name, bytes] : files) {
        QFile f(pupil.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Enough "../" that the data folder and the temporary copy both lead to
    // the pupil's folder.
    _detail_t climbing = exportfixture::makeQuestion(1, fill, "r1");
    std::string up;
    // Forty levels of ../ reach the filesystem root from both the data folder and the temporary
    // copy. The pupil path then follows with its leading slash dropped.
    for (int i = 0; i < 40; ++i)
        up += "../";
    climbing.detail_path = up + pupil.path().mid(1).toStdString();
    list.push_back(climbing);

    const std::string dataPath = AppContext::instance()->data_path;
    // The data folder moves into a subfolder with a Chinese name. The scope guard restores it even
    // when an assertion returns early.
    AppContext::instance()->data_path = dataPath + "/数据";
    const auto restore = qScopeGuard([&] { AppContext::instance()->data_path = dataPath; });
    auto dialog = open();
    // The dialog has copied the questions into a temporary folder on open, so the climbing path is
    // resolved from that copy as well.
    ASSERT_TRUE(dialog->copied());
    dialog->clicked_create();

    for (const auto& [name, bytes] : files) {
        QFile f(pupil.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(f.readAll(), bytes) << name.toStdString();
    }
    // The file count equals the map's size, so nothing was written into the pupil's folder either.
    EXPECT_EQ(QDir(pupil.path()).entryList(QDir::Files).size(), static_cast<int>(files.size()));
    // Only one box is shown: completion, naming the left-out question by grade, term, subject and
    // number.
    EXPECT_EQ(boxTexts(), QStringList{"导出完成。以下题目的文件夹名称已损坏，未导出：高三 上学期 数学 编号 1。"});
    const QStringList topics =
        QDir(out.path() + QStringLiteral("/岚溪错题本导出")).entryList({QStringLiteral("*题目*.docx")});
    ASSERT_EQ(topics.size(), 1);
    EXPECT_EQ(numberLines(out.path() + QStringLiteral("/岚溪错题本导出/") + topics[0]).size(), 6);
}

TEST_F(ExportRun, AnOutputFolderThatCannotBeMadeIsReported)
{
    // A plain file sits where the output folder should be, so creating the folder fails.
    QFile blocker(out.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto dialog = open();
    dialog->pathEdit()->setText(blocker.fileName());
    dialog->clicked_create();
    // Exactly one box appears, the failure, with no completion box after it.
    ASSERT_EQ(modals.count(), 1);
    EXPECT_TRUE(modals.last().text.startsWith(QStringLiteral("创建目录失败 "))) << modals.last().text.toStdString();
}

// From the first document to the last message 导出 is greyed and the
// progress row shows (busy, for an exporter that tells nothing); then the
// dialog is as before, after a failure too.
TEST_F(ExportRun, ExportIsGreyedAndTheProgressShowsUntilTheLastMessage)
{
    // The dialog's state seen at the moment a box appears.
    struct Seen {
        QString box;
        bool exportEnabled;
        bool barShown;
        QString label;
    };
    struct Case {
        int style;
        QString box;
    };
    // Style 0 finishes. Style 1 needs an external word processor and fails once PATH holds only an
    // empty folder.
    const Case cases[] = {
        {0, QStringLiteral("导出完成")},
        {1, QStringLiteral("导出题目失败！") + QString::fromUtf8(WordProcessing2::noWordText())},
    };
    // PATH is saved so it can be restored after each run.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        setIniValue(QStringLiteral("export_style"), c.style);
        auto dialog = open();
        dialog->show();
        EXPECT_TRUE(dialog->exportButton()->isEnabled());
        EXPECT_FALSE(dialog->progressBar()->isVisible());
        std::vector<Seen> seen;
        modal::Handler recorder;
        // setHandler returns the previous handler, which goes into recorder. The new handler takes
        // a snapshot of the dialog and then forwards, so the fixture's recorder still answers.
        recorder = modal::setHandler([&](const modal::Request& request) {
            seen.push_back({request.text, dialog->exportButton()->isEnabled(), dialog->progressBar()->isVisible(),
                            dialog->progressLabel()->text()});
            return recorder(request);
        });
        if (c.style == 1)
            qputenv("PATH", empty.path().toLocal8Bit());  // no LibreOffice: the old style fails
        dialog->clicked_create();
        // PATH is restored right after the run, before any assertion can return early.
        qputenv("PATH", path);
        // The previous handler is put back so the lambda, which refers to seen and dialog on this
        // loop's stack, is not called after they are gone.
        modal::setHandler(recorder);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].box, c.box);
        EXPECT_FALSE(seen[0].exportEnabled);
        EXPECT_TRUE(seen[0].barShown);
        EXPECT_TRUE(seen[0].label.startsWith(QStringLiteral("正在"))) << seen[0].label.toStdString();
        // After the run returns, the button is enabled again and the bar hidden, in the failure
        // case too.
        EXPECT_TRUE(dialog->exportButton()->isEnabled());
        EXPECT_FALSE(dialog->progressBar()->isVisible());
    }
}

TEST_F(ExportRun, TheOldStyleWithoutAWordProcessorSaysSoAndWritesNothing)
{
    setIniValue(QStringLiteral("export_style"), 1);
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", empty.path().toLocal8Bit());
    auto dialog = open();
    // The dialog has read style 1 from the settings.
    EXPECT_EQ(dialog->style(), 1);
    dialog->clicked_create();
    qputenv("PATH", path);
    EXPECT_EQ(boxTexts(),
              QStringList{QStringLiteral("导出题目失败！") + QString::fromUtf8(WordProcessing2::noWordText())});
    // The failure leaves nothing behind in the export folder.
    EXPECT_TRUE(QDir(out.path() + QStringLiteral("/岚溪错题本导出")).isEmpty());

    dialog->typeGroup()->button(1)->click();
    modals.clear();
    // PATH is emptied again because it was restored after the first run.
    qputenv("PATH", empty.path().toLocal8Bit());
    dialog->clicked_create();
    qputenv("PATH", path);
    EXPECT_EQ(boxTexts(),
              QStringList{QStringLiteral("导出错题再现失败！") + QString::fromUtf8(WordProcessing2::noWordText())});
}

// 编号 repeat in every subject: a question left out is named with its
// grade, term and subject, and a long list stays a few names and a count.
TEST_F(ExportRun, LeftOutQuestionsAreNamedAsThePupilFindsThem)
{
    const int physics = exportfixture::typeId("物理");
    const auto damaged = [&](int number, int subjectId) {
        _detail_t q = exportfixture::makeQuestion(number, fill, "r-damaged");
        q.subject = subjectId;
        // The folder a/b counts as a damaged folder name, so the question is left out and named.
        q.detail_path = "a/b";
        return q;
    };
    // Each case starts again from the four fixture questions.
    const std::vector<_detail_t> kept = list;
    const struct {
        const char* name;
        std::vector<_detail_t> leftOut;
        QString told;
    } cases[] = {
        {"编号 1 in 数学 and in 物理",
         {damaged(1, subject.id), damaged(1, physics)},
         QStringLiteral(
             "导出完成。以下题目的文件夹名称已损坏，未导出：高三 上学期 数学 编号 1、高三 上学期 物理 编号 1。")},
        {"twelve of them", std::vector<_detail_t>(12, damaged(1, physics)),
         QStringLiteral("导出完成。以下题目的文件夹名称已损坏，未导出：%1 等 12 道题目。")
             .arg(QVector<QString>(10, QStringLiteral("高三 上学期 物理 编号 1")).toList().join(QStringLiteral("、")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list = kept;
        list.insert(list.end(), c.leftOut.begin(), c.leftOut.end());
        modals.clear();
        auto dialog = open();
        dialog->clicked_create();  // the second run overwrites the first's documents
        ASSERT_FALSE(boxTexts().isEmpty());
        // Only the last box is compared, because the second case's run meets the first case's
        // documents.
        EXPECT_EQ(boxTexts().last(), c.told);
    }
}

}  // namespace
