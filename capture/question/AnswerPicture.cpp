#include "capture/question/AnswerPicture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageWriter>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <mutex>

#include "core/Format.h"
#include "core/QuestionFolder.h"
#include "core/Utils.h"
#include "platform/DocumentPicture.h"
#include "platform/PartFile.h"
#include "platform/PictureFile.h"
#include "ui/AwaitTask.h"

namespace answerpicture {

namespace {

constexpr int kMaxWidth = 1024;
constexpr int kTargetKB = 120;

// The question folders pictures were named in by this process: a counter
// each, the names being written, and whether the folder was given up.
struct Folder {
    qint64 next = 0;
    bool started = false;
    bool givenUp = false;
    QSet<QString> writing;
};

struct Book {
    std::mutex mutex;
    QHash<QString, Folder> folders;
};

// Never destroyed: a store left running may still look at it while the
// process ends.
Book& book()
{
    static auto* shared = new Book;
    return *shared;
}

// Empty when user or folder is not one plain name: there is no question
// folder to store into (questionfolder::folder).
QString folderOf(const QString& user, const QString& folder)
{
    return questionfolder::folder(user.toStdString(), folder.toStdString()).value_or(QString());
}

QString nameFor(const QString& folderPath, qint64 number, const QString& suffix)
{
    return QString::fromStdString(
        format("{0}/{1}.{2}", folderPath.toStdString(), static_cast<int64_t>(number), suffix.toStdString()));
}

// The encoding of `image` in the format the suffix of `name` names.
QByteArray encode(const QImage& image, const QString& name)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QFileInfo(name).suffix().toLower().toLatin1());
    if (!writer.write(image))
        return QByteArray();
    return bytes;
}

// The picture as it is stored: at most kMaxWidth wide, about kTargetKB.
QImage reduced(const QImage& image)
{
    if (image.isNull())
        return QImage();
    QImage compressed;
    compressImage(image, compressed, kMaxWidth, kTargetKB);
    return compressed;
}

}  // namespace

PictureSlot::PictureSlot(QString folder, QString name) : folder_(std::move(folder)), name_(std::move(name)) {}

PictureSlot::~PictureSlot()
{
    release();
}

void PictureSlot::release()
{
    Book& b = book();
    std::lock_guard<std::mutex> lock(b.mutex);
    if (released_)
        return;
    released_ = true;
    b.folders[folder_].writing.remove(name_);
}

void PictureSlot::discard()
{
    bool remove = false;
    {
        Book& b = book();
        std::lock_guard<std::mutex> lock(b.mutex);
        discarded_ = true;
        remove = named_;
        named_ = false;
    }
    if (remove)
        QFile::remove(name_);
}

bool PictureSlot::named() const
{
    std::lock_guard<std::mutex> lock(book().mutex);
    return named_;
}

std::shared_ptr<PictureSlot> reserve(const QString& user, const QString& folder, const QString& suffix,
                                     qint64 seconds)
{
    if (user.isEmpty() || folder.isEmpty())
        return nullptr;
    const QString ext = suffix.isEmpty() ? QStringLiteral("jpg") : suffix;
    const QString folderPath = folderOf(user, folder);
    if (folderPath.isEmpty())
        return nullptr;
    Book& b = book();
    std::lock_guard<std::mutex> lock(b.mutex);
    Folder& f = b.folders[folderPath];
    if (f.givenUp)
        return nullptr;
    // The time of insertion where it is ahead of the counter.
    f.next = f.started ? std::max(f.next, seconds) : seconds;
    f.started = true;
    // Each number is looked at once in the life of the program: the cost of
    // a paste grows with its pictures, not with their square.
    QString name = nameFor(folderPath, f.next++, ext);
    while (f.writing.contains(name) || QFileInfo::exists(name))
        name = nameFor(folderPath, f.next++, ext);
    f.writing.insert(name);
    return std::shared_ptr<PictureSlot>(new PictureSlot(folderPath, name));
}

void giveUpFolder(const QString& folderPath)
{
    Book& b = book();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.folders[QDir::cleanPath(folderPath)].givenUp = true;
}

bool writeSlot(PictureSlot& slot, const QByteArray& bytes)
{
    Book& b = book();
    const auto wanted = [&b, &slot] {
        const auto found = b.folders.constFind(slot.folder_);
        return !slot.discarded_ && (found == b.folders.constEnd() || !found->givenUp);
    };
    const bool written = [&] {
        // Stored on a worker too: the end of the program waits for this
        // write, and none starts once it is ending.
        BackgroundWrite write;
        if (!write.allowed() || bytes.isEmpty())
            return false;
        // The part is made and named under the book's lock, so a folder
        // given up or a slot discarded gets nothing from that call on.
        std::unique_ptr<platform::PartFile> part;
        {
            std::lock_guard<std::mutex> lock(b.mutex);
            if (!wanted())
                return false;
            part = std::make_unique<platform::PartFile>(slot.name_);
        }
        if (!part->isOpen() || !part->write(bytes.constData(), bytes.size()) || !part->sync())
            return false;
        std::lock_guard<std::mutex> lock(b.mutex);
        if (!wanted() || !part->name(slot.name_))
            return false;
        slot.named_ = true;
        return true;
    }();
    slot.release();
    return written;
}

bool store(const QImage& image, PictureSlot& slot)
{
    const QImage compressed = reduced(image);
    return !compressed.isNull() && writeSlot(slot, encode(compressed, slot.name()));
}

bool store(const QImage& image, const QString& name)
{
    const QImage compressed = reduced(image);
    if (compressed.isNull() || name.isEmpty())
        return false;
    BackgroundWrite write;
    const QByteArray bytes = encode(compressed, name);
    return write.allowed() && !bytes.isEmpty() && platform::writeWhole(name, bytes);
}

bool storeFile(const QString& sourcePath, const QString& name)
{
    return store(platform::readPicture(sourcePath, nullptr, true), name);
}

namespace {

// The upright size a picture is read at to be stored: at most kMaxWidth
// wide, aspect kept.
QSize storedSize(const QSize& upright)
{
    if (upright.width() <= kMaxWidth)
        return upright;
    const qint64 height = static_cast<qint64>(upright.height()) * kMaxWidth / upright.width();
    return QSize(kMaxWidth, static_cast<int>(std::max<qint64>(1, height)));
}

QSize stored(const QImage& image, PictureSlot& slot)
{
    const QImage compressed = reduced(image);
    if (compressed.isNull() || !writeSlot(slot, encode(compressed, slot.name())))
        return QSize();
    return compressed.size();
}

}  // namespace

QSize storeNamed(const QUrl& source, PictureSlot& slot)
{
    return stored(platform::readNamedPicture(source, storedSize), slot);
}

QSize storeBytes(const QByteArray& bytes, PictureSlot& slot)
{
    return stored(platform::readPictureBytes(bytes, storedSize), slot);
}

}  // namespace answerpicture
