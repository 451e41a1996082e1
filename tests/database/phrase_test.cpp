#include <gtest/gtest.h>

#include <algorithm>

#include <QFile>

#include <algorithm>
#include <memory>

#include "DbTestUtil.h"
#include "core/PhraseBook.h"

using namespace dbtest;

namespace {

class Phrases : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = freshPath("phrase.db");
        book_ = std::make_unique<PhraseBook_db>(path_);
        raw_ = std::make_unique<RawDb>(path_);
        book_->setContext(kUser, kGrade12, kTermFirst, kMath);
    }
    std::vector<std::string> list(int type)
    {
        std::vector<std::string> out;
        book_->getList(type, out);
        return out;
    }

    std::string path_;
    std::unique_ptr<PhraseBook_db> book_;
    std::unique_ptr<RawDb> raw_;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(Phrases, TableAsCreated)
{
    std::vector<std::string> columns;
    for (const auto& row : raw_->rows("PRAGMA table_info(phrase)"))
        columns.push_back(row[1] + " " + row[2] + " " + row[3] + " " + row[4] + " " + row[5]);
    EXPECT_EQ(columns, (Strings{"id INTEGER 0 <null> 1", "user_id INT 1 <null> 0", "grade INT 1 <null> 0",
                                "term INT 1 <null> 0", "subject INT 1 <null> 0", "type INT 1 <null> 0",
                                "name TEXT 1 <null> 0", "times INT 1 0 0", "create_date DATETIME 0 <null> 0"}));
    // Opening again leaves the table and its rows.
    book_->add(PhraseBook_db::Source, "课本");
    PhraseBook_db again(path_);
    again.setContext(kUser, 0, 0, 0);
    std::vector<std::string> out;
    again.getList(PhraseBook_db::Source, out);
    EXPECT_EQ(out, (Strings{"课本"}));
}

TEST_F(Phrases, TestPointsBelongToTheSubject)
{
    for (int i = 0; i < 3; ++i)
        book_->add(PhraseBook_db::Point, "函数");
    book_->setContext(0, 0, 0, kPhysics);
    EXPECT_EQ(book_->subject(), kPhysics);
    EXPECT_EQ(book_->grade(), kGrade12) << "a 0 leaves the value";
    book_->add(PhraseBook_db::Point, "函数");

    EXPECT_EQ(raw_->rows("SELECT subject, times, create_date = DATE() FROM phrase ORDER BY subject"),
              (std::vector<Strings>{{"15", "3", "1"}, {"16", "1", "1"}}));
    EXPECT_EQ(list(PhraseBook_db::Point), (Strings{"函数"}));
    book_->removeAll(PhraseBook_db::Point);
    EXPECT_TRUE(list(PhraseBook_db::Point).empty());
    book_->setContext(0, 0, 0, kMath);
    EXPECT_EQ(list(PhraseBook_db::Point), (Strings{"函数"}));
}

// A phrase longer than a restore takes (a test point of an older notebook
// saved again) is not stored; one at the bound is.
TEST_F(Phrases, APhraseBeyondWhatARestoreTakesIsNotStored)
{
    book_->add(PhraseBook_db::Remark, std::string(PhraseBook_db::kMaxNameBytes + 1, 'x'));
    EXPECT_TRUE(list(PhraseBook_db::Remark).empty());
    book_->add(PhraseBook_db::Remark, std::string(PhraseBook_db::kMaxNameBytes, 'x'));
    EXPECT_EQ(list(PhraseBook_db::Remark).size(), 1u);
}

TEST_F(Phrases, SourcesAndRemarksBelongToTheUser)
{
    book_->setContext(0, 5, 0, 0);
    book_->add(PhraseBook_db::Source, "期末考试");
    book_->add(PhraseBook_db::Remark, "重点");
    EXPECT_EQ(raw_->rows("SELECT grade, term, subject, type FROM phrase ORDER BY type"),
              (std::vector<Strings>{{"0", "0", "0", "1"}, {"0", "0", "0", "2"}}));
    book_->setContext(0, kGrade11, kTermSecond, kChemistry);
    EXPECT_EQ(list(PhraseBook_db::Source), (Strings{"期末考试"}));
    EXPECT_EQ(list(PhraseBook_db::Remark), (Strings{"重点"}));
    book_->setContext(10001, 0, 0, 0);
    EXPECT_TRUE(list(PhraseBook_db::Source).empty());
}

TEST_F(Phrases, MostAddedFirstAndSearch)
{
    for (auto [name, n] : {std::pair{"twice", 2}, std::pair{"four times", 4}, std::pair{"once", 1}})
        for (int i = 0; i < n; ++i)
            book_->add(PhraseBook_db::Remark, name);
    book_->add(PhraseBook_db::Remark, "");
    EXPECT_EQ(raw_->scalarInt("SELECT COUNT(*) FROM phrase"), 3) << "an empty name changes nothing";

    std::vector<std::string> out = {"kept"};
    book_->getList(PhraseBook_db::Remark, out);
    EXPECT_EQ(out, (Strings{"kept", "four times", "twice", "once"}));

    struct Case {
        const char* text;
        Strings found;
    };
    const Case cases[] = {
        {"", {"four times", "twice", "once"}},
        {"TW", {"twice"}},
        {"e", {"four times", "twice", "once"}},
        {"_n", {}},  // '_' and '%' are characters like any other
        {"f%s", {}},
        {"none", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> found;
        book_->search(PhraseBook_db::Remark, c.text, found);
        EXPECT_EQ(found, c.found);
    }

    book_->add(PhraseBook_db::Remark, "a%b");
    book_->add(PhraseBook_db::Remark, "a_b");
    book_->add(PhraseBook_db::Remark, "满分100%");
    for (const Case& c : {Case{"%", {"a%b", "满分100%"}}, Case{"_", {"a_b"}}, Case{"a%b", {"a%b"}}, Case{"\\", {}}}) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> found;
        book_->search(PhraseBook_db::Remark, c.text, found);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found);
    }
    for (const char* name : {"a%b", "a_b", "满分100%"})
        book_->remove(PhraseBook_db::Remark, name);

    book_->remove(PhraseBook_db::Remark, "twice");
    EXPECT_EQ(list(PhraseBook_db::Remark), (Strings{"four times", "once"}));
}

TEST(PhraseStore, UnopenableFileIsSilent)
{
    const std::string folder = freshPath("phrase-plainfile");
    {
        QFile f(QString::fromStdString(folder));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    PhraseBook_db book(folder + "/phrase.db");
    book.setContext(kUser, 1, 2, 3);
    book.add(PhraseBook_db::Point, "x");
    book.remove(PhraseBook_db::Point, "x");
    book.removeAll(PhraseBook_db::Point);
    std::vector<std::string> out = {"kept"};
    book.getList(PhraseBook_db::Point, out);
    book.search(PhraseBook_db::Point, "x", out);
    EXPECT_EQ(out, (Strings{"kept"}));
    std::string err;
    EXPECT_TRUE(book.createTable(err));
}

TEST(PhraseStore, SingletonUsesTheDatabaseFolder)
{
    testenv::prepareDataFolder();
    PhraseBook_db* book = Singleton<PhraseBook_db>::instance();
    book->setContext(kUser, 0, 0, 0);
    book->add(PhraseBook_db::Source, "练习册");
    RawDb raw("database/phrase.db");
    EXPECT_EQ(raw.scalarText("SELECT name FROM phrase"), "练习册");
}

// A file that holds anything but the store's own table is not used: no
// lookup runs what such a file holds on the window's thread, and the file
// stays as it is. The store's own file, as every version made it, is used.
TEST(PhraseStore, AFileWithAnythingButItsOwnTableIsLeftAlone)
{
    const std::string endless =
        "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n AS id, 1 AS user_id, 1 AS grade,"
        " 1 AS term, 1 AS subject, 0 AS type, 'x' AS name, n AS times, NULL AS create_date FROM r";
    struct Case {
        const char* name;
        std::string sql;  // run on a new store's file
        bool used;
    };
    const Case cases[] = {
        {"the store's own table", "", true},
        {"phrase a view over an endless query", "DROP TABLE phrase; CREATE VIEW phrase AS " + endless, false},
        {"phrase another table", "DROP TABLE phrase; CREATE TABLE phrase(id INTEGER PRIMARY KEY, name TEXT)", false},
        {"a trigger on phrase",
         "CREATE TRIGGER more AFTER INSERT ON phrase BEGIN INSERT INTO phrase(user_id, grade, term, subject, type,"
         " name) VALUES(1, 1, 1, 1, 0, 'y'); END",
         false},
        {"an index on an expression", "CREATE INDEX wide ON phrase (hex(zeroblob(1000)))", false},
        {"a view beside it", "CREATE VIEW other AS " + endless, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = freshPath("judged" + std::to_string(n++) + ".db");
        {
            PhraseBook_db made(path);
            made.setContext(1, 1, 1, 1);
            made.add(PhraseBook_db::Point, "x");
        }
        RawDb(path).exec(c.sql);
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        PhraseBook_db book(path);
        book.setContext(1, 1, 1, 1);
        EXPECT_EQ(book.isOpen(), c.used);
        std::vector<std::string> out;
        book.search(PhraseBook_db::Point, "x", out);
        book.add(PhraseBook_db::Point, "z");
        book.getList(PhraseBook_db::Point, out);
        if (c.used) {
            ASSERT_EQ(out.size(), 3u);
            EXPECT_EQ(out[0], "x");
            EXPECT_EQ(std::count(out.begin(), out.end(), "z"), 1);
            continue;
        }
        EXPECT_TRUE(out.empty());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before) << "the file changed";
    }
}

// A phrase longer than the store reads is not read: the lookup ends (the
// sort of the list meets it first, so the list comes back empty).
TEST(PhraseStore, AValueBeyondTheLengthBoundIsNotRead)
{
    const std::string path = freshPath("long.db");
    {
        PhraseBook_db made(path);
        made.setContext(1, 1, 1, 1);
        made.add(PhraseBook_db::Point, "short");
    }
    RawDb raw(path);
    ASSERT_EQ(raw.exec("INSERT INTO phrase(user_id, grade, term, subject, type, name, times) VALUES(1, 1, 1, 1, 0,"
                       " zeroblob(" +
                       std::to_string(PhraseBook_db::kMaxText + 1) + "), 0)"),
              SQLITE_OK);
    PhraseBook_db book(path);
    book.setContext(1, 1, 1, 1);
    ASSERT_TRUE(book.isOpen());
    std::vector<std::string> out;
    book.getList(PhraseBook_db::Point, out);
    for (const std::string& phrase : out)
        EXPECT_LE(phrase.size(), static_cast<size_t>(PhraseBook_db::kMaxText));
    EXPECT_TRUE(out.empty());
}

// Every operation ends at its bound on a store too large to go through in
// it, and then changes nothing: the bound is set to zero, which stops a
// statement at SQLite's first progress check whatever the machine's speed.
TEST(PhraseStore, EveryOperationIsBoundedOnALargeStore)
{
    const std::string path = freshPath("large.db");
    {
        PhraseBook_db made(path);
    }
    RawDb raw(path);
    ASSERT_EQ(raw.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
                       "INSERT INTO phrase(user_id, grade, term, subject, type, name, times) "
                       "SELECT 1, 0, 0, 0, 1, 'phrase' || i, i FROM n"),
              SQLITE_OK);
    const auto count = [&raw] { return raw.scalarInt("SELECT count(*) FROM phrase"); };
    const auto times = [&raw](const std::string& name) {
        return raw.scalarInt("SELECT coalesce(sum(times), -1) FROM phrase WHERE name = '" + name + "'");
    };

    PhraseBook_db book(path);
    ASSERT_TRUE(book.isOpen());
    book.setContext(1, 0, 0, 0);
    book.setBound(std::chrono::milliseconds(0));
    book.add(PhraseBook_db::Source, "new");
    book.add(PhraseBook_db::Source, "phrase7");
    book.remove(PhraseBook_db::Source, "phrase9");
    book.removeAll(PhraseBook_db::Source);
    // A list that ends at its bound gives nothing, and leaves what the
    // caller holds.
    std::vector<std::string> out{"held"};
    book.getList(PhraseBook_db::Source, out);
    book.search(PhraseBook_db::Source, "phrase1", out);
    EXPECT_EQ(out, (std::vector<std::string>{"held"}));
    EXPECT_EQ(count(), 50000);
    EXPECT_EQ(times("new"), -1);
    EXPECT_EQ(times("phrase7"), 7);
    EXPECT_EQ(times("phrase9"), 9);

    // Within the bound each does its work.
    book.setBound(std::chrono::milliseconds(PhraseBook_db::kLookupMs * 100));
    book.add(PhraseBook_db::Source, "phrase7");
    EXPECT_EQ(times("phrase7"), 8);
    book.remove(PhraseBook_db::Source, "phrase9");
    EXPECT_EQ(times("phrase9"), -1);
    out.clear();
    book.search(PhraseBook_db::Source, "phrase5000", out);
    EXPECT_EQ(out, (std::vector<std::string>{"phrase50000", "phrase5000"}));
    book.removeAll(PhraseBook_db::Source);
    EXPECT_EQ(count(), 0);
}

// An add is two statements (store the phrase, count it); one stopped at its
// bound keeps neither, never a phrase stored but not counted. Where the bound
// stops it depends on the store's size (SQLite checks the bound every 1000
// steps), so the store grows one row at a time past the size where the first
// statement still ends within those steps and the second no longer does.
TEST(PhraseStore, AnAddStoppedAtItsBoundStoresNothing)
{
    const std::string path = freshPath("stopped.db");
    PhraseBook_db book(path);
    ASSERT_TRUE(book.isOpen());
    RawDb raw(path);
    book.setContext(1, 0, 0, 0);
    book.setBound(std::chrono::milliseconds(0));
    int stored = 0;
    for (int size = 0; size < 600; ++size) {
        SCOPED_TRACE(size);
        const std::string name = "new" + std::to_string(size);
        book.add(PhraseBook_db::Source, name);
        const auto rows = raw.rows("SELECT times FROM phrase WHERE name = '" + name + "'");
        ASSERT_LE(rows.size(), 1u);
        if (!rows.empty()) {
            EXPECT_EQ(rows[0][0], "1");
            ++stored;
        }
        // One more row of another user, which both statements pass over.
        ASSERT_EQ(raw.exec("DELETE FROM phrase WHERE name = '" + name + "'"), SQLITE_OK);
        ASSERT_EQ(raw.exec("INSERT INTO phrase(user_id, grade, term, subject, type, name, times) "
                           "VALUES(2, 0, 0, 0, 1, 'other" +
                           std::to_string(size) + "', 1)"),
                  SQLITE_OK);
    }
    // The bound stopped the adds on the larger stores only.
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, 600);
}
