#pragma once

// Answer pages in the encodings other tools and older versions wrote, each
// with the words every reader of an answer (the answer editor of the viewer
// and the wizard, the export) must show. Only a byte-order mark or a <meta>
// of the head names an encoding; without one an answer is UTF-8 where its
// bytes are, GB18030 otherwise.

#include <QByteArray>
#include <QString>
#include <QTextCodec>

#include <vector>

namespace answerencodings {

struct Case {
    const char* name;
    QByteArray bytes;
    QString shows;  // the answer's whole text
};

inline QByteArray encoded(const char* codec, const QString& text)
{
    QTextCodec* c = QTextCodec::codecForName(codec);
    return c ? c->fromUnicode(text) : QByteArray("no codec ") + codec;
}

inline QByteArray utf16(const QString& text, bool littleEndian)
{
    QByteArray bytes = littleEndian ? QByteArray("\xff\xfe", 2) : QByteArray("\xfe\xff", 2);
    for (const QChar c : text) {
        const char low = static_cast<char>(c.unicode() & 0xff);
        const char high = static_cast<char>(c.unicode() >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

inline std::vector<Case> cases()
{
    const QString words = QStringLiteral("解：对称轴 x = 1");
    const QString page = QStringLiteral("<html><head>%1</head><body><p>%2</p></body></html>");
    const QString gbkMeta = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />");
    // Two KB of style before the meta, as office programs write heads.
    const QString style = QStringLiteral("<style type=\"text/css\">") +
                          QStringLiteral("p.MsoNormal { margin: 0cm; font-size: 10.5pt }\n").repeated(40) +
                          QStringLiteral("</style>");
    const QString traditional = QStringLiteral("解：對稱軸 x = 1");
    const QString beyondGbk = QStringLiteral("解：𠀀字 x = 1");  // U+20000: four bytes in GB18030
    const QString textAboutMeta = QStringLiteral("网页的 meta 里写 charset=gbk 就是国标码");
    return {
        {"GBK named by http-equiv", encoded("GBK", page.arg(gbkMeta, words)), words},
        {"GBK named GB2312 by a meta charset",
         encoded("GBK", page.arg(QStringLiteral("<meta charset=\"GB2312\">"), words)), words},
        {"GBK without a meta", encoded("GBK", page.arg(QString(), words)), words},
        {"GBK without a head", encoded("GBK", QStringLiteral("<html><body><p>%1</p></body></html>").arg(words)), words},
        {"GB18030 beyond GBK without a meta", encoded("GB18030", page.arg(QString(), beyondGbk)), beyondGbk},
        {"UTF-8 without a meta", page.arg(QString(), words).toUtf8(), words},
        {"UTF-8 with a meta and charset=gbk in a comment",
         page.arg(QStringLiteral("<!-- <meta charset=\"gbk\"> saved as charset=gbk -->"), words).toUtf8(), words},
        {"UTF-8 whose text says meta and charset=gbk", page.arg(QString(), textAboutMeta).toUtf8(), textAboutMeta},
        {"UTF-8 with a meta in a script",
         page.arg(QStringLiteral("<script>document.write('<meta charset=\"gbk\">');</script>"), words).toUtf8(), words},
        {"UTF-8 with a meta in its body",
         QStringLiteral("<html><body><p>%1</p><meta charset=\"gbk\"></body></html>").arg(words).toUtf8(), words},
        {"UTF-8 with a charset no codec knows", page.arg(QStringLiteral("<meta charset=\"no-such\">"), words).toUtf8(),
         words},
        {"UTF-8 whose meta names UTF-16", page.arg(QStringLiteral("<meta charset=\"utf-16\">"), words).toUtf8(), words},
        {"GBK with a charset no codec knows",
         encoded("GBK", page.arg(QStringLiteral("<meta charset=\"no-such\">"), words)), words},
        {"Big5 named by a meta after the first KB",
         encoded("Big5", page.arg(style + QStringLiteral("<meta charset=\"big5\">"), traditional)), traditional},
        {"UTF-8 with its mark", QByteArray("\xef\xbb\xbf") + page.arg(QString(), words).toUtf8(), words},
        {"UTF-16 LE with its mark", utf16(page.arg(QString(), words), true), words},
        {"UTF-16 BE with its mark", utf16(page.arg(QString(), words), false), words},
    };
}

}  // namespace answerencodings
