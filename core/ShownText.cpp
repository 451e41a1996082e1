#include "core/ShownText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

#include "core/Format.h"

namespace shown {
namespace {

const QChar kMark(0x2026);

// The UTF-16 units of the first `codePoints` code points of `text` (a pair
// of surrogates is one code point, a lone surrogate another).
int unitsOf(QStringView text, std::size_t codePoints)
{
    int units = 0;
    for (std::size_t n = 0; n < codePoints && units < text.size(); ++n) {
        const bool pair = text.at(units).isHighSurrogate() && units + 1 < text.size() &&
                          text.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return units;
}

// What of a text is shown: the units of its first characters, and whether
// they are all of it.
struct Kept {
    int units = 0;
    bool whole = false;
};

// The first max characters of `seen`, the beginning of a text that goes on
// after it when `more`. Then the end of `seen` may part a character (a mark
// of its letter may follow), so the character it ends is never kept.
// Grapheme boundaries before the end of `seen` are those of the whole text:
// a boundary depends on what comes before it and on the next code point.
Kept keep(QStringView seen, bool more, int max)
{
    Kept kept;
    if (seen.isEmpty()) {
        kept.whole = !more;
        return kept;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, seen.data(), static_cast<int>(seen.size()));
    for (int n = 0; n < max; ++n) {
        const int next = finder.toNextBoundary();
        if (next < 0 || (more && next >= seen.size()))
            break;
        kept.units = next;
        if (next >= seen.size()) {
            kept.whole = true;
            break;
        }
    }
    return kept;
}

QString shownOf(QStringView text, const Kept& kept)
{
    if (kept.whole)
        return text.toString();
    return text.left(kept.units).toString() + kMark;
}

// A UTF-8 text's first lookBytes(max) bytes decoded, and whether it has
// more. A sequence the bound cuts through decodes as U+FFFD, but never
// within the code points looked at: lookBytes(max) bytes hold at least
// lookCodePoints(max) whole ones before it.
struct Decoded {
    QString text;
    bool more = false;
};

Decoded decodeHead(const std::string& utf8, int max)
{
    const std::size_t bytes = std::min(utf8.size(), lookBytes(max));
    return {QString::fromUtf8(utf8.data(), static_cast<int>(bytes)), bytes < utf8.size()};
}

// decodeHead's text with what cut() keeps of it.
Kept keepDecoded(const Decoded& decoded, int max)
{
    const int units = unitsOf(decoded.text, lookCodePoints(max));
    return keep(QStringView(decoded.text).left(units), decoded.more || units < decoded.text.size(), max);
}

}  // namespace

QString cut(QStringView text, int max)
{
    max = std::max(max, 0);
    const int units = unitsOf(text, lookCodePoints(max));
    return shownOf(text, keep(text.left(units), units < text.size(), max));
}

int length(QStringView text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), static_cast<int>(text.size()));
    int characters = 0;
    while (finder.toNextBoundary() >= 0)
        ++characters;
    return characters;
}

QString text(const std::string& utf8, int max)
{
    max = std::max(max, 0);
    const Decoded decoded = decodeHead(utf8, max);
    return shownOf(decoded.text, keepDecoded(decoded, max));
}

std::string utf8(const std::string& value, int max)
{
    return text(value, max).toStdString();
}

QString head(const std::string& utf8, int max)
{
    max = std::max(max, 0);
    const Decoded decoded = decodeHead(utf8, max);
    const Kept kept = keepDecoded(decoded, max);
    return kept.whole ? decoded.text : decoded.text.left(kept.units);
}

std::string sqlHead(const char* column)
{
    // Bytes first, so that no value is read further than kHeadBytes; then
    // code points of those, so that a valid text ends on a whole sequence
    // (a search for it matches its beginning).
    return format("substr(CAST(substr(CAST({0} AS BLOB),1,{1}) AS TEXT),1,{2})", column, kHeadBytes,
                  lookCodePoints(kChars) + 1);
}

std::string sqlBytes(const char* column)
{
    return format("length(CAST({0} AS BLOB))", column);
}

}  // namespace shown
