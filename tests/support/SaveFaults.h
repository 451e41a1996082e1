#pragma once

// Faults of a save made where the program cannot tell them from real ones
// (the part files' seams), and what a test looks at after them: the
// pictures an answer file names, and a picture to paste.

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QStringList>

#include <atomic>
#include <memory>

#include "platform/PartFile.h"

namespace savefaults {

// The rename seam failing rename number `failingRename` (from 1; 0: none)
// with `error`, and the folder flush seam failing flush number
// `failingFlush` (0: none), counted from the object's making to its end: a
// folder turned read-only, a full disk or a disk error in the middle of a
// save.
class FailingPlacement {
public:
    FailingPlacement(int failingRename, int error, int failingFlush)
    {
        auto renames = std::make_shared<std::atomic<int>>(0);
        platform::partfile::setRenameFault(
            [renames, failingRename, error](const QString&) { return ++*renames == failingRename ? error : 0; });
        auto flushes = std::make_shared<std::atomic<int>>(0);
        platform::partfile::setFolderSyncFault(
            [flushes, failingFlush](const QString&) { return ++*flushes != failingFlush; });
    }
    ~FailingPlacement()
    {
        platform::partfile::setRenameFault(nullptr);
        platform::partfile::setFolderSyncFault(nullptr);
    }
    FailingPlacement(const FailingPlacement&) = delete;
    FailingPlacement& operator=(const FailingPlacement&) = delete;
};

// The pictures the answer file `path` names (each <img src>, paths of the
// data folder); none for a missing file.
inline QStringList picturesNamed(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    static const QRegularExpression img(QStringLiteral("<img[^>]*\\ssrc=\"([^\"]*)\""));
    auto match = img.globalMatch(QString::fromUtf8(file.readAll()));
    while (match.hasNext())
        names << match.next().captured(1);
    return names;
}

// A 40 x 30 picture of one colour as the clipboard holds a copied one.
inline QMimeData* pngMime(const QColor& colour)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), bytes);
    return mime;
}

}  // namespace savefaults
