#include "ui/QtLayoutBound.h"
#include "ui/QtListText.h"

#include <algorithm>

namespace qthtml {

namespace {

// Qt reads an entity of at most nine characters up to its ';': longer than
// this is never one.
constexpr int kLongestEntity = 32;

bool inEntityName(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '#';
}

// Blanks after which Qt breaks a line in running text; the break
// opportunity written after one moves no line break a reader sees.
bool isBlank(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == 0x3000;
}

// The CJK ideographs of the basic plane.
bool isIdeograph(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0xF900 && u <= 0xFAFF);
}

// After a space or a line end that follows one of these characters, and
// before one of the next, Qt's line breaking always finds a break
// opportunity (checked through QTextBoundaryFinder for each such character
// of the basic plane against samples of the other, in several contexts).
// Not so for a digit after a blank (Qt joins "12 34"), scripts from Thai
// on (broken by their own rules), or a tab or U+3000 (which pre-wrap keeps
// and Qt joins to some letters before them).
bool endsWord(QChar c)
{
    const ushort u = c.unicode();
    return (u < 0x0E00 && c.isLetterOrNumber()) || isIdeograph(c) || u == ',' || u == '.' || u == ';' || u == ':' ||
           u == '!' || u == '?';
}

bool startsWord(QChar c)
{
    return (c.unicode() < 0x0E00 && c.isLetter()) || isIdeograph(c);
}

}  // namespace

bool breaksAtBlanks(const QString& whiteSpace)
{
    return whiteSpace == QLatin1String("normal") || whiteSpace == QLatin1String("pre-wrap") ||
           whiteSpace == QLatin1String("pre-line");
}

bool joinsBlanks(const QString& name, const QStringRef& css, bool block, bool inherited)
{
    bool found = false;
    const QString value = declared(css, "white-space", &found);
    if (!found || (value == QLatin1String("pre") && !block))
        return inherited || name == QLatin1String("pre") || name == QLatin1String("nobr");
    // Any other value joins them, read erring high: Qt reads through a
    // comment or an entity in it ("/**/nowrap", "&#110;owrap").
    return !breaksAtBlanks(value);
}

void RunBreaker::noteStyle(const QStringRef& css)
{
    // A block may be made inline or left out (display: none).
    if (!blocksInline_ && css.contains(QLatin1String("display"), Qt::CaseInsensitive))
        blocksInline_ = true;
}

void RunBreaker::before(QChar c, QString& out)
{
    if (!breaking_)
        return;
    if (entity_ > 0) {
        // An entity is one character of Qt's, counted at its '&': so a
        // page counts alike whether it writes a character or its entity.
        if (entity_ < kLongestEntity && inEntityName(c)) {
            ++entity_;
            return;
        }
        entity_ = 0;
        if (c == QLatin1Char(';'))  // ends the entity: nothing goes before it
            return;
    }
    const bool ideograph = isIdeograph(c);
    // Qt breaks between two ideographs as at a zero-width space.
    if (c.unicode() == kRunBreak || c == QChar::ParagraphSeparator || (ideograph && lastIdeograph_)) {
        run_ = ideograph ? 1 : 0;
        afterBlank_ = false;
        lastIdeograph_ = ideograph;
        blankBreaks_ = false;
        wordEnded_ = ideograph;
        return;
    }
    lastIdeograph_ = ideograph;
    if (c == QLatin1Char(' ') || c == QLatin1Char('\n')) {
        blankBreaks_ = blankBreaks_ || (blanksBreak_ && wordEnded_);
    } else {
        // Where the blanks before break the line, the run starts anew and
        // nothing is written.
        if (blankBreaks_ && startsWord(c)) {
            run_ = 0;
            afterBlank_ = false;
        }
        blankBreaks_ = false;
        wordEnded_ = endsWord(c);
    }
    // The break goes after a blank from half the bound on, else before a
    // letter or digit from three quarters on, else before anything but the
    // second half of a surrogate pair.
    const bool anywhere = !c.isLowSurrogate();
    const bool due = (afterBlank_ && anywhere) || (run_ >= kMaxRun * 3 / 4 && c.isLetterOrNumber()) ||
                     (run_ >= kMaxRun && anywhere);
    afterBlank_ = false;
    if (due) {
        out += QChar(kRunBreak);
        run_ = 0;
    }
    if (c == QLatin1Char('&'))
        entity_ = 1;
    ++run_;
}

void RunBreaker::after(QChar c, QString&)
{
    if (breaking_ && entity_ == 0 && run_ >= kMaxRun / 2 && isBlank(c))
        afterBlank_ = true;
}

bool TableBound::isTablePart(const QString& name)
{
    for (const char* part : {"table", "tr", "td", "th", "thead", "tbody", "tfoot", "caption"}) {
        if (name == QLatin1String(part))
            return true;
    }
    return false;
}

bool TableBound::leavesOut(const QString& name, int made, int around, bool closed)
{
    const bool within = leftOutOpen_ > 0 && isTablePart(name);
    around = std::max(around, tagOpen_);
    const bool beyond = made > 0 && (around + made > kMaxTableDepth || tables_ + made > kMaxTables);
    const bool stacked = placing_;
    placing_ = false;
    if (!within && !beyond) {
        tables_ += made;
        stacked_ += stacked ? 1 : 0;
        tagOpen_ += name == QLatin1String("table") && !closed ? 1 : 0;
        return false;
    }
    if (name == QLatin1String("table") && !closed)
        ++leftOutOpen_;
    return true;
}

int TableBound::stackedIn(int at, int open, bool placed)
{
    if (stackedAt_ >= open || (placed && stackedAt_ != at)) {
        stackedAt_ = placed ? at : -1;
        stacked_ = 0;
    }
    placing_ = placed;
    return placed ? stacked_ : 0;
}

bool TableBound::leavesOutEnd(const QString& name)
{
    if (leftOutOpen_ == 0 && name == QLatin1String("table"))
        tagOpen_ = std::max(0, tagOpen_ - 1);
    if (leftOutOpen_ == 0 || !isTablePart(name))
        return false;
    if (name == QLatin1String("table"))
        --leftOutOpen_;
    return true;
}

}  // namespace qthtml
