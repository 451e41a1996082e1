#include "tools/backup/LeftOut.h"

#include <QChar>

#include <algorithm>
#include <vector>

#include "tools/backup/Archive.h"

namespace archive {

namespace {

// The length of the UTF-8 sequence at `at` and its code point; 0 where the
// bytes there are no whole, shortest, valid sequence.
int utf8Sequence(const QByteArray& bytes, int at, uint& code)
{
    const auto byte = [&](int i) { return static_cast<uchar>(bytes.at(i)); };
    const uchar lead = byte(at);
    int length = 0;
    uint min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if ((lead & 0xe0) == 0xc0) {
        length = 2, code = lead & 0x1f, min = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, code = lead & 0x0f, min = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

// One piece of a name as shown, which a cut never parts: a character with
// the marks that follow it, or one escape.
struct Piece {
    QString text;
    int columns = 0;
    bool escape = false;
};

QString escaped(const char* form, uint value, int digits)
{
    return QString::fromLatin1(form) + QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

// The piece of a code point: escaped where it has no look of its own.
Piece pieceOf(uint code)
{
    if (code < 0x20 || code == 0x7f)
        return {escaped("\\x", code, 2), 4, true};
    const QChar::Category category = QChar::category(code);
    if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
        category == QChar::Separator_Paragraph) {
        const QString text = escaped("\\u", code, 4);
        return {text, static_cast<int>(text.size()), true};
    }
    // Chinese text and what follows it in Unicode is about twice as wide
    // as a Latin letter.
    return {QString::fromUcs4(&code, 1), code >= 0x1100 ? 2 : 1, false};
}

bool isMark(uint code)
{
    const QChar::Category category = QChar::category(code);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

}  // namespace

QString shownName(const QByteArray& name, int columns)
{
    std::vector<Piece> pieces;
    int width = 0;
    for (int at = 0; at < name.size();) {
        uint code = 0;
        const int length = utf8Sequence(name, at, code);
        if (length == 0) {
            pieces.push_back({escaped("\\x", static_cast<uchar>(name.at(at)), 2), 4, true});
            width += 4;
            ++at;
            continue;
        }
        at += length;
        if (isMark(code) && !pieces.empty() && !pieces.back().escape) {
            pieces.back().text += QString::fromUcs4(&code, 1);
            continue;
        }
        pieces.push_back(pieceOf(code));
        width += pieces.back().columns;
    }
    QString shown;
    if (width <= columns) {
        for (const Piece& piece : pieces)
            shown += piece.text;
        return shown;
    }
    // The end (the file's own name) keeps two thirds, the start the rest,
    // "…" between them.
    const int tailColumns = (columns - 1) * 2 / 3;
    const int headColumns = columns - 1 - tailColumns;
    int used = 0;
    for (const Piece& piece : pieces) {
        if (used + piece.columns > headColumns)
            break;
        shown += piece.text;
        used += piece.columns;
    }
    QString tail;
    used = 0;
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        if (used + piece->columns > tailColumns)
            break;
        tail.prepend(piece->text);
        used += piece->columns;
    }
    return shown + QStringLiteral("…") + tail;
}

bool isPackableName(const QByteArray& name)
{
    const QString text = QString::fromUtf8(name);
    if (name.size() > 0xffff || text.toUtf8() != name || !isSafeEntryName(text))
        return false;
    for (const char c : name) {
        const auto byte = static_cast<uchar>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            return false;
    }
    return true;
}

void LeftOut::add(const QByteArray& name)
{
    // The first kNamed in order, whatever order the folder lists them in.
    names.insert(static_cast<int>(std::lower_bound(names.begin(), names.end(), name) - names.begin()), name);
    if (names.size() > kNamed)
        names.removeLast();
    ++count;
}

QString LeftOut::text() const
{
    if (count == 0)
        return QString();
    QString listed;
    for (const QByteArray& name : names)
        listed += shownName(name, kNameColumns) + QLatin1Char('\n');
    if (count > kNamed)
        listed += QStringLiteral("…… 等 %1 个\n").arg(count);
    return QStringLiteral(
               "以下文件没有放进备份：\n%1它们不是错题本的文件，名称无法还原；如需保留，请把它们改名或另存到别处。")
        .arg(listed);
}

}  // namespace archive
