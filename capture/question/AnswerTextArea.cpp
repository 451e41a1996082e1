#include "capture/question/AnswerTextArea.h"

#include <QImage>

#include "platform/DocumentPicture.h"
#include "platform/PictureDocument.h"

AnswerTextArea::AnswerTextArea(QWidget* parent) : QTextEdit(parent), document_(new platform::PictureDocument(this))
{
    document_->setPixelRatio(devicePixelRatioF());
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
