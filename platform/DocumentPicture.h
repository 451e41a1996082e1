#pragma once

#include <QImage>
#include <QSize>
#include <QTextImageFormat>
#include <QVariant>

#include <functional>
#include <vector>

class QTextDocument;
class QUrl;

// The resources a rich-text document names (its pictures, a style sheet),
// for the loadResource of the answer editor and of the older-style answers
// PDF. Left to itself a document opens any local name it is given, reads it
// whole and decodes any format: a FIFO that nobody writes hangs it for good,
// /dev/zero never ends, an ICO named .png is decoded at whatever size it
// holds. Here a local name is read only through the picture door
// (PictureFile.h), and only the program's own resources (":/...", qrc:) go
// to the document's own loader.
namespace platform {

// What loadResource answers for a resource of QTextDocument type `type`
// named `name`: for a picture readDocumentPicture; for any other resource an
// empty text (nothing is read). Invalid (QVariant()) only for the program's
// own resources: the caller hands those to the document's own loader.
//
//     QVariant loadResource(int type, const QUrl& name) override {
//         const QVariant answer = platform::documentResource(type, name);
//         return answer.isValid() ? answer : QTextEdit::loadResource(type, name);
//     }
QVariant documentResource(int type, const QUrl& name);

// Whether `name` is one of the program's own resources (":/..." or qrc:).
bool isProgramResource(const QUrl& name);

// The picture a document names, never null unless isProgramResource(name),
// turned upright by its EXIF orientation:
//  - a local file (a file URL, an absolute path, or a path relative to the
//    working directory such as an answer's "item/<user>/<folder>/<n>.jpg"):
//    a regular file is read through the door (readPicture), and a picture
//    the door refuses gives refusedPictureMark(); a name that exists but is
//    no regular file (a FIFO, a device, a folder) gives refusedPictureMark()
//    without being opened for reading (the file is looked at first, then
//    opened without blocking and looked at again, so a name swapped meanwhile
//    is not read either); a missing file gives missingPictureMark();
//  - a data: URL: its bytes through the door, or refusedPictureMark(); its
//    percent-encoding is undone byte for byte (";base64" is decoded after);
//  - any other scheme (http:, ...): nothing is fetched, refusedPictureMark().
// Safe on any thread.
QImage readDocumentPicture(const QUrl& name);

// The same, at most at the size `keep` gives for the (upright) size the picture
// declares (its header, read before any pixel is decoded): read through the
// door at that size (readPictureAt: a JPEG at libjpeg's reduction, a PNG row
// by row, under the program's decode budget), so the whole picture is never
// kept, with at most 32 bits a pixel.
// An empty size from `keep` refuses the picture: refusedPictureMark(), and
// nothing decoded. `keep` is not called for a name that shows a mark.
QImage readDocumentPicture(const QUrl& name, const std::function<QSize(const QSize&)>& keep);

// The size the picture `name` declares, from its header (nothing decoded),
// turned upright by its EXIF orientation; invalid when the name shows a mark
// (or is one of the program's resources).
QSize documentPictureSize(const QUrl& name);

// The picture `name` names, read as readDocumentPicture reads it, but null
// where that one shows a mark (missing, refused, remote, empty size from
// `keep`): for a caller that copies the picture rather than shows it.
QImage readNamedPicture(const QUrl& name, const std::function<QSize(const QSize&)>& keep);
// The same for the bytes of a picture file (a clipboard's image/png).
QImage readPictureBytes(const QByteArray& bytes, const std::function<QSize(const QSize&)>& keep);

// Whether `name` is a data: URL, and its bytes (percent-encoding and base64
// undone as readDocumentPicture undoes them; empty for any other name).
bool isDataPicture(const QUrl& name);
QByteArray dataPictureBytes(const QUrl& name);
// The local file `name` names (a file URL, an absolute or relative path);
// empty for a data: URL, another scheme or one of the program's resources.
QString localPictureFile(const QUrl& name);

// A name that shows refusedPictureMark() wherever a document is shown or
// exported: a data: URL of the small grey square itself, for a picture
// that could not be kept.
QString refusedPictureName();

// What a document shows for a picture the door refused: a small grey square.
QImage refusedPictureMark();

// What a document shows for a picture whose file is missing: the small file
// icon a document shows for a name it cannot load (the grey square where the
// icon is not to be had).
QImage missingPictureMark();

// One picture of a document: where it stands and its format.
struct PlacedPicture {
    int position;
    int length;
    QTextImageFormat format;
};
// The pictures of `document`, in order.
std::vector<PlacedPicture> picturesOf(const QTextDocument& document);

// Gives the pictures of `document` the formats `changed` makes of theirs
// (false: unchanged), in one edit of the document.
void reformatPictures(QTextDocument& document, const std::function<bool(QTextImageFormat&)>& changed);

}  // namespace platform
