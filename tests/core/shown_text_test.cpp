// The one cut of a text for showing: at most max characters as a reader
// counts them (a letter with its marks, a surrogate pair, an emoji sequence),
// "…" in place of the rest, and a cost bounded by max on any bytes; and what
// a list reads of a stored value, enough to show it as the whole would be.

#include <gtest/gtest.h>

#include <QString>

#include <sqlite3.h>

#include <string>

#include "core/ShownText.h"

namespace {

const QString kMark = QStringLiteral("…");

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// U+1D11E MUSICAL SYMBOL G CLEF: a surrogate pair in UTF-16, four bytes in UTF-8.
const QString kClef = QString::fromUcs4(U"\U0001D11E");
// "e" and U+0301 COMBINING ACUTE ACCENT: one character of two code points.
const QString kAcute = QString::fromUcs4(U"e\u0301");
// Man, woman, girl, boy joined by U+200D ZERO WIDTH JOINER: one character
// of seven code points, eleven UTF-16 units.
const QString kFamily = QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
// The flags of China and Japan: two characters of two regional indicators each.
const QString kFlags = QString::fromUcs4(U"\U0001F1E8\U0001F1F3\U0001F1EF\U0001F1F5");

TEST(ShownCut, KeepsAtMostMaxCharactersWholeAndMarksTheCut)
{
    struct Case {
        const char* name;
        QString text;
        int max;
        QString shown;
    };
    const Case cases[] = {
        {"empty", QString(), 5, QString()},
        {"ASCII, shorter", QStringLiteral("abc"), 5, QStringLiteral("abc")},
        {"ASCII, exactly max", QStringLiteral("abcde"), 5, QStringLiteral("abcde")},
        {"ASCII, one more", QStringLiteral("abcdef"), 5, QStringLiteral("abcde") + kMark},
        {"CJK, exactly max", QStringLiteral("勾股定"), 3, QStringLiteral("勾股定")},
        {"CJK, longer", QStringLiteral("勾股定理"), 3, QStringLiteral("勾股定") + kMark},
        {"CJK, far longer", QStringLiteral("考点考点考点"), 2, QStringLiteral("考点") + kMark},
        {"max 0", QStringLiteral("abc"), 0, kMark},
        {"max below 0", QStringLiteral("abc"), -3, kMark},
        {"surrogate pair cut whole", QStringLiteral("ab") + kClef + QStringLiteral("c"), 2,
         QStringLiteral("ab") + kMark},
        {"surrogate pair kept whole", QStringLiteral("ab") + kClef + QStringLiteral("c"), 3,
         QStringLiteral("ab") + kClef + kMark},
        {"surrogate pair last", QStringLiteral("ab") + kClef, 3, QStringLiteral("ab") + kClef},
        {"surrogate pairs", QStringLiteral("ab") + kClef + kClef, 3, QStringLiteral("ab") + kClef + kMark},
        {"combining mark at the cut", QStringLiteral("caf") + kAcute + QStringLiteral("s"), 4,
         QStringLiteral("caf") + kAcute + kMark},
        {"combining mark last", QStringLiteral("caf") + kAcute, 4, QStringLiteral("caf") + kAcute},
        {"combining marks", kAcute.repeated(3), 2, kAcute.repeated(2) + kMark},
        {"emoji ZWJ sequence kept", QStringLiteral("a") + kFamily + QStringLiteral("b"), 2,
         QStringLiteral("a") + kFamily + kMark},
        {"emoji ZWJ sequence cut", QStringLiteral("a") + kFamily + kFamily, 1, QStringLiteral("a") + kMark},
        {"emoji ZWJ sequence last", kFamily, 1, kFamily},
        {"flags", kFlags, 1, kFlags.left(4) + kMark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown::cut(c.text, c.max), c.shown);
        // Counted as the cut counts: max characters and the mark at most.
        EXPECT_LE(shown::length(c.shown), std::max(c.max, 0) + 1);
        // The same text in UTF-8 shows the same, whole or cut.
        const std::string utf8 = c.text.toStdString();
        EXPECT_EQ(shown::text(utf8, c.max), c.shown);
        EXPECT_EQ(shown::utf8(utf8, c.max), c.shown.toStdString());
        QString head = c.shown;
        if (head.endsWith(kMark) && head != c.text)
            head.chop(1);
        EXPECT_EQ(shown::head(utf8, c.max), head);
    }
}

TEST(ShownCut, LengthCountsCharactersAsTheCutDoes)
{
    EXPECT_EQ(shown::length(QString()), 0);
    EXPECT_EQ(shown::length(QStringLiteral("勾股定理")), 4);
    EXPECT_EQ(shown::length(kClef), 1);
    EXPECT_EQ(shown::length(kAcute), 1);
    EXPECT_EQ(shown::length(kFamily), 1);
    EXPECT_EQ(shown::length(kFlags), 2);
    EXPECT_EQ(shown::length(QStringLiteral("a") + kClef + kAcute), 3);
}

// What is read of a text is bounded by max: megabytes, bytes that are not
// UTF-8 and characters of many code points all come out as a few hundred
// characters at most, marked as cut.
TEST(ShownCut, IsBoundedOnAnyText)
{
    const std::string continuation(100000, '\x80');
    std::string huge(4u << 20, 'a');
    huge.replace(huge.size() - 3, 3, "END");
    struct Case {
        const char* name;
        std::string utf8;
        QString shown;
    };
    const QString replaced(shown::kChars, QChar::ReplacementCharacter);
    const Case cases[] = {
        {"4 MiB of ASCII", huge, QString(shown::kChars, QLatin1Char('a')) + kMark},
        {"4 MiB of CJK", repeated(std::string("考"), 1400000), QString(shown::kChars, QChar(0x8003)) + kMark},
        {"100,000 continuation bytes", continuation, replaced + kMark},
        // SQLite counts a lead byte and every continuation byte after it as
        // one character; each byte of it that is no sequence is one here.
        {"a lead byte and 100,000 continuation bytes", "\xE4" + continuation,
         QChar(0x4000) + replaced.left(shown::kChars - 1) + kMark},
        {"bytes 0xFF", std::string(100000, '\xFF'), replaced + kMark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown::text(c.utf8), c.shown);
        EXPECT_EQ(shown::text(c.utf8, 4), c.shown.left(4) + kMark);
        EXPECT_EQ(shown::head(c.utf8, shown::kChars), c.shown.left(shown::kChars));
        EXPECT_EQ(shown::cut(QString::fromUtf8(c.utf8.data(), static_cast<int>(c.utf8.size()))), c.shown);
    }
}

// Characters longer than the cut looks at: fewer of them show, each whole,
// and a single one longer than all it looks at shows as "…" alone.
TEST(ShownCut, CharactersOfManyCodePointsShowWholeOrNotAtAll)
{
    const QString marks(20, QChar(0x0301));
    const QString heavy = QStringLiteral("e") + marks;  // 21 code points
    const int fit = static_cast<int>(shown::lookCodePoints(shown::kChars)) / 21;
    ASSERT_LT(fit, shown::kChars);
    const QString text = heavy.repeated(shown::kChars + 10);
    EXPECT_EQ(shown::cut(text, shown::kChars), heavy.repeated(fit) + kMark);
    EXPECT_EQ(shown::text(text.toStdString()), heavy.repeated(fit) + kMark);

    const QString endless = QStringLiteral("e") + QString(100000, QChar(0x0301)) + QStringLiteral("f");
    EXPECT_EQ(shown::cut(endless, shown::kChars), kMark);
    EXPECT_EQ(shown::text(endless.toStdString()), kMark);
    EXPECT_EQ(shown::head(endless.toStdString(), shown::kChars), QString());
}

// A list reads sqlHead of a stored value, never the whole: for any value,
// TEXT or BLOB, valid UTF-8 or not, what it reads is bounded, shows as the
// whole value shows, and sqlBytes tells when it was not all.
TEST(ShownCut, AListReadsEnoughOfAStoredValueToShowItAsTheWhole)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const std::string continuation(100000, '\x80');
    struct Case {
        const char* name;
        std::string value;
        bool blob;
    };
    const Case cases[] = {
        {"short", "勾股定理", false},
        {"short BLOB", "勾股定理", true},
        {"CJK, 1,400,000 characters", repeated(std::string("考"), 1400000), false},
        {"surrogate pairs", repeated(kClef.toStdString(), 5000), false},
        {"combining marks", repeated(kAcute.toStdString(), 5000), false},
        {"emoji ZWJ sequences", repeated(kFamily.toStdString(), 5000), false},
        {"100,000 continuation bytes", continuation, false},
        {"a lead byte and 100,000 continuation bytes", "\xE4" + continuation, false},
        {"the same as a BLOB", "\xE4" + continuation, true},
        {"a BLOB of CJK", repeated(std::string("考"), 100000), true},
    };
    const std::string sql = "SELECT " + shown::sqlHead("?1") + ", " + shown::sqlBytes("?1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        const int size = static_cast<int>(c.value.size());
        if (c.blob)
            sqlite3_bind_blob(stmt, 1, c.value.data(), size, SQLITE_TRANSIENT);
        else
            sqlite3_bind_text(stmt, 1, c.value.data(), size, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        const std::string head(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                               static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
        const int bytes = sqlite3_column_int(stmt, 1);
        sqlite3_finalize(stmt);

        EXPECT_LE(head.size(), shown::kHeadBytes);
        EXPECT_EQ(c.value.compare(0, head.size(), head), 0);
        EXPECT_EQ(bytes, size);
        EXPECT_EQ(shown::text(head), shown::text(c.value));
        EXPECT_EQ(shown::head(head, shown::kChars), shown::head(c.value, shown::kChars));
        EXPECT_EQ(shown::text(head).endsWith(kMark), shown::text(head) != QString::fromUtf8(c.value.c_str(), size));
    }
    sqlite3_close(db);
}

}  // namespace
