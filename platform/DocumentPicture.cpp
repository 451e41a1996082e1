#include "platform/DocumentPicture.h"

#include <QColor>
#include <QTextDocument>
#include <QUrl>

#include <memory>

#include "platform/PictureFile.h"
#include "platform/RegularFile.h"

namespace platform {

namespace {

// The local file a document names; empty when the name is no local file.
QString localFile(const QUrl& name)
{
    if (name.isLocalFile())
        return name.toLocalFile();
    if (name.scheme().isEmpty())
        return name.path();
    return QString();
}

// The bytes of a data: URL ("data:image/png;base64,..." or
// "data:image/png,%89PNG..."): the percent-encoding is undone on the URL's
// encoded bytes, so every byte value comes back as it was written (a decode
// through text would turn the bytes from 0x80 up into characters).
QByteArray dataBytes(const QUrl& name)
{
    const QByteArray body = name.toEncoded(QUrl::RemoveScheme | QUrl::RemoveFragment);
    const int comma = body.indexOf(',');
    if (comma < 0)
        return QByteArray();
    const QByteArray payload = QByteArray::fromPercentEncoding(body.mid(comma + 1));
    if (body.left(comma).toLower().endsWith(";base64"))
        return QByteArray::fromBase64(payload);
    return payload;
}

// What a document's name leads to, opened for the door: a local regular
// file (held open while it is read), the bytes of a data: URL, or the mark
// shown in place of anything else.
class NamedPicture {
public:
    explicit NamedPicture(const QUrl& name)
    {
        if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
            data_ = true;
            bytes_ = dataBytes(name);
            return;
        }
        const QString file = localFile(name);
        if (file.isEmpty())
            mark_ = name.isEmpty() ? missingPictureMark() : refusedPictureMark();
        else
            openLocal(file);
    }

    // Not null when there is nothing to read: what the document shows.
    const QImage& mark() const { return mark_; }

    PictureHeader inspect() const { return data_ ? inspectPictureData(bytes_) : inspectPicture(*file_); }
    // The picture through the door at most at `size` (see readPictureAt);
    // null when the door refuses it.
    QImage read(const QSize& size) const
    {
        return data_ ? readPictureDataAt(bytes_, size) : readPictureAt(*file_, size);
    }

private:
    // The door reads the very file looked at here (RegularFile: a name that
    // is no regular file is never opened, one swapped for a FIFO meanwhile
    // neither hangs the open nor is read).
    void openLocal(const QString& file)
    {
        file_ = std::make_unique<RegularFile>(file);
        if (file_->refusal() == RegularFile::Refusal::Missing)
            mark_ = missingPictureMark();
        else if (!file_->isOpen())
            mark_ = refusedPictureMark();
    }

    QImage mark_;
    bool data_ = false;
    QByteArray bytes_;
    std::unique_ptr<RegularFile> file_;
};

// `picture` with at most 32 bits a pixel (a 16-bit PNG decodes to 64).
QImage atMost32Bits(const QImage& picture)
{
    if (picture.depth() <= 32)
        return picture;
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
}

}  // namespace

bool isProgramResource(const QUrl& name)
{
    if (name.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0)
        return true;
    return name.scheme().isEmpty() && name.path().startsWith(QLatin1String(":/"));
}

QImage refusedPictureMark()
{
    QImage square(16, 16, QImage::Format_RGB32);
    square.fill(QColor(220, 220, 220));
    return square;
}

QImage missingPictureMark()
{
    // The icon QTextDocument shows for a picture it cannot load, from the
    // program's own (Qt's) resources.
    const QImage icon(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
    return icon.isNull() ? refusedPictureMark() : icon;
}

QImage readDocumentPicture(const QUrl& name)
{
    return readDocumentPicture(name, [](const QSize& declared) { return declared; });
}

QImage readDocumentPicture(const QUrl& name, const std::function<QSize(const QSize&)>& keep)
{
    if (isProgramResource(name))
        return QImage();
    const NamedPicture named(name);
    if (!named.mark().isNull())
        return named.mark();
    const PictureHeader header = named.inspect();
    if (header.verdict != PictureVerdict::Ok)
        return refusedPictureMark();
    const QSize kept = keep(header.size);
    if (kept.isEmpty())
        return refusedPictureMark();
    const QImage picture = named.read(kept);
    return picture.isNull() ? refusedPictureMark() : atMost32Bits(picture);
}

QSize documentPictureSize(const QUrl& name)
{
    if (isProgramResource(name))
        return QSize();
    const NamedPicture named(name);
    if (!named.mark().isNull())
        return QSize();
    const PictureHeader header = named.inspect();
    return header.verdict == PictureVerdict::Ok ? header.size : QSize();
}

QVariant documentResource(int type, const QUrl& name)
{
    if (isProgramResource(name))
        return QVariant();
    if (type == QTextDocument::ImageResource)
        return readDocumentPicture(name);
    return QString::fromLatin1("");  // not null: the document reads nothing itself
}

}  // namespace platform
