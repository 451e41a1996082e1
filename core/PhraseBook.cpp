/*
 * Keeps a SQLite store of phrases a user typed before, scoped to the user (test points also to
 * grade, term and subject) and ranked by how often each was added. open connects, caps value
 * length, makes the table on an empty file and drops the connection when the file's schema is not
 * the one createSchema makes, so every later operation first checks db_. setContext sets the scope
 * members that add, remove, removeAll and list read at each call; until it is called they all use
 * 0. Writes go through runBounded, reads through list, each under a Deadline of bound_.
 */
#include "core/PhraseBook.h"

#include <iterator>

#include "core/DatabaseSchema.h"
#include "core/Format.h"
#include "core/SqlStatement.h"

using sqldb::Sql;
using sqldb::Statement;

namespace {

// The scope of a phrase type: test points belong to the user, grade, term and
// subject, every other type to the user alone.
struct Scope {
    int user_id, grade, term, subject;
};

}  // namespace

PhraseBook_db::PhraseBook_db()
{
    open(kDefaultPath);
}

PhraseBook_db::PhraseBook_db(const std::string& path)
{
    open(path);
}

PhraseBook_db::~PhraseBook_db()
{
    if (db_)
        sqlite3_close(db_);
    db_ = nullptr;
}

void PhraseBook_db::open(const std::string& path)
{
    // sqlite3_open can hand back a handle even when it fails, so that handle is closed before db_
    // is cleared.
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
        // No usable connection: every operation does nothing.
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // Waits up to 3000 ms for a lock held by another connection before a statement fails.
    sqlite3_busy_timeout(db_, 3000);
    // Caps every string, blob and row this connection handles at kMaxText bytes.
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kMaxText);
    std::string err;
    // The result is ignored: createTable only acts on an empty file, and the schema check below
    // decides whether the file is kept.
    createTable(err);
    // Whatever else the file holds could run on the window's thread at every
    // lookup: such a file is left alone.
    std::string difference;
    if (dbschema::difference(db_, dbschema::made({&PhraseBook_db::createSchema}), difference) != SQLITE_OK ||
        !difference.empty()) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

bool PhraseBook_db::createTable(std::string& err)
{
    // A new file gets the table; a file that holds anything is judged as it is.
    if (db_ && dbschema::objectCount(db_) == 0)
        createSchema(db_, err);
    return true;
}

int PhraseBook_db::createSchema(sqlite3* db, std::string& err)
{
    // times starts at 0 because add counts a phrase up right after inserting it: the first add
    // leaves times 1, a second add skips the insert (NOT EXISTS) and leaves 2.
    return sqldb::exec(db,
                       "CREATE TABLE IF NOT EXISTS phrase("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "user_id INT NOT NULL, "
                       "grade INT NOT NULL, "
                       "term INT NOT NULL, "
                       "subject INT NOT NULL, "
                       "type INT NOT NULL, "
                       "name TEXT NOT NULL, "
                       "times INT NOT NULL DEFAULT 0, "
                       "create_date DATETIME)",
                       err);
}

void PhraseBook_db::setContext(int user_id, int grade, int term, int subject)
{
    // Zero means keep, so setContext(0, 0, 0, 5) changes only the subject, and no scope value can
    // be set back to 0 through it.
    if (user_id != 0)
        user_id_ = user_id;
    if (grade != 0)
        grade_ = grade;
    if (term != 0)
        term_ = term;
    if (subject != 0)
        subject_ = subject;
}

void PhraseBook_db::add(int type, std::string name)
{
    if (!db_ || name.empty() || name.size() > static_cast<size_t>(kMaxNameBytes))
        return;
    // Sources and remarks are stored with grade, term and subject 0, so one row serves every
    // grade; remove, removeAll and list do not filter on those columns for them.
    const Scope s = type == Point ? Scope{user_id_, grade_, term_, subject_} : Scope{user_id_, 0, 0, 0};
    Sql insert;
    // Only the name is bound (twice, once for each ?); the scope numbers are formatted into the
    // text.
    insert.add(format("INSERT INTO phrase (user_id ,grade, term, subject, type, name, create_date) "
                      "SELECT {0}, {1}, {2}, {3}, {4}, ?, DATE() WHERE NOT EXISTS (SELECT * FROM phrase "
                      "WHERE user_id = {0} AND grade = {1} AND term = {2} AND subject = {3} AND type = {4} "
                      "AND name = ? )",
                      s.user_id, s.grade, s.term, s.subject, type),
               {name, name});
    Sql counter;
    counter.add(format("UPDATE phrase SET times = times + 1 WHERE user_id = {0} AND grade = {1} AND term = {2} "
                       "AND subject = {3} AND type = {4} AND name = ? ",
                       s.user_id, s.grade, s.term, s.subject, type),
                {name});
    // The insert must come first so that the counter always finds the row it counts up.
    runBounded({&insert, &counter});
}

void PhraseBook_db::runBounded(std::initializer_list<const Sql*> statements)
{
    // The bound stays in force until this function returns, across begin, every statement and the
    // commit.
    const sqldb::Deadline bound(db_, bound_);
    std::string err;
    // One transaction: statements stopped part way (by the bound or an
    // error) leave nothing of the earlier ones behind.
    sqldb::Transaction transaction(db_);
    // A transaction that cannot begin runs nothing.
    if (transaction.begin(err) != 0)
        return;
    for (const Sql* sql : statements) {
        // The first failing statement ends the run before commit, so commit is never reached after
        // a failure.
        if (sqldb::run(db_, *sql, err) != 0)
            return;
    }
    transaction.commit(err);
}

void PhraseBook_db::remove(int type, std::string name)
{
    if (!db_)
        return;
    Sql sql;
    if (type == Point)
        sql.add(format("DELETE FROM phrase WHERE user_id = {0} AND grade = {1} AND term = {2} AND subject = {3} "
                       "AND type = {4} AND name = ? ",
                       user_id_, grade_, term_, subject_, type),
                {name});
    else
        sql.add(format("DELETE FROM phrase WHERE user_id = {0} AND type = {1} AND name = ? ", user_id_, type), {name});
    runBounded({&sql});
}

void PhraseBook_db::removeAll(int type)
{
    if (!db_)
        return;
    Sql sql;
    if (type == Point)
        sql += format("DELETE FROM phrase WHERE user_id = {0} AND grade = {1} AND term = {2} AND subject = {3} "
                      "AND type = {4} ",
                      user_id_, grade_, term_, subject_, type);
    else
        sql += format("DELETE FROM phrase WHERE user_id = {0} AND type = {1} ", user_id_, type);
    runBounded({&sql});
}

void PhraseBook_db::getList(int type, std::vector<std::string>& out)
{
    list(type, nullptr, out);
}

void PhraseBook_db::search(int type, std::string text, std::vector<std::string>& out)
{
    list(type, &text, out);
}

void PhraseBook_db::list(int type, const std::string* text, std::vector<std::string>& out)
{
    if (!db_)
        return;
    Sql sql;
    if (type == Point)
        sql += format("SELECT * FROM phrase WHERE user_id = {0} AND grade = {1} AND term = {2} AND subject = {3} "
                      "AND type = {4}",
                      user_id_, grade_, term_, subject_, type);
    else
        sql += format("SELECT * FROM phrase WHERE user_id = {0} AND type = {1}", user_id_, type);
    if (text)
        sql.addContains(" AND name", *text);
    sql += " ORDER BY times DESC";
    // Declared before stmt, so it is destroyed after it and covers the prepare and every step.
    const sqldb::Deadline bound(db_, bound_);
    Statement stmt(db_, sql);
    if (!stmt.ok())
        return;
    std::vector<std::string> found;
    int rc = SQLITE_ROW;
    while ((rc = stmt.step()) == SQLITE_ROW)
        found.push_back(stmt.columnText(6));
    // Only a whole list is given (see the class comment).
    if (rc != SQLITE_DONE)
        return;
    // Appends after whatever out already holds, moving the strings rather than copying them.
    out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}
