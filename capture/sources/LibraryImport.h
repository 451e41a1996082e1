#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The library folder "documents" of the data folder: every imported page
// (image files, PDF pages, camera shots, phone uploads) is copied there as
// <n>.<suffix>, n taken from the running number kept in the setting
// "import_index".
namespace libraryimport {

// "documents", relative to the working directory (the data folder).
QString libraryFolder();

// Why `file` may not enter the library (empty when it may): "不是文件",
// "不是支持的图片类型", "图片尺寸过大（W×H 像素）", "不是图片或已损坏".
QString refusalReason(const QString& file);

// How an import checks and copies its files: `check` (empty: refusalReason
// on the file opened for the import) gives the reason a file may not enter
// the library, on `workers` threads at once (< 1: one per core). On the
// copying thread (see PieceCopy.h), `reading` (when given) is told the offset
// of each piece of the file being copied before it is read, and `copying`
// the bytes written so far after each piece.
struct ImportChecks {
    std::function<QString(const QString& file)> check;
    int workers = 0;
    std::function<void(qint64 offset)> reading;
    std::function<void(qint64 written)> copying;
};

// The steps of one file on the bar of 导入图片: a copy moves it by its bytes.
constexpr int kImportSteps = 1000;

// Copies `files`, in order, into `folder` (created when missing), showing the
// progress dialog "导入图片" with its button "取消":
//  - the running number is read from "import_index" (default 1) at the start,
//    and the part files a killed import left in `folder` are removed (see
//    removeLeftoverParts);
//  - each file takes the current number and its own suffix (case kept); when
//    a page of that number is already in the folder (under any suffix) it
//    takes the next free number instead, so an import never hides behind an
//    older page;
//  - only a picture enters the library: a regular file whose suffix is one
//    the library lists (bmp, png, jpeg, jpg, any case) and whose content
//    decodes whole as a PNG, JPEG or BMP picture within the program's size
//    limits (platform::verifyPicture, run ahead on worker threads: see
//    PictureChecks.h); any other file is not copied, and `refused` (when
//    given) receives one line for it, its file name and the reason. Each
//    file is opened once, as platform::RegularFile opens a file (a FIFO or a
//    device is never read nor waited for, "不是文件"), before its check, and
//    its copy reads that same open file: a name swapped after the check is
//    never opened;
//  - the number then grows by one, whether or not the copy succeeded (a
//    refused file and a failed copy consume their numbers too);
//  - the window keeps painting while a check or a copy runs, and the bar
//    moves with the bytes copied (kImportSteps a file). A copy runs on a
//    thread of its own in pieces (see PieceCopy.h), so the target is there
//    whole or not at all;
//  - 取消 ends the import at the file whose check or copy is awaited and
//    gives the window back at once, whatever a worker is blocked in (a read
//    that stalls): that file and those after it are neither copied nor
//    refused and take no number, and nothing of them is named in the
//    library. No check starts any more; a check or a copy still running is
//    left to end on its own (LeftWork.h), the copy after the piece under way
//    or when its read returns, removing its part file. A copy that had begun
//    to name its target before the press stays, with its number;
//  - "import_index" is stored after the copies (only when `files` is not
//    empty): the number after the last file handled.
// Returns the library paths ("documents/7.JPG") of the files copied, in
// order. GUI thread.
QStringList copyIntoLibrary(const QStringList& files, const QString& folder = libraryFolder(),
                            QStringList* refused = nullptr, const ImportChecks& plan = ImportChecks());

// The one message that names the refused files of an import (the lines
// copyIntoLibrary gave); empty when there are none.
QString refusedMessage(const QStringList& refused);

// The pictures of `folder` (files matching *.bmp, *.png, *.jpeg, *.jpg in
// any case) as "<folder>/<name>", in ascending order of the number before
// the first dot (a name that is no number counts as 0; equal numbers by
// name). False, `out` untouched, when the folder does not exist.
bool listImages(const QString& folder, QStringList& out);

// The number a library file name stands for: the integer value of the name
// up to its first dot; 0 when that is not a number.
int pageNumberOf(const QString& fileName);

}  // namespace libraryimport
