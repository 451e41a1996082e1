#include "capture/question/AnswerPicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <algorithm>

#include "core/QuestionFolder.h"
#include "core/Utils.h"
#include "platform/DocumentPicture.h"
#include "platform/PictureFile.h"
#include "ui/AwaitTask.h"

namespace answerpicture {

namespace {

constexpr int kMaxWidth = 1024;
constexpr int kTargetKB = 120;

// Empty when the folder or the picture's name is not plain.
QString nameFor(const QString& user, const QString& folder, qint64 number, const QString& suffix)
{
    const std::string name = std::to_string(number) + "." + suffix.toStdString();
    return questionfolder::file(user.toStdString(), folder.toStdString(), name.c_str()).value_or(QString());
}

}  // namespace

QString freeName(const QString& user, const QString& folder, const QString& suffix, qint64 seconds,
                 const QSet<QString>& reserved)
{
    if (user.isEmpty() || folder.isEmpty())
        return QString();
    const QString ext = suffix.isEmpty() ? QStringLiteral("jpg") : suffix;
    qint64 number = seconds;
    QString name = nameFor(user, folder, number, ext);
    while (!name.isEmpty() && (QFileInfo::exists(name) || reserved.contains(name)))
        name = nameFor(user, folder, ++number, ext);
    return name;
}

bool store(const QImage& image, const QString& name)
{
    if (image.isNull() || name.isEmpty())
        return false;
    QImage compressed;
    compressImage(image, compressed, kMaxWidth, kTargetKB);
    if (compressed.isNull())
        return false;
    // Stored on a worker too: the end of the program waits for this write,
    // and none starts once it is ending.
    BackgroundWrite write;
    if (!write.allowed())
        return false;
    if (!QDir().mkpath(QFileInfo(name).path()))
        return false;
    if (compressed.save(name))
        return true;
    QFile::remove(name);  // a half-written file would show as a broken picture
    return false;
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

QSize stored(const QImage& image, const QString& name)
{
    if (!store(image, name))
        return QSize();
    return QImageReader(name).size();
}

}  // namespace

QSize storeNamed(const QUrl& source, const QString& name)
{
    return stored(platform::readNamedPicture(source, storedSize), name);
}

QSize storeBytes(const QByteArray& bytes, const QString& name)
{
    return stored(platform::readPictureBytes(bytes, storedSize), name);
}

}  // namespace answerpicture
