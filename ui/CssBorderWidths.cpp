/*
 * Maps a CSS border width keyword, compared without regard to case, to its pixel width; any other
 * text gives an empty optional.
 */
#include "ui/CssBorderWidths.h"

namespace cssborder {

std::optional<int> keywordPixels(const QString& keyword)
{
    if (keyword.compare(QLatin1String("thin"), Qt::CaseInsensitive) == 0)
        return kThinPixels;
    if (keyword.compare(QLatin1String("medium"), Qt::CaseInsensitive) == 0)
        return kMediumPixels;
    if (keyword.compare(QLatin1String("thick"), Qt::CaseInsensitive) == 0)
        return kThickPixels;
    return std::nullopt;
}

}  // namespace cssborder
