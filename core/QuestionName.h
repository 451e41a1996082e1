#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>

#include "core/ShownText.h"

struct _detail_t;

// How a box names a question: as the pupil finds it. A 编号 is counted per
// grade, term and subject, so "编号 2" alone is a question of every subject;
// the list is opened on a grade, a term and a subject, and there the 编号
// is one question's. So a question is named by the three and its 编号,
// "高三 上学期 物理 编号 2", and, where two questions are to be told apart
// at a glance, its 考点 too: "高三 上学期 物理 编号 2（考点：受力分析）".
//
// The names are stored texts (base-data names, a 考点: any bytes, of any
// length in an old or a restored notebook). Each is shown cut to kChars
// characters (shown::text), with control characters as spaces, so that a
// name stays one line of a box whatever the row holds; a name that is empty
// (an entry that is not known) is left out.
namespace questionname {

// The characters of each stored text a name shows.
constexpr int kChars = 20;
// The bytes of a stored text that a reader needs for its name: what
// shown::text looks at, and one more to tell that the text goes on. A
// reader of a database takes no more (substr of the value as a BLOB).
constexpr std::size_t kReadBytes = shown::lookBytes(kChars) + 1;

struct Question {
    std::string grade;  // the names of its base-data entries
    std::string term;
    std::string subject;
    long long number = 0;  // its 编号
    std::string point;     // its 考点; empty: not named
};

QString name(const Question& question);

// The question of a row of the current notebook, its names taken from the
// base data the program has loaded (AppContext::typeName); withPoint names
// its 考点 too.
Question of(const _detail_t& row, bool withPoint = false);

// A list of questions in one box: the first kListed names joined by "、",
// then "等 N 道题目" for a longer list, so that a box stays small whatever
// the count.
class Listing {
public:
    static constexpr int kListed = 10;

    void add(const Question& question);
    bool isEmpty() const { return count_ == 0; }
    int count() const { return count_; }
    QString text() const;

private:
    QStringList names_;
    int count_ = 0;
};

}  // namespace questionname
