// The capture window closed with a question not stored while pictures pasted
// into its answer are still being stored: the question's folder goes and
// stays gone.

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>

#include <memory>

#include "CaptureFixture.h"
#include "capture/question/AnswerPaste.h"
#include "capture/question/QTopicEdit.h"
#include "capture/question/TextEdit.h"
#include "capture/window/QImportTopic.h"
#include "cutter/HeldReads.h"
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
    HeldReads held(&AnswerPaste::setBeforeStore);
    auto window = std::make_unique<QImportTopic>();
    window->show();
    QImage cut = numberedPicture(400, 300, 1);
    window->createItem(&cut);
    const QString folder = questionfolder::folder(ctx()->user_folder, window->createdRecord().detail_path).value();
    ASSERT_TRUE(QFileInfo(folder).isDir());
    QTopicEdit* wizard = window->wizard();
    wizard->nextButton()->click();
    wizard->nextButton()->click();
    ASSERT_EQ(wizard->step(), QTopicEdit::AnswerStep);

    QString html = QStringLiteral("<p>见图</p>");
    for (int i = 0; i < 20; ++i)
        html += dataPicture(i);
    auto* mime = new QMimeData;
    mime->setHtml(html);
    QApplication::clipboard()->setMimeData(mime);
    wizard->answerEditor()->textEdit()->paste();
    ASSERT_TRUE(held.waitHeld(1));

    window->close();  // 是: the question goes
    QApplication::processEvents();
    ASSERT_FALSE(window->isVisible());
    EXPECT_FALSE(QFileInfo::exists(folder));

    held.release();
    waitForBackgroundWork();
    QApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "a store made the folder again";
    window.reset();
    waitForBackgroundWork();
    EXPECT_FALSE(QFileInfo::exists(folder));
}
