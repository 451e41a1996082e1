/*
 * Fills one of three document templates item by item through the shared WordProcessingMerger
 * instance and saves the result as a .docx file. Each public export call goes through run, which
 * checks the template path, the output path and the records, then calls writeDocument and turns
 * any exception into -1 with err set. writeDocument loads the template and pastes the main item
 * once. For each record it then pastes a type heading when the type changes, the number, the
 * picture or attribute and content items, and line breaks. It ends by saving and adding the
 * merger's count of pictures left out.
 */
#include "export/WordProcessing.h"

#include <algorithm>
#include <ctime>
#include <exception>

#include "core/ShownText.h"
#include "export/docx/WordProcessingMerger.h"

namespace {

// Entry 0 is empty so that kDigits[n % 10] adds nothing for 10, 20, … 90.
const char* const kDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
const char* const kTen = "十";
const char* const kComma = "、";

// China's clock runs eight hours ahead of UTC.
constexpr double kChinaOffsetSeconds = 28800;

}  // namespace

std::string getChineseNumber(int n)
{
    // Only 1 to 99 have a numeral. A 100th heading gets an empty string and prints without one.
    if (n < 1 || n > 99)
        return std::string();
    std::string text;
    if (n < 10) {
        text = kDigits[n];
    } else {
        // The tens digit is dropped when it is 1: 12 gives 十二、, 20 gives 二十、 (the empty ones entry
        // adds nothing), and 35 gives 三十五、.
        if (n / 10 > 1)
            text = kDigits[n / 10];
        text += kTen;
        text += kDigits[n % 10];
    }
    return text + kComma;
}

std::string attributeLine(int options, const _answer_t& a)
{
    // The array order matches the option bits; questiontype is not among them. Options 5 (bits 0
    // and 2) yields score, blank, test point, blank, with a trailing blank. Bits above 5 are
    // ignored.
    const std::string* fields[] = {&a.score, &a.classification, &a.point, &a.cause, &a.source, &a.remark};
    std::string line;
    for (int bit = 0; bit < 6; ++bit) {
        if (options & (1 << bit)) {
            line += shown::utf8(*fields[bit], shown::kDocumentChars);
            line += ' ';
        }
    }
    return line;
}

int blankLines(const std::map<std::string, int>& detailSpace, const std::string& type)
{
    // A type with no entry reads as 0, and clamp raises 0 or a negative count to 1; a stored 35
    // becomes 20.
    auto it = detailSpace.find(type);
    const int stored = it == detailSpace.end() ? 0 : it->second;
    return std::clamp(stored, 1, 20);
}

WordProcessing::WordProcessing()
{
    // The code page is set on the shared merger, not on this object.
    try {
        WordProcessingMerger::getInstance().setCodePage("UTF-8");
    } catch (const std::exception&) {
        // UTF-8 is always known; nothing can fail here.
    }
}

WordProcessing::~WordProcessing() = default;

int WordProcessing::exportTopic(std::string& err)
{
    return run(Kind::Topic, err);
}
int WordProcessing::exportAnswer(std::string& err)
{
    return run(Kind::Answer, err);
}
int WordProcessing::exportReappear(std::string& err)
{
    return run(Kind::Reappear, err);
}

int WordProcessing::run(Kind kind, std::string& err)
{
    const std::string& templatePath = kind == Kind::Topic    ? topicTemplate
                                      : kind == Kind::Answer ? answerTemplate
                                                             : reappearTemplate;
    const std::string& outputPath = kind == Kind::Topic ? topicPath : kind == Kind::Answer ? answerPath : reappearPath;
    const bool empty = kind == Kind::Topic    ? topics.empty()
                       : kind == Kind::Answer ? answers.empty()
                                              : reappears.empty();
    // The checks run in the order template, output path, records, so a call with none of them set
    // reports 模板为空.
    if (templatePath.empty()) {
        err = "模板为空";
        return -1;
    }
    if (outputPath.empty()) {
        err = "保存路径为空";
        return -1;
    }
    if (empty) {
        err = "没有数据";
        return -1;
    }
    // catch (...) also takes exceptions not derived from std::exception, so the -1-and-err
    // contract holds for any throw.
    try {
        writeDocument(kind);
    } catch (const std::exception& e) {
        err = e.what();
        return -1;
    } catch (...) {
        err = "未知错误";
        return -1;
    }
    return 0;
}

void WordProcessing::writeDocument(Kind kind)
{
    WordProcessingMerger& m = WordProcessingMerger::getInstance();
    m.load(kind == Kind::Topic ? topicTemplate : kind == Kind::Answer ? answerTemplate : reappearTemplate);
    m.setClipboardValue("_header", "appName", appName);
    m.setClipboardValue("main", "title", title);
    m.setClipboardValue("main", "appName", appName);
    m.setClipboardValue("main", "grade", shown::utf8(grade, shown::kDocumentChars));
    m.setClipboardValue("main", "term", shown::utf8(term, shown::kDocumentChars));
    m.setClipboardValue("main", "subject", shown::utf8(subject, shown::kDocumentChars));
    // Only the re-do template gets a time: seconds since the epoch plus eight hours, passed as a
    // double.
    if (kind == Kind::Reappear)
        m.setClipboardValue("main", "time", static_cast<double>(std::time(nullptr)) + kChinaOffsetSeconds);
    m.paste("main");

    // Headings are numbered 1, 2, 3… in the order the type changes. A type that comes back after
    // another type gets a new heading with the next number, because only the previous record's
    // type is compared.
    int heading = 1;
    std::string previousType;
    // previousType starts empty, so the first record always opens a heading unless its own type is
    // empty too.
    const auto headingFor = [&](const std::string& type) {
        if (type == previousType)
            return;
        m.setClipboardValue("questiontype_item", "questiontype",
                            getChineseNumber(heading) + shown::utf8(type, shown::kDocumentChars));
        m.paste("questiontype_item");
        ++heading;
        previousType = type;
    };
    const auto number = [&](int n) {
        m.setClipboardValue("number_item", "number", static_cast<double>(n));
        m.paste("number_item");
    };

    if (kind == Kind::Topic) {
        for (const _topic_t& t : topics) {
            headingFor(t.questiontype);
            number(t.number);
            m.setClipboardValue("pic_item", "CustomerPic", t.picture);
            m.paste("pic_item");
            // A question gets blankLines line breaks, at least one; answer and re-do records below
            // get exactly one.
            for (int i = blankLines(detailSpace, t.questiontype); i > 0; --i)
                m.paste("linebreak_item");
        }
    } else {
        // Both kinds share the number and the attribute line. Only content differs: HTML for
        // answers, a picture path for the re-do document.
        for (const _answer_t& a : kind == Kind::Answer ? answers : reappears) {
            headingFor(a.questiontype);
            number(a.number);
            m.setClipboardValue("attribute_item", "attribute", attributeLine(options, a));
            m.paste("attribute_item");
            if (kind == Kind::Answer) {
                m.setClipboardValue("content_item", "h1", a.content);
                m.paste("content_item");
            } else {
                m.setClipboardValue("pic_item", "CustomerPic", a.content);
                m.paste("pic_item");
            }
            m.paste("linebreak_item");
        }
    }
    // picturesLeftOut is added to and never reset here, so it sums over every document this
    // exporter writes.
    m.save(kind == Kind::Topic ? topicPath : kind == Kind::Answer ? answerPath : reappearPath);
    picturesLeftOut += m.picturesLeftOut();
}
