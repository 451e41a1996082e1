/*
 * Enforces page-wide bounds on style sheets. keepsSheet counts each <style> and refuses once the
 * sheet limit is reached or text was cut. kept counts each kept sheet's parts against one total
 * for the page, cutting at the current statement when it would be passed.
 */
#include "ui/QtSheetBound.h"

namespace qthtml {

namespace {

// Whether `c` (after a blank where `afterBlank`) starts a part Qt may match
// or apply.
bool startsPart(QChar c, bool afterBlank)
{
    if (c.isSpace())
        return !afterBlank;
    static const QString kParts = QStringLiteral("{,:[.#&>+~");
    return kParts.contains(c);
}

}  // namespace

int sheetParts(const QStringRef& css)
{
    int count = 0;
    bool afterBlank = false;
    for (const QChar c : css) {
        count += startsPart(c, afterBlank) ? 1 : 0;
        afterBlank = c.isSpace();
    }
    return count;
}

bool SheetBound::keepsSheet()
{
    if (sheets_ >= kMaxSheets || full_)
        return false;
    ++sheets_;
    depth_ = 0;
    return true;
}

QStringRef SheetBound::kept(const QStringRef& css, QStringRef* leftOut, int* leftOutDepth)
{
    if (leftOut)
        *leftOut = QStringRef();
    if (full_) {
        if (leftOut)
            *leftOut = css;
        if (leftOutDepth)
            *leftOutDepth = -1;
        return css.left(0);
    }
    int statement = 0;  // where the statement being read starts in `css`
    bool afterBlank = false;
    for (int at = 0; at < css.size(); ++at) {
        const QChar c = css.at(at);
        if (startsPart(c, afterBlank)) {
            // Since statement moves past every '{', '}' and ';', depth_ here counts exactly the
            // blocks open at statement. With 2 parts left, "@media x{p{a:b}}" stops at p's '{' and
            // is written "@media x{}", leaving out "p{a:b}}" at depth 1.
            if (parts_ >= kMaxSheetParts) {
                if (leftOut)
                    *leftOut = css.mid(statement);
                if (leftOutDepth)
                    *leftOutDepth = depth_;
                return cut(css, statement);
            }
            ++parts_;
        }
        afterBlank = c.isSpace();
        if (c == QLatin1Char('{'))
            ++depth_;
        else if (c == QLatin1Char('}') && depth_ > 0)
            --depth_;
        if (c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char(';'))
            statement = at + 1;
    }
    return css;
}

QStringRef SheetBound::cut(const QStringRef& css, int at)
{
    full_ = true;
    cut_ = css.left(at).toString() + QString(depth_, QLatin1Char('}'));
    return QStringRef(&cut_);
}

}  // namespace qthtml
