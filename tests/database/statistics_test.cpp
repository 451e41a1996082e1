/*
 * Exercises the statistics queries of sqlite over the detail table. The fixture opens a fresh file
 * both through sqlite, which sets up the schema and base data, and through RawDb. add() inserts a
 * question with addQuestion and then overwrites state and times by SQL, so each test fixes exactly
 * the fields the statistics weigh. Cases cover hot-point weights and the ten-point cut, the
 * grouping of long points by their shown head, and cause counts merged by name. They also cover
 * state and times counts, counts by month, and grade-term and subject counts in base-data order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "DbTestUtil.h"
#include "core/PlainName.h"
#include "core/ShownText.h"

using namespace dbtest;

namespace {

using Tuples = std::vector<std::tuple<int, int, int>>;

class Statistics : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = freshPath("stats.db");
        // sqlite is constructed first, so the file has its tables and base data before raw_ runs
        // updates on it.
        db_ = std::make_unique<sqlite>(path_);
        raw_ = std::make_unique<RawDb>(path_);
    }

    // Adds a question and sets its state and times directly.
    int add(NewQuestion q, int state, int times)
    {
        // addQuestion sets its own state and times, so both are overwritten afterwards. A failed
        // update is recorded, but add still returns the id.
        const int id = addQuestion(*db_, q);
        EXPECT_EQ(raw_->exec("UPDATE detail SET state = " + std::to_string(state) +
                             ", times = " + std::to_string(times) + " WHERE id = " + std::to_string(id)),
                  SQLITE_OK);
        return id;
    }
    static NewQuestion point(const std::string& p)
    {
        // Only point is set. Every other field keeps NewQuestion's defaults, which the queries
        // below count as user kUser, grade kGrade12, the first term and math.
        NewQuestion q;
        q.point = p;
        return q;
    }

    std::string path_;
    std::unique_ptr<sqlite> db_;
    std::unique_ptr<RawDb> raw_;
    std::string err_;
};

}  // namespace

TEST_F(Statistics, NoQuestionsAddNothing)
{
    std::map<std::string, double> hot;
    std::map<std::string, int> causes, added, mastered;
    Tuples states, gradeTerms, subjects;
    // With no questions every query still returns 0 and adds nothing to its output, so an empty
    // bucket is not an error.
    EXPECT_EQ(db_->getHotPoints(kUser, kGrade12, kTermFirst, kMath, hot, err_), 0);
    EXPECT_EQ(db_->getCauseCounts(kUser, kGrade12, kTermFirst, kMath, causes, err_), 0);
    EXPECT_EQ(db_->getStateCounts(kUser, kGrade12, kTermFirst, kMath, states, err_), 0);
    EXPECT_EQ(db_->getMonthlyAdded(kUser, kGrade12, kTermFirst, kMath, added, err_), 0);
    EXPECT_EQ(db_->getMonthlyMastered(kUser, kGrade12, kTermFirst, kMath, mastered, err_), 0);
    EXPECT_EQ(db_->getGradeTermCounts(kUser, gradeTerms, err_), 0);
    EXPECT_EQ(db_->getSubjectCounts(kUser, kGrade12, kTermFirst, false, subjects, err_), 0);
    EXPECT_TRUE(hot.empty() && causes.empty() && added.empty() && mastered.empty());
    EXPECT_TRUE(states.empty() && gradeTerms.empty() && subjects.empty());
}

TEST_F(Statistics, HotPointWeights)
{
    // The expected weights fit unmastered questions weighing their times and mastered ones a fifth
    // of theirs. 函数 is 1 + 3 + 2/5 = 4.4 and 数列 is 1/5 + 1/5 = 0.4, while the empty point and the
    // physics question are left out.
    add(point("函数"), 0, 1);
    add(point("函数"), 0, 3);
    add(point("函数"), 1, 2);
    add(point("数列"), 1, 1);
    add(point("数列"), 1, 1);
    add(point(""), 0, 3);
    NewQuestion elsewhere = point("函数");
    elsewhere.subject = kPhysics;
    add(elsewhere, 0, 3);

    std::map<std::string, double> hot;
    ASSERT_EQ(db_->getHotPoints(kUser, kGrade12, kTermFirst, kMath, hot, err_), 0) << err_;
    ASSERT_EQ(hot.size(), 2u);
    EXPECT_NEAR(hot["函数"], 4.4, 1e-9);
    EXPECT_NEAR(hot["数列"], 0.4, 1e-9);
}

TEST_F(Statistics, HotPointsKeepTheTenHeaviest)
{
    // Point k (1..12) has k questions, not mastered, wrong once.
    for (int k = 1; k <= 12; ++k)
        for (int i = 0; i < k; ++i)
            add(point("p" + std::to_string(k)), 0, 1);
    // Point pk weighs k, so the ten heaviest are p3 to p12, and p1 and p2 drop.
    std::map<std::string, double> hot;
    ASSERT_EQ(db_->getHotPoints(kUser, kGrade12, kTermFirst, kMath, hot, err_), 0) << err_;
    EXPECT_EQ(hot.size(), 10u);
    EXPECT_EQ(hot.count("p1"), 0u);
    EXPECT_EQ(hot.count("p2"), 0u);
    EXPECT_NEAR(hot["p12"], 12.0, 1e-9);
    EXPECT_NEAR(hot["p3"], 3.0, 1e-9);
}

TEST_F(Statistics, HotPointsThatBeginAlikeAreOnePointBeforeTheTenAreChosen)
{
    // Ten points of weight 3 to 12, and two points of weight 2 each that
    // differ only after what a list reads of them: together they weigh 4.
    for (int k = 3; k <= 12; ++k)
        for (int i = 0; i < k; ++i)
            add(point("p" + std::to_string(k)), 0, 1);
    // Two thousand copies of one character make two points that are alike in their head. Each has
    // two questions of weight 1, so grouped they weigh 4, above p3's 3, which drops p3 from the
    // ten.
    std::string common;
    for (int i = 0; i < 2000; ++i)
        common += "长";
    for (const char* end : {"A", "B"})
        for (int i = 0; i < 2; ++i)
            add(point(common + end), 0, 1);
    std::map<std::string, double> hot;
    ASSERT_EQ(db_->getHotPoints(kUser, kGrade12, kTermFirst, kMath, hot, err_), 0) << err_;
    EXPECT_EQ(hot.size(), 10u);
    EXPECT_EQ(hot.count("p3"), 0u);
    // The grouped point has the longest key. That key is cut to at most shown::kHeadBytes and is a
    // prefix of the shared text.
    const auto longest = std::max_element(hot.begin(), hot.end(),
                                          [](const auto& a, const auto& b) { return a.first.size() < b.first.size(); });
    ASSERT_NE(longest, hot.end());
    EXPECT_LE(longest->first.size(), shown::kHeadBytes);
    EXPECT_EQ(common.compare(0, longest->first.size(), longest->first), 0);
    EXPECT_NEAR(longest->second, 4.0, 1e-9);

    // A point of nearly the most a value may hold is grouped too.
    const std::string largest(valuebound::kMaxValueBytes - 1024, 'x');
    add(point(largest), 0, 20);
    hot.clear();
    ASSERT_EQ(db_->getHotPoints(kUser, kGrade12, kTermFirst, kMath, hot, err_), 0) << err_;
    EXPECT_EQ(hot.size(), 10u);
    EXPECT_NEAR(hot[largest.substr(0, shown::lookCodePoints(shown::kChars) + 1)], 20.0, 1e-9);
}

TEST_F(Statistics, CausesWithEqualNamesAreSummed)
{
    // A second cause named like an existing one, and questions without a
    // known cause: every question must show in the chart.
    _type_t twin;
    // This is a second cause in group 5 with an existing name. The base data fills ids 1 to 36, so
    // it gets id 37.
    twin.user_id = kUser;
    twin.group = 5;
    twin.name = "看错题目";
    twin.order = 4;
    twin.state = 1;
    ASSERT_EQ(db_->addType(twin, err_), 0) << err_;  // id 37
    NewQuestion q;
    // The misread cause's 2 plus its twin's 3 sum to 5 under one name. Causes 0 and 4711 have no
    // type row and sum to 3 under the empty name.
    for (auto [cause, n] : {std::pair<int, int>{kCauseMisread, 2}, std::pair{37, 3}, std::pair<int, int>{kCauseCalc, 1},
                            std::pair{0, 2}, std::pair{4711, 1}}) {
        q.cause = cause;
        for (int i = 0; i < n; ++i)
            add(q, 0, 1);
    }
    std::map<std::string, int> counts;
    ASSERT_EQ(db_->getCauseCounts(kUser, kGrade12, kTermFirst, kMath, counts, err_), 0) << err_;
    EXPECT_EQ(counts, (std::map<std::string, int>{{"看错题目", 5}, {"计算错误", 1}, {"", 3}}));

    // A key the caller already holds keeps its value.
    std::map<std::string, int> held = {{"计算错误", 100}};
    // getCauseCounts leaves a key already in the map as it is (100, not 101 or 1) and adds any
    // keys that are missing.
    ASSERT_EQ(db_->getCauseCounts(kUser, kGrade12, kTermFirst, kMath, held, err_), 0) << err_;
    EXPECT_EQ(held["计算错误"], 100);
    EXPECT_EQ(held["看错题目"], 5);
}

TEST_F(Statistics, StateCounts)
{
    add(NewQuestion(), 0, 1);
    add(NewQuestion(), 0, 1);
    add(NewQuestion(), 0, 3);
    add(NewQuestion(), 1, 2);
    Tuples states;
    ASSERT_EQ(db_->getStateCounts(kUser, kGrade12, kTermFirst, kMath, states, err_), 0) << err_;
    // Each tuple is state, times and count. They are sorted first because the query's row order is
    // not part of the check.
    std::sort(states.begin(), states.end());
    EXPECT_EQ(states, (Tuples{{0, 1, 2}, {0, 3, 1}, {1, 2, 1}}));
}

TEST_F(Statistics, MonthlyAddedAndMastered)
{
    const int a = add(NewQuestion(), 1, 1);
    const int b = add(NewQuestion(), 0, 1);
    const int c = add(NewQuestion(), 1, 1);
    const int d = add(NewQuestion(), 1, 1);
    auto dates = [&](int id, const char* created, const char* modified) {
        // create_date and modify_date are set by SQL after add, since addQuestion sets its own.
        ASSERT_EQ(raw_->exec(std::string("UPDATE detail SET create_date = '") + created + "', modify_date = '" +
                             modified + "' WHERE id = " + std::to_string(id)),
                  SQLITE_OK);
    };
    dates(a, "2021-03-02", "2021-04-10");
    dates(b, "2021-03-31", "2021-04-11");
    dates(c, "2021-12-01", "2022-01-05");
    dates(d, "2021-12-31", "2022-01-01");

    std::map<std::string, int> added, mastered;
    ASSERT_EQ(db_->getMonthlyAdded(kUser, kGrade12, kTermFirst, kMath, added, err_), 0) << err_;
    ASSERT_EQ(db_->getMonthlyMastered(kUser, kGrade12, kTermFirst, kMath, mastered, err_), 0) << err_;
    // Added counts go by creation month as yyyymm: a and b fall in March, c and d in December.
    // Mastered counts only state-1 rows by modify month, so b drops, a falls in April, and c and d
    // fall in January 2022.
    EXPECT_EQ(added, (std::map<std::string, int>{{"202103", 2}, {"202112", 2}}));
    EXPECT_EQ(mastered, (std::map<std::string, int>{{"202104", 1}, {"202201", 2}}));
}

TEST_F(Statistics, GradeTermAndSubjectCounts)
{
    // Grades and terms come back in the order of their base data, not of their ids.
    _type_t t;
    std::map<int, _type_t> types;
    ASSERT_EQ(db_->getTypes(kUser, types, err_), 0) << err_;
    t = types[kTermFirst];
    // The first term's order goes from 0 to 5, past the second term's 1, so term lists must now
    // put it after the second term.
    t.order = 5;  // 上学期 after 下学期
    ASSERT_EQ(db_->updateType(t, err_), 0) << err_;

    auto inBucket = [](int grade, int term, int subject) {
        NewQuestion q;
        q.grade = grade;
        q.term = term;
        q.subject = subject;
        return q;
    };
    add(inBucket(kGrade12, kTermFirst, kMath), 0, 1);
    add(inBucket(kGrade12, kTermFirst, kMath), 1, 1);
    add(inBucket(kGrade12, kTermFirst, kChemistry), 1, 1);
    add(inBucket(kGrade12, kTermFirst, kPhysics), 0, 2);
    add(inBucket(kGrade12, kTermSecond, kMath), 0, 1);
    add(inBucket(kGrade1, kTermFirst, kMath), 0, 1);
    add(inBucket(kGrade1, kTermSecond, kMath), 0, 1);
    add(inBucket(kGrade1, kTermSecond, kMath), 0, 1);

    Tuples gradeTerms;
    ASSERT_EQ(db_->getGradeTermCounts(kUser, gradeTerms, err_), 0) << err_;
    // Grade 1 (order 0) comes before grade 12 (order 11), and within each grade the second term
    // now comes first. Grade 12's first term counts two math questions, one chemistry and one
    // physics.
    EXPECT_EQ(gradeTerms, (Tuples{{kGrade1, kTermSecond, 2},
                                  {kGrade1, kTermFirst, 1},
                                  {kGrade12, kTermSecond, 1},
                                  {kGrade12, kTermFirst, 4}}));

    Tuples all, notMastered;
    ASSERT_EQ(db_->getSubjectCounts(kUser, kGrade12, kTermFirst, false, all, err_), 0) << err_;
    ASSERT_EQ(db_->getSubjectCounts(kUser, kGrade12, kTermFirst, true, notMastered, err_), 0) << err_;
    // Each tuple is subject, the subject's base-data order (math 0, physics 1, chemistry 2) and
    // count. With the flag true only state-0 rows count, so chemistry, whose only question is
    // mastered, is left out and math falls to 1.
    EXPECT_EQ(all, (Tuples{{kMath, 0, 2}, {kPhysics, 1, 1}, {kChemistry, 2, 1}}));
    EXPECT_EQ(notMastered, (Tuples{{kMath, 0, 1}, {kPhysics, 1, 1}}));
}
