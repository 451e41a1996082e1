#include "tools/backup/NotebookCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "core/BoundedChild.h"
#include "core/DatabaseSchema.h"
#include "core/DbErrorText.h"
#include "core/Format.h"
#include "core/PhraseBook.h"
#include "core/PlainName.h"
#include "core/QuestionName.h"
#include "core/SqlStatement.h"
#include "core/Sqlite.h"

namespace notebookcheck {

namespace {

const char* const kJudgeOption = "--judge-database";

// What a child judges: an archive's question database or phrase store, or
// the count alone of the notebook's present database.
enum class Kind { Notebook, Phrases, Count };
const char* const kKindNames[] = {"notebook", "phrases", "count"};

// No text or blob may grow beyond this inside one step of the child.
constexpr int kMaxLength = 64 * 1024 * 1024;

// SQLite's own heap in the child, within its address-space bound.
constexpr qint64 kSqliteHeapBytes = qint64(kHeadroomBytes) * 3 / 4;

// The child's own alarm comes this long after the bound: the parent kills
// it first and so tells a child past its time from one that crashed.
constexpr int kChildAlarmSlackMs = 3000;

constexpr int kExitAnswered = 0;
constexpr int kExitNoMemory = 70;
constexpr int kExitException = 71;

// ---- the child ------------------------------------------------------------

struct Answer {
    bool fits = false;
    bool tooLarge = false;  // refused by a bound of size (valuesFit)
    std::string reason;
    std::string advice;         // what the pupil can do in the notebook, for a backup
    std::string restoreAdvice;  // the same for a restore of its archive
    int count = -1;
    int otherVersion = 0;  // the schema version of a notebook of another version
};

Answer refused(const std::string& reason)
{
    Answer answer;
    answer.reason = reason;
    return answer;
}

// What the pupil can mend in the notebook: said for its backup and for a
// restore of its archive, where the pupil mends the notebook that made it or
// chooses another archive.
void advise(Answer& answer, const std::string& forBackup, const std::string& forRestore)
{
    answer.advice = forBackup;
    answer.restoreAdvice = forRestore;
}

// The end of a restore's advice: once mended, the notebook's archive is
// made again.
constexpr const char* kRestoreAgain = "，重新备份后再还原；或选择其他备份文件";

// A failure to read the file, in the pupil's words (never SQLite's own
// English text).
Answer unreadable(sqlite3*, int code)
{
    if ((code & 0xff) == SQLITE_NOMEM)
        return refused("检查需要的内存超出限制");
    const std::string cause = dberror::cause(code);
    return refused(cause.empty() ? format("无法读取数据库（代码 {0}）", code) : cause);
}

Answer unreadable(sqlite3* db)
{
    return unreadable(db, db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM);
}

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close(db); }
};

// The version the file declares; false when it cannot be read.
bool readVersion(sqlite3* db, int& version)
{
    sqldb::Statement stmt(db, "PRAGMA user_version");
    if (stmt.step() != SQLITE_ROW)
        return false;
    version = stmt.columnInt(0);
    return true;
}

// The schema is the program's own (nothing else runs in what follows) and
// every page reads.
bool schemaAndPages(sqlite3* db, const std::vector<dbschema::Object>& objects, Answer& answer)
{
    std::string difference;
    const int rc = dbschema::difference(db, objects, difference);
    if (rc != SQLITE_OK) {
        answer = unreadable(db, rc);
        return false;
    }
    if (!difference.empty()) {
        answer = refused(difference);
        return false;
    }
    sqldb::Statement check(db, "PRAGMA integrity_check");
    if (check.step() != SQLITE_ROW) {
        answer = unreadable(db);
        return false;
    }
    const std::string verdict = check.columnText(0);
    if (verdict != "ok") {
        answer = refused(dberror::cause(SQLITE_CORRUPT));  // SQLite's own list is English
        return false;
    }
    return true;
}

// The account the notebook's login takes (the first of the local name),
// its password checked when `strict`, and its questions counted.
Answer account(sqlite3* db, bool strict)
{
    sqldb::Sql find;
    find.add("SELECT id, password FROM user WHERE userID = ? ORDER BY rowid LIMIT 1", {sqlite::kLocalAccount});
    sqldb::Statement user(db, find);
    const int rc = user.ok() ? user.step() : user.code();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return unreadable(db);
    if (rc == SQLITE_DONE)
        return refused(format("没有本机账户 {0}", sqlite::kLocalAccount));
    if (strict && user.columnText(1) != sqlite::kLocalPassword)
        return refused(format("本机账户 {0} 无法登录", sqlite::kLocalAccount));
    sqldb::Statement count(db, format("SELECT COUNT(*) FROM detail WHERE user_id = {0}", user.columnInt(0)));
    if (count.step() != SQLITE_ROW)
        return unreadable(db);
    Answer answer;
    answer.fits = true;
    answer.count = count.columnInt(0);
    return answer;
}

// ---- the header ----------------------------------------------------------

// The page sizes the program's files have: what this SQLite gives a new
// file, and 4096 (the default of every SQLite the program builds with).
bool ownPageSize(unsigned size)
{
    static const unsigned fresh = [] {
        sqlite3* db = nullptr;
        unsigned pageSize = 4096;
        if (sqlite3_open(":memory:", &db) == SQLITE_OK) {
            sqldb::Statement stmt(db, "PRAGMA page_size");
            if (stmt.step() == SQLITE_ROW)
                pageSize = static_cast<unsigned>(stmt.columnInt(0));
        }
        sqlite3_close(db);
        return pageSize;
    }();
    return size == fresh || size == 4096;
}

// The settings of the file's header against those of the program's own
// files: its page size, the rollback journal (never a write-ahead log), no
// suggested cache size (the notebook's connection would take it as its own)
// and UTF-8 text (or none yet, in a file that never held a table). Empty when they match, or when the file has no
// SQLite header at all (SQLite then reports it as damaged).
std::string headerDifference(const std::string& path)
{
    unsigned char h[100];
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::string();
    const size_t read = std::fread(h, 1, sizeof h, file);
    std::fclose(file);
    if (read < sizeof h || std::memcmp(h, "SQLite format 3", 16) != 0)
        return std::string();
    const auto u16 = [&h](int at) { return (unsigned(h[at]) << 8) | unsigned(h[at + 1]); };
    const auto i32 = [&h](int at) {
        return static_cast<qint32>((quint32(h[at]) << 24) | (quint32(h[at + 1]) << 16) | (quint32(h[at + 2]) << 8) |
                                   quint32(h[at + 3]));
    };
    const unsigned pageSize = u16(16) == 1 ? 65536u : u16(16);
    std::string what;
    if (!ownPageSize(pageSize))
        what = format("页大小 {0} 字节", pageSize);
    else if (h[18] == 2 || h[19] == 2)
        what = "WAL 日志方式";
    else if (h[18] != 1 || h[19] != 1)
        what = format("文件格式 {0}.{1}", int(h[18]), int(h[19]));
    else if (i32(48) != 0)
        what = format("建议缓存 {0} 页", i32(48));
    else if (i32(56) != SQLITE_UTF8 && i32(56) != 0)  // 0: no text stored yet
        what = "文字不是 UTF-8 编码";
    return what.empty() ? what : format("数据库文件的格式与本错题本的不同（{0}）", what);
}

// ---- the values ------------------------------------------------------------

// Tables and columns as the pupil knows them, for the reasons.
struct Words {
    const char* table;
    const char* column;  // nullptr: the table's own words
    const char* words;
};
const Words kWords[] = {
    {"detail", nullptr, "错题"},
    {"detail", "id", "记录号"},
    {"detail", "user_id", "所属账户"},
    {"detail", "number", "编号"},
    {"detail", "grade", "年级"},
    {"detail", "term", "学期"},
    {"detail", "subject", "科目"},
    {"detail", "state", "掌握情况"},
    {"detail", "times", "错误次数"},
    {"detail", "classification", "分类"},
    {"detail", "cause", "错因"},
    {"detail", "questiontype", "题型"},
    {"detail", "point", "考点"},
    {"detail", "detail_path", "文件夹名"},
    {"detail", "score", "分数"},
    {"detail", "source", "来源"},
    {"detail", "remark", "备注"},
    {"detail", "create_date", "创建时间"},
    {"detail", "modify_date", "修改时间"},
    {"type", nullptr, "基础数据"},
    {"type", "name", "名称"},
    {"type", "group", "类别"},
    {"type", "order", "顺序"},
    {"type", "state", "状态"},
    {"serial", nullptr, "题号记录"},
    {"user", nullptr, "账户"},
    {"user", "userID", "账号"},
    {"user", "password", "密码"},
    {"user", "username", "姓名"},
    {"user", "contact", "联系方式"},
    {"user", "student_number", "学号"},
    {"user", "school_id", "学校"},
    {"user", "registration_time", "注册时间"},
    {"user", "login_time", "登录时间"},
    {"phrase", nullptr, "短语预设"},
    {"phrase", "name", "短语"},
    {"phrase", "times", "使用次数"},
    {"phrase", "create_date", "创建时间"},
    {"sqlite_sequence", nullptr, "编号记录"},
};

// The column's own words ("备注"), its name when it has none.
std::string wordsOf(const std::string& table, const std::string& column)
{
    for (const Words& w : kWords) {
        if (w.column && table == w.table && column == w.column)
            return w.words;
    }
    return column;
}

// "错题的考点", "账户的联系方式", ...; a column without words of its own
// keeps its name ("错题的 dt_reserved3").
std::string inWords(const std::string& table, const std::string& column)
{
    const char* tableWords = nullptr;
    const char* columnWords = nullptr;
    for (const Words& w : kWords) {
        if (table != w.table)
            continue;
        if (!w.column)
            tableWords = w.words;
        else if (column == w.column)
            columnWords = w.words;
    }
    return format("{0}的{1}", tableWords ? std::string(tableWords) : "数据表 " + table + " ",
                  columnWords ? std::string(columnWords) : column);
}

std::string quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

// The longest value of each column, in bytes (a text's UTF-8, a number as
// written out, a blob), by what any version of the program wrote or let in
// there:
// - kTypedBytes for the texts a pupil types (a question's 考点, 来源 and
//   备注, its reserved texts, a base data name, every account field):
//   valuebound::kMaxValueBytes (4 MiB), which earlier versions' fields
//   (32,767 characters before they had lengths) and restores (values up to
//   4 MiB) stayed within;
// - kPhraseBytes for a phrase: what the phrase store reads
//   (PhraseBook_db::kMaxText), so every phrase an earlier store took;
// - kShortBytes for every other column, which holds what the program
//   computes: a number, a date ("2026-12-11 20:45:12"), a folder name (a
//   36-character UUID; plainname::kMaxNameBytes at most), a table's name.
constexpr int kTypedBytes = valuebound::kMaxValueBytes;
constexpr int kPhraseBytes = PhraseBook_db::kMaxText;
constexpr int kShortBytes = 1024;
static_assert(PhraseBook_db::kMaxNameBytes <= kPhraseBytes, "every phrase the store keeps restores");
static_assert(kPhraseBytes <= kTypedBytes, "a phrase is a typed text");

// All values of one database together, so that many rows of values within
// their columns' bounds cannot add up to a notebook of hundreds of MB: the
// bound of a hostile archive. 80,000 questions with every field of the form
// typed full (or several hundred thousand as pupils type them) fit.
constexpr double kAllValuesBytes = 64.0 * 1024 * 1024;

struct TypedColumn {
    const char* table;
    const char* column;
};
const TypedColumn kTypedColumns[] = {
    {"detail", "point"},        {"detail", "source"},  {"detail", "remark"}, {"detail", "dt_reserved3"},
    {"detail", "dt_reserved4"}, {"type", "name"},      {"user", "userID"},   {"user", "password"},
    {"user", "username"},       {"user", "school_id"}, {"user", "contact"},  {"user", "student_number"},
    {"phrase", "name"},
};

int columnBound(const std::string& table, const std::string& column)
{
    if (table == "phrase" && column == "name")
        return kPhraseBytes;
    for (const TypedColumn& typed : kTypedColumns) {
        if (table == typed.table && column == typed.column)
            return kTypedBytes;
    }
    return kShortBytes;
}

// The bytes of one value, as SQL: NULL for NULL.
std::string valueBytes(const std::string& column)
{
    return "length(CAST(" + quoted(column) + " AS BLOB))";
}

// "4 MB", "1 KB".
std::string sizeWords(int bytes)
{
    return bytes >= (1 << 20) ? format("{0} MB", bytes >> 20) : format("{0} KB", bytes >> 10);
}

// The first bytes of a stored text that a question's name shows, as SQL.
std::string nameHead(const std::string& value)
{
    return format("substr(CAST({0} AS BLOB), 1, {1})", value, questionname::kReadBytes);
}

// The question of row `rowid` as the pupil finds it (questionname::name): its
// grade, term and subject named by the file's own base data, with its 考点
// when `withPoint`. Each text is read no further than questionname::kReadBytes;
// a name that cannot be read (a value beyond the connection's length bound)
// is left out, the 编号 stays.
std::string questionName(sqlite3* db, const std::string& rowid, bool withPoint)
{
    const auto typeName = [](const char* column) {
        return format("(SELECT {0} FROM type WHERE id = detail.{1})", nameHead("name"), column);
    };
    questionname::Question question;
    {
        sqldb::Statement number(db, "SELECT CAST(number AS INTEGER) FROM detail WHERE rowid = CAST(? AS INTEGER)");
        if (number.bind({rowid}) && number.step() == SQLITE_ROW)
            question.number = QByteArray::fromStdString(number.columnText(0)).toLongLong();
    }
    sqldb::Statement names(db, format("SELECT {0}, {1}, {2}, {3} FROM detail WHERE rowid = CAST(? AS INTEGER)",
                                      typeName("grade"), typeName("term"), typeName("subject"),
                                      withPoint ? nameHead("point") : std::string("NULL")));
    if (names.bind({rowid}) && names.step() == SQLITE_ROW) {
        question.grade = names.columnText(0);
        question.term = names.columnText(1);
        question.subject = names.columnText(2);
        question.point = names.columnText(3);
    }
    return questionname::name(question).toStdString();
}

// The rowid of the first question whose value in column is longer than
// bound; false when none is found. Each row is looked at by itself: a value
// beyond the connection's length bound fails its own read, and names its
// row so.
bool longQuestion(sqlite3* db, const std::string& column, int bound, std::string& rowid)
{
    sqldb::Statement rows(db, "SELECT rowid FROM detail");
    sqldb::Statement one(
        db, format("SELECT 1 FROM detail WHERE rowid = CAST(? AS INTEGER) AND {0} > {1}", valueBytes(column), bound));
    if (!rows.ok() || !one.ok())
        return false;
    while (rows.step() == SQLITE_ROW) {
        one.reset();
        if (!one.bind({rows.columnText(0)}))
            return false;
        const int rc = one.step();
        if (rc == SQLITE_ROW || (rc & 0xff) == SQLITE_TOOBIG) {
            rowid = rows.columnText(0);
            return true;
        }
    }
    return false;
}

// What the pupil can change of a question in the notebook: its 考点, 来源
// and 备注 (the form, 修改题目来源, 修改备注); the other texts only go with the
// question.
bool editable(const std::string& column)
{
    return column == "point" || column == "source" || column == "remark";
}

// A value beyond its column's bound, in the pupil's words: a question's
// typed text names the question as the pupil finds it ("高三 上学期 物理
// 编号 12 的错题的备注过长（超过 4 MB）"), with what the pupil can do.
Answer tooLong(sqlite3* db, const std::string& table, const std::string& column)
{
    const int bound = columnBound(table, column);
    std::string rowid;
    const bool named = table == "detail" && bound == kTypedBytes && longQuestion(db, column, bound, rowid);
    Answer answer = refused(format("{0}{1}过长（超过 {2}）", named ? questionName(db, rowid, false) + " 的" : "",
                                   inWords(table, column), sizeWords(bound)));
    if (named) {
        const std::string mend = editable(column) ? format("改短这道错题的{0}或删除这道错题", wordsOf(table, column))
                                                  : std::string("删除这道错题");
        advise(answer, "请在错题本中" + mend + "，然后再备份", "请在做这个备份的错题本中" + mend + kRestoreAgain);
    }
    answer.tooLarge = true;
    return answer;
}

// No value is longer than its column's bound (columnBound), and all values
// together stay within kAllValuesBytes ("<holder>中的数据过多"). The judging connection's length limit is
// valuebound::kMaxValueBytes, so a longer text fails its read before it is
// allocated (that too is a value too long). Each column is looked at by
// itself first, stopping at its first long value; the sum then takes one
// more pass per table. The tables and columns are the file's, known by now
// to be the program's own.
bool valuesFit(sqlite3* db, const std::vector<dbschema::Object>& objects, const char* holder, Answer& answer)
{
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, valuebound::kMaxValueBytes);
    double all = 0;
    for (const dbschema::Object& object : objects) {
        if (object.type != "table")
            continue;
        std::vector<std::string> columns;
        {
            sqldb::Statement info(db, "PRAGMA table_info(" + quoted(object.name) + ")");
            while (info.step() == SQLITE_ROW)
                columns.push_back(info.columnText(1));
        }
        std::string sum;
        for (const std::string& column : columns) {
            sqldb::Statement longer(db, format("SELECT 1 FROM {0} WHERE {1} > {2} LIMIT 1", quoted(object.name),
                                               valueBytes(column), columnBound(object.name, column)));
            const int rc = longer.ok() ? longer.step() : longer.code();
            if (rc == SQLITE_ROW || (rc & 0xff) == SQLITE_TOOBIG) {
                answer = tooLong(db, object.name, column);
                return false;
            }
            if (rc != SQLITE_DONE) {
                answer = unreadable(db, rc);
                return false;
            }
            sum += (sum.empty() ? "" : " + ") + ("total(" + valueBytes(column) + ")");
        }
        if (sum.empty())
            continue;
        sqldb::Statement total(db, "SELECT " + sum + " FROM " + quoted(object.name));
        if (total.step() != SQLITE_ROW) {
            answer = unreadable(db);
            return false;
        }
        all += total.columnDouble(0);
        if (all > kAllValuesBytes) {
            answer = refused(format("{0}中的数据过多（超过 {1}）", holder, sizeWords(int(kAllValuesBytes))));
            answer.tooLarge = true;
            return false;
        }
    }
    return true;
}

// Every question's folder name (detail_path) is one plain name, as the
// program makes them: joined below the account's folder, it stays there.
bool folderNamesPlain(sqlite3* db, Answer& answer)
{
    sqldb::Statement names(db, "SELECT detail_path, rowid FROM detail");
    int rc = names.ok() ? SQLITE_OK : names.code();
    while (names.ok() && (rc = names.step()) == SQLITE_ROW) {
        if (!plainname::isPlainName(names.columnText(0))) {
            answer = refused(questionName(db, names.columnText(1), false) + " 的" + inWords("detail", "detail_path") +
                             "不是一个普通的文件夹名");
            // Its files are read nowhere, and 删除 leaves the folder alone.
            advise(answer, "这道错题的文件已无法读取，请在错题本中删除这道错题，然后再备份",
                   std::string("这道错题的文件已无法读取，请在做这个备份的错题本中删除这道错题") + kRestoreAgain);
            return false;
        }
    }
    if (rc != SQLITE_DONE) {
        answer = unreadable(db, rc);
        return false;
    }
    return true;
}

// Every question of an account has a folder of its own: 删除 of one removes
// its folder, which then must be no other question's. Names are compared as
// the program reads them, as text, whatever their storage class: a BLOB
// naming the folder a TEXT names is the same folder. The two are named with
// their 考点, so that the pupil tells them apart.
bool foldersOwn(sqlite3* db, Answer& answer)
{
    sqldb::Statement shared(db, "SELECT min(rowid), max(rowid) FROM detail"
                                " GROUP BY user_id, CAST(detail_path AS TEXT) HAVING COUNT(*) > 1 LIMIT 1");
    const int rc = shared.ok() ? shared.step() : shared.code();
    if (rc == SQLITE_ROW) {
        answer = refused(format("{0} 和 {1} 这两道错题使用同一个文件夹", questionName(db, shared.columnText(0), true),
                                questionName(db, shared.columnText(1), true)));
        // 删除 keeps a folder that a remaining question names.
        advise(answer, "删除其中一道错题不会删除另一道的文件，删除后即可备份",
               std::string("删除其中一道错题不会删除另一道的文件，请在做这个备份的错题本中删除其中一道") +
                   kRestoreAgain);
        return false;
    }
    if (rc != SQLITE_DONE) {
        answer = unreadable(db, rc);
        return false;
    }
    return true;
}

// ---- the judgement ---------------------------------------------------------

// The URI that opens the file at path read-only and immutable: SQLite then
// looks at no journal or log beside it and takes no lock.
std::string immutableUri(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[u >> 4];
            uri += kHex[u & 15];
        }
    }
    return uri + "?mode=ro&immutable=1";
}

// Schema, pages, values: the part of the judgement both databases share.
bool contentFits(sqlite3* db, const std::vector<dbschema::Create>& creates, const char* holder, Answer& answer)
{
    const std::vector<dbschema::Object> objects = dbschema::made(creates);
    return schemaAndPages(db, objects, answer) && valuesFit(db, objects, holder, answer);
}

Answer judge(Kind kind, const std::string& path)
{
    // An archive's file is a stranger's: its header is compared before SQLite
    // reads it, and it is opened read-only and immutable (the unpacking has
    // refused any journal beside it). The present database is only counted,
    // read-only, and stays as it is.
    if (kind != Kind::Count) {
        const std::string difference = headerDifference(path);
        if (!difference.empty())
            return refused(difference);
    }
    Connection c;
    const int opened = kind == Kind::Count ? sqlite3_open_v2(path.c_str(), &c.db, SQLITE_OPEN_READONLY, nullptr)
                                           : sqlite3_open_v2(immutableUri(path).c_str(), &c.db,
                                                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (opened != SQLITE_OK)
        return unreadable(c.db, c.db ? sqlite3_extended_errcode(c.db) : SQLITE_NOMEM);
    sqlite3_limit(c.db, SQLITE_LIMIT_LENGTH, kMaxLength);
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    Answer answer;
    if (kind == Kind::Count)
        return account(c.db, false);
    if (kind == Kind::Phrases) {
        if (contentFits(c.db, {&PhraseBook_db::createSchema}, "短语预设", answer))
            answer.fits = true;
        return answer;
    }
    int version = 0;
    if (!readVersion(c.db, version))
        return unreadable(c.db);
    // A notebook of another version is named as such; a file without any
    // version is judged by its schema first (what it is matters more).
    if (version != sqlite::kSchemaVersion && version != 0) {
        answer.otherVersion = version;
        return answer;
    }
    if (!contentFits(c.db, {&sqlite::createTables, &sqlite::createIndexes}, "错题本", answer))
        return answer;
    if (version != sqlite::kSchemaVersion)
        return refused("没有数据版本");
    if (!folderNamesPlain(c.db, answer) || !foldersOwn(c.db, answer))
        return answer;
    return account(c.db, true);
}

// One line on standard output: "fits<TAB>count", "version<TAB>version",
// "large<TAB>advice<TAB>restore advice<TAB>reason" (a bound of size) or
// "differs<TAB>advice<TAB>restore advice<TAB>reason"; the advice (the
// program's own words) holds no tab.
void tellParent(const Answer& answer)
{
    const std::string refusal = answer.advice + "\t" + answer.restoreAdvice + "\t" + answer.reason;
    std::string line = answer.fits           ? format("fits\t{0}", answer.count)
                       : answer.otherVersion ? format("version\t{0}", answer.otherVersion)
                       : answer.tooLarge     ? "large\t" + refusal
                                             : "differs\t" + refusal;
    for (char& c : line) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Test hook: LORVANE_BACKUP_JUDGE_EXTRA_BYTES set, the child first takes
// that many bytes, as a look that needs more than its headroom would.
char* volatile g_taken = nullptr;

void takeTestMemory()
{
    const quint64 extra = qEnvironmentVariable("LORVANE_BACKUP_JUDGE_EXTRA_BYTES").toULongLong();
    if (extra == 0 || extra > (quint64(1) << 40))
        return;
    g_taken = new char[extra];
    g_taken[0] = 1;
    g_taken[extra - 1] = 1;
}

// ---- the parent -----------------------------------------------------------

QString kindName(Kind kind)
{
    return QString::fromLatin1(kKindNames[static_cast<int>(kind)]);
}

Judgement stopped()
{
    return Judgement();
}

Judgement refusal(const QString& reason)
{
    Judgement judgement;
    judgement.reason = reason;
    return judgement;
}

Judgement ask(const QString& program, Kind kind, const QString& path, const std::atomic<bool>& stop)
{
    const int bound = boundMs(static_cast<quint64>(QFileInfo(path).size()));
    const boundedchild::Outcome outcome = boundedchild::run(
        program, {QString::fromLatin1(kJudgeOption), kindName(kind), path, QString::number(bound)}, bound, &stop);
    switch (outcome.state) {
    case boundedchild::Outcome::Stopped: return stopped();
    case boundedchild::Outcome::TimedOut: return refusal(QStringLiteral("检查用时过长"));
    case boundedchild::Outcome::NotStarted: return refusal(QStringLiteral("无法启动检查程序 %1").arg(program));
    case boundedchild::Outcome::Crashed: return refusal(QStringLiteral("检查时程序异常终止"));
    case boundedchild::Outcome::Exited: break;
    }
    if (outcome.exitCode == kExitNoMemory)
        return refusal(QStringLiteral("检查需要的内存超出限制"));
    const QString line = QString::fromUtf8(outcome.output).trimmed();
    const int tab = line.indexOf(QLatin1Char('\t'));
    const QString verdict = line.left(tab);
    if (outcome.exitCode == kExitAnswered && tab > 0 && verdict == QLatin1String("fits")) {
        Judgement judgement;
        judgement.fits = true;
        judgement.count = line.mid(tab + 1).toInt();
        return judgement;
    }
    const int adviceEnd = line.indexOf(QLatin1Char('\t'), tab + 1);
    const int restoreEnd = adviceEnd > 0 ? line.indexOf(QLatin1Char('\t'), adviceEnd + 1) : -1;
    const bool refused = verdict == QLatin1String("differs") || verdict == QLatin1String("large");
    if (outcome.exitCode == kExitAnswered && tab > 0 && refused && restoreEnd > 0) {
        Judgement judgement = refusal(line.mid(restoreEnd + 1));
        judgement.advice = line.mid(tab + 1, adviceEnd - tab - 1);
        judgement.restoreAdvice = line.mid(adviceEnd + 1, restoreEnd - adviceEnd - 1);
        judgement.tooLarge = verdict == QLatin1String("large");
        return judgement;
    }
    if (outcome.exitCode == kExitAnswered && tab > 0 && verdict == QLatin1String("version")) {
        Judgement judgement;
        judgement.otherVersion = line.mid(tab + 1).toInt();
        if (judgement.otherVersion != 0)
            return judgement;
    }
    return refusal(QStringLiteral("检查时出错（代码 %1）").arg(outcome.exitCode));
}

}  // namespace

int boundMs(quint64 bytes)
{
    bool given = false;
    const int base = qEnvironmentVariableIntValue("LORVANE_BACKUP_CHECK_MS", &given);
    const quint64 perSize = (bytes >> 24) * 1000;
    const quint64 all = quint64(given && base >= 0 ? base : 20000) + perSize;
    return static_cast<int>(qMin<quint64>(all, 24u * 3600 * 1000));
}

Judgement judgeFolder(const QString& program, const QString& folder, const std::atomic<bool>& stop)
{
    const QDir databases(QDir(folder).filePath(QStringLiteral("database")));
    const Judgement notebook = ask(program, Kind::Notebook, databases.filePath(QStringLiteral("Lorvane.db")), stop);
    const QString phrases = databases.filePath(QStringLiteral("phrase.db"));
    if (!notebook.fits || !(QFileInfo::exists(phrases) || QFileInfo(phrases).isSymLink()))
        return notebook;
    const Judgement store = ask(program, Kind::Phrases, phrases, stop);
    if (store.fits)
        return notebook;
    // A bound of size names the store in its words already.
    return store.reason.isEmpty() || store.tooLarge ? store
                                                    : refusal(QStringLiteral("phrase.db：%1").arg(store.reason));
}

int countQuestions(const QString& program, const QString& path, const std::atomic<bool>& stop)
{
    if (!QFileInfo(path).isFile())
        return -1;
    const Judgement counted = ask(program, Kind::Count, path, stop);
    return counted.fits ? counted.count : -1;
}

bool runJudgeMode(int argc, char** argv, int& exitCode)
{
    if (argc != 5 || std::strcmp(argv[1], kJudgeOption) != 0)
        return false;
    int kind = 0;
    while (kind < 3 && std::strcmp(argv[2], kKindNames[kind]) != 0)
        ++kind;
    const int bound = std::atoi(argv[4]);
    if (kind == 3 || bound < 0) {
        exitCode = kExitException;
        return true;
    }
    boundedchild::boundThisProcess(bound + kChildAlarmSlackMs, kHeadroomBytes);
    sqlite3_hard_heap_limit64(kSqliteHeapBytes);
    try {
        takeTestMemory();
        tellParent(judge(static_cast<Kind>(kind), argv[3]));
        exitCode = kExitAnswered;
    } catch (const std::bad_alloc&) {
        exitCode = kExitNoMemory;
    } catch (...) {
        exitCode = kExitException;
    }
    return true;
}

}  // namespace notebookcheck
