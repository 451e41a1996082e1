#pragma once

#include <QTextEdit>

namespace platform {
class PictureDocument;
}

// The text area of the answer editor. The answer's HTML names its pictures
// by file (item/<user>/<question>/<number>.<suffix>), and HTML pasted into
// it may name any file or hold data: pictures; a document on its own would
// open any name it is given and keep every picture decoded whole (a FIFO
// nobody writes would hang the viewer for good, two dozen pasted
// 100-megapixel pictures would take gigabytes). Its document is a
// platform::PictureDocument: every resource goes through the picture door,
// one that is refused, does not decode or is no regular file (never opened)
// shows as a small grey square, a missing one as a small file icon; each
// picture is kept at most at the size it is drawn on this screen and all of
// them within the document's budget (beyond it, the grey square); only the
// program's own resources (qrc) reach the document's own loader.
class AnswerTextArea : public QTextEdit {
    Q_OBJECT
public:
    explicit AnswerTextArea(QWidget* parent = nullptr);
    ~AnswerTextArea() override;

    platform::PictureDocument* pictureDocument() const { return document_; }

    // The stand-in of a picture that cannot be shown.
    static QImage placeholder();

private:
    platform::PictureDocument* document_ = nullptr;
};
