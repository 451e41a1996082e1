#include <QByteArray>
#include <QTextCodec>

#include <gtest/gtest.h>

#include "core/AnswerCharset.h"

// The <meta> of a head is read as markup: what a parser would take for a
// meta element of the head names the charset, nothing else does.
TEST(AnswerCharset, OnlyAMetaOfTheHeadNamesACharset)
{
    const struct {
        const char* name;
        QByteArray head;
        const char* codec;  // the codec's name, null for none
    } cases[] = {
        {"meta charset", "<meta charset=gbk>", "GB18030"},
        {"upper case, unquoted, spaced", "<HTML><HEAD><META CHARSET = Big5 >", "Big5"},
        {"http-equiv", "<meta http-equiv='Content-Type' content='text/html; charset=\"big5\"'>", "Big5"},
        {"content without http-equiv", "<meta content=\"text/html; charset=big5\">", nullptr},
        {"a '>' inside a quoted value", "<meta name=\"a>b\" charset=\"big5\">", "Big5"},
        {"the first of two charsets", "<meta charset=big5 charset=gbk>", "Big5"},
        {"an unknown name, then a known one", "<meta charset=no-such><meta charset=big5>", "Big5"},
        {"UTF-16 in ASCII bytes", "<meta charset=utf-16le>", "UTF-8"},
        {"Latin-1 as Windows", "<meta charset=iso-8859-1>", "windows-1252"},
        {"after a doctype, a title and a link",
         "<!DOCTYPE html>\n<html>\n<head><title>x</title><link rel=stylesheet href=a.css>\n<meta charset=big5>",
         "Big5"},
        {"in a comment", "<head><!-- <meta charset=big5> --></head>", nullptr},
        {"after a comment closed at once", "<head><!--><meta charset=big5>", "Big5"},
        {"in a title", "<head><title><meta charset=big5></title>", nullptr},
        {"in a style", "<head><style>/* <meta charset=big5> */</style><meta charset=gbk>", "GB18030"},
        {"after the head", "<head></head><meta charset=big5>", nullptr},
        {"after the body's start", "<body><meta charset=big5>", nullptr},
        {"after an element of the body", "<p>答</p><meta charset=big5>", nullptr},
        {"after text", "答案 <meta charset=big5>", nullptr},
        {"a tag never closed", "<meta charset=big5", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextCodec* codec = answercharset::metaCodec(c.head);
        if (!c.codec) {
            EXPECT_EQ(codec, nullptr) << codec->name().toStdString();
            continue;
        }
        ASSERT_NE(codec, nullptr);
        EXPECT_EQ(codec, QTextCodec::codecForName(c.codec)) << codec->name().toStdString();
    }
}

// The head is read wherever its meta stands, up to kHeadLookBytes: a meta
// that ends there is found, one a byte further is not.
TEST(AnswerCharset, AMetaIsFoundAnywhereWithinTheLookOfTheHead)
{
    const QByteArray open = "<head><style>";
    const QByteArray close = "</style>";
    const QByteArray meta = "<meta charset=big5>";
    const int last = answercharset::kHeadLookBytes - open.size() - close.size() - meta.size();
    for (const int at : {0, 1024, 64 * 1024, last, last + 1}) {
        SCOPED_TRACE(at);
        const QByteArray head = open + QByteArray(at, 'x') + close + meta;
        EXPECT_EQ(answercharset::metaCodec(head), at <= last ? QTextCodec::codecForName("Big5") : nullptr);
    }
}

// Without a mark or a meta: UTF-8 where the bytes are valid UTF-8 (a
// truncated, overlong or surrogate sequence is not), GB18030 otherwise.
TEST(AnswerCharset, WithoutANameValidUtf8IsUtf8AndTheRestGb18030)
{
    EXPECT_EQ(answercharset::decode("<p>\xe8\xa7\xa3</p>"), QStringLiteral("<p>解</p>"));
    const QByteArray gbk = QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("<p>解：对称轴</p>"));
    EXPECT_EQ(answercharset::decode(gbk), QStringLiteral("<p>解：对称轴</p>"));
    for (const QByteArray& invalid : {QByteArray("a\xe8\xa7"), QByteArray("a\xc0\xaf"), QByteArray("a\xed\xa0\x80")}) {
        const QString read = answercharset::decode(invalid);
        EXPECT_EQ(read, QTextCodec::codecForName("GB18030")->toUnicode(invalid)) << invalid.toHex().toStdString();
    }
}
