#pragma once

// A table made in LibreOffice and copied through Chromium: 1 px black lines
// round every cell (the cells' own borders; the table has none), two cells
// coloured, and every paragraph "background: transparent", as LibreOffice
// writes it. Given as the clipboard holds it and as the answer editor keeps
// it (its cells coloured as the source shows them: the editor's HTML then
// gives the cell its colour and the paragraph its transparent background).

#include <QColor>
#include <QString>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace pastedtable {

inline QString cellHtml(const char* colour, const char* words)
{
    const QString fill = colour ? QStringLiteral(" bgcolor=\"%1\"").arg(QLatin1String(colour)) : QString();
    const QString background = colour ? QStringLiteral("background: %1; ").arg(QLatin1String(colour)) : QString();
    return QStringLiteral("<td width=\"120\"%1 style=\"%2border: 1px solid #000000; padding: 0.02in\">"
                          "<p style=\"background: transparent\">%3</p></td>")
        .arg(fill, background, QString::fromUtf8(words));
}

// The clipboard's HTML.
inline QString clipboardHtml()
{
    return QStringLiteral("<html><body><p style=\"background: transparent\">表格：</p>"
                          "<table width=\"240\" cellpadding=\"2\" cellspacing=\"0\"><tr>") +
           cellHtml("#b4c7dc", "蓝格") + cellHtml(nullptr, "白格") + QStringLiteral("</tr><tr>") +
           cellHtml("#ffff00", "黄格") + cellHtml(nullptr, "另格") +
           QStringLiteral("</tr></table><p style=\"background: transparent\">表后</p></body></html>");
}

// The same table without any line: what the page prints where no line is
// drawn.
inline QString unlinedHtml()
{
    return QStringLiteral("<html><body><p>表格：</p><table width=\"240\" cellpadding=\"2\" cellspacing=\"0\"><tr>"
                          "<td width=\"120\" bgcolor=\"#b4c7dc\">蓝格</td><td width=\"120\">白格</td></tr><tr>"
                          "<td width=\"120\" bgcolor=\"#ffff00\">黄格</td><td width=\"120\">另格</td></tr></table>"
                          "<p>表后</p></body></html>");
}

// The editor's HTML (QTextDocument::toHtml) of the pasted table, its cells
// as coloured as the clipboard's.
inline QString editorHtml()
{
    QTextDocument document;
    document.setHtml(clipboardHtml());
    const QColor colours[2][2] = {{QColor(0xb4, 0xc7, 0xdc), QColor()}, {QColor(0xff, 0xff, 0x00), QColor()}};
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table || table->rows() != 2 || table->columns() != 2)
            continue;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                if (!colours[r][c].isValid())
                    continue;
                QTextTableCell cell = table->cellAt(r, c);
                QTextCharFormat format = cell.format();
                format.setBackground(colours[r][c]);
                cell.setFormat(format);
            }
    }
    return document.toHtml();
}

}  // namespace pastedtable
