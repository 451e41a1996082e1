#include "platform/DocumentPicture.h"

#include <QBuffer>
#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <memory>
#include <vector>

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
    explicit NamedPicture(const QByteArray& bytes) : data_(true), bytes_(bytes) {}
    explicit NamedPicture(const QUrl& name)
    {
        if (isDataPicture(name)) {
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
    // The picture through the door, upright, at most at the size `keep`
    // gives for its upright size (see readPictureAt); null when the door
    // refuses it or `keep` gives an empty size.
    QImage readUpright(const std::function<QSize(const QSize&)>& keep) const
    {
        const PictureHeader header = inspect();
        if (header.verdict != PictureVerdict::Ok)
            return QImage();
        const QSize kept = keep(uprightSize(header));
        if (kept.isEmpty())
            return QImage();
        return data_ ? readPictureDataAt(bytes_, kept, true) : readPictureAt(*file_, kept, true);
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
    const QImage picture = named.readUpright(keep);
    return picture.isNull() ? refusedPictureMark() : atMost32Bits(picture);
}

QImage readNamedPicture(const QUrl& name, const std::function<QSize(const QSize&)>& keep)
{
    if (isProgramResource(name))
        return QImage();
    const NamedPicture named(name);
    if (!named.mark().isNull())
        return QImage();
    return atMost32Bits(named.readUpright(keep));
}

QImage readPictureBytes(const QByteArray& bytes, const std::function<QSize(const QSize&)>& keep)
{
    return atMost32Bits(NamedPicture(bytes).readUpright(keep));
}

bool isDataPicture(const QUrl& name)
{
    return name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0;
}

QByteArray dataPictureBytes(const QUrl& name)
{
    return isDataPicture(name) ? dataBytes(name) : QByteArray();
}

QString localPictureFile(const QUrl& name)
{
    return isProgramResource(name) ? QString() : localFile(name);
}

QString refusedPictureName()
{
    static const QString name = [] {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        refusedPictureMark().save(&buffer, "PNG");
        return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    }();
    return name;
}

QSize documentPictureSize(const QUrl& name)
{
    if (isProgramResource(name))
        return QSize();
    const NamedPicture named(name);
    if (!named.mark().isNull())
        return QSize();
    const PictureHeader header = named.inspect();
    return header.verdict == PictureVerdict::Ok ? uprightSize(header) : QSize();
}

QVariant documentResource(int type, const QUrl& name)
{
    if (isProgramResource(name))
        return QVariant();
    if (type == QTextDocument::ImageResource)
        return readDocumentPicture(name);
    return QString::fromLatin1("");  // not null: the document reads nothing itself
}

std::vector<PlacedPicture> picturesOf(const QTextDocument& document)
{
    std::vector<PlacedPicture> found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                found.push_back({fragment.position(), fragment.length(), fragment.charFormat().toImageFormat()});
        }
    }
    return found;
}

void reformatPictures(QTextDocument& document, const std::function<bool(QTextImageFormat&)>& changed)
{
    // Found first, then changed: a change of format may split or join the
    // fragments being walked.
    QTextCursor cursor(&document);
    bool editing = false;
    for (PlacedPicture& placed : picturesOf(document)) {
        if (!changed(placed.format))
            continue;
        if (!editing) {
            cursor.beginEditBlock();
            editing = true;
        }
        cursor.setPosition(placed.position);
        cursor.setPosition(placed.position + placed.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(placed.format);
    }
    if (editing)
        cursor.endEditBlock();
}

}  // namespace platform
