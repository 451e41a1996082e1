#pragma once

#include <QString>
#include <QStringList>

class QFont;

namespace boxtext {

// One line of plain text (no line end in it) broken into lines no wider than
// `width` pixels in `font`, at the places Unicode's line-breaking rules allow
// (QTextBoundaryFinder::Line): never before closing punctuation ("）", "。",
// "，"), after opening punctuation ("（") or inside a Latin word or a number.
// Among the allowed places each line takes the last that fits, except that
//   - it does not split a number from the unit or measure word after it
//     ("4 MB", "241 道") while the line has another place;
//   - it does not split a bracketed phrase no wider than a line, brackets
//     inside it included ("（WAL 日志方式）", "（图片尺寸过大（11000×10000
//     像素））"), or a path or address ("database/Lorvane.db") while the
//     line would still be at least a third full without splitting them;
//   - a line less than a third full ("还原失败：") does not end before a
//     word wider than a line: the word is broken to fill it,
// so "还原失败：" is not left alone before a path or a word that fills the
// line, and a path does not lose its last name to the next line when it
// fits there whole after the words before it. A line that no allowed place
// fits (a word wider than the width) is broken between characters, a
// character earlier where that keeps closing punctuation from the next
// line's start. Every line holds at least one character; the lines joined
// give `line` back. Takes time in proportion to the length of `line`: cut it
// to what can be shown first.
QStringList breakLine(const QString& line, const QFont& font, int width);

}  // namespace boxtext
