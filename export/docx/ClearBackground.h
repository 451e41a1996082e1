#pragma once

#include <QString>

namespace docx {

// The start tag `tag` (its text from '<' to '>') without the declarations
// of its style attribute that give it a background of no colour
// (background or background-color "transparent", or an rgba()/hsla() colour
// of alpha 0). Such a background paints nothing, but Qt's HTML reader gives
// the background of a cell's first paragraph to the cell: a transparent one
// there clears the cell's own colour, which the editor shows. A tag without
// such a declaration is returned as it is.
QString withoutClearBackground(const QString& tag);

}  // namespace docx
