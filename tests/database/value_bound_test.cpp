// The notebook's own connection takes no value and no cache size from the
// file beyond its own bounds.

#include <gtest/gtest.h>

#include <QFile>

#include <memory>

#include "DbTestUtil.h"
#include "core/PlainName.h"

using namespace dbtest;

namespace {

query_data bucket()
{
    query_data q;
    q.user_id = kUser;
    q.grade = kGrade12;
    q.term = kTermFirst;
    q.subject = kMath;
    q.state = -1;
    q.times = -1;
    return q;
}

}  // namespace

// A value longer than any row the notebook holds, put into the file from
// outside, fails to read: the read is refused before the value is held
// (SQLite's heap never grows by anything near its size), and the values
// within the bound read.
TEST(ValueBound, AValueLongerThanTheBoundFailsToReadWithoutBeingAllocated)
{
    const std::string path = freshPath("long-value.db");
    {
        sqlite made(path);
        NewQuestion q;
        q.detail_path = "a";
        q.remark = std::string(1000, 'r');
        ASSERT_NE(addQuestion(made, q), 0);
    }
    constexpr int kLong = valuebound::kMaxRowBytes + 1;
    {
        RawDb raw(path);
        ASSERT_EQ(raw.exec("UPDATE detail SET remark = CAST(zeroblob(" + std::to_string(kLong) + ") AS TEXT)"),
                  SQLITE_OK);
    }

    sqlite db(path);
    std::vector<_detail_t> list;
    std::string err;
    const sqlite3_int64 before = sqlite3_memory_used();
    sqlite3_memory_highwater(1);
    EXPECT_NE(db.queryDetails(bucket(), list, err), 0);
    EXPECT_LT(sqlite3_memory_highwater(0) - before, valuebound::kMaxValueBytes);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(err.empty());

    // One byte within the bound reads.
    {
        RawDb raw(path);
        ASSERT_EQ(raw.exec("UPDATE detail SET remark = CAST(zeroblob(" + std::to_string(valuebound::kMaxValueBytes) +
                           ") AS TEXT)"),
                  SQLITE_OK);
    }
    err.clear();
    EXPECT_EQ(db.queryDetails(bucket(), list, err), 0) << err;
    EXPECT_EQ(list.size(), 1u);
}

// The cache size a file's header suggests is never the connection's: the
// notebook sets its own.
TEST(ValueBound, TheHeadersSuggestedCacheSizeIsNotTaken)
{
    const std::string path = freshPath("cache.db");
    {
        sqlite made(path);
    }
    {
        // Header bytes 48-51: the suggested cache size, big-endian.
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(48));
        const char suggested[4] = {0x77, 0x35, static_cast<char>(0x94), 0x00};  // 2,000,000,000
        ASSERT_EQ(file.write(suggested, 4), 4);
    }
    RawDb raw(path);
    ASSERT_EQ(raw.scalarInt("PRAGMA cache_size"), 2000000000) << "the header is read as written";
    sqlite::setOwnBounds(raw.handle());
    EXPECT_EQ(raw.scalarInt("PRAGMA cache_size"), -sqlite::kCacheKiB);
    EXPECT_EQ(sqlite3_limit(raw.handle(), SQLITE_LIMIT_LENGTH, -1), valuebound::kMaxRowBytes);
    // The notebook opens such a file and works with it.
    sqlite db(path);
    std::vector<_detail_t> list;
    std::string err;
    EXPECT_EQ(db.queryDetails(bucket(), list, err), 0) << err;
}

// A question whose five texts each take the value bound, as earlier versions
// let them in: every change the program makes to it is saved, its texts stay
// byte for byte, and the statistics group it.
TEST(ValueBound, ARowOfFiveTextsAtTheValueBoundCanBeChanged)
{
    const std::string path = freshPath("full-row.db");
    {
        sqlite made(path);
        NewQuestion q;
        q.detail_path = "a";
        ASSERT_NE(addQuestion(made, q), 0);
    }
    const std::vector<std::string> columns = {"point", "source", "remark", "dt_reserved3", "dt_reserved4"};
    auto text = [](const std::string& column) {
        std::string value(valuebound::kMaxValueBytes, 'x');
        value.replace(0, column.size(), column);
        return value;
    };
    {
        RawDb raw(path);
        for (const std::string& column : columns)
            ASSERT_EQ(raw.exec("UPDATE detail SET " + column + " = '" + text(column) + "'"), SQLITE_OK) << column;
    }

    sqlite db(path);
    std::string err;
    _detail_t whole;
    ASSERT_EQ(db.readDetail(1, whole, err), 0) << err;
    ASSERT_EQ(db.updateDetail(1, 0, 2, whole.classification, whole.cause, whole.questiontype, whole.point, 7,
                              whole.source, whole.remark, err),
              0)
        << err;
    EXPECT_EQ(db.setDetailsState({1}, 1, err), 0) << err;
    EXPECT_EQ(db.moveDetail(1, kUser, kGrade12, kTermFirst, kPhysics, err), 0) << err;
    std::map<std::string, double> points;
    EXPECT_EQ(db.getHotPoints(kUser, kGrade12, kTermFirst, kPhysics, points, err), 0) << err;
    EXPECT_EQ(points.size(), 1u);

    RawDb raw(path);
    EXPECT_EQ(raw.scalarInt("SELECT score * 10 + state FROM detail"), 71);
    EXPECT_EQ(raw.scalarInt("SELECT subject FROM detail"), kPhysics);
    for (const std::string& column : columns)
        EXPECT_EQ(raw.scalarInt("SELECT " + column + " = '" + text(column) + "' FROM detail"), 1) << column;
}
