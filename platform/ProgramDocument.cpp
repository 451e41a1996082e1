/*
 * Lets only the program's own resources reach Qt's loader; other pictures become the refusal mark
 * and other resources an empty text, with nothing opened.
 */
#include "platform/ProgramDocument.h"

#include <QUrl>

#include "platform/DocumentPicture.h"

namespace platform {

QVariant programResourceOnly(int type, const QUrl& name)
{
    if (isProgramResource(name))
        return QVariant();
    if (type == QTextDocument::ImageResource)
        return refusedPictureMark();
    return QString::fromLatin1("");  // not null: the document reads nothing itself
}

ProgramDocument::ProgramDocument(QObject* parent) : QTextDocument(parent) {}

ProgramDocument::~ProgramDocument() = default;

QVariant ProgramDocument::loadResource(int type, const QUrl& name)
{
    const QVariant answer = programResourceOnly(type, name);
    // An invalid answer marks a program resource, the only case handed on to QTextDocument's own
    // loader.
    return answer.isValid() ? answer : QTextDocument::loadResource(type, name);
}

}  // namespace platform
