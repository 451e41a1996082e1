#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// The encoding of an answer file (answer_right.html), decided alike for every
// reader of it: the answer editor of the viewer and the wizard, and the
// export. The program writes UTF-8; other tools and older versions wrote
// what they liked, most often GBK without saying so.
//
//   1. A byte-order mark: UTF-8, UTF-16 LE or UTF-16 BE.
//   2. Else a charset named by a <meta> element of the page's head, read as
//      markup: <meta charset="…">, or <meta http-equiv="Content-Type"
//      content="…; charset=…">. Words in a comment, in the text, in a
//      script, a style or a title are not markup and name nothing. The head
//      ends where a parser ends it: at </head>, at <body>, at any element
//      that has no place in a head, or at text. A head is read up to
//      kHeadLookBytes, wherever in it the meta stands. A name no codec knows
//      names nothing (and the look goes on); a name of UTF-16 or UTF-32
//      found in bytes read as ASCII means UTF-8; GBK and GB2312 read as
//      GB18030, which holds both.
//   3. Else UTF-8 where the bytes are valid UTF-8, and GB18030 otherwise
//      (the encoding of the pupil's other files from older versions).
namespace answercharset {

// The bytes of a head looked at for a meta element. Pages saved by office
// programs carry tens of kilobytes of styles before their body; a head
// beyond this is read by the rule without a meta.
constexpr int kHeadLookBytes = 1 << 20;

// The codec of the charset a <meta> of the head names; null when none names
// one a codec knows. Looks at no more than kHeadLookBytes of `bytes`, once.
QTextCodec* metaCodec(const QByteArray& bytes);

// The text of an answer file's bytes, by the rules above.
QString decode(const QByteArray& bytes);

}  // namespace answercharset
