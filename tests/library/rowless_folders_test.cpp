// Which question folders 清理缓存 keeps: a folder stays while any row path
// may still mean it, whatever surrounds its name in the path, however its
// hyphens are written and with one character damaged; it goes once two are.

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "library/FolderNaming.h"

namespace {

const QString kFolder = QStringLiteral("a1b2c3d4-5e6f-4a7b-8c9d-0e1f2a3b4c5d");

// The folder's name with each hyphen written as `dash`.
QString withDashes(const QString& dash)
{
    QString name = kFolder;
    return name.replace(QLatin1Char('-'), dash);
}

bool kept(const QString& row)
{
    return rowless::namedFolders({row.toStdString()}, {kFolder}).front();
}

TEST(RowlessFolders, KeptWhileARowPathMayNameTheFolder)
{
    struct Case {
        const char* why;
        QString row;
        bool kept;
    };
    const Case cases[] = {
        {"the name", kFolder, true},
        {"upper case, full-width", QStringLiteral("Ａ1B2C3D4-5E6F-4A7B-8C9D-0E1F2A3B4C5D"), true},
        {"more around, one changed", QStringLiteral("item/10000/a1b2c3d4-5e6f-4a7b-8c9d-0e1f2a3b4c5x/original.jpg"),
         true},
        {"more around, one added", QStringLiteral("{a1b2c3d4-5e6f-4a7b-8c9d-0e1f2a3b4cc5d}"), true},
        {"more around, one missing", QStringLiteral("10000\\a1b2c3d4-5e6f-4a7b-8c9d-0e1f2a3b4c5/1.png"), true},
        {"more around, one moved", QStringLiteral("item/10000/a1b2c3d4-5e6f-4a7b-8c9d-0e1f2a3b45dc"), true},
        {"first one missing, at the start", QStringLiteral("1b2c3d4-5e6f-4a7b-8c9d-0e1f2a3b4c5d/original.jpg"), true},
        {"last one changed, at the end", QStringLiteral("item/a1b2c3d4-5e6f-4a7b-8c9d-0e1f2a3b4c5e"), true},
        {"hyphens dropped", QStringLiteral("item/10000/a1b2c3d45e6f4a7b8c9d0e1f2a3b4c5d"), true},
        {"hyphens dropped, one changed", QStringLiteral("item/10000/a1b2c3d45e6f4a7b8c9d0e1f2a3b4c5x.jpg"), true},
        {"underscores", QStringLiteral("item/") + withDashes(QStringLiteral("_")), true},
        {"blanks", QStringLiteral("item/") + withDashes(QStringLiteral(" ")), true},
        {"dots", withDashes(QStringLiteral(".")) + QStringLiteral("/x"), true},
        {"a zero-width space inside", QStringLiteral("item/a1b2\u200Bc3d4-5e6f-4a7b-8c9d-0e1f2a3b4c5d"), true},
        {"no row names it", QStringLiteral("item/10000/f0e1d2c3-0000-4000-8000-000000000000"), false},
        {"more around, two changed", QStringLiteral("item/10000/a1b2c3d4-5e6f-4a7b-8c9d-0e1f2a3b4cxy/original.jpg"),
         false},
        {"hyphens dropped, two changed", QStringLiteral("a1b2c3d45e6f4a7b8c9d0e1f2a3b4cxy"), false},
        {"two missing", QStringLiteral("item/a1b2c3d4-5e6f-4a7b-8c9d-0e1f2a3b4c"), false},
        {"one changed and one moved", QStringLiteral("a1b2c3d4-5e6f-4a7b-8c9d-0e1f2a3bx45c"), false},
        {"one changed at each end", QStringLiteral("x1b2c3d4-5e6f-4a7b-8c9d-0e1f2a3b4c5x"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kept(c.row), c.kept) << c.why << ": " << c.row.toStdString();
}

// Hyphens as other programs and keyboards write them: each kind in place of
// every hyphen still names the folder, also with one character changed, and
// with two changed it does not.
TEST(RowlessFolders, EveryKindOfHyphenCountsAsNone)
{
    const char16_t dashes[] = {u'\u2010', u'\u2011', u'\u2012', u'\u2013', u'\u2014', u'\u2015', u'\u2212',
                               u'\uFE58', u'\uFE63', u'\uFF0D', u'\u00AD', u'\u2043', u'\u2E3A'};
    for (char16_t dash : dashes) {
        const QString written = withDashes(QString(QChar(dash)));
        SCOPED_TRACE(QStringLiteral("U+%1").arg(static_cast<int>(dash), 4, 16, QLatin1Char('0')).toStdString());
        EXPECT_TRUE(kept(QStringLiteral("item/10000/") + written));
        EXPECT_TRUE(kept(written.left(written.size() - 1) + QStringLiteral("x/original.jpg")));
        EXPECT_FALSE(kept(written.left(written.size() - 2) + QStringLiteral("xy/original.jpg")));
    }
}

// Each folder is judged against every row on its own: among many folders and
// rows, exactly those with a row that names them stay.
TEST(RowlessFolders, ManyFoldersAgainstManyRows)
{
    QStringList folders;
    std::set<std::string> rows;
    std::vector<bool> expected;
    for (int i = 0; i < 600; ++i) {
        const QString folder =
            QStringLiteral("%1-0000-4000-8000-%2").arg(0xb0000000u + i, 8, 16).arg(i * 7919, 12, 16, QLatin1Char('0'));
        folders.append(folder);
        expected.push_back(i % 3 != 0);
        if (i % 3 == 1)
            rows.insert(QStringLiteral("item/10000/%1/original.jpg").arg(folder.toUpper()).toStdString());
        else if (i % 3 == 2)
            rows.insert(QString(folder).remove(QLatin1Char('-')).toStdString());
    }
    EXPECT_EQ(rowless::namedFolders(rows, folders), expected);
}

// The rule by its words, tried every way: some run of the row and the name
// are equal once at most one character is taken out of each.
bool namesByEveryRun(const std::u32string& row, const std::u32string& name)
{
    const auto without = [](const std::u32string& text, std::size_t at) {
        return at == text.size() ? text : text.substr(0, at) + text.substr(at + 1);
    };
    for (std::size_t begin = 0; begin <= row.size(); ++begin) {
        for (std::size_t length = 0; begin + length <= row.size(); ++length) {
            const std::u32string run = row.substr(begin, length);
            for (std::size_t i = 0; i <= run.size(); ++i) {
                for (std::size_t j = 0; j <= name.size(); ++j) {
                    if (without(run, i) == without(name, j))
                        return true;
                }
            }
        }
    }
    return false;
}

// Short names and rows of few letters, where almost naming is frequent and
// the damaged character falls anywhere, the ends included: the quick search
// finds a name exactly when trying every run does.
TEST(RowlessFolders, FindsANameExactlyWhenSomeRunNamesIt)
{
    std::mt19937 random(20261211);
    const auto text = [&](int length) {
        QString t;
        for (int i = 0; i < length; ++i)
            t.append(QLatin1Char("ab-c"[random() % 4]));
        return t;
    };
    int named = 0;
    const int trials = 3000;
    for (int trial = 0; trial < trials; ++trial) {
        const QString folder = text(1 + static_cast<int>(random() % 9));
        const QString row = text(static_cast<int>(random() % 16));
        const bool expected = namesByEveryRun(rowless::lenientForm(row), rowless::lenientForm(folder));
        EXPECT_EQ(rowless::namedFolders({row.toStdString()}, {folder}).front(), expected)
            << "folder " << folder.toStdString() << " row " << row.toStdString();
        named += expected ? 1 : 0;
    }
    EXPECT_GT(named, trials / 10);  // both answers are tried often
    EXPECT_LT(named, trials * 9 / 10);
}

}  // namespace
