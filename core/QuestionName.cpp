/*
 * Builds the one-line names that boxes show for questions. of fills a Question with AppContext's
 * base-data names for the row's ids, name joins the shown parts with the 编号 and, when present, the
 * 考点, and Listing keeps at most kListed of those names while counting every question added.
 */
#include "core/QuestionName.h"

#include "core/AppContext.h"
#include "core/Records.h"

namespace questionname {

namespace {

// A stored text as a name shows it: its beginning, on one line.
QString shownPart(const std::string& stored)
{
    QString part = shown::text(stored, kChars);
    for (QChar& c : part) {
        // Control characters become spaces before the trim, so a text of nothing but control
        // characters and spaces ends up empty and is left out.
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return part.trimmed();
}

}  // namespace

QString name(const Question& question)
{
    QStringList parts;
    for (const std::string* stored : {&question.grade, &question.term, &question.subject}) {
        // Each of the three is dropped when empty, but the 编号 is always added, so a name is never
        // empty.
        const QString part = shownPart(*stored);
        if (!part.isEmpty())
            parts << part;
    }
    parts << QStringLiteral("编号 %1").arg(question.number);
    QString text = parts.join(QLatin1Char(' '));
    const QString point = shownPart(question.point);
    if (!point.isEmpty())
        text += QStringLiteral("（考点：%1）").arg(point);
    return text;
}

Question of(const _detail_t& row, bool withPoint)
{
    const AppContext* context = AppContext::instance();
    Question question;
    question.grade = context->typeName(row.grade);
    question.term = context->typeName(row.term);
    question.subject = context->typeName(row.subject);
    question.number = row.number;
    if (withPoint)
        question.point = row.point;
    return question;
}

void Listing::add(const Question& question)
{
    // With 12 questions added, 10 names are kept and count_ is 12, so text gives the ten names
    // followed by "等 12 道题目".
    if (count_ < kListed)
        names_ << name(question);
    ++count_;
}

QString Listing::text() const
{
    const QString listed = names_.join(QStringLiteral("、"));
    return count_ > kListed ? QStringLiteral("%1 等 %2 道题目").arg(listed, QString::number(count_)) : listed;
}

}  // namespace questionname
