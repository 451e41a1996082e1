#pragma once

#include <QString>

#include <string>
#include <vector>

// The texts of a notice or version record of the web service, as the
// program shows them. What one costs to show is bounded, however long the
// answer: a title of kNoticeTitleChars characters, kNoticeLines lines of
// kNoticeChars characters in all, laid out as one document.
namespace notice {

constexpr int kNoticeLineChars = 4096;
constexpr int kNoticeLines = 40;
constexpr int kNoticeChars = 4096;
constexpr int kNoticeTitleChars = 60;

// A line as the program's own rich text: the words the line shows (its
// markup read as HTML), each escaped, with its http and https links kept as
// links and bold and italic kept; nothing else of its markup (pictures,
// style sheets, tables, other links) survives, and reading it loads nothing
// (platform/ProgramDocument.h). A line longer than kNoticeLineChars is cut
// to that first, "…" in place of the rest.
QString lineHtml(const QString& line);

// The lines (UTF-8, as the service sends them) as one rich text of the
// program's own, broken with <br>: the first kNoticeLines lines, each as
// lineHtml makes it, while they hold kNoticeChars characters in all (the
// line that crosses the bound cut, "…" in place of the rest). Only the lines
// shown are read; the rest are counted (leftOut), for a line
// boxtext::leftOutLine(leftOut) ("……（另有N行未显示）") that the dialog shows
// beside them.
struct ShownLines {
    QString html;
    int shown = 0;    // the lines in html
    int leftOut = 0;  // the lines after them
};
ShownLines shownLines(const std::vector<std::string>& lines);

// The title as plain text, cut to kNoticeTitleChars characters ("…" in place
// of the rest).
QString titleText(const std::string& title);

}  // namespace notice
