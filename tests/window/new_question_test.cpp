// Starting a new question in the capture window while the wizard holds one
// not yet saved asks first, 否 by default: 否 (and Escape, and Enter on the
// real box) keeps the question whole, its answer, attributes and pasted
// picture, and the cutter as it was; 是 makes the new question.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "CaptureFixture.h"
#include "capture/cutter/half_image.h"
#include "capture/cutter/imageCut.h"
#include "capture/cutter/showRectWidget.h"
#include "capture/question/QFillInfo.h"
#include "capture/question/QTopicEdit.h"
#include "capture/question/QTopicInfo.h"
#include "capture/question/TextEdit.h"
#include "capture/window/QImportTopic.h"
#include "core/Settings.h"
#include "support/AnswerPictures.h"
#include "support/SaveFaults.h"
#include "support/WaitFor.h"
#include "ui/Modal.h"
#include "ui/QMessageBoxBase.h"

namespace {

const QString kStartQuestion = QStringLiteral("当前题目尚未保存，新建题目后将丢失，是否新建题目？");
// 接上一题 says what its 是 does.
const QString kContinueQuestion = QStringLiteral(
    "当前题目尚未保存。接上一题将用拼接的图片新建一道题目，当前题目将丢失，是否继续？");

void reportScreenCapture(QImportTopic& w)
{
    ScreenReport saved;
    saved.kind = ScreenReport::Kind::Saved;
    saved.path = QStringLiteral("tmp/shot.png");
    w.screen_finished(saved);
}

// A way of starting a new question, in the composition mode it belongs to.
struct Start {
    const char* name;
    int mode;
    bool cutter;  // through the cutter's action bar (a selection is drawn first)
    std::function<void(QImportTopic&)> run;
    QString asked = kStartQuestion;
    // Before the selection: keeps an upper half (抽取下半题).
    bool upperHalf = false;
};

const Start kStarts[] = {
    {"新建题目(F1)", 0, true, [](QImportTopic& w) { w.cutter()->actionBar()->Shortcut1(); }},
    {"接上一题(F2)", 0, true, [](QImportTopic& w) { w.cutter()->actionBar()->Shortcut2(); }, kContinueQuestion},
    {"新建题目(Enter)", 1, true, [](QImportTopic& w) { w.cutter()->actionBar()->Shortcut4(); }},
    {"抽取下半题", 1, true, [](QImportTopic& w) { w.cutter()->actionBar()->Shortcut3(); }, kStartQuestion, true},
    {"a screen capture's report", 0, false, reportScreenCapture},
};

class NewQuestion : public CaptureTest {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        ASSERT_TRUE(numberedPicture(800, 600, 42).save(QStringLiteral("documents/1.png")));
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("tmp")));
        ASSERT_TRUE(numberedPicture(300, 200, 9).save(QStringLiteral("tmp/shot.png")));
    }

    void open(int mode)
    {
        setIniValue(QStringLiteral("import_mode"), mode);
        window = std::make_unique<QImportTopic>();
        window->resize(1200, 800);
        window->show();
        QApplication::processEvents();
        imageCut* cutter = window->cutter();
        ASSERT_TRUE(waitFor([cutter] { return !cutter->filePath().isEmpty() && !cutter->isLoading(); }));
    }

    // Draws a selection over the page; the action bar shows.
    void select()
    {
        imageCut* cutter = window->cutter();
        window->tabs()->setCurrentIndex(0);
        dragSelection(cutter);
        ASSERT_FALSE(cutter->selection().isEmpty());
        ASSERT_TRUE(cutter->actionBar()->isVisible());
    }

    // A cut made a question, half done in the wizard: attributes, the
    // answer typed and a picture pasted into it.
    void halfDoneQuestion()
    {
        select();
        window->cutter()->actionBar()->button(3)->click();
        QTopicEdit* wizard = window->wizard();
        ASSERT_EQ(wizard->step(), QTopicEdit::QuestionStep);
        wizard->fillInfo()->form()->pointLine()->setText(QStringLiteral("一元一次方程"));
        wizard->nextButton()->click();
        wizard->nextButton()->click();
        ASSERT_EQ(wizard->step(), QTopicEdit::AnswerStep);
        QTextEdit* text = wizard->answerEditor()->textEdit();
        text->setPlainText(QStringLiteral("x = 4"));
        text->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setMimeData(savefaults::pngMime(Qt::red));
        text->paste();
        ASSERT_TRUE(answerpictures::stored(*wizard->answerEditor()));
        pending = window->createdRecord().detail_path;
        folder = questionfolder::folder(ctx()->user_folder, pending).value();
        files = QDir(folder).entryList(QDir::Files, QDir::Name);
        ASSERT_EQ(files.size(), 4) << "original, question, wrong answer and the pasted picture";
        answer = text->toHtml();
    }

    // Takes a selection of the page as the upper half of the next question.
    void keepUpperHalf()
    {
        select();
        window->cutter()->actionBar()->Shortcut3();
        ASSERT_TRUE(window->halfImage()->isVisible());
        modals.clear();
    }

    // While the next question box is open, `arrive` runs once (as a report
    // arriving while the box waits for the pupil); the box is then answered
    // by the recorder.
    void whileTheBoxIsOpen(std::function<void()> arrive)
    {
        auto once = std::make_shared<std::function<void()>>(std::move(arrive));
        auto recorder = std::make_shared<modal::Handler>();
        *recorder = modal::setHandler([recorder, once](const modal::Request& request) {
            if (request.kind == modal::Kind::Message && *once) {
                const std::function<void()> now = std::move(*once);
                *once = nullptr;
                now();
            }
            return (*recorder)(request);
        });
        restoreHandler_ = [recorder] { modal::setHandler(*recorder); };
    }

    void TearDown() override
    {
        if (restoreHandler_)
            restoreHandler_();
        restoreHandler_ = nullptr;
        window.reset();
        CaptureTest::TearDown();
    }

    std::function<void()> restoreHandler_;

    // A half-done question in the wizard of a window opened in `mode`, with
    // the upper half kept and a selection drawn where a start needs them.
    void pendingQuestion(int mode, bool upperHalf, bool cutter)
    {
        open(mode);
        halfDoneQuestion();
        if (upperHalf)
            keepUpperHalf();
        if (cutter)
            select();
    }

    // The half-done question is still in the wizard, whole.
    void expectKept()
    {
        QTopicEdit* wizard = window->wizard();
        EXPECT_EQ(window->createdRecord().detail_path, pending);
        EXPECT_EQ(wizard->step(), QTopicEdit::AnswerStep);
        EXPECT_EQ(wizard->fillInfo()->form()->pointLine()->text(), QStringLiteral("一元一次方程"));
        EXPECT_EQ(wizard->answerEditor()->textEdit()->toHtml(), answer);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), files);
        EXPECT_EQ(window->unstoredFolders(), QStringList{folder});
        EXPECT_TRUE(storedQuestions().empty());
    }

    std::unique_ptr<QImportTopic> window;
    std::string pending;
    QString folder;
    QStringList files;
    QString answer;
};

}  // namespace

TEST_F(NewQuestion, StartingOneWithAQuestionPendingAsksFirst)
{
    for (const Start& start : kStarts) {
        for (const int reply : {0, static_cast<int>(QMessageBoxBase::Closed), 1}) {
            SCOPED_TRACE(std::string(start.name) + (reply == 1 ? ", 是" : reply == 0 ? ", 否" : ", Escape"));
            pendingQuestion(start.mode, start.upperHalf, start.cutter);
            const QRect selection = window->cutter()->selection();
            modals.clear();
            modals.setAnswer(reply);

            start.run(*window);
            ASSERT_EQ(modals.count(), 1);
            EXPECT_EQ(modals.last().messageKind, 1);
            EXPECT_EQ(modals.last().text, start.asked);
            EXPECT_EQ(modals.last().defaultAnswer, 0) << "Enter keeps the question";
            if (reply != 1) {
                expectKept();
                if (start.cutter) {
                    EXPECT_EQ(window->cutter()->selection(), selection) << "the cut stays to be made";
                    EXPECT_TRUE(window->cutter()->actionBar()->isVisible());
                }
                if (start.upperHalf) {
                    EXPECT_TRUE(window->halfImage()->isVisible()) << "the upper half stays";
                }
                continue;
            }
            // 是: the new question replaces it in the wizard, as ever.
            EXPECT_NE(window->createdRecord().detail_path, pending);
            EXPECT_EQ(window->wizard()->step(), QTopicEdit::QuestionStep);
            EXPECT_EQ(window->tabs()->currentIndex(), 1);
            EXPECT_TRUE(window->wizard()->answerEditor()->textEdit()->toPlainText().isEmpty());
            EXPECT_EQ(window->unstoredFolders().size(), 2);
        }
    }
}

// On the real box Enter answers 否.
TEST_F(NewQuestion, EnterOnTheRealBoxKeepsTheQuestion)
{
    open(0);
    halfDoneQuestion();
    select();
    const QString asked = enterOnTheRealBox([&] { window->cutter()->actionBar()->Shortcut1(); });

    EXPECT_EQ(asked, kStartQuestion);
    expectKept();
}

// With nothing pending (none yet, or the last one saved) nothing is asked.
TEST_F(NewQuestion, NothingPendingAsksNothing)
{
    open(0);
    select();
    modals.clear();
    window->cutter()->actionBar()->Shortcut1();
    EXPECT_EQ(modals.count(), 0);
    ASSERT_EQ(window->wizard()->step(), QTopicEdit::QuestionStep);
    QTopicEdit* wizard = window->wizard();
    wizard->nextButton()->click();
    wizard->nextButton()->click();
    wizard->completeButton()->click();
    ASSERT_EQ(wizard->step(), QTopicEdit::NoQuestion);
    ASSERT_EQ(modals.count(), 0) << modals.last().text.toStdString();

    select();
    window->cutter()->actionBar()->Shortcut1();
    EXPECT_EQ(modals.count(), 0);
    EXPECT_EQ(wizard->step(), QTopicEdit::QuestionStep);
}

// One question box at a time: a screen capture's report arriving while the
// box of another start is open is dropped; 是 makes one question, the one
// asked about, and 否 keeps the pending one.
TEST_F(NewQuestion, AReportArrivingWhileTheBoxIsOpenIsDropped)
{
    for (const Start& start : kStarts) {
        for (const int reply : {0, 1}) {
            SCOPED_TRACE(std::string(start.name) + (reply == 1 ? ", 是" : ", 否"));
            pendingQuestion(start.mode, start.upperHalf, start.cutter);
            modals.clear();
            modals.setAnswer(reply);
            whileTheBoxIsOpen([this] { reportScreenCapture(*window); });

            start.run(*window);
            restoreHandler_();
            restoreHandler_ = nullptr;
            ASSERT_EQ(modals.count(), 1) << modals.last().text.toStdString();
            EXPECT_EQ(modals.last().text, start.asked);
            if (reply != 1) {
                expectKept();
                continue;
            }
            EXPECT_NE(window->createdRecord().detail_path, pending);
            EXPECT_EQ(window->unstoredFolders().size(), 2) << "the pending question and the one asked about";
            EXPECT_EQ(window->wizard()->step(), QTopicEdit::QuestionStep);
        }
    }
}

// A report arriving while the close box is open is dropped too; 否 keeps
// the window and its question.
TEST_F(NewQuestion, AReportArrivingWhileTheCloseBoxIsOpenIsDropped)
{
    open(0);
    halfDoneQuestion();
    modals.clear();
    modals.setAnswer(0);
    whileTheBoxIsOpen([this] { reportScreenCapture(*window); });
    window->close();
    ASSERT_EQ(modals.count(), 1) << modals.last().text.toStdString();
    EXPECT_EQ(modals.last().text, QStringLiteral("当前题目尚未保存，关闭后将丢失，是否关闭？"));
    EXPECT_TRUE(window->isVisible());
    expectKept();
}
