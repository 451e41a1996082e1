#pragma once

#include <QString>

#include <string>

// How much of a stored text the screen takes. A stored text (a test point, a
// source, a remark, a base-data name) may be far longer than any form lets a
// pupil type: an older notebook or a restored archive holds it, and it is
// kept whole in the database. What is laid out on screen is its beginning
// only, so that showing it costs the same whatever its length.
namespace shown {

// A cell, a list entry, a tip, a combo box entry or a field.
constexpr int kChars = 256;
// A label drawn into a chart.
constexpr int kChartChars = 40;

// The first max characters of a UTF-8 text as they decode, with no mark; only
// the first 4 * (max + 1) bytes are decoded. A text of at most max characters
// comes back whole.
QString head(const std::string& utf8, int max);

// A UTF-8 text as it is shown: cutForShow of its head (the first max
// characters and "…" when it is longer).
QString text(const std::string& utf8, int max = kChars);
// The same, back in UTF-8, for the parts that draw UTF-8 (the charts).
std::string utf8(const std::string& utf8, int max);

// The SQL expression of a text column as a list reads it: its first
// kChars + 1 characters, so that what is shown still tells a longer text
// by its "…".
std::string sqlHead(const char* column);
// The SQL condition "the column holds more than sqlHead reads".
std::string sqlLonger(const char* column);

}  // namespace shown
