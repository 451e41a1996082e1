#pragma once

#include <QTextDocument>
#include <QVariant>

class QUrl;

// Rich text the program lays out for what it shows itself (a message box's
// text, a notice line, an answer turned into a Word document's paragraphs)
// loads nothing but the program's own resources. Left to itself a document
// opens any local name an <img>, a style sheet link or a background names,
// and reads it to its end: /dev/zero never ends, a FIFO that nobody writes
// hangs it for good, and an http: name is fetched from the local disk path
// it resolves to.
namespace platform {

// What loadResource answers for a resource of QTextDocument type `type`
// named `name` when only the program's own resources (":/...", qrc:) may be
// read: invalid for those (the caller hands them to the document's own
// loader); for any other picture refusedPictureMark() (DocumentPicture.h),
// never null, so that the picture handler does not try the name itself;
// for any other resource an empty text. Nothing is opened.
QVariant programResourceOnly(int type, const QUrl& name);

// A QTextDocument that loads resources as programResourceOnly says.
class ProgramDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit ProgramDocument(QObject* parent = nullptr);
    ~ProgramDocument() override;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

}  // namespace platform
