// The cut of a stored text for the screen: bounded by what is shown, never
// splitting a character, and costing the shown part only.

#include <gtest/gtest.h>

#include <QString>

#include <string>

#include "core/Format.h"
#include "core/ShownText.h"

namespace {

const QString kMark = QStringLiteral("…");
// U+1D11E MUSICAL SYMBOL G CLEF: a surrogate pair in UTF-16, four bytes in UTF-8.
const QString kClef = QString::fromUtf8("\xF0\x9D\x84\x9E");

TEST(CutForShow, KeepsShortTextsAndCutsLongOnesWithAMark)
{
    struct Case {
        QString text;
        int max;
        QString expected;
    };
    const Case cases[] = {
        {QString(), 5, QString()},
        {QStringLiteral("abc"), 5, QStringLiteral("abc")},
        {QStringLiteral("abcde"), 5, QStringLiteral("abcde")},
        {QStringLiteral("abcdef"), 5, QStringLiteral("abcde") + kMark},
        {QStringLiteral("考点考点考点"), 2, QStringLiteral("考点") + kMark},
        {QStringLiteral("abc"), 0, kMark},
        {QStringLiteral("abc"), -3, kMark},
        // A pair of surrogates is one character: it is kept or cut whole.
        {QStringLiteral("ab") + kClef + QStringLiteral("c"), 2, QStringLiteral("ab") + kMark},
        {QStringLiteral("ab") + kClef + QStringLiteral("c"), 3, QStringLiteral("ab") + kClef + kMark},
        {QStringLiteral("ab") + kClef + QStringLiteral("c"), 4, QStringLiteral("ab") + kClef + QStringLiteral("c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + std::to_string(c.max));
        EXPECT_EQ(cutForShow(c.text, c.max), c.expected);
    }
}

TEST(ShownText, DecodesOnlyTheBeginningOfAStoredText)
{
    std::string huge(4u << 20, 'a');
    huge.replace(huge.size() - 3, 3, "END");
    EXPECT_EQ(shown::text(huge, 4), QStringLiteral("aaaa") + kMark);
    EXPECT_EQ(shown::head(huge, 4), QStringLiteral("aaaa"));
    EXPECT_EQ(shown::text("考点", 4), QStringLiteral("考点"));
    EXPECT_EQ(shown::utf8("考点考点考点", 3), std::string("考点考") + "\xE2\x80\xA6");

    // Four-byte characters only: the bytes read still hold every character shown.
    std::string clefs;
    for (int i = 0; i < 10; ++i)
        clefs += kClef.toStdString();
    QString expected;
    for (int i = 0; i < 4; ++i)
        expected += kClef;
    EXPECT_EQ(shown::text(clefs, 4), expected + kMark);  // a pair is one character
    EXPECT_EQ(shown::text(clefs, 5), expected + kClef + kMark);
    EXPECT_EQ(shown::head(clefs, 4), expected);
}

}  // namespace
