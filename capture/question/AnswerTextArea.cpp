#include "capture/question/AnswerTextArea.h"

#include <QImage>

#include "capture/question/AnswerPaste.h"
#include "platform/DocumentPicture.h"
#include "platform/PictureDocument.h"
#include "ui/AwaitTask.h"

AnswerTextArea::AnswerTextArea(QWidget* parent) : QTextEdit(parent), document_(new platform::PictureDocument(this))
{
    document_->setPixelRatio(devicePixelRatioF());
    // A picture the pupil asked to see goes before queued thumbnails.
    document_->setReadLater([](QObject* receiver, std::function<QImage()> work,
                               std::function<void(const QImage&)> deliver) {
        runInBackground(receiver, std::move(work), std::move(deliver), 1);
    });
    setDocument(document_);
    // As the text edit sets up a document of its own: its font (later
    // changes reach the document through the text edit), and no width until
    // the text edit is first resized (setDocument lays it out at once at the
    // width the viewport has before it is shown).
    document_->setDefaultFont(font());
    document_->setPageSize(QSizeF(0, 0));
}

AnswerTextArea::~AnswerTextArea() = default;

QImage AnswerTextArea::placeholder()
{
    return platform::refusedPictureMark();
}

bool AnswerTextArea::canInsertFromMimeData(const QMimeData* source) const
{
    return (paste_ && AnswerPaste::takes(source)) || QTextEdit::canInsertFromMimeData(source);
}

void AnswerTextArea::insertFromMimeData(const QMimeData* source)
{
    if (paste_ && !isReadOnly() && paste_->insert(source))
        return;
    QTextEdit::insertFromMimeData(source);
}
