#pragma once

#include <QBrush>
#include <QString>

namespace docx {

// The colour a brush paints on white paper, as the editor shows it:
// "RRGGBB", or empty where it paints nothing (no brush, a fully transparent
// colour, or a brush of a picture or gradient, which has no one colour). A
// partly transparent colour is blended over white. Every colour written
// (text, background, cell, border) is taken through here: a transparent
// background written without its alpha would print as a black bar.
QString paperColour(const QBrush& brush);

}  // namespace docx
