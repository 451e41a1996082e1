/*
 * Reads and writes the question database through one SQLite connection held by class sqlite. The
 * constructor opens the file; a file without table type gets the schema and base data in one
 * transaction, and a file whose user_version equals kSchemaVersion gets the indexes. Every
 * operation takes mutex_: reads pass each row to a callback through eachRow and stepRows, and
 * writes go through write, or writeNumbered when a question takes the next number of its grade,
 * term and subject from table serial. Question lists are built as one Sql from baseFilter plus
 * advanced, keyword or point conditions, then order and page. Results are gathered into local
 * containers and reach the caller only after every row was read.
 */
#include "core/Sqlite.h"

#include <algorithm>

#include "core/DbErrorText.h"
#include "core/Format.h"
#include "core/PlainName.h"
#include "core/ShownText.h"
#include "core/SqlStatement.h"

using sqldb::Sql;
using sqldb::Statement;
using sqldb::Value;

namespace {

// Id of the account a new file is created with; every default type row belongs to it, and the
// schema's default for detail.user_id is the same 10000.
constexpr int kDefaultUser = 10000;
// How long a statement waits on a file locked by another connection before it fails as busy;
// setBusyTimeout replaces it later.
constexpr int kBusyTimeoutMs = 3000;

// The error text of readDetail and clearDetails when no row matched.
const char* const kNoItem = "no item find";
// login sets this one text both for an unknown account and for a wrong password; only the return
// value (-1 or -2) tells the two apart.
const char* const kNoUser = "用户不存在";

// One row of table type. group selects the list (in kDefaultTypes: 1 grades, 2 terms, 3 subjects,
// 4 classifications, 5 causes, 6 question types), order is the place in that list, and state is
// stored as given.
struct DefaultType {
    int group;
    const char* name;
    int order;
    int state;
};

// The base data of a new database: 高三 and 上学期 are current, every subject,
// classification, cause and question type is shown.
// clang-format off
const DefaultType kDefaultTypes[] = {
    {1, "一年级", 0, 0}, {1, "二年级", 1, 0}, {1, "三年级", 2, 0}, {1, "四年级", 3, 0},
    {1, "五年级", 4, 0}, {1, "六年级", 5, 0}, {1, "初一", 6, 0},   {1, "初二", 7, 0},
    {1, "初三", 8, 0},   {1, "高一", 9, 0},   {1, "高二", 10, 0},  {1, "高三", 11, 1},
    {2, "上学期", 0, 1}, {2, "下学期", 1, 0},
    {3, "数学", 0, 1},   {3, "物理", 1, 1},   {3, "化学", 2, 1},   {3, "语文", 3, 1},
    {3, "英语", 4, 1},   {3, "地理", 5, 1},   {3, "政治", 6, 1},   {3, "历史", 7, 1},
    {3, "生物", 8, 1},
    {4, "典型题", 0, 1}, {4, "易错题", 1, 1}, {4, "好题", 2, 1},   {4, "难题", 3, 1},
    {5, "切入点，思路错误", 0, 1}, {5, "看错题目", 1, 1}, {5, "计算错误", 2, 1}, {5, "根本不会做", 3, 1},
    {6, "选择题", 0, 1}, {6, "填空题", 1, 1}, {6, "判断题", 2, 1}, {6, "计算题", 3, 1}, {6, "解答题", 4, 1},
};
// clang-format on

const char* const kCreateStatements[] = {
    "PRAGMA user_version=4",
    "CREATE TABLE type ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "user_id INTEGER NOT NULL, "
    "[group] INTEGER NOT NULL, "
    "name TEXT NOT NULL, "
    "[order] INTEGER NOT NULL, "
    "state INTEGER NOT NULL DEFAULT 1)",
    "CREATE TABLE detail ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "user_id INT NOT NULL DEFAULT 10000, "
    "number INT NOT NULL, "
    "grade INT NOT NULL, "
    "term INT NOT NULL, "
    "subject INT NOT NULL, "
    "state INT NOT NULL, "
    "times INT NOT NULL DEFAULT 1, "
    "classification INT NOT NULL, "
    "cause INT NOT NULL, "
    "questiontype INT NOT NULL, "
    "point TEXT, "
    "detail_path TEXT, "
    "score INT, "
    "source TEXT, "
    "remark TEXT, "
    "create_date DATETIME, "
    "modify_date DATETIME NOT NULL, "
    "dt_reserved1 INT, "
    "dt_reserved2 INT, "
    "dt_reserved3 TEXT, "
    "dt_reserved4 TEXT)",
    "CREATE TABLE serial ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "user_id INT, "
    "grade INT NOT NULL, "
    "term INT NOT NULL, "
    "subject INT NOT NULL, "
    "number INT NOT NULL)",
    "CREATE TABLE user ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "userID TEXT, "
    "id_type INT NOT NULL DEFAULT 0, "
    "user_type INT NOT NULL DEFAULT 2, "
    "password TEXT, "
    "username INT, "
    "sex INT NOT NULL DEFAULT 0, "
    "school_id INT, "
    "contact TEXT, "
    "student_number TEXT, "
    "registration_time TEXT NOT NULL, "
    "login_time TEXT)",
};

// Indexes for the list and statistics queries of one grade, term and subject.
// They change neither the tables nor the schema version, so files stay
// readable either way; a file without table detail simply gets none.
const char* const kIndexStatements[] = {
    "CREATE INDEX IF NOT EXISTS detail_bucket ON detail (user_id, grade, term, subject, number)",
    "CREATE INDEX IF NOT EXISTS detail_bucket_state ON detail (user_id, grade, term, subject, state, times)",
    "CREATE INDEX IF NOT EXISTS serial_bucket ON serial (user_id, grade, term, subject)",
};

// Runs each statement only when the previous one succeeded.
template <size_t N>
int execEach(sqlite3* db, const char* const (&statements)[N], std::string& err)
{
    // A null connection gives the open-failure text, so createTables and createIndexes need no
    // check of their own.
    if (!db) {
        err = dberror::cause(SQLITE_CANTOPEN);
        return -1;
    }
    // Stops at the first failure; statements already run stay unless an enclosing transaction
    // rolls them back. The indexes run outside any transaction, but their IF NOT EXISTS lets a
    // later open create whatever is missing.
    for (const char* sql : statements) {
        if (sqldb::exec(db, sql, err) != 0)
            return -1;
    }
    return 0;
}

// Joins the ids with commas: {3, 17, 42} gives "3,17,42"; an empty vector gives an empty text.
std::string idList(const std::vector<int>& ids)
{
    std::string list;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            list += ",";
        list += format("{0}", ids[i]);
    }
    return list;
}

// The columns readDetail takes, 0..22: every text whole, or (a list's read)
// the beginnings of the five texts that may be long (shown::sqlHead) and,
// 18..22, the bytes each of them holds, so that a record tells which it
// holds whole.
std::string detailColumns(bool shownOnly)
{
    // Columns 18..22 are constant 0 here, so detailOf never marks a whole read as cut.
    if (!shownOnly) {
        return "SELECT id,user_id,number,grade,term,subject,state,times,classification,cause,questiontype,point,"
               "detail_path,score,source,remark,create_date,modify_date,0,0,0,0,0 FROM detail ";
    }
    using shown::sqlBytes;
    using shown::sqlHead;
    // Columns 11 and 14..17 hold only the beginnings; 18..22 hold the full byte counts in the
    // order point, source, remark, create_date, modify_date, the same order as texts in detailOf.
    return format("SELECT id,user_id,number,grade,term,subject,state,times,classification,cause,questiontype,{0},"
                  "detail_path,score,{1},{2},{3},{4},{5},{6},{7},{8},{9} FROM detail ",
                  sqlHead("point"), sqlHead("source"), sqlHead("remark"), sqlHead("create_date"),
                  sqlHead("modify_date"), sqlBytes("point"), sqlBytes("source"), sqlBytes("remark"),
                  sqlBytes("create_date"), sqlBytes("modify_date"));
}

// Reads columns by the positions detailColumns gives; a change to either side must keep both in
// step.
_detail_t detailOf(const Statement& stmt)
{
    _detail_t d;
    d.id = stmt.columnInt(0);
    d.user_id = stmt.columnInt(1);
    d.number = stmt.columnInt(2);
    d.grade = stmt.columnInt(3);
    d.term = stmt.columnInt(4);
    d.subject = stmt.columnInt(5);
    d.state = stmt.columnInt(6);
    d.times = stmt.columnInt(7);
    d.classification = stmt.columnInt(8);
    d.cause = stmt.columnInt(9);
    d.questiontype = stmt.columnInt(10);
    d.point = stmt.columnText(11);
    d.detail_path = stmt.columnText(12);
    d.score = stmt.columnInt(13);
    d.source = stmt.columnText(14);
    d.remark = stmt.columnText(15);
    d.create_date = stmt.columnText(16);
    d.modify_date = stmt.columnText(17);
    // A value holds at most SQLite's bound on a length (10^9 bytes): its
    // byte count fits an int.
    const std::string* const texts[] = {&d.point, &d.source, &d.remark, &d.create_date, &d.modify_date};
    // A point of 300 bytes whose beginning came back as 120 bytes gives 300 > 120, so textsCut
    // becomes true; once true it stays true. std::max turns a NULL count, which columnInt reads as
    // 0, and any negative into 0.
    for (int i = 0; i < 5; ++i)
        d.textsCut = d.textsCut || static_cast<std::size_t>(std::max(stmt.columnInt(18 + i), 0)) > texts[i]->size();
    return d;
}

// "WHERE user_id = .. AND grade = .. AND term = .. AND subject = .." and the
// optional state and times filters.
Sql baseFilter(const query_data& q)
{
    // The integers are written into the text; only texts go in as bound values. A state or times
    // of -1 adds no condition: user 10000, grade 12, term 13, subject 15, state -1, times 2 gives
    // "WHERE user_id = 10000 AND grade = 12 AND term = 13 AND subject = 15 AND times = 2".
    Sql sql;
    sql += format("WHERE user_id = {0} AND grade = {1} AND term = {2} AND subject = {3}", q.user_id, q.grade, q.term,
                  q.subject);
    if (q.state != -1)
        sql += format(" AND state = {0}", q.state);
    if (q.times != -1)
        sql += format(" AND times = {0}", q.times);
    return sql;
}

// The conditions of the advanced search.
void appendAdvanced(Sql& sql, const query_data& q)
{
    // Both ends must be nonzero and in order; a reversed range such as 9..3 adds no condition
    // rather than matching nothing.
    if (q.number_from != 0 && q.number_to != 0 && q.number_from <= q.number_to)
        sql += format(" AND number BETWEEN  {0} AND {1}", q.number_from, q.number_to);
    // A type id of 0 means any, here and for cause and question type.
    if (q.classification != 0)
        sql += format(" AND classification = {0}", q.classification);
    if (!q.point.empty())
        sql.addContains(" AND point", q.point);
    if (q.cause != 0)
        sql += format(" AND cause = {0}", q.cause);
    if (q.questiontype != 0)
        sql += format(" AND questiontype = {0}", q.questiontype);
    if (!q.source.empty())
        sql.addContains(" AND source", q.source);
    if (!q.remark.empty())
        sql.addContains(" AND remark", q.remark);
    // The dates are compared as texts, so the order holds only when both ends are written the same
    // way; an end before its start drops the condition.
    if (!q.date_from.empty() && !q.date_to.empty() && q.date_to.compare(q.date_from) >= 0)
        sql.add(" AND modify_date BETWEEN  ? AND ?", {q.date_from, q.date_to});
}

// The plain search: the keyword equals the number, or is contained in the name
// of the classification, cause or question type, or in point, source or remark.
void appendKeyword(Sql& sql, const query_data& q)
{
    // An empty keyword adds nothing, so the search gives the whole bucket of baseFilter.
    if (q.keyword.empty())
        return;
    const std::string& k = q.keyword;
    // A subquery of this user's type ids whose name contains the keyword. It holds one "?", and
    // each of its three uses binds its own copy of the pattern.
    const std::string typeName = format("(SELECT id FROM type WHERE user_id = {0} AND name{1})", q.user_id,
                                        std::string(sqldb::kContains));
    // The escaped pattern is made once for the three subqueries; addContains makes its own for the
    // three text columns.
    const std::string pattern = sqldb::containsPattern(k);
    // The keyword is bound as text, but against the integer column number SQLite converts text
    // that looks like a number, so "12" matches number 12 and "abc" matches no number.
    sql.add(" AND ( number = ?", {k});
    sql.add(" OR classification IN " + typeName, {pattern});
    sql.addContains(" OR point", k);
    sql.add(" OR cause IN " + typeName, {pattern});
    sql.add(" OR questiontype IN " + typeName, {pattern});
    sql.addContains(" OR source", k);
    sql.addContains(" OR remark", k);
    // The parenthesis keeps the ORs together; without it any one of them would match rows outside
    // the user and bucket of baseFilter.
    sql += ")";
}

// Matches a question whose point contains any one of the given points; an empty list adds no
// condition.
void appendPoints(Sql& sql, const query_data& q)
{
    if (q.points.empty())
        return;
    sql += " AND ( ";
    for (size_t i = 0; i < q.points.size(); ++i) {
        if (i)
            sql += " OR ";
        sql.addContains("  point", q.points[i]);
    }
    sql += ")";
}

// An order other than 0 or 1 adds no ORDER BY, and the rows come in the order SQLite chooses.
void appendOrder(Sql& sql, const query_data& q)
{
    if (q.order == 0)
        sql += " ORDER BY number ASC ";
    else if (q.order == 1)
        sql += " ORDER BY number DESC ";
}

// kPageSize rows starting q.offset rows in; queryPointDetails adds no page and reads every
// matching row.
void appendPage(Sql& sql, const query_data& q)
{
    sql += format(" LIMIT {0} OFFSET {1}", sqlite::kPageSize, q.offset);
}

// Adds the entries of read to out; a key already in out keeps its value.
template <typename Map>
void mergeInto(Map& out, const Map& read)
{
    // std::map::insert never overwrites, so an existing key keeps its value; callers merge only
    // after a complete read, which leaves out unchanged on failure.
    out.insert(read.begin(), read.end());
}

// The head holds no "?", so the filter's values stay in the order of their "?" in the joined text.
Sql select(const std::string& head, const Sql& filter)
{
    Sql sql;
    sql.text = head + filter.text;
    sql.values = filter.values;
    return sql;
}

// Where the parts of one grouped-count row stand.
struct KeyCount {  // key text -> count (rows of one key add up)
    // Column positions in one row of a grouped count: the key text and the count.
    int key;
    int count;
};
// Column positions of the two ids and the count, kept per row in the order read.
struct Triple {  // (a, b, count) in row order
    int a;
    int b;
    int count;
};

// Reads the count column as the map's value type: getHotPoints sums fractional weights as double,
// the other counts are int.
template <typename Count>
Count countAt(const Statement& s, int c);
template <>
int countAt<int>(const Statement& s, int c)
{
    return s.columnInt(c);
}
template <>
double countAt<double>(const Statement& s, int c)
{
    return s.columnDouble(c);
}

template <typename Count>
void addGroup(std::map<std::string, Count>& read, const Statement& s, const KeyCount& c)
{
    // operator[] starts a new key at 0, so rows with the same key text add up: two causes both
    // named X with 3 and 4 questions give X → 7, and every cause without a type row reads NULL as
    // "" and adds to one empty key.
    read[s.columnText(c.key)] += countAt<Count>(s, c.count);
}

void addGroup(std::vector<std::tuple<int, int, int>>& read, const Statement& s, const Triple& c)
{
    // The vector keeps the rows in SQL order, which carries the ORDER BY of getGradeTermCounts and
    // getSubjectCounts to the caller.
    read.emplace_back(s.columnInt(c.a), s.columnInt(c.b), s.columnInt(c.count));
}

template <typename Count>
void mergeGroups(std::map<std::string, Count>& out, const std::map<std::string, Count>& read)
{
    // Keys already in out keep their values.
    mergeInto(out, read);
}

void mergeGroups(std::vector<std::tuple<int, int, int>>& out, const std::vector<std::tuple<int, int, int>>& read)
{
    // Appends: rows already in out stay ahead of those just read.
    out.insert(out.end(), read.begin(), read.end());
}

// Prepares a statement (a constant text or an Sql with its values), hands
// every row to onRow and checks that the steps ended at the last row. A
// failing prepare or step is -1 with SQLite's text. The caller holds the lock.
template <typename Text, typename OnRow>
int stepRows(sqlite3* db, const Text& sql, std::string& err, OnRow& onRow)
{
    // The statement is finalized when stmt leaves scope on every return. After a step fails, onRow
    // has already seen the earlier rows, so callers collect into locals and publish only on 0.
    Statement stmt(db, sql);
    if (!stmt.ok()) {
        err = sqldb::errorText(db);
        return -1;
    }
    int rc;
    // step gives SQLITE_ROW while rows remain; any other code ends the loop and is checked below.
    while ((rc = stmt.step()) == SQLITE_ROW)
        onRow(stmt);
    if (rc != SQLITE_DONE) {
        err = sqldb::errorText(db);
        return -1;
    }
    return 0;
}

}  // namespace

// Holds mutex_ for the whole body, so the statements of one operation are not mixed with another
// thread's on the same connection.
template <typename Body>
int sqlite::locked(std::string& err, Body body)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connected(err))
        return -1;
    return body();
}

template <typename Text, typename OnRow>
int sqlite::eachRow(const Text& sql, std::string& err, OnRow onRow)
{
    // onRow is copied into this frame and passed on by reference, so a lambda that captures by
    // reference fills the caller's variables.
    return locked(err, [&] { return stepRows(db_, sql, err, onRow); });
}

// Reads into a fresh Result and merges into out only when every row was read, so a failure leaves
// out as it was.
template <typename Result, typename Columns>
int sqlite::groupedCount(const std::string& sql, const Columns& columns, Result& out, std::string& err)
{
    Result read;
    if (eachRow(sql, err, [&](const Statement& s) { addGroup(read, s, columns); }) != 0)
        return -1;
    mergeGroups(out, read);
    return 0;
}

// value takes the first column of the last row; a statement that returns no row leaves value
// unchanged and still returns 0.
int sqlite::readInt(const Sql& sql, int& value, std::string& err)
{
    return eachRow(sql, err, [&](const Statement& s) { value = s.columnInt(0); });
}

int sqlite::readDetails(const Sql& sql, std::vector<_detail_t>& list, std::string& err)
{
    return locked(err, [&] {
        // Cleared before and again after a failure, so list holds every matched row or none.
        list.clear();
        auto add = [&](const Statement& s) { list.push_back(detailOf(s)); };
        if (stepRows(db_, sql, err, add) == 0)
            return 0;
        list.clear();
        return -1;
    });
}

// Replaces the SQLite text that run may have left in err with dberror's text for the code.
int sqlite::notSaved(int code, std::string& err)
{
    err = dberror::notSaved(code);
    return -1;
}

// One statement under the lock; a failing prepare, bind or step is reported by the connection's
// extended code.
int sqlite::write(const Sql& sql, std::string& err)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!db_)
        return notSaved(SQLITE_CANTOPEN, err);
    return sqldb::run(db_, sql, err) == 0 ? 0 : notSaved(sqlite3_extended_errcode(db_), err);
}

// Bumps the bucket's serial and runs sql in one transaction under one lock, so sql reads the
// incremented number and a failure of either undoes both when tx goes out of scope. A serial at 5
// becomes 6, and the question written gets number 6.
int sqlite::writeNumbered(int user_id, int grade, int term, int subject, const Sql& sql, std::string& err)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!db_)
        return notSaved(SQLITE_CANTOPEN, err);
    sqldb::Transaction tx(db_);
    // The connection's code is read before the transaction rolls back.
    if (tx.begin(err) != 0)
        return notSaved(tx.failure(), err);
    if (bumpSerial(user_id, grade, term, subject, err) != 0 || sqldb::run(db_, sql, err) != 0)
        return notSaved(sqlite3_extended_errcode(db_), err);
    // A failed commit rolls back, which resets the connection's code, so the code comes from
    // tx.failure().
    return tx.commit(err) == 0 ? 0 : notSaved(tx.failure(), err);
}

sqlite::sqlite()
{
    // kDefaultPath is the file used when no path is given.
    open(kDefaultPath);
}

sqlite::sqlite(const std::string& path)
{
    open(path);
}

sqlite::~sqlite()
{
    // sqlite3_open hands back a handle even when opening fails, and that handle must be closed as
    // well.
    if (db_)
        sqlite3_close(db_);
    db_ = nullptr;
}

void sqlite::open(const std::string& path)
{
    // A connection that fails to open is kept: its operations then fail with
    // the cause in Chinese, which start-up shows.
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
        return;
    // Set before the first statement below, so these checks also wait on a file another process
    // holds.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    setOwnBounds(db_);

    // The table type marks a set-up file; when none is there the file is taken as new.
    int tables = 0;
    {
        Statement stmt(db_, "select count(*)  from sqlite_master where type = 'table' and name = 'type'");
        if (stmt.step() == SQLITE_ROW)
            tables = stmt.columnInt(0);
    }
    if (tables == 0) {
        // A new file is set up in one go: a crash or a failure leaves it
        // without any table rather than with tables but without the user.
        std::string err;
        sqldb::Transaction tx(db_);
        // Commits only when all three steps succeed; otherwise tx rolls back. Errors are not
        // reported here: the file stays without tables and later operations fail with their own
        // text.
        if (tx.begin(err) == 0 && createTables(db_, err) == 0 && insertDefaultData(db_, err) == 0)
            tx.commit(err);
    }
    // Only a file of our own schema gets the indexes: a file of another
    // version is refused at start-up and must stay exactly as it was.
    int version = 0;
    {
        // On a new file this reads the version that createTables wrote.
        Statement stmt(db_, "PRAGMA user_version");
        if (stmt.step() == SQLITE_ROW)
            version = stmt.columnInt(0);
    }
    if (version != kSchemaVersion)
        return;
    // Index errors are dropped: the indexes only speed up the bucket queries.
    std::string ignored;
    createIndexes(db_, ignored);
}

// Caps the length of any string or blob on this connection at valuebound::kMaxRowBytes, so a
// larger value fails instead of being read.
void sqlite::setOwnBounds(sqlite3* db)
{
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, valuebound::kMaxRowBytes);
    // Negative: kibibytes. Setting it loads the schema, which takes the
    // header's suggestion first; this then replaces it.
    std::string ignored;
    // The cache size in kibibytes is kCacheKiB; an error leaves the cache at its former size.
    sqldb::exec(db, format("PRAGMA cache_size = -{0}", kCacheKiB).c_str(), ignored);
}

// Takes the lock, so the timeout does not change while another thread's operation runs.
void sqlite::setBusyTimeout(int ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (db_)
        sqlite3_busy_timeout(db_, ms);
}

// Called with mutex_ held by locked and bumpSerial's callers.
bool sqlite::connected(std::string& err) const
{
    if (db_)
        return true;
    err = dberror::cause(SQLITE_CANTOPEN);
    return false;
}

int sqlite::createTables(sqlite3* db, std::string& err)
{
    return execEach(db, kCreateStatements, err);
}

int sqlite::createIndexes(sqlite3* db, std::string& err)
{
    return execEach(db, kIndexStatements, err);
}

// The savepoint "default_data" nests inside the transaction of open, or acts as BEGIN on its own;
// an early return leaves it open for tx to roll back.
int sqlite::insertDefaultData(sqlite3* db, std::string& err)
{
    if (!db) {
        err = dberror::cause(SQLITE_CANTOPEN);
        return -1;
    }
    sqldb::Transaction tx(db, "default_data");
    if (tx.begin(err) != 0)
        return -1;
    {
        Statement insert(db, "INSERT INTO type (user_id, [group], name, [order], state )values (?, ?, ?, ?, ? )");
        for (const DefaultType& row : kDefaultTypes) {
            // Resets the statement so it can run again with new values; on the first pass there is
            // nothing to reset.
            insert.reset();
            // Every default type row belongs to kDefaultUser.
            if (!insert.bind({kDefaultUser, row.group, row.name, row.order, row.state}) ||
                insert.run() != SQLITE_DONE) {
                err = sqldb::errorText(db);
                return -1;
            }
        }
    }
    {
        // Bound as text: the column keeps the password as text either way.
        Statement insert(db, "INSERT INTO user (id, userID, password, registration_time) VALUES (?, ?, ?, DATETIME())");
        // The account row is given id kDefaultUser itself, matching the user_id of the default
        // types.
        if (!insert.bind({kDefaultUser, kLocalAccount, kLocalPassword}) || insert.run() != SQLITE_DONE) {
            err = sqldb::errorText(db);
            return -1;
        }
    }
    return tx.commit(err);
}

// Two steps: insert a serial row with number 0 when the bucket has none, then add 1, so a bucket's
// first question gets 1 and the next 2. Runs inside writeNumbered's lock and transaction.
int sqlite::bumpSerial(int user_id, int grade, int term, int subject, std::string& err)
{
    if (!connected(err))
        return -1;
    Sql insert;
    insert += format("INSERT INTO serial (user_id,grade,term,subject,number)SELECT {0},{1},{2},{3},0 WHERE NOT EXISTS "
                     "(SELECT * FROM serial WHERE user_id = {4} AND grade = {5} AND term = {6} AND subject = {7})",
                     user_id, grade, term, subject, user_id, grade, term, subject);
    if (sqldb::run(db_, insert, err) != 0)
        return -1;
    Sql update;
    update += format(
        "UPDATE serial SET\tnumber = number + 1 WHERE\tuser_id = {0} AND grade = {1} AND term = {2} AND subject = {3}",
        user_id, grade, term, subject);
    return sqldb::run(db_, update, err);
}

int sqlite::getVersion(int& version, std::string& err)
{
    return readInt(Sql{"PRAGMA user_version", {}}, version, err);
}

// ---------------------------------------------------------------------------
// Base data and the user

int sqlite::getTypes(int user_id, std::map<int, _type_t>& types, std::string& err)
{
    // SELECT * is read by position, so this follows the column order of CREATE TABLE type.
    std::map<int, _type_t> read;
    const std::string sql = format("SELECT * FROM type WHERE user_id = {0}", user_id);
    if (eachRow(sql, err, [&](const Statement& s) {
            _type_t t;
            t.id = s.columnInt(0);
            t.user_id = s.columnInt(1);
            t.group = s.columnInt(2);
            t.name = s.columnText(3);
            t.order = s.columnInt(4);
            t.state = s.columnInt(5);
            read.emplace(t.id, t);
        }) != 0)
        return -1;
    mergeInto(types, read);  // an id already there keeps its entry
    return 0;
}

int sqlite::addType(_type_t type, std::string& err)
{
    Sql sql;
    // All five values are bound, the name as text.
    sql.add("INSERT INTO type (user_id, [group], name, [order], state) VALUES (?, ?, ?, ?, ?)",
            {type.user_id, type.group, type.name, type.order, type.state});
    return write(sql, err);
}

int sqlite::updateType(_type_t type, std::string& err)
{
    Sql sql;
    // Only the name is bound; order, state and id are written into the text.
    sql.add(
        format("UPDATE type SET name = ?,[order] = {0}, state = {1} WHERE id = {2}", type.order, type.state, type.id),
        {type.name});
    return write(sql, err);
}

int sqlite::deleteType(int id, std::string& err)
{
    Sql sql;
    sql += format("DELETE FROM type WHERE id = {0}", id);
    return write(sql, err);
}

// One id is compared with all six type columns of every question, whatever its user. Ids come from
// one AUTOINCREMENT across all groups, so a match in any column is a use of this type.
int sqlite::getTypeUsage(int id, int& count, std::string& err)
{
    Sql sql;
    sql += format("SELECT COUNT( * ) FROM detail WHERE grade = {0}  OR term = {0}  OR subject = {0}  "
                  "OR classification = {0}  OR cause = {0}  OR questiontype = {0}",
                  id);
    return readInt(sql, count, err);
}

int sqlite::login(std::string userID, std::string password, _user_t& user, std::string& err)
{
    Sql sql;
    sql.add("SELECT * FROM user WHERE userID = ? ", {userID});
    bool found = false;
    // Only the first row fills user; eachRow still steps through the rest.
    if (eachRow(sql, err, [&](const Statement& s) {
            if (found)
                return;  // the first account of that name counts
            found = true;
            user.id = s.columnInt(0);
            user.userID = s.columnText(1);
            user.id_type = s.columnInt(2);
            user.user_type = s.columnInt(3);
            user.password = s.columnText(4);
            user.username = s.columnText(5);
            user.sex = s.columnInt(6);
            user.school_id = s.columnInt(7);
            user.contact = s.columnText(8);
            user.student_number = s.columnText(9);
            user.registration_time = s.columnText(10);
            user.login_time = s.columnText(11);
        }) != 0)
        return -1;
    if (!found) {
        err = kNoUser;
        return -1;
    }
    // The password is compared as plain text in memory; a mismatch returns -2, while a missing
    // account or a failed read returns -1.
    if (user.password != password) {
        err = kNoUser;
        return -2;
    }
    return 0;
}

int sqlite::updateUser(int id, std::string username, int sex, std::string student_number, std::string contact,
                       std::string& err)
{
    // The username column is declared INT: a name bound as text that looks like
    // a number ("007", "1e3") would be turned into one and come back changed, so
    // it goes in as the bytes it is.
    Sql sql;
    // sex and id are written into the text; the other three values are bound.
    sql.add(format("UPDATE user SET\tusername = ?,sex = {0},student_number = ?,contact = ? WHERE id = {1}", sex, id),
            {Value::blob(username), student_number, contact});
    return write(sql, err);
}

// ---------------------------------------------------------------------------
// Questions

int sqlite::moveDetail(int id, int user_id, int grade, int term, int subject, std::string& err)
{
    Sql sql;
    // The number subquery runs after writeNumbered bumped the target bucket, so the moved question
    // takes that bucket's next number; modify_date becomes today.
    sql += format("UPDATE detail SET grade = {0},term = {1},subject = {2},number = (SELECT number from serial "
                  "WHERE\t user_id = {3} AND grade = {4} AND term = {5} AND subject = {6} ),modify_date = DATE() "
                  "WHERE id = {7}",
                  grade, term, subject, user_id, grade, term, subject, id);
    return writeNumbered(user_id, grade, term, subject, sql, err);
}

int sqlite::updateDetail(int id, int state, int times, int classification, int cause, int questiontype,
                         std::string point, int score, std::string source, std::string remark, std::string& err)
{
    Sql sql;
    // The three texts are bound; the integers are written into the text. modify_date becomes
    // today.
    sql.add(format("UPDATE detail SET state = {0},times = {1},classification = {2},cause = {3},questiontype = {4},"
                   "point = ?,score = {5},source = ?,remark = ?,modify_date = DATE() WHERE id = {6}",
                   state, times, classification, cause, questiontype, score, id),
            {point, source, remark});
    return write(sql, err);
}

int sqlite::setDetailsState(std::vector<int> ids, int state, std::string& err)
{
    Sql sql;
    // One statement for every id; ids without a row are skipped by the WHERE.
    sql += format("UPDATE detail SET state = {0},modify_date = DATE() WHERE id IN ({1})", state, idList(ids));
    return write(sql, err);
}

int sqlite::setDetailsRemark(std::vector<int> ids, std::string remark, std::string& err)
{
    Sql sql;
    sql.add(format("UPDATE detail SET remark = ?,modify_date = DATE() WHERE id IN ({0})", idList(ids)), {remark});
    return write(sql, err);
}

int sqlite::setDetailsSource(std::vector<int> ids, std::string source, std::string& err)
{
    Sql sql;
    sql.add(format("UPDATE detail SET source = ?,modify_date = DATE() WHERE id IN ({0})", idList(ids)), {source});
    return write(sql, err);
}

int sqlite::deleteDetails(std::vector<int> ids, std::string& err)
{
    Sql sql;
    sql += format("DELETE FROM detail WHERE id IN ({0}) ", idList(ids));
    return write(sql, err);
}

int sqlite::clearDetails(int user_id, int grade, int term, std::vector<std::string>& paths, std::string& err)
{
    // The read of the paths and the delete run under one lock, so no question can be added between
    // them by another thread of this object.
    return locked(err, [&] {
        std::vector<std::string> found;
        const std::string paths_sql = format("SELECT detail_path FROM  detail WHERE\t user_id = {0} AND grade = {1} "
                                             "AND term = {2} ",
                                             user_id, grade, term);
        auto add = [&](const Statement& s) { found.push_back(s.columnText(0)); };
        if (stepRows(db_, paths_sql, err, add) != 0)
            return -1;
        // No question in that grade and term gives kNoItem and -1, with paths left unchanged.
        if (found.empty()) {
            err = kNoItem;
            return -1;
        }
        paths = std::move(found);
        Sql sql;
        sql += format("DELETE FROM detail WHERE user_id = {0} AND grade = {1} AND term = {2} ", user_id, grade, term);
        return sqldb::run(db_, sql, err);
    });
}

int sqlite::addDetail(_detail_t& detail, std::string& err)
{
    const _detail_t& d = detail;
    Sql sql;
    // INSERT ... SELECT from the bucket's serial row, which bumpSerial in writeNumbered has just
    // made or bumped, so one row goes in with the new number. A new question starts with state 0,
    // times 1, and today as both dates.
    sql.add(format("INSERT INTO detail (user_id,number,grade,term,subject,state,times,classification,cause,"
                   "questiontype,point,detail_path,score,source,remark,create_date,modify_date)"
                   "SELECT {0},number,{1},{2},{3},0,1,{4},{5},{6},?,?,{7},?,?,DATE(),DATE() FROM serial "
                   "WHERE user_id = {8} AND grade = {9} AND term = {10} AND subject = {11}",
                   d.user_id, d.grade, d.term, d.subject, d.classification, d.cause, d.questiontype, d.score, d.user_id,
                   d.grade, d.term, d.subject),
            {d.point, d.detail_path, d.source, d.remark});
    return writeNumbered(d.user_id, d.grade, d.term, d.subject, sql, err);
}

int sqlite::getLastInsertId(int& id, std::string& err)
{
    // last_insert_rowid belongs to the connection, so after addDetail it gives the new question's
    // id when no other insert ran on this connection in between.
    return readInt(Sql{"SELECT last_insert_rowid()", {}}, id, err);
}

int sqlite::getDetailPaths(std::set<std::string>& paths, std::string& err)
{
    std::set<std::string> found;
    if (eachRow(Sql{"SELECT DISTINCT detail_path FROM detail", {}}, err,
                [&](const Statement& s) { found.insert(s.columnText(0)); }) != 0)
        return -1;
    // Adds to paths; paths already there stay.
    paths.insert(found.begin(), found.end());
    return 0;
}

int sqlite::readDetail(int id, _detail_t& detail, std::string& err)
{
    std::vector<_detail_t> found;
    // A whole read (detailColumns(false)), so textsCut stays false.
    if (readDetails(Sql{detailColumns(false) + format("WHERE id = {0}", id), {}}, found, err) != 0)
        return -1;
    if (found.empty()) {
        err = kNoItem;
        return -1;
    }
    detail = std::move(found.front());
    return 0;
}

int sqlite::queryDetails(query_data query, std::vector<_detail_t>& list, std::string& err)
{
    // Filter, advanced conditions, order, then page: the order the parts must take in the
    // statement text.
    Sql sql = select(detailColumns(query.shownOnly), baseFilter(query));
    appendAdvanced(sql, query);
    appendOrder(sql, query);
    appendPage(sql, query);
    return readDetails(sql, list, err);
}

int sqlite::countDetails(query_data query, int& count, std::string& err)
{
    // The same filter and conditions as queryDetails without order and page, so the count is the
    // total over every page.
    Sql sql = select("SELECT COUNT(*) FROM detail ", baseFilter(query));
    appendAdvanced(sql, query);
    return readInt(sql, count, err);
}

int sqlite::searchDetails(query_data query, std::vector<_detail_t>& list, std::string& err)
{
    // As queryDetails, but with the keyword conditions in place of the advanced ones.
    Sql sql = select(detailColumns(query.shownOnly), baseFilter(query));
    appendKeyword(sql, query);
    appendOrder(sql, query);
    appendPage(sql, query);
    return readDetails(sql, list, err);
}

int sqlite::countSearchDetails(query_data query, int& count, std::string& err)
{
    // Matches searchDetails' filter, so the count is the total over its pages.
    Sql sql = select("SELECT COUNT(*) FROM detail ", baseFilter(query));
    appendKeyword(sql, query);
    return readInt(sql, count, err);
}

int sqlite::queryPointDetails(query_data query, std::vector<_detail_t>& list, std::string& err)
{
    Sql sql = select(detailColumns(query.shownOnly), baseFilter(query));
    // Every question whose point contains one of query.points; no page is applied.
    appendPoints(sql, query);
    appendOrder(sql, query);
    return readDetails(sql, list, err);
}

// ---------------------------------------------------------------------------
// Statistics: one grouped count each. Map results are keyed by text; rows
// with equal keys add up, so causes that share a name (and unknown causes,
// which all have no name) show every question in the chart.

int sqlite::getHotPoints(int user_id, int grade, int term, int subject, std::map<std::string, double>& points,
                         std::string& err)
{
    // Grouped by the points' beginnings (what the page shows and searches
    // for), so that points that begin alike are one point before the ten
    // are chosen. The beginnings are taken first (MATERIALIZED): grouped
    // straight from the table, each sorted row would hold the whole point
    // beside its beginning, and a point near the 25 MiB the connection
    // reads (valuebound::kMaxRowBytes) would make it a record SQLite
    // refuses.
    const std::string sql = format(
        "WITH weighed AS MATERIALIZED (SELECT {4} AS head, (0.2 + (1-state)*0.8)*times AS A FROM detail "
        "WHERE user_id = {0} AND grade = {1} AND term = {2} AND subject = {3} AND point <> '') "
        "SELECT head, SUM(A) AS number FROM weighed GROUP BY head ORDER BY number DESC LIMIT 10",
        user_id, grade, term, subject, shown::sqlHead("point"));
    // Each question weighs (0.2 + (1-state)*0.8)*times: state 0 and times 2 gives 1.0*2 = 2.0,
    // state 1 and times 3 gives 0.2*3 = 0.6. Only the ten heaviest beginnings come back, keyed by
    // text with the weight as double.
    return groupedCount(sql, KeyCount{0, 1}, points, err);
}

int sqlite::getCauseCounts(int user_id, int grade, int term, int subject, std::map<std::string, int>& counts,
                           std::string& err)
{
    const std::string sql = format(
        "SELECT type.name, detail.cause,  COUNT(*)  AS number FROM detail LEFT JOIN type ON detail.cause = type.id "
        "WHERE detail.user_id = {0} AND detail.grade = {1} AND detail.term = {2} AND detail.subject = {3} "
        "GROUP BY detail.cause ",
        user_id, grade, term, subject);
    // Column 0 is the cause's name (NULL, read as "", without a type row), column 1 the cause id
    // that groups the rows, column 2 the count.
    return groupedCount(sql, KeyCount{0, 2}, counts, err);
}

int sqlite::getStateCounts(int user_id, int grade, int term, int subject,
                           std::vector<std::tuple<int, int, int>>& counts, std::string& err)
{
    const std::string sql = format(
        "SELECT state, times, COUNT(*) AS number FROM detail WHERE detail.user_id = {0} AND detail.grade = {1} "
        "AND detail.term = {2} AND detail.subject = {3} GROUP BY state, times",
        user_id, grade, term, subject);
    // One (state, times, count) row for each pair that occurs.
    return groupedCount(sql, Triple{0, 1, 2}, counts, err);
}

int sqlite::getMonthlyAdded(int user_id, int grade, int term, int subject, std::map<std::string, int>& counts,
                            std::string& err)
{
    const std::string sql = format(
        "SELECT date,COUNT(*) AS number FROM  (SELECT strftime('%Y%m', create_date) AS date  FROM detail "
        "WHERE user_id = {0} AND grade = {1} AND term = {2} AND subject = {3} ) GROUP BY date ",
        user_id, grade, term, subject);
    // The key is the year and month of create_date as six digits; a question without create_date
    // has a NULL month and counts under "".
    return groupedCount(sql, KeyCount{0, 1}, counts, err);
}

int sqlite::getMonthlyMastered(int user_id, int grade, int term, int subject, std::map<std::string, int>& counts,
                               std::string& err)
{
    const std::string sql = format(
        "SELECT date,COUNT(*) AS number FROM  (SELECT strftime('%Y%m', modify_date) AS date FROM detail "
        "WHERE user_id = {0} AND grade = {1} AND term = {2} AND subject = {3} AND state = 1 )GROUP BY date ",
        user_id, grade, term, subject);
    // Questions of state 1 counted by the month of modify_date, which the updates of state write
    // as today.
    return groupedCount(sql, KeyCount{0, 1}, counts, err);
}

int sqlite::getGradeTermCounts(int user_id, std::vector<std::tuple<int, int, int>>& counts, std::string& err)
{
    const std::string sql = format(
        "SELECT detail.grade, detail.term, table_A.`order` AS order_A, table_B.`order` AS order_B, "
        "COUNT(*) AS number FROM  detail LEFT JOIN type AS table_A ON detail.grade = table_A.id "
        "LEFT JOIN type AS table_B ON detail.term = table_B.id WHERE detail.user_id = {0} "
        "GROUP BY detail.grade,  detail.term ORDER BY order_A, order_B",
        user_id);
    // Keeps grade id, term id and count (column 4); the type orders in columns 2 and 3 only sort
    // the rows by grade, then term.
    return groupedCount(sql, Triple{0, 1, 4}, counts, err);
}

int sqlite::getSubjectCounts(int user_id, int grade, int term, bool notMasteredOnly,
                             std::vector<std::tuple<int, int, int>>& counts, std::string& err)
{
    const std::string sql = format(
        "SELECT detail.subject,type.name,type.[order],COUNT(*) AS number FROM  detail LEFT JOIN type "
        "ON detail.subject = type.id WHERE detail.user_id = {0} AND detail.grade = {1} AND detail.term = {2} "
        "{3}GROUP BY detail.subject ORDER BY type.[order]",
        user_id, grade, term, notMasteredOnly ? "AND detail.state = 0 " : "");
    // Keeps subject id, the subject's order and count; column 1, the name, is read by no one here,
    // and rows come sorted by the subject's order.
    return groupedCount(sql, Triple{0, 2, 3}, counts, err);
}
