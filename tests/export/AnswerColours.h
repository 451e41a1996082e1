#pragma once

// An answer with text on transparent, half-transparent and coloured
// backgrounds and table cells on transparent and coloured ones (the editor's
// HTML keeps no half-transparent cell), as the answer editor holds it after a
// paste from LibreOffice (whose HTML gives pasted text
// "background-color:transparent") and a few words typed after the pasted
// ones (they take its format), and how its .docx gives each run and cell.

#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <tinyxml2.h>

#include <map>
#include <string>

namespace colours {

// The answer's HTML as the editor writes it (QTextDocument::toHtml).
inline QString answerHtml()
{
    QTextDocument document;
    document.setHtml(QStringLiteral("<p><span style=\"background-color:transparent\">透明粘贴</span></p>"
                                    "<p><span style=\"background-color:rgba(255,0,0,0.5)\">半透明底</span>"
                                    "<span style=\"background-color:#ffff00\">黄色底</span>"
                                    "<span style=\"color:rgba(0,0,255,0.5)\">半透明字</span></p>"
                                    "<table border=\"1\"><tr><td style=\"background-color:transparent\">透明格</td>"
                                    "<td style=\"background-color:#00ff00\">绿格</td></tr></table>"));
    // Typed after the pasted words: the new text takes their format.
    QTextCursor cursor(document.findBlockByNumber(0));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(QStringLiteral("随后输入"));
    return document.toHtml();
}

// The same words without any colour: what the printed page shows where no
// background is painted.
inline QString plainHtml()
{
    return QStringLiteral("<html><body><p>透明粘贴随后输入</p><p>半透明底黄色底半透明字</p>"
                          "<table border=\"1\"><tr><td>透明格</td><td>绿格</td></tr></table>"
                          "</body></html>");
}

// What a run or cell of the .docx carries: the w:fill of its w:shd and the
// w:val of its w:color, empty where it has none.
struct Look {
    std::string fill;
    std::string colour;
};

namespace detail {

inline void collect(const tinyxml2::XMLElement* e, std::map<QString, Look>& runs, std::map<QString, Look>& cells)
{
    const auto textOf = [](const tinyxml2::XMLElement* from) {
        QString text;
        for (const tinyxml2::XMLElement* t = from->FirstChildElement(); t; t = t->NextSiblingElement()) {
            if (std::string(t->Name()) == "w:t" && t->GetText())
                text += QString::fromUtf8(t->GetText());
        }
        return text;
    };
    for (; e; e = e->NextSiblingElement()) {
        const std::string name = e->Name();
        if (name == "w:r") {
            Look look;
            if (const tinyxml2::XMLElement* rPr = e->FirstChildElement("w:rPr")) {
                if (const auto* shd = rPr->FirstChildElement("w:shd"); shd && shd->Attribute("w:fill"))
                    look.fill = shd->Attribute("w:fill");
                if (const auto* c = rPr->FirstChildElement("w:color"); c && c->Attribute("w:val"))
                    look.colour = c->Attribute("w:val");
            }
            runs[textOf(e)] = look;
            continue;
        }
        if (name == "w:tc") {
            Look look;
            if (const tinyxml2::XMLElement* tcPr = e->FirstChildElement("w:tcPr")) {
                if (const auto* shd = tcPr->FirstChildElement("w:shd"); shd && shd->Attribute("w:fill"))
                    look.fill = shd->Attribute("w:fill");
            }
            std::map<QString, Look> inner;
            std::map<QString, Look> unused;
            collect(e->FirstChildElement(), inner, unused);
            QString text;
            for (const auto& run : inner)
                text += run.first;
            cells[text] = look;
        }
        collect(e->FirstChildElement(), runs, cells);
    }
}

}  // namespace detail

// The runs (by their text) and table cells (by the text they hold) of a
// main document part.
inline void looks(const std::string& documentXml, std::map<QString, Look>& runs, std::map<QString, Look>& cells)
{
    tinyxml2::XMLDocument doc;
    if (doc.Parse(documentXml.data(), documentXml.size()) != tinyxml2::XML_SUCCESS)
        return;
    detail::collect(doc.RootElement(), runs, cells);
}

}  // namespace colours
