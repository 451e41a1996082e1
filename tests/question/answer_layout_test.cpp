// A photo pasted after typed text in the wizard's answer editor lays out as
// the viewer lays out the saved answer: the text keeps the height of a line
// of text, with no band as high as the photo above it.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <vector>

#include "capture/question/TextEdit.h"
#include "question/Typing.h"
#include "question/WizardFixture.h"
#include "support/AnswerPictures.h"
#include "ui/ModalRecorder.h"

namespace {

// Where the document of `edit` puts each block: its top and height.
std::vector<QRectF> blockRects(QTextEdit* edit)
{
    std::vector<QRectF> rects;
    QTextDocument* document = edit->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        rects.push_back(document->documentLayout()->blockBoundingRect(block));
    return rects;
}

// The height of the first line of the first block (the typed text).
qreal textLineHeight(QTextEdit* edit)
{
    return edit->document()->begin().layout()->lineAt(0).height();
}

}  // namespace

// A portrait photo of 20 megapixels pasted as a file list after
// "第二题的解答：对称轴 x=1。" in the wizard (whose editor is narrower than
// the text and the photo side by side), then the answer saved and shown in
// editors as the viewer builds them, as wide as the wizard's and wider.
TEST_F(WizardTest, APhotoPastedAfterTextLaysOutAsInTheViewer)
{
    ModalRecorder modals;
    const QString photo = data + QStringLiteral("/photo.jpg");
    QImage image(3648, 5472, QImage::Format_RGB32);
    image.fill(QColor(200, 180, 160));
    ASSERT_TRUE(image.save(photo, "JPG", 80));
    auto wizard = wizardAtAnswerStep(newQuestion());
    TextEdit* editor = wizard->answerEditor();
    const QString text = QStringLiteral("第二题的解答：对称轴 x=1。");
    typeText(editor->textEdit(), text);
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(photo)});
    QApplication::clipboard()->setMimeData(mime);
    editor->textEdit()->paste();
    ASSERT_TRUE(answerpictures::stored(*editor));
    EXPECT_TRUE(modals.boxes().empty());

    const qreal lineSpacing = QFontMetricsF(editor->textEdit()->document()->defaultFont()).lineSpacing();
    EXPECT_EQ(editor->textEdit()->document()->begin().text(), text);
    EXPECT_LT(textLineHeight(editor->textEdit()), 2 * lineSpacing) << "a band above the text";
    const std::vector<QRectF> pasted = blockRects(editor->textEdit());
    // The photo is shown 650 px wide, as high as its proportions make it.
    EXPECT_GT(editor->textEdit()->document()->size().height(), 650 * 1.4);

    const QString answer = data + QStringLiteral("/answer.html");
    {
        QFile file(answer);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(editor->toHtml().toUtf8());
    }
    for (int width : {editor->width(), 1280}) {
        SCOPED_TRACE("viewer " + std::to_string(width) + " px wide");
        TextEdit viewer(nullptr, answer, QString::fromStdString(newQuestion().detail_path));
        viewer.resize(width, editor->height());
        viewer.show();
        ASSERT_TRUE(answerpictures::shown(viewer.textEdit()));
        EXPECT_LT(textLineHeight(viewer.textEdit()), 2 * lineSpacing);
        const std::vector<QRectF> shown = blockRects(viewer.textEdit());
        ASSERT_EQ(shown.size(), pasted.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_NEAR(shown[i].top(), pasted[i].top(), 1) << "block " << i;
            EXPECT_NEAR(shown[i].height(), pasted[i].height(), 1) << "block " << i;
        }
    }
}
