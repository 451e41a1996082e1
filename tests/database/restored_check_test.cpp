#include <gtest/gtest.h>

#include "DbTestUtil.h"
#include "core/DatabaseCheck.h"

using namespace dbtest;

namespace {

// A notebook's database with enough rows that its integrity check runs a
// while (an index over 200000 rows).
std::string largeNotebook(const std::string& name)
{
    const std::string path = freshPath(name);
    {
        sqlite db(path);
    }
    RawDb raw(path);
    EXPECT_EQ(raw.exec("CREATE TABLE filler(x INTEGER); "
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
                       "INSERT INTO filler SELECT i * 7919 % 200003 FROM n; "
                       "CREATE INDEX filler_x ON filler(x);"),
              SQLITE_OK);
    return path;
}

}  // namespace

// A restored database is checked under a bound: a check that runs past it
// refuses the file with a reason that says so, and an honest file of the
// same size passes under the usual bound.
TEST(RestoredCheck, ACheckPastItsBoundRefusesTheFile)
{
    const std::string path = largeNotebook("bounded.db");
    std::string err;
    EXPECT_EQ(dbcheck::checkRestored(path, err), 0) << err;

    err.clear();
    EXPECT_NE(dbcheck::checkRestored(path, err, 0), 0);
    EXPECT_NE(err.find("检查超时"), std::string::npos) << err;

    // The bound ends with the check: the next one on the file runs whole.
    err.clear();
    EXPECT_EQ(dbcheck::checkRestored(path, err), 0) << err;
}
