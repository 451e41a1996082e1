#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

// How a copy in pieces ended.
enum class CopyEnd { Copied, Stopped, Failed };

// The bytes of one piece: a copy looks at its stop flag at least this often.
constexpr qint64 kCopyPiece = qint64(4) << 20;

// Copies `source` to `target` in pieces of kCopyPiece bytes, so that a copy
// of a file of any size can be stopped part way:
//  - the bytes go to a new part file beside the target, which becomes
//    `target` once whole, never in place of an existing target. So `target`
//    is there whole or not at all. Where the file system can, the part has
//    no name until then (a copy cut short leaves nothing); elsewhere it is
//    the hidden "<folder>/.<target name>.XXXXXX.part";
//  - `stop` is read before every piece; once it is set the copy ends with
//    Stopped and removes its part file;
//  - `written` (when given) is told the bytes written so far after each
//    piece, on the copying thread;
//  - Failed when a read, a write, the part file or the rename fails (the part
//    file removed). Nothing is thrown.
// Safe on any thread.
CopyEnd copyInPieces(const QString& source, const QString& target, const std::atomic<bool>& stop,
                     const std::function<void(qint64 written)>& written = {});

// Removes the part files a copy cut short by the end of the program (killed,
// the power gone) left in `folder`; nothing while a copy of this process
// runs. The notebook runs once on its data folder (its instance lock), so no
// other process writes parts there.
void removeLeftoverParts(const QString& folder);
