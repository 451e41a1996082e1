#include "ui/QtSheetBound.h"

namespace qthtml {

namespace {

bool countsAsSelector(QChar c)
{
    return c == QLatin1Char('{') || c == QLatin1Char(',') || c == QLatin1Char('&');
}

}  // namespace

int selectorCount(const QStringRef& css)
{
    int count = 0;
    for (const QChar c : css)
        count += countsAsSelector(c) ? 1 : 0;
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

QStringRef SheetBound::kept(const QStringRef& css)
{
    if (full_)
        return css.left(0);
    int statement = 0;  // where the statement being read starts in `css`
    for (int at = 0; at < css.size(); ++at) {
        const QChar c = css.at(at);
        if (countsAsSelector(c)) {
            if (selectors_ >= kMaxSelectors)
                return cut(css, statement);
            ++selectors_;
        }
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
