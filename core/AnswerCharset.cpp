#include "core/AnswerCharset.h"

#include <QTextCodec>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace answercharset {

namespace {

// MIBenum numbers of the codecs (IANA).
constexpr int kAscii = 3;
constexpr int kLatin1 = 4;
constexpr int kGbk = 113;
constexpr int kGb18030 = 114;
constexpr int kGb2312 = 2025;
constexpr int kWindows1252 = 2252;
constexpr int kUtf8 = 106;
constexpr int kUtf16[] = {1013, 1014, 1015, 1017, 1018, 1019};  // UTF-16 and UTF-32 of both orders

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(const char* from, const char* to)
{
    std::string s(from, to);
    std::transform(s.begin(), s.end(), s.begin(), lower);
    return s;
}

std::string trimmed(const std::string& s)
{
    std::size_t from = 0;
    std::size_t to = s.size();
    while (from < to && isSpace(s[from]))
        ++from;
    while (to > from && isSpace(s[to - 1]))
        --to;
    return s.substr(from, to - from);
}

// The codec a charset label names, as browsers take it: a label of UTF-16
// or UTF-32 found in bytes read as ASCII means UTF-8; GBK and GB2312 read
// as GB18030, their superset; Latin-1 and ASCII as windows-1252. Null for a
// label no codec knows.
QTextCodec* codecOf(const std::string& label)
{
    const std::string name = trimmed(label);
    if (name.empty())
        return nullptr;
    QTextCodec* codec = QTextCodec::codecForName(QByteArray(name.data(), static_cast<int>(name.size())));
    if (!codec)
        return nullptr;
    const int mib = codec->mibEnum();
    if (std::find(std::begin(kUtf16), std::end(kUtf16), mib) != std::end(kUtf16))
        return QTextCodec::codecForMib(kUtf8);
    if (mib == kGbk || mib == kGb2312)
        return QTextCodec::codecForMib(kGb18030);
    if (mib == kAscii || mib == kLatin1) {
        if (QTextCodec* windows = QTextCodec::codecForMib(kWindows1252))
            return windows;
    }
    return codec;
}

// The charset in a content attribute ("text/html; charset=gbk"): the value
// after the first "charset" that an '=' follows, quoted or up to a blank or
// ';'. Empty when there is none.
std::string charsetInContent(const std::string& content)
{
    const std::string text = lowered(content.data(), content.data() + content.size());
    for (std::size_t at = text.find("charset"); at != std::string::npos; at = text.find("charset", at)) {
        at += 7;
        std::size_t p = at;
        while (p < text.size() && isSpace(text[p]))
            ++p;
        if (p >= text.size() || text[p] != '=')
            continue;
        ++p;
        while (p < text.size() && isSpace(text[p]))
            ++p;
        if (p >= text.size())
            return std::string();
        if (text[p] == '"' || text[p] == '\'') {
            const std::size_t close = text.find(text[p], p + 1);
            return close == std::string::npos ? std::string() : content.substr(p + 1, close - p - 1);
        }
        std::size_t end = p;
        while (end < text.size() && !isSpace(text[end]) && text[end] != ';')
            ++end;
        return content.substr(p, end - p);
    }
    return std::string();
}

// Reads the markup of a page's head, from its start, for a <meta> that names
// a charset. Every byte is looked at a bounded number of times: the look is
// linear in the bytes it covers.
class HeadReader {
public:
    HeadReader(const char* data, int size) : p_(data), end_(data + size) {}

    QTextCodec* find()
    {
        while (p_ < end_) {
            if (*p_ != '<') {
                // Text ends the head.
                if (!isSpace(*p_))
                    return nullptr;
                ++p_;
                continue;
            }
            if (at("<!--")) {
                if (!skipComment())
                    return nullptr;
            } else if (at("</")) {
                if (!endTag())
                    return nullptr;
            } else if (at("<!") || at("<?")) {
                if (!skipPast('>'))
                    return nullptr;
            } else if (p_ + 1 < end_ && isLetter(p_[1])) {
                QTextCodec* codec = nullptr;
                if (!startTag(codec) || codec)
                    return codec;
            } else {
                return nullptr;  // a '<' of the text
            }
        }
        return nullptr;
    }

private:
    using Attributes = std::map<std::string, std::string>;

    bool at(const char* s) const
    {
        const std::size_t n = std::strlen(s);
        if (static_cast<std::size_t>(end_ - p_) < n)
            return false;
        for (std::size_t i = 0; i < n; ++i) {
            if (lower(p_[i]) != s[i])
                return false;
        }
        return true;
    }

    bool skipPast(char c)
    {
        const void* found = std::memchr(p_, c, static_cast<std::size_t>(end_ - p_));
        if (!found)
            return false;
        p_ = static_cast<const char*>(found) + 1;
        return true;
    }

    // From "<!--" past the "-->" that ends it; the hyphens of "<!--" may
    // be those of its end ("<!-->").
    bool skipComment()
    {
        const char* const hyphens = p_ + 2;
        p_ += 4;
        while (p_ < end_) {
            const char* close = static_cast<const char*>(std::memchr(p_, '>', static_cast<std::size_t>(end_ - p_)));
            if (!close)
                return false;
            p_ = close + 1;
            if (close - 2 >= hyphens && close[-1] == '-' && close[-2] == '-')
                return true;
        }
        return false;
    }

    // The name of a tag at p_, lower-cased; p_ goes past it.
    std::string tagName()
    {
        const char* from = p_;
        while (p_ < end_ && !isSpace(*p_) && *p_ != '/' && *p_ != '>')
            ++p_;
        return lowered(from, p_);
    }

    // An end tag: </head>, and those a parser takes as the head's end
    // (</body>, </html>, </br>), end it; any other is passed over.
    bool endTag()
    {
        p_ += 2;
        const std::string name = tagName();
        if (name == "head" || name == "body" || name == "html" || name == "br")
            return false;
        return skipPast('>');
    }

    // One attribute of a tag, as a parser reads it; false at the tag's end
    // ('>' passed) or at the end of the look.
    bool attribute(Attributes& attributes, bool& closed)
    {
        while (p_ < end_ && (isSpace(*p_) || *p_ == '/'))
            ++p_;
        if (p_ >= end_)
            return false;
        if (*p_ == '>') {
            ++p_;
            closed = true;
            return false;
        }
        const char* from = p_++;
        while (p_ < end_ && !isSpace(*p_) && *p_ != '/' && *p_ != '>' && *p_ != '=')
            ++p_;
        const std::string name = lowered(from, p_);
        while (p_ < end_ && isSpace(*p_))
            ++p_;
        std::string value;
        if (p_ < end_ && *p_ == '=') {
            ++p_;
            while (p_ < end_ && isSpace(*p_))
                ++p_;
            if (p_ < end_ && (*p_ == '"' || *p_ == '\'')) {
                const char quote = *p_++;
                const char* start = p_;
                if (!skipPast(quote))
                    return false;
                value.assign(start, p_ - 1);
            } else {
                const char* start = p_;
                while (p_ < end_ && !isSpace(*p_) && *p_ != '>')
                    ++p_;
                value.assign(start, p_);
            }
        }
        attributes.emplace(name, value);  // the first of a name counts
        return true;
    }

    // The codec a meta element's attributes name: its charset, or the
    // charset of its content where http-equiv says Content-Type.
    static QTextCodec* metaCodec(const Attributes& attributes)
    {
        const auto charset = attributes.find("charset");
        if (charset != attributes.end())
            return codecOf(charset->second);
        const auto equiv = attributes.find("http-equiv");
        const auto content = attributes.find("content");
        if (equiv == attributes.end() || content == attributes.end() ||
            lowered(equiv->second.data(), equiv->second.data() + equiv->second.size()) != "content-type")
            return nullptr;
        return codecOf(charsetInContent(content->second));
    }

    // Past the text of a script, style or title, to its end tag.
    bool skipRawText(const std::string& name)
    {
        while (skipPast('<')) {
            if (p_ < end_ && *p_ == '/' && static_cast<std::size_t>(end_ - p_) > name.size() + 1 &&
                lowered(p_ + 1, p_ + 1 + name.size()) == name) {
                const char after = p_[1 + name.size()];
                if (isSpace(after) || after == '/' || after == '>') {
                    --p_;  // the end tag is read as one
                    return true;
                }
            }
        }
        return false;
    }

    // A start tag: a meta is looked at, an element of the head is passed
    // over (with its text, for those whose text is no markup), any other
    // ends the head. False when the head has ended.
    bool startTag(QTextCodec*& codec)
    {
        ++p_;
        const std::string name = tagName();
        Attributes attributes;
        bool closed = false;
        while (attribute(attributes, closed)) {
        }
        if (!closed)
            return false;
        if (name == "meta") {
            codec = metaCodec(attributes);
            return true;
        }
        if (name == "script" || name == "style" || name == "title" || name == "textarea" || name == "xmp")
            return skipRawText(name);
        static const char* const head[] = {"html",     "head",    "link",     "base",
                                           "basefont", "bgsound", "noscript", "template"};
        return std::find(std::begin(head), std::end(head), name) != std::end(head);
    }

    const char* p_;
    const char* const end_;
};

// The text of bytes in codec, leaving a leading mark of U+FEFF as it is.
QString decodeWith(QTextCodec* codec, const char* data, int size)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return codec->toUnicode(data, size, &state);
}

}  // namespace

QTextCodec* metaCodec(const QByteArray& bytes)
{
    return HeadReader(bytes.constData(), std::min(bytes.size(), kHeadLookBytes)).find();
}

QString decode(const QByteArray& bytes)
{
    const auto marked = [&](const char* mark) { return bytes.startsWith(QByteArray::fromRawData(mark, 2)); };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeWith(QTextCodec::codecForMib(kUtf8), bytes.constData() + 3, bytes.size() - 3);
    if (marked("\xFF\xFE"))
        return decodeWith(QTextCodec::codecForName("UTF-16LE"), bytes.constData() + 2, bytes.size() - 2);
    if (marked("\xFE\xFF"))
        return decodeWith(QTextCodec::codecForName("UTF-16BE"), bytes.constData() + 2, bytes.size() - 2);
    if (QTextCodec* named = metaCodec(bytes))
        return named->toUnicode(bytes);
    QTextCodec::ConverterState state;
    const QString utf8 = QTextCodec::codecForMib(kUtf8)->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return utf8;
    return QTextCodec::codecForMib(kGb18030)->toUnicode(bytes);
}

}  // namespace answercharset
