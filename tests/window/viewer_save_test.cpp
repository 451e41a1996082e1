// The viewer's save on the disk: a write or a rename that fails, a save cut
// short, a folder that refuses writes, the parts a killed save left.

#include "ViewerFixture.h"

namespace {

// The part files' write seam failing the write number `failing` (counting
// from 1) of every write from the call on: as a disk that fills during it.
class FailingWrite {
public:
    explicit FailingWrite(int failing)
    {
        auto count = std::make_shared<std::atomic<int>>(0);
        platform::partfile::setWriteFault([count, failing](qint64, qint64) { return ++*count != failing; });
    }
    ~FailingWrite() { platform::partfile::setWriteFault(nullptr); }
    FailingWrite(const FailingWrite&) = delete;
    FailingWrite& operator=(const FailingWrite&) = delete;
};

}  // namespace

// A save whose write fails (the answer's, or a picture's after the answer's
// part was written) replaces no file: the answer and both pictures stay byte
// for byte, the record too, the pupil is told nothing was saved, and why,
// and after 否 the picture pasted into the unsaved answer is gone.
TEST_F(Viewer, AFailedWriteLeavesEveryOldFileAndThePastedPictureGoes)
{
    const struct {
        int failingWrite;  // the answer's part is written first, then the pictures'
        const char* told;
    } cases[] = {{1, "保存第%1题的答案与解析失败：磁盘空间不足。本次修改没有保存。"},
                 {3, "保存第%1题的错解图片失败：磁盘空间不足。本次修改没有保存。"}};
    const QString folder = questionfolder::folder(ctx()->user_folder, details[0].detail_path).value();
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    const auto& names = kSavedFiles;
    const std::array<QByteArray, 3> old = savedFiles(details[0]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        open(0);
        ASSERT_TRUE(addToTheAnswerWithAPicture());
        ASSERT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), before.size() + 1);
        turnQuestionPicture();
        viewer->wrongAnswerEditor()->image_process_rotate();
        viewer->form()->scoreBox()->setValue(5);
        modals.clear();
        modals.setAnswer(1);  // 题目已修改，是否保存？ 是
        {
            FailingWrite full(c.failingWrite);
            viewer->buttonClicked(2);  // 保存修改
        }
        ASSERT_EQ(modals.count(), 2);
        EXPECT_EQ(modals.last().text, QString::fromUtf8(c.told).arg(details[0].number));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(fileBytes(file(details[0], names[i])), old[i]) << names[i];
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), before.size() + 1) << "a part left";
        EXPECT_EQ(changed->count(), 0);
        EXPECT_EQ(storedScore(details[0].id), 0);
        EXPECT_EQ(viewer->index(), 0);
        EXPECT_TRUE(viewer->answerEditor()->isModified());

        modals.setAnswer(0);  // 题目已修改，是否保存？ 否
        next();
        ASSERT_EQ(viewer->index(), 1);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), before)
            << "the picture of the unsaved answer stayed";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(fileBytes(file(details[0], names[i])), old[i]) << names[i];
        viewer.reset();
    }
}

// A save cut short after a rename, or whose folder flush fails after one:
// a rename made counts as done. The words say what is on the disk (nothing
// saved, which files were, or saved), every picture the answer on the disk
// names is in the folder after 否 and after 是, and no part is left.
TEST_F(Viewer, ASaveCutShortSaysWhatIsOnTheDisk)
{
    const struct {
        int failingRename;  // the answer is renamed first, then the pictures
        int error;
        int failingFlush;
        int placed;        // the files new after the save, in the order above
        const char* told;  // none: saved
    } cases[] = {
        {1, EROFS, 0, 0, "保存第%1题的答案与解析失败：文件夹不可写。本次修改没有保存。"},
        {2, ENOSPC, 0, 1, "第%1题的答案与解析已保存，其余修改没有保存：磁盘空间不足。"},
        {3, EIO, 0, 2, "第%1题的答案与解析、题目图片已保存，其余修改没有保存：无法写入文件。"},
        {0, 0, 1, 3, nullptr},
        {0, 0, 2, 3, nullptr},
    };
    const QString folder = questionfolder::folder(ctx()->user_folder, details[0].detail_path).value();
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    const auto& names = kSavedFiles;
    const std::array<QByteArray, 3> old = savedFiles(details[0]);
    const auto everyNamedPictureIsThere = [&] {
        for (const QString& picture : savefaults::picturesNamed(file(details[0], questionfolder::kAnswer)))
            EXPECT_TRUE(QFileInfo::exists(picture)) << picture.toStdString();
    };
    for (const auto& c : cases) {
        for (const int then : {0, 1}) {
            SCOPED_TRACE(std::string(c.told ? c.told : "saved") + (then ? ", then 是" : ", then 否"));
            const int storedBefore = storedScore(details[0].id);
            open(0);
            ASSERT_TRUE(addToTheAnswerWithAPicture());
            turnQuestionPicture();
            viewer->wrongAnswerEditor()->image_process_rotate();
            viewer->form()->scoreBox()->setValue(storedBefore + 1);
            modals.clear();
            modals.setAnswer(1);  // 题目已修改，是否保存？ 是
            {
                savefaults::FailingPlacement fault(c.failingRename, c.error, c.failingFlush);
                viewer->buttonClicked(2);  // 保存修改
            }
            if (c.told) {
                ASSERT_EQ(modals.count(), 2);
                EXPECT_EQ(modals.last().text, QString::fromUtf8(c.told).arg(details[0].number));
                EXPECT_EQ(storedScore(details[0].id), storedBefore);
            } else {
                EXPECT_EQ(modals.count(), 1) << modals.last().text.toStdString();
                EXPECT_EQ(changed->count(), 1);
                EXPECT_EQ(storedScore(details[0].id), storedBefore + 1);
            }
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(fileBytes(file(details[0], names[i])) != old[i], i < c.placed) << names[i];
            if (c.placed > 0) {
                EXPECT_EQ(savefaults::picturesNamed(file(details[0], questionfolder::kAnswer)).size(), 1);
            }
            everyNamedPictureIsThere();

            modals.setAnswer(then);  // asked again only where something is left to save
            next();
            ASSERT_EQ(viewer->index(), 1);
            const bool savedNow = !c.told || then == 1;
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(fileBytes(file(details[0], names[i])) != old[i], savedNow || i < c.placed) << names[i];
            EXPECT_EQ(storedScore(details[0].id), savedNow ? storedBefore + 1 : storedBefore);
            everyNamedPictureIsThere();
            viewer.reset();
            everyNamedPictureIsThere();
            const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
            EXPECT_EQ(left.size(), before.size() + (savedNow || c.placed > 0 ? 1 : 0)) << "a part or a picture left";

            // The question as it was, for the next case.
            for (int i = 0; i < 3; ++i)
                writeBytes(file(details[0], names[i]), old[i]);
            for (const QString& name : left)
                if (!before.contains(name))
                    QFile::remove(folder + QLatin1Char('/') + name);
        }
    }
}

// A save that succeeds replaces all three files, each whole, and leaves no
// part behind.
TEST_F(Viewer, ASaveReplacesEachFileWhole)
{
    const QString folder = questionfolder::folder(ctx()->user_folder, details[0].detail_path).value();
    open(0);
    addToTheAnswer();
    turnQuestionPicture();
    viewer->wrongAnswerEditor()->image_process_rotate();
    modals.setAnswer(1);
    viewer->buttonClicked(2);
    EXPECT_EQ(modals.count(), 1) << modals.last().text.toStdString();
    EXPECT_EQ(changed->count(), 1);
    EXPECT_TRUE(
        QString::fromUtf8(fileBytes(file(details[0], questionfolder::kAnswer))).contains(QStringLiteral("补充")));
    EXPECT_EQ(QImage(file(details[0], questionfolder::kQuestion)).size(), QSize(200, 300));
    EXPECT_EQ(QImage(file(details[0], questionfolder::kWrongAnswer)).size(), QSize(200, 300));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// 取消 on "正在保存粘贴的图片" is "not yet": nothing is written, nothing is
// said, the editor stays as it was; the picture goes on being stored and a
// later save names it.
TEST_F(Viewer, CancelOnTheWaitingSaveSavesNothing)
{
    const QString folder = questionfolder::folder(ctx()->user_folder, details[0].detail_path).value();
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    const QByteArray oldAnswer = fileBytes(file(details[0], questionfolder::kAnswer));
    HeldReads held(&AnswerPaste::setBeforeStore);
    open(0);
    QTextEdit* text = viewer->answerEditor()->textEdit();
    QApplication::clipboard()->setMimeData(savefaults::pngMime(Qt::blue));
    text->paste();
    ASSERT_TRUE(held.waitHeld(1));
    const QString shown = text->toHtml();
    const QStringList storing = viewer->answerEditor()->paste()->writing().values();
    ASSERT_EQ(storing.size(), 1);

    auto* press = cancelProgressOnceShown(viewer.get());
    modals.setAnswer(1);
    viewer->buttonClicked(2);  // 保存修改, 是, then 取消 on the wait
    delete press;

    ASSERT_EQ(modals.count(), 1) << modals.last().text.toStdString();
    EXPECT_EQ(modals.last().text, QStringLiteral("题目已修改，是否保存？"));
    EXPECT_EQ(fileBytes(file(details[0], questionfolder::kAnswer)), oldAnswer);
    EXPECT_EQ(changed->count(), 0);
    EXPECT_EQ(viewer->index(), 0);
    EXPECT_EQ(text->toHtml(), shown);
    EXPECT_TRUE(viewer->answerEditor()->isModified());
    EXPECT_EQ(viewer->answerEditor()->paste()->writing().values(), storing) << "the store was given up";

    held.release();
    ASSERT_TRUE(answerpictures::stored(*viewer->answerEditor()));
    waitForBackgroundWork();
    const QStringList after = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(after.size(), before.size() + 1) << "no picture, or a part left";
    EXPECT_EQ(
        folder + QLatin1Char('/') +
            (QSet<QString>(after.begin(), after.end()) - QSet<QString>(before.begin(), before.end())).values().value(0),
        storing.first());
    const QColor stored = QImage(storing.first()).pixelColor(5, 5);
    EXPECT_TRUE(stored.blue() > 240 && stored.red() < 16) << stored.name().toStdString();
    EXPECT_EQ(modals.count(), 1) << "no message after the stores";

    viewer->buttonClicked(2);
    EXPECT_EQ(changed->count(), 1);
    EXPECT_TRUE(QString::fromUtf8(fileBytes(file(details[0], questionfolder::kAnswer))).contains(storing.first()));
}

// A question folder that refuses writes (every rename fails as on a
// read-only file system): the score, which the database keeps, is saved;
// an edit of the answer is refused in the words of such a folder.
TEST_F(Viewer, AFolderThatRefusesWritesStillTakesAScore)
{
    const QString folder = questionfolder::folder(ctx()->user_folder, details[0].detail_path).value();
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    const std::array<QByteArray, 3> old = savedFiles(details[0]);
    platform::partfile::setRenameFault([](const QString&) { return EROFS; });
    const auto writable = qScopeGuard([] { platform::partfile::setRenameFault(nullptr); });
    open(0);
    viewer->form()->scoreBox()->setValue(4);
    modals.setAnswer(1);
    viewer->buttonClicked(2);
    EXPECT_EQ(modals.count(), 1) << modals.last().text.toStdString();
    EXPECT_EQ(changed->count(), 1);
    EXPECT_EQ(status(), QStringLiteral("<font size=\"4\">保存成功</font>"));
    EXPECT_EQ(storedScore(details[0].id), 4);
    EXPECT_EQ(savedFiles(details[0]), old);

    addToTheAnswer();
    viewer->buttonClicked(2);
    EXPECT_EQ(modals.last().text,
              QStringLiteral("保存第%1题的答案与解析失败：文件夹不可写。本次修改没有保存。").arg(details[0].number));
    EXPECT_EQ(changed->count(), 1);
    EXPECT_EQ(savedFiles(details[0]), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), before) << "a part left";
}

// A part a killed save left in a question's folder goes at the next save
// into that folder, before any walk reaches it: a regular file of a part's
// name only, never one reached through a link, nothing else.
TEST_F(Viewer, ASaveRemovesThePartsAKilledSaveLeftInItsFolder)
{
    const QString folder = questionfolder::folder(ctx()->user_folder, details[0].detail_path).value();
    const QString outside = QDir::current().absoluteFilePath(QStringLiteral("outside.part"));
    writeBytes(outside, "kept");
    writeBytes(folder + QStringLiteral("/.answer_right.html.Ab12Cd.part"), "left");
    writeBytes(folder + QStringLiteral("/.question.png.Zz99yy.part"), "left");
    writeBytes(folder + QStringLiteral("/notes.part"), "not a part's name");
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/.link.Qq11Rr.part")));
    open(0);
    addToTheAnswer();
    modals.setAnswer(1);
    viewer->buttonClicked(2);
    ASSERT_EQ(changed->count(), 1);
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    EXPECT_FALSE(left.contains(QStringLiteral(".answer_right.html.Ab12Cd.part"))) << left.join(' ').toStdString();
    EXPECT_FALSE(left.contains(QStringLiteral(".question.png.Zz99yy.part")));
    EXPECT_TRUE(left.contains(QStringLiteral("notes.part")));
    EXPECT_TRUE(left.contains(QStringLiteral(".link.Qq11Rr.part")));
    EXPECT_TRUE(QFileInfo(outside).isFile());
}
