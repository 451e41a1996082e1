#pragma once

#include <QString>

// A line of a notice or version record of the web service, as the program's
// own rich text: the words the line shows (its markup read as HTML), each
// escaped, with its http and https links kept as links and bold and italic
// kept; nothing else of its markup (pictures, style sheets, tables, other
// links) survives, and reading it loads nothing (platform/ProgramDocument.h).
// A line longer than kNoticeLineChars is cut to that first, "…" in place of
// the rest.
namespace notice {

constexpr int kNoticeLineChars = 4096;

QString lineHtml(const QString& line);

}  // namespace notice
