// The three-step edit wizard on a question folder made by the test, against
// the real database and phrase store.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>
#include <QTextCodec>
#include <QTextEdit>

#include <cerrno>
#include <functional>
#include <memory>

#include "capture/editor/ImageViewer.h"
#include "capture/question/QFillInfo.h"
#include "capture/question/QStepBar.h"
#include "capture/question/QTopicEdit.h"
#include "capture/question/QTopicInfo.h"
#include "capture/question/TextEdit.h"
#include "core/QuestionFolder.h"
#include "question/Typing.h"
#include "question/WizardFixture.h"
#include "support/AnswerPictures.h"
#include "support/SaveFaults.h"
#include "support/WaitFor.h"
#include "ui/ModalRecorder.h"

namespace {

std::vector<std::string> phrases(int type)
{
    std::vector<std::string> list;
    PhraseBook_db::instance()->getList(type, list);
    return list;
}

// Decodes the file as UTF-8 and sets *valid only when no byte was invalid and no multi-byte
// sequence was left unfinished at the end; if the file cannot be opened it returns an empty string
// and leaves *valid as the caller set it, so callers start it at false.
QString readUtf8(const QString& path, bool* valid)
{
    QFile file(path);
    if (!file.open(QFile::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    *valid = state.invalidChars == 0 && state.remainingChars == 0;
    return text;
}

// Each test gets a fresh, shown 900 x 700 wizard on top of the fixture's question folder, with a
// recorder for every modal message and a spy on the complete signal.
class Wizard : public WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        edit = std::make_unique<QTopicEdit>(nullptr);
        edit->resize(900, 700);
        edit->show();
        // The spy is made after show() so that only completions caused by the test's own clicks
        // are counted.
        completed = std::make_unique<QSignalSpy>(edit.get(), &QTopicEdit::complete);
    }
    void TearDown() override
    {
        // The spy goes before the wizard it watches.
        completed.reset();
        edit.reset();
    }

    QTopicInfo* form() const { return edit->fillInfo()->form(); }
    void next() { edit->nextButton()->click(); }
    void complete() { edit->completeButton()->click(); }
    // Types into the answer editor's text box, the one the wizard saves as answer_right.html on
    // 完成.
    void typeAnswer(const QString& text) { typeText(edit->answerEditor()->textEdit(), text); }
    // Buttons and box as (题目信息, 上一步, 下一步, 完成).
    std::vector<bool> shown() const
    {
        // The order matches the comment above, so a table entry such as {true, false, true, false}
        // reads as: info box and 下一步 shown, 上一步 and 完成 hidden.
        return {edit->infoBox()->isVisible(), edit->lastButton()->isVisible(), edit->nextButton()->isVisible(),
                edit->completeButton()->isVisible()};
    }

    ModalRecorder modals;
    std::unique_ptr<QTopicEdit> edit;
    std::unique_ptr<QSignalSpy> completed;
};

TEST_F(Wizard, StartsWithTheHintOnly)
{
    EXPECT_EQ(edit->step(), QTopicEdit::NoQuestion);
    EXPECT_EQ(edit->pages()->currentIndex(), 0);
    auto* hint = qobject_cast<QLabel*>(edit->pages()->currentWidget());
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->text().contains(QStringLiteral("请抽取题目")));
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(edit->stepBar()->value(), 0);
    EXPECT_EQ(edit->stepBar()->steps(),
              (QStringList{QStringLiteral("题干"), QStringLiteral("错解"), QStringLiteral("答案与解析")}));
    EXPECT_TRUE(edit->infoBox()->isChecked());
}

TEST_F(Wizard, StepsShowTheirPagesAndButtons)
{
    // Each move is checked three ways: the step, the page index and the step bar value must all
    // equal the same number, 0 to 3.
    const struct {
        std::function<void()> act;
        int step;
        std::vector<bool> buttons;
    } walk[] = {
        {[this] { edit->setData(newQuestion()); }, 1, {true, false, true, false}},
        {[this] { next(); }, 2, {false, true, true, false}},
        {[this] { edit->lastButton()->click(); }, 1, {true, false, true, false}},
        {[this] { next(); }, 2, {false, true, true, false}},
        {[this] { next(); }, 3, {false, true, false, true}},
        {[this] { edit->lastButton()->click(); }, 2, {false, true, true, false}},
        {[this] { next(); }, 3, {false, true, false, true}},
        {[this] { edit->reset(); }, 0, {false, false, false, false}},
    };
    // The move index is printed with each failure, so a broken row in the table can be found.
    int i = 0;
    for (const auto& s : walk) {
        s.act();
        EXPECT_EQ(edit->step(), s.step) << "move " << i;
        EXPECT_EQ(edit->pages()->currentIndex(), s.step) << "move " << i;
        EXPECT_EQ(edit->stepBar()->value(), s.step) << "move " << i;
        EXPECT_EQ(shown(), s.buttons) << "move " << i;
        ++i;
    }
    // Moving back and forth never raises a message box.
    EXPECT_EQ(modals.count(), 0);
}

TEST_F(Wizard, SavesAQuestionInThreeSteps)
{
    edit->setData(newQuestion());
    EXPECT_FALSE(edit->fillInfo()->getImage().isNull());
    EXPECT_FALSE(edit->wrongAnswerEditor()->getImage().isNull());
    EXPECT_EQ(edit->answerEditor()->path(), uuid);

    // The phrases hold quotes, a backslash, an apostrophe and a character outside the basic plane,
    // so both the phrase store and the database row must keep them byte for byte.
    const std::string point = "it's \"勾股\" \\ 😀";
    const std::string source = "C:\\卷子\\'期末'";
    const std::string remark = "再看 😀";
    const int subjectBefore = ctx()->subject.id;
    form()->subjectBox()->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated in Qt, so the signal is sent by hand to act
    // like a user's choice.
    emit form()->subjectBox()->activated(1);
    form()->pointLine()->setText(QString::fromStdString(point));
    form()->sourceLine()->setText(QString::fromStdString(source));
    form()->remarkLine()->setText(QString::fromStdString(remark));

    next();
    ASSERT_EQ(edit->step(), QTopicEdit::WrongAnswerStep);
    const QImage question(folder + QStringLiteral("questions.jpg"));
    ASSERT_FALSE(question.isNull());
    EXPECT_LE(question.width(), 1024);
    // A range of 1023 to 1024 allows for rounding when the width is scaled and the height follows
    // the aspect ratio.
    EXPECT_GE(question.width(), 1023);  // scaled to the width, aspect ratio kept
    // Step 1 stores the point, source and remark as phrases of types 0, 1 and 2, and it does so as
    // it leaves the step, not on 完成.
    EXPECT_EQ(phrases(0), std::vector<std::string>{point});
    EXPECT_EQ(phrases(1), std::vector<std::string>{source});
    EXPECT_EQ(phrases(2), std::vector<std::string>{remark});
    EXPECT_EQ(PhraseBook_db::instance()->subject(), subjectBefore) << "test points stay under the earlier subject";

    next();
    ASSERT_EQ(edit->step(), QTopicEdit::AnswerStep);
    EXPECT_LE(QImage(folder + QStringLiteral("answer_wrong.jpg")).width(), 1024);
    EXPECT_FALSE(QImage(folder + QStringLiteral("answer_wrong.jpg")).isNull());

    // The curly quotes and full-width punctuation make the UTF-8 check below meaningful.
    typeAnswer(QStringLiteral("解：x = 4，因为 “4 + 3 = 7”。"));
    complete();
    EXPECT_EQ(modals.count(), 0) << (modals.count() ? modals.last().text.toStdString() : "");
    EXPECT_EQ(completed->count(), 1);
    EXPECT_EQ(edit->step(), QTopicEdit::NoQuestion);

    bool valid = false;
    const QString html = readUtf8(folder + QStringLiteral("answer_right.html"), &valid);
    EXPECT_TRUE(valid);
    EXPECT_TRUE(html.contains(QStringLiteral("解：x = 4，因为 “4 + 3 = 7”。")));
    EXPECT_TRUE(html.contains(QStringLiteral("<html>")));

    // The row is stored with state 0, times 1 and a positive number, under the subject chosen in
    // the box (index 1), not the one the context had before.
    const std::vector<StoredRow> stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].state, 0);
    EXPECT_EQ(stored[0].times, 1);
    EXPECT_GT(stored[0].number, 0);
    EXPECT_EQ(stored[0].subject, ctx()->subjects[1].id);
    EXPECT_EQ(stored[0].point, point);
    EXPECT_EQ(stored[0].source, source);
    EXPECT_EQ(stored[0].remark, remark);

    _detail_t saved;
    // After a save, getData reports the id of the row just inserted, which later edits of the same
    // question need.
    edit->getData(saved);
    EXPECT_EQ(saved.id, stored[0].id);
    EXPECT_EQ(saved.detail_path, uuid.toStdString());
    EXPECT_EQ(saved.point, point);
}

TEST_F(Wizard, GoingBackWritesNothingAndNextWritesAgain)
{
    edit->setData(newQuestion());
    form()->pointLine()->setText(QStringLiteral("一次函数"));
    next();
    // The picture written by step 1 is deleted here, so the checks below show that 上一步 writes
    // nothing.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("questions.jpg")));
    edit->lastButton()->click();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("questions.jpg")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("answer_wrong.jpg")));

    // One earlier use of 二次函数 is added, so after the next line 一次函数 has two uses and 二次函数 one.
    PhraseBook_db::instance()->add(0, "二次函数");
    next();  // 一次函数 counted a second time: now before 二次函数
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("questions.jpg")));
    EXPECT_EQ(phrases(0), (std::vector<std::string>{"一次函数", "二次函数"}));
    // Two more uses bring 二次函数 to three.
    PhraseBook_db::instance()->add(0, "二次函数");
    PhraseBook_db::instance()->add(0, "二次函数");
    next();
    next();  // no 下一步 on step 3
    EXPECT_EQ(edit->step(), QTopicEdit::AnswerStep);
    edit->lastButton()->click();
    // The form sits on step 1; clearing its point while on step 2 takes effect only when step 1 is
    // left again.
    form()->pointLine()->clear();
    edit->lastButton()->click();
    next();
    // With the empty point skipped, the counts stay at three for 二次函数 and two for 一次函数, so the
    // order flips.
    EXPECT_EQ(phrases(0), (std::vector<std::string>{"二次函数", "一次函数"})) << "the empty point is not stored";
}

TEST_F(Wizard, InfoBoxHidesTheFormAndKeepsItsState)
{
    edit->setData(newQuestion());
    EXPECT_TRUE(form()->isVisible());
    // Unchecking hides only the form; the picture editor on the same page stays.
    edit->infoBox()->setChecked(false);
    EXPECT_FALSE(form()->isVisible());
    EXPECT_TRUE(edit->fillInfo()->editor()->isVisible());
    next();
    // The box belongs to step 1 only; it is hidden on steps 2 and 3 and comes back with its
    // unchecked state kept.
    EXPECT_FALSE(edit->infoBox()->isVisible());
    next();
    EXPECT_FALSE(edit->infoBox()->isVisible());
    EXPECT_FALSE(edit->infoBox()->isChecked());
    edit->lastButton()->click();
    edit->lastButton()->click();
    EXPECT_TRUE(edit->infoBox()->isVisible());
    EXPECT_FALSE(edit->infoBox()->isChecked());
    edit->infoBox()->setChecked(true);
    EXPECT_TRUE(form()->isVisible());
}

TEST_F(Wizard, NewQuestionStartsWithAnEmptyAnswer)
{
    edit->setData(newQuestion());
    next();
    next();
    typeAnswer(QStringLiteral("上一题的答案"));
    // A second question given while the wizard stands on step 3 sends it back to step 1, empties
    // the answer and points the answer editor at the new folder.
    _detail_t other = newQuestion();
    other.detail_path = "another-folder";
    edit->setData(other);
    EXPECT_EQ(edit->step(), QTopicEdit::QuestionStep);
    EXPECT_TRUE(edit->answerEditor()->textEdit()->toPlainText().isEmpty());
    EXPECT_EQ(edit->answerEditor()->path(), QStringLiteral("another-folder"));
}

// A paste whose pictures were not all kept (2010 pictures on the web: those
// within the bound refused, those beyond it marks): its words stand above
// the answer on the wizard's answer page, not only in the box, until the
// next question.
TEST_F(Wizard, WordsOfPicturesNotKeptStandAboveTheAnswer)
{
    edit->setData(newQuestion());
    next();
    next();
    ASSERT_EQ(edit->step(), QTopicEdit::AnswerStep);
    QString body;
    // 2010 distinct image tags, each pointing at port 1 on the loopback address, so no picture can
    // be fetched; 2010 minus the bound of 2000 gives the 10 the notice must report.
    for (int i = 0; i < 2010; ++i)
        body += QStringLiteral("<img src=\"http://127.0.0.1:1/%1.png\">").arg(i);
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral("<html><body>") + body + QStringLiteral("</body></html>"));
    QApplication::clipboard()->setMimeData(mime);
    edit->answerEditor()->textEdit()->paste();
    // The message comes after the paste returns, so the test waits for the first modal instead of
    // checking at once.
    ASSERT_TRUE(waitFor([this] { return modals.count() > 0; }));
    QLabel* notice = edit->answerEditor()->notice();
    // The notice above the answer repeats the modal's text word for word.
    EXPECT_EQ(notice->text(), modals.last().text);
    EXPECT_TRUE(notice->text().contains(QStringLiteral("10 张超出了一次粘贴最多 2000 张的限制")))
        << notice->text().toStdString();
    EXPECT_TRUE(notice->isVisible());

    edit->setData(newQuestion());
    // A new question hides the notice again.
    EXPECT_TRUE(notice->isHidden());
}

TEST_F(Wizard, StepBarPaintsWhereTheUserStands)
{
    QStepBar* bar = edit->stepBar();
    // Samples one pixel per step in the bottom quarter of the bar, left of each quarter mark; for
    // a 400 x 40 bar, r is 10 and the points are x = 94, 194 and 294 at y = 30.
    auto colours = [bar] {
        const QImage image = bar->grab().toImage();
        const int w = image.width(), h = image.height();
        const int r = h / 4;
        std::vector<QColor> c;
        for (int k = 1; k <= 3; ++k)
            c.push_back(image.pixelColor(k * (w / 4) - r * 6 / 10, (3 * h) / 4));
        return c;
    };
    const QColor gray(Qt::gray), blue(Qt::blue), green(Qt::green);
    // With no question, all three steps are gray; on step 2, step 1 is green as done, step 2 blue
    // as current and step 3 still gray.
    EXPECT_EQ(colours(), (std::vector<QColor>{gray, gray, gray}));
    edit->setData(newQuestion());
    next();
    EXPECT_EQ(colours(), (std::vector<QColor>{green, blue, gray}));
}

// ----------------------------------------------------------------- failures

TEST_F(Wizard, PictureThatCannotBeWrittenKeepsTheStep)
{
    edit->setData(newQuestion());
    form()->pointLine()->setText(QStringLiteral("不会存下"));
    // A directory made at the picture's path means the file cannot be written there.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("questions.jpg")));
    next();
    ASSERT_EQ(modals.count(), 1);
    EXPECT_EQ(modals.last().title, QStringLiteral("提示"));
    EXPECT_EQ(edit->step(), QTopicEdit::QuestionStep);
    // The phrases are not stored when the picture fails, so leaving step 1 is all or nothing.
    EXPECT_TRUE(phrases(0).empty());

    ASSERT_TRUE(QDir().rmdir(folder + QStringLiteral("questions.jpg")));
    // With step 1's path free again, the next click gets through, and the fault now waits at the
    // wrong answer's picture.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("answer_wrong.jpg")));
    next();
    EXPECT_EQ(edit->step(), QTopicEdit::WrongAnswerStep);
    next();
    EXPECT_EQ(modals.count(), 2);
    EXPECT_EQ(edit->step(), QTopicEdit::WrongAnswerStep);
}

TEST_F(Wizard, EditorWithoutPictureIsRefused)
{
    // Without the original picture the editor has nothing to save, and 下一步 must stop at step 1
    // with a message.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("original.jpg")));
    edit->setData(newQuestion());
    next();
    ASSERT_EQ(modals.count(), 1);
    EXPECT_EQ(modals.last().title, QStringLiteral("提示"));
    EXPECT_EQ(edit->step(), QTopicEdit::QuestionStep);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("questions.jpg")));
}

TEST_F(Wizard, AnswerFileThatCannotBeWrittenStoresNothing)
{
    edit->setData(newQuestion());
    next();
    next();
    typeAnswer(QStringLiteral("答案"));
    // A directory at answer_right.html makes the answer file impossible to write.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("answer_right.html")));
    complete();
    ASSERT_EQ(modals.count(), 1);
    EXPECT_EQ(modals.last().title, QStringLiteral("提示"));
    EXPECT_EQ(edit->step(), QTopicEdit::AnswerStep);
    EXPECT_EQ(completed->count(), 0);
    // The failed file write comes before any insert, so no row is left and the directory is still
    // there afterwards.
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("answer_right.html")).isDir());
}

// Each file of the wizard is one act. A rename refused after the first
// file (at the wrong answer's) or after the second (at the answer's) saves
// nothing of that step: it says so, which file and why, and the wizard
// stays; a folder flush failing after the rename is a step done. The files
// on the disk are what the words say, and every picture the answer on the
// disk names is in the folder, after 否 (the question given up) and after
// 是 (the step done again): a picture pasted into an answer not saved goes.
TEST_F(Wizard, AFileCutShortSaysWhatIsOnTheDisk)
{
    // Each case puts a rename or flush fault on the click that leaves the given step; told is the
    // exact message expected, or null when the step must still succeed.
    const struct {
        int step;  // where the fault meets the wizard
        int failingRename;
        int error;
        int failingFlush;
        const char* told;  // none: saved
    } cases[] = {
        {QTopicEdit::WrongAnswerStep, 1, EROFS, 0,
         "保存考点为“勾股定理”的题的错解图片失败：文件夹不可写。本次修改没有保存。"},
        {QTopicEdit::AnswerStep, 1, ENOSPC, 0,
         "保存考点为“勾股定理”的题的答案与解析失败：磁盘空间不足。本次修改没有保存。"},
        {QTopicEdit::WrongAnswerStep, 0, 0, 1, nullptr},
        {QTopicEdit::AnswerStep, 0, 0, 1, nullptr},
    };
    // Hidden files are listed too, so a temporary file left behind by a cut-short write would
    // change the count.
    const auto files = [this] { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); };
    const auto everyNamedPictureIsThere = [this] {
        for (const QString& picture : savefaults::picturesNamed(folder + QLatin1String(questionfolder::kAnswer)))
            EXPECT_TRUE(QFileInfo::exists(picture)) << picture.toStdString();
    };
    // Types an answer and pastes one red PNG, returning whether the answer editor stored that
    // picture.
    const auto answerWithPicture = [this] {
        typeAnswer(QStringLiteral("答案"));
        QApplication::clipboard()->setMimeData(savefaults::pngMime(Qt::red));
        edit->answerEditor()->textEdit()->paste();
        return answerpictures::stored(*edit->answerEditor());
    };
    for (const auto& c : cases) {
        // Each case runs twice: once giving the question up after the fault, once finishing it.
        for (const bool then : {false, true}) {
            SCOPED_TRACE(std::string(c.told ? c.told : "saved") + (then ? ", then 是" : ", then 否"));
            // Each run starts from a new folder with cleared modals and completion count, so runs
            // cannot see one another's files.
            freshQuestionFolder();
            modals.clear();
            completed->clear();
            edit->setData(newQuestion());
            form()->pointLine()->setText(QStringLiteral("勾股定理"));
            next();
            if (c.step == QTopicEdit::AnswerStep) {
                next();
                ASSERT_TRUE(answerWithPicture());
            }
            ASSERT_EQ(modals.count(), 0);
            {
                // The fault exists only for this one click; leaving the block removes it before
                // anything is checked.
                savefaults::FailingPlacement fault(c.failingRename, c.error, c.failingFlush);
                c.step == QTopicEdit::AnswerStep ? complete() : next();
            }
            // Only a fault-free case on the answer step ends with the answer saved.
            const bool answerSaved = c.step == QTopicEdit::AnswerStep && !c.told;
            QStringList onDisk = {QStringLiteral("original.jpg"), QStringLiteral("questions.jpg")};
            // answer_wrong.jpg is present when the fault met the answer step, since step 2 was
            // saved earlier, or when the wrong-answer step got through.
            if (c.step == QTopicEdit::AnswerStep || !c.told)
                onDisk << QStringLiteral("answer_wrong.jpg");
            if (answerSaved)
                onDisk << QStringLiteral("answer_right.html");
            if (c.told) {
                ASSERT_EQ(modals.count(), 1);
                EXPECT_EQ(modals.last().text, QString::fromUtf8(c.told));
                EXPECT_EQ(edit->step(), c.step);
            } else {
                EXPECT_EQ(modals.count(), 0) << modals.last().text.toStdString();
                EXPECT_EQ(edit->step(), answerSaved ? QTopicEdit::NoQuestion : QTopicEdit::AnswerStep);
            }
            EXPECT_EQ(rows().size(), answerSaved ? 1u : 0u);
            for (const QString& name : onDisk)
                EXPECT_TRUE(files().contains(name)) << name.toStdString();
            // On the answer step one more file is expected: the pasted picture.
            EXPECT_EQ(files().size(), onDisk.size() + (c.step == QTopicEdit::AnswerStep ? 1 : 0));
            everyNamedPictureIsThere();

            if (!then) {
                edit->reset();  // the question given up
                // Giving up removes the pasted picture unless a saved answer names it; for a saved
                // answer the count is four plus the picture.
                EXPECT_EQ(files().size(), onDisk.size() + (answerSaved ? 1 : 0)) << "a picture not named stayed";
            } else {
                // A refused wrong-answer step leaves the wizard on step 2, so 下一步 is clicked again
                // here with no fault.
                if (edit->step() == QTopicEdit::WrongAnswerStep)
                    next();
                // Wrong-answer cases reach step 3 only now, so the answer and its picture are
                // added here.
                if (c.step == QTopicEdit::WrongAnswerStep) {
                    ASSERT_TRUE(answerWithPicture());
                }
                if (edit->step() == QTopicEdit::AnswerStep)
                    complete();
                EXPECT_EQ(completed->count(), 1);
                EXPECT_EQ(rows().size(), 1u);
                // Exactly one picture is named by the saved answer: the one pasted in the last
                // attempt, not one from a refused save.
                EXPECT_EQ(savefaults::picturesNamed(folder + QLatin1String(questionfolder::kAnswer)).size(), 1);
                edit->reset();
                EXPECT_EQ(files().size(), 5) << "the three files, the original and the picture";
            }
            everyNamedPictureIsThere();
        }
    }
}

TEST_F(Wizard, FailedInsertIsShownAndCanBeRetried)
{
    // FaultyDatabase makes the first insert fail with the message shown below and lets later ones
    // through.
    FaultyDatabase faulty;
    faulty.failInserts = 1;
    edit->setDatabase(&faulty);
    edit->setData(newQuestion());
    next();
    next();
    complete();
    ASSERT_EQ(modals.count(), 1);
    EXPECT_EQ(modals.last().title, QStringLiteral("提示"));
    EXPECT_EQ(modals.last().text, QStringLiteral("数据库已锁定"));
    EXPECT_EQ(completed->count(), 0);
    EXPECT_EQ(edit->step(), QTopicEdit::AnswerStep);
    EXPECT_TRUE(rows().empty());

    // A second 完成 with no other change inserts the row, and getData then gives its id.
    complete();
    EXPECT_EQ(completed->count(), 1);
    ASSERT_EQ(rows().size(), 1u);
    _detail_t saved;
    edit->getData(saved);
    EXPECT_EQ(saved.id, rows()[0].id);
    // The wizard is unhooked before the stack database it points at is destroyed at the end of the
    // test.
    edit->setDatabase(nullptr);
}

TEST_F(Wizard, FailedIdLookUpNeverStoresTheQuestionTwice)
{
    FaultyDatabase faulty;
    // Here the insert succeeds but reading the new id fails once, so the row is already in the
    // table after the first 完成.
    faulty.failLookUps = 1;
    edit->setDatabase(&faulty);
    edit->setData(newQuestion());
    next();
    next();
    complete();
    ASSERT_EQ(modals.count(), 1);
    EXPECT_EQ(modals.last().text, QStringLiteral("无法读取编号"));
    EXPECT_EQ(completed->count(), 0);
    EXPECT_EQ(edit->step(), QTopicEdit::AnswerStep);
    EXPECT_EQ(rows().size(), 1u);

    // The retry only looks up the id again: one insert and two look-ups in all, with no second row
    // and no new message.
    complete();
    EXPECT_EQ(modals.count(), 1);
    EXPECT_EQ(completed->count(), 1);
    EXPECT_EQ(faulty.inserts, 1);
    EXPECT_EQ(faulty.lookUps, 2);
    const std::vector<StoredRow> stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    _detail_t saved;
    edit->getData(saved);
    EXPECT_EQ(saved.id, stored[0].id);

    // The next question is inserted again as usual.
    _detail_t other = newQuestion();
    // A new question resets that state, so its 完成 inserts again and the insert count reaches two.
    edit->setData(other);
    next();
    next();
    complete();
    EXPECT_EQ(faulty.inserts, 2);
    EXPECT_EQ(completed->count(), 2);
    edit->setDatabase(nullptr);
}

}  // namespace

// The capture window decides its opening size before the wizard has a
// question: the room measured on the hidden wizard is the room that step 1
// then gives, and measuring leaves the wizard as it was.
TEST_F(WizardTest, QuestionRoomIsMeasuredAsStepOneLaysItOut)
{
    // Each size is given to two wizards: a hidden one that is only measured, and a shown one that
    // lays step 1 out at that size.
    const struct {
        QSize wizard;
        bool room;
    } cases[] = {
        {{1300, 800}, true},   // a maximized capture window on 1280 x 720 and more
        {{560, 800}, false},   // squeezed in a narrow window: too narrow
        {{1300, 420}, false},  // the form and the tool bar leave too little height
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wizard.width() << "x" << c.wizard.height());
        // Children, as in the capture window: sized below their minimum there.
        QWidget hiddenHolder;
        // The hidden wizard is a child of a holder that is never shown, and Qt frees it with the
        // holder.
        auto* hidden = new QTopicEdit(&hiddenHolder);
        const QSize before = hidden->size();
        // Measuring must leave the hidden wizard's size, step and visible widgets as they were, as
        // the checks below show.
        const QRect measured = hidden->questionAreaAt(c.wizard);
        EXPECT_EQ(hidden->hasQuestionRoomAt(c.wizard), c.room) << measured.width() << "x" << measured.height();
        EXPECT_EQ(hidden->step(), QTopicEdit::NoQuestion);
        EXPECT_TRUE(hidden->nextButton()->isHidden());
        EXPECT_TRUE(hidden->infoBox()->isHidden());
        EXPECT_EQ(hidden->size(), before);

        QWidget holder;
        holder.resize(c.wizard);
        // The shown wizard is made at exactly the measured size before it gets a question.
        auto* shown = new QTopicEdit(&holder);
        shown->setGeometry(QRect(QPoint(0, 0), c.wizard));
        holder.show();
        shown->setData(newQuestion());
        ImageViewer* editor = shown->fillInfo()->editor();
        // Laid out once the page shows (posted layout requests).
        (void)QTest::qWaitFor([&] { return editor->pictureArea() == measured; }, 10000);
        EXPECT_EQ(editor->pictureArea(), measured)
            << editor->pictureArea().width() << "x" << editor->pictureArea().height() << " against " << measured.width()
            << "x" << measured.height();
    }
}

// A visible editor keeps its view on loading; the wizard fits each new
// question, so one never shows at the last one's scale.
TEST_F(Wizard, EachQuestionIsFittedWhole)
{
    edit->setData(newQuestion());
    ImageViewer* editor = edit->fillInfo()->editor();
    // Four zoom steps make the picture larger than its area, which the assertion confirms before
    // the real check.
    for (int i = 0; i < 4; ++i)
        editor->zoomIn();
    ASSERT_FALSE(QRectF(editor->pictureArea())
                     .contains(editor->viewMatrix().mapRect(QRectF(QPointF(0, 0), QSizeF(editor->getImage().size())))));

    // A 600 x 1200 picture replaces the original, so the second question differs in shape from the
    // first.
    ASSERT_TRUE(questionPicture(600, 1200).save(folder + QStringLiteral("original.jpg")));  // tall this time
    edit->setData(newQuestion());
    const QRectF shown = editor->viewMatrix().mapRect(QRectF(QPointF(0, 0), QSizeF(editor->getImage().size())));
    // Half a pixel of slack on each side covers rounding in the mapped rectangle.
    EXPECT_TRUE(QRectF(editor->pictureArea()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
}
