// Queries of a database of unknown origin end at their bound, however
// endless the schema makes them.

#include <gtest/gtest.h>

#include <vector>

#include "BackupFixture.h"
#include "tools/backup/BoundedQuery.h"
#include "tools/backup/QuestionCount.h"

namespace {

using namespace backuptest;

const char* const kEndless =
    "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT COUNT(*) FROM r";

TEST_F(BackupProgram, AnEndlessQueryStopsAtItsBoundAndTheNextOneRuns)
{
    makeDatabase(root + "/plain.db", 4, "q");
    boundedsql::Connection db(root + "/plain.db", 100);
    ASSERT_TRUE(db.isOpen());
    std::vector<QStringList> rows;
    EXPECT_FALSE(db.rows(kEndless, {}, rows));
    EXPECT_TRUE(db.timedOut());
    // Each statement has a bound of its own.
    ASSERT_TRUE(db.rows("SELECT userID FROM user WHERE id = ?", {10000}, rows));
    EXPECT_FALSE(db.timedOut());
    EXPECT_EQ(rows, (std::vector<QStringList>{{QStringLiteral("lorvane")}}));
}

// The count before a restore over a view that never ends is left out.
TEST_F(BackupProgram, ACountThatRunsPastItsBoundIsLeftOut)
{
    const UnusableDatabase& view = unusableDatabases().front();
    writeFile(root + "/view.db", databaseWith(root + "/scratch.db", view.sql));
    EXPECT_EQ(questioncount::inDatabase(root + "/view.db"), -1);
    // The same file with the table back counts.
    writeFile(root + "/table.db", databaseWith(root + "/scratch.db", ""));
    EXPECT_EQ(questioncount::inDatabase(root + "/table.db"), 1);
}

}  // namespace
