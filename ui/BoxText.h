#pragma once

#include <QSize>
#include <QString>

class QFont;

namespace boxtext {

// The text shown with "……（另有%1行未显示）" in place of the lines cut off.
QString leftOutLine(int lines);

// Plain `text` laid out for a message box whose text may take `room` in
// `font`: every line wider than room.width() is broken where Chinese and
// Latin text may be broken (LineBreaks.h), so no line is wider than the
// room. When the lines are higher than room.height(), the text is cut after
// the last source line that fits whole and leftOutLine() tells how many
// source lines are left out; a first line too long on its own is shown as
// far as it fits, ending in "…". Each line is first cut to what the room
// could hold at one pixel a character ("…" in place of the rest), so the
// time taken depends on the room, not on the text: a line of millions of
// characters comes out as quickly as a short one. Lines end at '\n',
// "\r\n" or '\r'; the result holds its breaks as '\n', without breaks at
// its end. The text is shown as the characters typed: nothing in it is
// markup.
QString fitted(const QString& text, const QFont& font, const QSize& room);

}  // namespace boxtext
