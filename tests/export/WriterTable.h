/*
 * Supplies one 3 x 3 table in two source forms and the values each cell should end up with. html()
 * is a complete page, with each edge spelled out per side in hex colours. chromiumCopy() is a bare
 * fragment of the same cells, with each edge split across border-width, border-style and
 * border-color shorthands and colours as rgb(). cells() and fillOf() are keyed by the single word
 * each cell holds, and give that cell's edges and fill in one normalised form: points, a style
 * word, and uppercase RRGGBB. Nothing here parses either string; the two tables are written out by
 * hand to agree with them.
 */
#pragma once

// A table as LibreOffice Writer 7.4 saves it as HTML (and copies it): each
// cell's own edges in its style attribute, in px for the thinnest line and
// in points for the others ("border-top: 2.25pt solid #000000"), "none"
// where a cell draws no line, dashed, dotted and double lines, four cells
// coloured. Each edge is drawn by one cell only, so the print shows each
// line once. Made from a document of these cells by
// `soffice --convert-to html`; cells() gives each cell's edges as Writer
// holds them. The same page as Chromium 156 copies it (select all, copy;
// the clipboard's text/html) gives the edges as four values each
// ("border-width: 1pt medium medium 2.25pt; border-style: solid none none
// solid"), "medium" where there is no line.

#include <QString>

#include <array>

namespace writertable {

// Three columns in two colgroups and three rows in two tbody groups. Every td names all four
// sides, so a side written "none" is meant to draw nothing rather than fall back to a default. The
// thinnest line is written as 1px, which at CSS's 96 px per inch is 0.75 pt. That is why 甲's top
// and left and 己's right appear as 0.75 in cells().
inline QString html()
{
    // The raw literal's "html(" delimiter lets the quotes and parentheses inside stand as they
    // are. Its bytes are read as UTF-8, so the cell words come out as the same characters that
    // cells() and fillOf() use.
    return QString::fromUtf8(R"html(<!DOCTYPE html>
<html>
<head>
	<meta http-equiv="content-type" content="text/html; charset=utf-8"/>
	<title></title>
	<meta name="generator" content="LibreOffice 7.4.7.2 (Linux)"/>
	<meta name="created" content="00:00:00"/>
	<meta name="changed" content="00:00:00"/>
	<style type="text/css">
		@page { size: 8.27in 11.69in; margin: 0.79in }
		p { line-height: 115%; margin-bottom: 0.1in; background: transparent }
	</style>
</head>
<body lang="en-US" link="#000080" vlink="#800000" dir="ltr"><p style="line-height: 100%; margin-bottom: 0in">
<font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt"><span lang="zh-CN">表格：</span></font></font></p>
<table width="454" cellpadding="4" cellspacing="1">
	<colgroup>
		<col width="141"/>

	</colgroup>
	<colgroup>
		<col width="142"/>

		<col width="140"/>

	</colgroup>
	<tbody>
		<tr valign="top">
			<td width="141" style="border-top: 1px solid #000000; border-bottom: none; border-left: 1px solid #000000; border-right: none; padding-top: 0.04in; padding-bottom: 0in; padding-left: 0.04in; padding-right: 0in"><p style="margin-bottom: 0in">
				<font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt"><span lang="zh-CN">甲</span></font></font></p>
				<p><br/>

				</p>
			</td>
			<td width="142" bgcolor="#b4c7dc" style="background: #b4c7dc; border-top: 1.00pt solid #ff0000; border-bottom: none; border-left: 2.25pt solid #000000; border-right: none; padding-top: 0.04in; padding-bottom: 0in; padding-left: 0.04in; padding-right: 0in"><p style="margin-bottom: 0in">
				<font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt"><span lang="zh-CN">乙</span></font></font></p>
				<p><br/>

				</p>
			</td>
			<td width="140" style="border-top: 3.00pt solid #0000ff; border-bottom: none; border-left: 4.50pt solid #000000; border-right: 2.25pt double #000000; padding-top: 0.04in; padding-bottom: 0in; padding-left: 0.04in; padding-right: 0.04in"><p style="margin-bottom: 0in">
				<font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt"><span lang="zh-CN">丙</span></font></font></p>
				<p><br/>

				</p>
			</td>
		</tr>
		<tr valign="top">
			<td width="141" bgcolor="#ffff00" style="background: #ffff00; border-top: 4.50pt solid #000000; border-bottom: none; border-left: 1.50pt dashed #008000; border-right: none; padding-top: 0.04in; padding-bottom: 0in; padding-left: 0.04in; padding-right: 0in"><p style="margin-bottom: 0in">
				<font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt"><span lang="zh-CN">丁</span></font></font></p>
				<p><br/>

				</p>
			</td>
			<td width="142" style="border-top: none; border-bottom: none; border-left: 1.50pt dotted #000000; border-right: none; padding-top: 0in; padding-bottom: 0in; padding-left: 0.04in; padding-right: 0in"><p style="margin-bottom: 0in">
				<font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt"><span lang="zh-CN">戊</span></font></font></p>
				<p><br/>

				</p>
			</td>
			<td width="140" bgcolor="#ffd7d7" style="background: #ffd7d7; border-top: 2.25pt double #000000; border-bottom: none; border-left: 1.00pt solid #ff0000; border-right: 1px solid #000000; padding-top: 0.04in; padding-bottom: 0in; padding-left: 0.04in; padding-right: 0.04in"><p style="margin-bottom: 0in">
				<font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt"><span lang="zh-CN">己</span></font></font></p>
				<p><br/>

				</p>
			</td>
		</tr>
	</tbody>
	<tbody>
		<tr valign="top">
			<td width="141" style="border-top: 1.50pt dotted #000000; border-bottom: 2.25pt solid #000000; border-left: 3.00pt solid #0000ff; border-right: none; padding-top: 0.04in; padding-bottom: 0.04in; padding-left: 0.04in; padding-right: 0in"><p style="margin-bottom: 0in">
				<font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt"><span lang="zh-CN">庚</span></font></font></p>
				<p><br/>

				</p>
			</td>
			<td width="142" style="border-top: 1.50pt dashed #008000; border-bottom: 4.50pt solid #000000; border-left: 2.25pt double #000000; border-right: none; padding-top: 0.04in; padding-bottom: 0.04in; padding-left: 0.04in; padding-right: 0in"><p style="margin-bottom: 0in">
				<font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt"><span lang="zh-CN">辛</span></font></font></p>
				<p><br/>

				</p>
			</td>
			<td width="140" bgcolor="#b4c7dc" style="background: #b4c7dc; border-top: 2.25pt solid #000000; border-bottom: 3.00pt solid #0000ff; border-left: none; border-right: 1.50pt dashed #008000; padding-top: 0.04in; padding-bottom: 0.04in; padding-left: 0in; padding-right: 0.04in"><p style="margin-bottom: 0in">
				<font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt"><span lang="zh-CN">壬</span></font></font></p>
				<p><br/>

				</p>
			</td>
		</tr>
	</tbody>
</table>
<p style="line-height: 100%; margin-bottom: 0in"><font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt"><span lang="zh-CN">表后</span></font></font></p>
</body>
</html>)html");
}

// A fragment with no html or body element. Both paragraphs and the table carry Chromium's computed
// text styles. Each td's shorthands list sides in CSS order (top, right, bottom, left), and
// shorter lists follow CSS's rule for omitted sides. For 己, the three-value "double solid none"
// gives a solid left (copied from the right), and the four-value widths and colours give that left
// 1pt in rgb(255, 0, 0). This matches cells()'s {1, "solid", "FF0000"}.
inline QString chromiumCopy()
{
    // A side whose style is none draws nothing whatever its width, so "medium" here never means a
    // line. Only the style decides whether an edge exists. Colours must be converted from rgb() to
    // hex to compare with cells(): rgb(0, 128, 0) is 008000.
    return QString::fromUtf8(
        R"html(<p style="line-height: 16px; margin-bottom: 0in; background: transparent; color: rgb(0, 0, 0); font-family: &quot;Times New Roman&quot;; font-size: medium; font-style: normal; font-variant-ligatures: normal; font-variant-caps: normal; font-weight: 400; letter-spacing: normal; orphans: 2; text-align: start; text-indent: 0px; text-transform: none; widows: 2; word-spacing: 0px; -webkit-text-stroke-width: 0px; white-space: normal; text-decoration-thickness: initial; text-decoration-style: initial; text-decoration-color: initial;"><font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt;"><span lang="zh-CN">表格：</span></font></font></p><table width="454" cellpadding="4" cellspacing="1" style="color: rgb(0, 0, 0); font-family: &quot;Times New Roman&quot;; font-size: medium; font-style: normal; font-variant-ligatures: normal; font-variant-caps: normal; font-weight: 400; letter-spacing: normal; orphans: 2; text-align: start; text-transform: none; widows: 2; word-spacing: 0px; -webkit-text-stroke-width: 0px; white-space: normal; text-decoration-thickness: initial; text-decoration-style: initial; text-decoration-color: initial;"><colgroup><col width="141"></colgroup><colgroup><col width="142"><col width="140"></colgroup><tbody><tr valign="top"><td width="141" style="border-width: 1px medium medium 1px; border-style: solid none none solid; border-color: rgb(0, 0, 0) currentcolor currentcolor rgb(0, 0, 0); padding: 0.04in 0in 0in 0.04in;"><p style="line-height: 18.4px; margin-bottom: 0in; background: transparent;"><font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt;"><span lang="zh-CN">甲</span></font></font></p><p style="line-height: 18.4px; margin-bottom: 0.1in; background: transparent;"><br></p></td><td width="142" bgcolor="#b4c7dc" style="background: rgb(180, 199, 220); border-width: 1pt medium medium 2.25pt; border-style: solid none none solid; border-color: rgb(255, 0, 0) currentcolor currentcolor rgb(0, 0, 0); padding: 0.04in 0in 0in 0.04in;"><p style="line-height: 18.4px; margin-bottom: 0in; background: transparent;"><font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt;"><span lang="zh-CN">乙</span></font></font></p><p style="line-height: 18.4px; margin-bottom: 0.1in; background: transparent;"><br></p></td><td width="140" style="border-width: 3pt 2.25pt medium 4.5pt; border-style: solid double none solid; border-color: rgb(0, 0, 255) rgb(0, 0, 0) currentcolor; padding: 0.04in 0.04in 0in;"><p style="line-height: 18.4px; margin-bottom: 0in; background: transparent;"><font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt;"><span lang="zh-CN">丙</span></font></font></p><p style="line-height: 18.4px; margin-bottom: 0.1in; background: transparent;"><br></p></td></tr><tr valign="top"><td width="141" bgcolor="#ffff00" style="background: rgb(255, 255, 0); border-width: 4.5pt medium medium 1.5pt; border-style: solid none none dashed; border-color: rgb(0, 0, 0) currentcolor currentcolor rgb(0, 128, 0); padding: 0.04in 0in 0in 0.04in;"><p style="line-height: 18.4px; margin-bottom: 0in; background: transparent;"><font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt;"><span lang="zh-CN">丁</span></font></font></p><p style="line-height: 18.4px; margin-bottom: 0.1in; background: transparent;"><br></p></td><td width="142" style="border-width: medium medium medium 1.5pt; border-style: none none none dotted; border-color: currentcolor currentcolor currentcolor rgb(0, 0, 0); padding: 0in 0in 0in 0.04in;"><p style="line-height: 18.4px; margin-bottom: 0in; background: transparent;"><font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt;"><span lang="zh-CN">戊</span></font></font></p><p style="line-height: 18.4px; margin-bottom: 0.1in; background: transparent;"><br></p></td><td width="140" bgcolor="#ffd7d7" style="background: rgb(255, 215, 215); border-width: 2.25pt 1px medium 1pt; border-style: double solid none; border-color: rgb(0, 0, 0) rgb(0, 0, 0) currentcolor rgb(255, 0, 0); padding: 0.04in 0.04in 0in;"><p style="line-height: 18.4px; margin-bottom: 0in; background: transparent;"><font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt;"><span lang="zh-CN">己</span></font></font></p><p style="line-height: 18.4px; margin-bottom: 0.1in; background: transparent;"><br></p></td></tr></tbody><tbody><tr valign="top"><td width="141" style="border-width: 1.5pt medium 2.25pt 3pt; border-style: dotted none solid solid; border-color: rgb(0, 0, 0) currentcolor rgb(0, 0, 0) rgb(0, 0, 255); padding: 0.04in 0in 0.04in 0.04in;"><p style="line-height: 18.4px; margin-bottom: 0in; background: transparent;"><font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt;"><span lang="zh-CN">庚</span></font></font></p><p style="line-height: 18.4px; margin-bottom: 0.1in; background: transparent;"><br></p></td><td width="142" style="border-width: 1.5pt medium 4.5pt 2.25pt; border-style: dashed none solid double; border-color: rgb(0, 128, 0) currentcolor rgb(0, 0, 0) rgb(0, 0, 0); padding: 0.04in 0in 0.04in 0.04in;"><p style="line-height: 18.4px; margin-bottom: 0in; background: transparent;"><font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt;"><span lang="zh-CN">辛</span></font></font></p><p style="line-height: 18.4px; margin-bottom: 0.1in; background: transparent;"><br></p></td><td width="140" bgcolor="#b4c7dc" style="background: rgb(180, 199, 220); border-width: 2.25pt 1.5pt 3pt medium; border-style: solid dashed solid none; border-color: rgb(0, 0, 0) rgb(0, 128, 0) rgb(0, 0, 255) currentcolor; padding: 0.04in 0.04in 0.04in 0in;"><p style="line-height: 18.4px; margin-bottom: 0in; background: transparent;"><font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt;"><span lang="zh-CN">壬</span></font></font></p><p style="line-height: 18.4px; margin-bottom: 0.1in; background: transparent;"><br></p></td></tr></tbody></table><p style="line-height: 16px; margin-bottom: 0in; background: transparent; color: rgb(0, 0, 0); font-family: &quot;Times New Roman&quot;; font-size: medium; font-style: normal; font-variant-ligatures: normal; font-variant-caps: normal; font-weight: 400; letter-spacing: normal; orphans: 2; text-align: start; text-indent: 0px; text-transform: none; widows: 2; word-spacing: 0px; -webkit-text-stroke-width: 0px; white-space: normal; text-decoration-thickness: initial; text-decoration-style: initial; text-decoration-color: initial;"><font face="WenQuanYi Micro Hei"><font size="2" style="font-size: 10pt;"><span lang="zh-CN">表后</span></font></font></p>)html");
}

// One edge of a cell: its width in points (0: no line), style, colour.
struct Edge {
    // 1px edges are stored as 0.75, the point width html() gives them. Zero goes together with
    // empty style and colour, as in the shared none edge in cells().
    double points;
    const char* style;   // "solid", "dashed", "dotted", "double" or ""
    // Uppercase and without '#', so html()'s "#ff0000" appears here as "FF0000".
    const char* colour;  // RRGGBB or ""
};

// A cell, by its word, and its edges.
struct Cell {
    // The single character the cell shows in both HTML strings, compared by content in fillOf().
    const char* words;
    // Declared top, left, bottom, right, not in CSS's top, right, bottom, left order. The brace
    // lists in cells() fill the members in this declared order.
    Edge top, left, bottom, right;
};

// clang-format off
inline const std::array<Cell, 9>& cells()
{
    // A single no-line edge, copied into every side of every cell that draws nothing there.
    static const Edge none{0, "", ""};
    // Cells run in the order of the td elements in html(): row by row, left to right. Only the
    // right column has right edges and only the bottom row has bottom edges. So a line between two
    // cells is held by the cell to its right or below. For example, the line between 甲 and 乙 is
    // 乙's left edge, 2.25 solid black. Where both neighbours hold none, as with 乙's bottom and 戊's
    // top, no line is printed.
    static const std::array<Cell, 9> all{{
        {"甲", {0.75, "solid", "000000"}, {0.75, "solid", "000000"}, none, none},
        {"乙", {1, "solid", "FF0000"}, {2.25, "solid", "000000"}, none, none},
        {"丙", {3, "solid", "0000FF"}, {4.5, "solid", "000000"}, none, {2.25, "double", "000000"}},
        {"丁", {4.5, "solid", "000000"}, {1.5, "dashed", "008000"}, none, none},
        {"戊", none, {1.5, "dotted", "000000"}, none, none},
        {"己", {2.25, "double", "000000"}, {1, "solid", "FF0000"}, none, {0.75, "solid", "000000"}},
        {"庚", {1.5, "dotted", "000000"}, {3, "solid", "0000FF"}, {2.25, "solid", "000000"}, none},
        {"辛", {1.5, "dashed", "008000"}, {2.25, "double", "000000"}, {4.5, "solid", "000000"}, none},
        {"壬", {2.25, "solid", "000000"}, none, {3, "solid", "0000FF"}, {1.5, "dashed", "008000"}},
    }};
    // The array is a function-local static, built on the first call and kept until the program
    // ends. Every call returns a reference to that same array.
    return all;
}
// clang-format on

// The cells' colours, RRGGBB by word.
inline const char* fillOf(const char* words)
{
    // Converting to QString makes == compare characters. Comparing two const char* with == would
    // only compare addresses, and a word taken from cells() need not share its address with the
    // literals below.
    const QString w = QString::fromUtf8(words);
    // These two cells share one fill: #b4c7dc, given as both bgcolor and background in html().
    if (w == QStringLiteral("乙") || w == QStringLiteral("壬"))
        return "B4C7DC";
    // 丁, bgcolor #ffff00 in html().
    if (w == QStringLiteral("丁"))
        return "FFFF00";
    // 己, bgcolor #ffd7d7 in html().
    if (w == QStringLiteral("己"))
        return "FFD7D7";
    // Returned for 甲, 丙, 戊, 庚 and 辛, which have no bgcolor in html(), and for any word not found
    // in the table.
    return "";
}

}  // namespace writertable
