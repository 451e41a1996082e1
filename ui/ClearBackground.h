#pragma once

#include <QString>
#include <QStringRef>

#include <functional>

// Backgrounds of no colour: background or background-color "transparent",
// or an rgba()/hsla() colour of alpha 0 (with or without "!important").
// Such a background paints nothing, but Qt's HTML reader gives the
// background of a cell's first paragraph to the cell: a clear one there
// clears the cell's own colour, which a browser shows through it.
// LibreOffice and Chromium give every paragraph one. The paste and the
// export drop them with these.
namespace clearbackground {

// `css` (a style attribute's declarations, or a style sheet) without the
// declarations `drop` holds true for; a declaration ends at ';', '{' or '}',
// and one dropped goes with its ';'.
QString withoutDeclarations(const QString& css, const std::function<bool(const QStringRef&)>& drop);

// `css` (a style attribute's declarations, or a style sheet) without its
// declarations of a clear background; as it is where it has none.
QString withoutInCss(const QString& css);

// The start tag `tag` (its text from '<' to '>') with its style attribute
// cleaned so (withoutInCss); as it is where it has none.
QString withoutInTag(const QString& tag);

}  // namespace clearbackground
