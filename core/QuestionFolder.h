#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

// The folder of one question, relative to the working directory (the data
// folder):
//
//     item/<user>/<detail_path>/original.jpg       the question as captured
//                              /questions.jpg      the question stem
//                              /answer_wrong.jpg   the wrong answer
//                              /answer_right.html  answer and analysis (UTF-8)
//                              /<seconds>.<suffix> pictures of the answer
//
// <user> is the owner's id in decimal (AppContext::user_folder for the
// current user); <detail_path> is a random UUID without braces, kept in the
// record's detail_path. "original.jpg" may hold a PNG (a screen capture is
// copied byte for byte): readers decide the format from the content.
//
// Every reader and writer of a question's files joins the names here. Both
// names come from a database row, which may have been restored from an
// archive: a name that is not one plain name (plainname::isPlainName) is
// refused, and the join gives no path at all -- never an empty or shortened
// one, which would name the user's or the data folder itself.
namespace questionfolder {

inline constexpr const char* kOriginal = "original.jpg";
inline constexpr const char* kQuestion = "questions.jpg";
inline constexpr const char* kWrongAnswer = "answer_wrong.jpg";
inline constexpr const char* kAnswer = "answer_right.html";

// "item/<user>/<detail_path>"; nothing when either name is not plain.
std::optional<QString> folder(const std::string& user, const std::string& detailPath);
std::optional<QString> folder(int userId, const std::string& detailPath);
// "item/<user>/<detail_path>/<name>"; nothing when any of the three is not
// plain.
std::optional<QString> file(const std::string& user, const std::string& detailPath, const char* name);
std::optional<QString> file(int userId, const std::string& detailPath, const char* name);

// What the pupil is told where a refused row's files were to be read or
// written: nothing of that question's files was read or written.
QString damagedText();

// Copies the question folder `from` into the folder `to`, which it makes and
// which must not exist yet (its parent must). Only the regular files with a
// plain name are copied (no link, no folder, nothing hidden); no file is ever
// removed or replaced, so a `to` that turns out to be `from` itself, or any
// existing folder, changes nothing. False when `to` could not be made fresh or
// a file could not be copied.
bool copyFiles(const QString& from, const QString& to);

// A new folder name: a random UUID in text form without braces (36
// characters, lower-case hexadecimal in groups of 8-4-4-4-12).
QString newName();

// The largest answer file (answer_right.html) read or written: one bound,
// so every answer written reads back. The answer is text and the names of
// its pictures (every picture is a file of its own); a long answer with a
// pasted, styled page runs to a few hundred KB. 16 MiB is far beyond what a
// pupil writes and still small to hold and show. Qt writes an answer from
// another tool back larger than it was (TextEdit::answerBytes writes such an
// answer compactly where Qt's HTML would be over the bound).
inline constexpr qint64 kMaxAnswerBytes = 16 * 1024 * 1024;

enum class AnswerRead {
    Read,      // bytes holds the whole file
    Missing,   // no such file
    TooLarge,  // larger than kMaxAnswerBytes: damaged, not read
    Failed,    // could not be opened or read
    // Set by the editor that lays the answer out (never by readAnswer): read,
    // but Qt could not lay it out within its height (TooTall) or the layout
    // could not be checked (Unchecked). Not shown, never replaced by a save.
    TooTall,
    Unchecked,
};
// Reads the answer file `path` whole when it is within kMaxAnswerBytes;
// otherwise bytes is left empty and no more than the bound plus one byte is
// ever read.
AnswerRead readAnswer(const QString& path, QByteArray& bytes);
// The text of an answer file's bytes, read alike by every reader (the
// answer editor in the viewer and the wizard, the export): by its
// byte-order mark, else the charset a <meta> of its head names, else UTF-8
// where the bytes are valid UTF-8 and GB18030 otherwise
// (core/AnswerCharset.h).
QString answerText(const QByteArray& bytes);
// What the pupil is told for an answer file that is too large to be one the
// program wrote.
QString answerTooLargeText();
// What the pupil is told when an answer to be saved is `bytes` long, larger
// than the bound (it would not be read back): the size and the bound.
QString answerTooLongText(qint64 bytes);

}  // namespace questionfolder
