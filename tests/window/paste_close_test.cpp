// The capture window closed with a question not stored while pictures pasted
// into its answer are still being stored: the question's folder goes and
// stays gone. The wizard's save waiting for such pictures, and its 取消.

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <memory>

#include "CaptureFixture.h"
#include "capture/question/AnswerPaste.h"
#include "capture/question/QTopicEdit.h"
#include "capture/question/TextEdit.h"
#include "capture/window/QImportTopic.h"
#include "cutter/HeldReads.h"
#include "support/AnswerPictures.h"
#include "support/CancelProgress.h"
#include "support/WaitFor.h"
#include "ui/AwaitTask.h"

namespace {

QString dataPicture(int number)
{
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(QColor(number * 20 % 256, 80, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QStringLiteral("<img src=\"data:image/png;base64,%1\"/>").arg(QString::fromLatin1(bytes.toBase64()));
}

using PasteClose = CaptureTest;

}  // namespace

TEST_F(PasteClose, AQuestionsFolderRemovedWhileItsPicturesAreStoredStaysRemoved)
{
    // Installs a hook through AnswerPaste::setBeforeStore that stops each picture store before it
    // writes, until release(); waitHeld(1) below blocks until one store is stopped there, so the
    // close happens while a store is under way.
    HeldReads held(&AnswerPaste::setBeforeStore);
    auto window = std::make_unique<QImportTopic>();
    window->show();
    // A 400 by 300 numbered picture serves as the cut that createItem turns into a new question.
    // That gives the question a record and a folder on disk.
    QImage cut = numberedPicture(400, 300, 1);
    window->createItem(&cut);
    // The folder is derived from the user folder and the record's detail_path. value() is taken
    // unchecked, so the test relies on the path resolving.
    const QString folder = questionfolder::folder(ctx()->user_folder, window->createdRecord().detail_path).value();
    ASSERT_TRUE(QFileInfo(folder).isDir());
    QTopicEdit* wizard = window->wizard();
    // Two clicks on Next bring the wizard from its first step to the answer step. The assertion
    // after them makes sure the paste lands in the answer editor.
    wizard->nextButton()->click();
    wizard->nextButton()->click();
    ASSERT_EQ(wizard->step(), QTopicEdit::AnswerStep);

    QString html = QStringLiteral("<p>见图</p>");
    // Twenty inline pictures are added after the text. With the hook holding the stores, there is
    // still work pending when the window closes.
    for (int i = 0; i < 20; ++i)
        html += dataPicture(i);
    // QClipboard::setMimeData takes ownership of the QMimeData, so it is never deleted here.
    auto* mime = new QMimeData;
    mime->setHtml(html);
    QApplication::clipboard()->setMimeData(mime);
    wizard->answerEditor()->textEdit()->paste();
    ASSERT_TRUE(held.waitHeld(1));

    // Closing only hides the window. The object lives on until window.reset() below, which lets
    // the test also check what its destruction does.
    window->close();  // 是: the question goes
    QApplication::processEvents();
    ASSERT_FALSE(window->isVisible());
    // The folder must already be gone at close time, while the store is still held.
    EXPECT_FALSE(QFileInfo::exists(folder));

    // Once released, the held store and any after it run to their end. The folder must not come
    // back, neither then nor after the window is destroyed and background work drains again.
    held.release();
    waitForBackgroundWork();
    QApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "a store made the folder again";
    window.reset();
    waitForBackgroundWork();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// The folder given up on closing is made again (as a later question could):
// the store held meanwhile writes nothing into it.
TEST_F(PasteClose, AFolderMadeAgainGetsNothingFromAStoreOfTheRemovedQuestion)
{
    HeldReads held(&AnswerPaste::setBeforeStore);
    auto window = std::make_unique<QImportTopic>();
    window->show();
    QImage cut = numberedPicture(400, 300, 2);
    window->createItem(&cut);
    const QString folder = questionfolder::folder(ctx()->user_folder, window->createdRecord().detail_path).value();
    QTopicEdit* wizard = window->wizard();
    wizard->nextButton()->click();
    wizard->nextButton()->click();
    ASSERT_EQ(wizard->step(), QTopicEdit::AnswerStep);
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral("<p>见图</p>") + dataPicture(1));
    QApplication::clipboard()->setMimeData(mime);
    wizard->answerEditor()->textEdit()->paste();
    ASSERT_TRUE(held.waitHeld(1));

    // The modal recorder answers 1 to the question the close asks. In this test that answer gives
    // up the question.
    modals.setAnswer(1);
    window->close();
    QApplication::processEvents();
    ASSERT_FALSE(window->isVisible());
    ASSERT_FALSE(QFileInfo::exists(folder));
    // The same path is made again, empty, as a later question could make it. This tells a store
    // aimed at the removed question apart from one that merely finds no folder.
    ASSERT_TRUE(QDir().mkpath(folder));

    held.release();
    // The paste's set of paths being written empties once the released store has finished. Only
    // after that is the folder's content meaningful.
    ASSERT_TRUE(waitFor([&] { return wizard->answerEditor()->paste()->writing().isEmpty(); }));
    waitForBackgroundWork();
    QApplication::processEvents();
    // QDir::Hidden is included so that hidden files written by a store also count.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "a store wrote into the folder";
    window.reset();
    waitForBackgroundWork();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// 取消 on the wizard's waiting save: the wizard stays at the answer, no row
// and no answer file; the pictures go on being stored, and 完成 then saves
// the question naming them.
TEST_F(PasteClose, CancelOnTheWizardsWaitingSaveSavesNothing)
{
    HeldReads held(&AnswerPaste::setBeforeStore);
    auto window = std::make_unique<QImportTopic>();
    window->show();
    QImage cut = numberedPicture(400, 300, 3);
    window->createItem(&cut);
    const _detail_t created = window->createdRecord();
    // This is the answer file's path for the created record. It must not exist after the cancelled
    // save, and it must exist after the second 完成.
    const QString answerFile = file(created, questionfolder::kAnswer);
    QTopicEdit* wizard = window->wizard();
    wizard->nextButton()->click();
    wizard->nextButton()->click();
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral("<p>见图</p>") + dataPicture(2));
    QApplication::clipboard()->setMimeData(mime);
    QTextEdit* text = wizard->answerEditor()->textEdit();
    text->paste();
    ASSERT_TRUE(held.waitHeld(1));
    // writing() lists the paths still being stored; one pasted picture gives exactly one. The path
    // is kept so that later checks can find the stored file and its name in the saved answer.
    const QStringList storing = wizard->answerEditor()->paste()->writing().values();
    ASSERT_EQ(storing.size(), 1);
    // This is a snapshot of the editor's HTML. The cancelled save must leave the editor exactly as
    // it was.
    const QString shown = text->toHtml();

    // The helper arranges a cancel press on the progress dialog as soon as the waiting save shows
    // it. The click on 完成 returns after that cancel, and the helper is deleted so it cannot act on
    // the second save.
    auto* press = cancelProgressOnceShown(window.get());
    wizard->completeButton()->click();
    delete press;

    // No modal may appear. If one does, its text is printed to explain the failure.
    EXPECT_EQ(modals.count(), 0) << modals.last().text.toStdString();
    EXPECT_EQ(wizard->step(), QTopicEdit::AnswerStep);
    EXPECT_EQ(text->toHtml(), shown);
    EXPECT_FALSE(QFileInfo::exists(answerFile));
    EXPECT_TRUE(storedQuestions().empty());

    held.release();
    // After the release, the editor's pictures are stored, and the file sits at the path recorded
    // while it was held.
    ASSERT_TRUE(answerpictures::stored(*wizard->answerEditor()));
    EXPECT_TRUE(QFileInfo(storing.first()).isFile());
    // With nothing held, 完成 saves at once. The wizard moves to NoQuestion, and the answer file
    // names the stored picture's path.
    wizard->completeButton()->click();
    EXPECT_EQ(modals.count(), 0) << modals.last().text.toStdString();
    EXPECT_EQ(wizard->step(), QTopicEdit::NoQuestion);
    EXPECT_TRUE(QString::fromUtf8(fileBytes(answerFile)).contains(storing.first()));
    EXPECT_TRUE(QFileInfo(storing.first()).isFile()) << "the saved answer's picture stays";
    EXPECT_EQ(storedQuestions().size(), 1u);
}
