#include "tools/backup/NotebookCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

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
    std::string reason;
    int count = -1;
};

Answer refused(const std::string& reason)
{
    Answer answer;
    answer.reason = reason;
    return answer;
}

// A failure to read the file, in the pupil's words.
Answer unreadable(sqlite3* db, int code)
{
    if ((code & 0xff) == SQLITE_NOMEM)
        return refused("检查需要的内存超出限制");
    const std::string cause = dberror::cause(code);
    return refused(cause.empty() ? dberror::ofConnection(db) : cause);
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
bool schemaAndPages(sqlite3* db, const std::vector<dbschema::Create>& creates, Answer& answer)
{
    std::string difference;
    const int rc = dbschema::difference(db, dbschema::made(creates), difference);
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
        answer = refused(dberror::describe(SQLITE_CORRUPT, verdict));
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

Answer judge(Kind kind, const std::string& path)
{
    // An archive's file is a copy of ours: opened read-write, so that a
    // journal beside it is rolled back here, as the notebook would, and what
    // is judged is what the notebook will read. The present database is only
    // counted and stays as it is.
    const int flags = kind == Kind::Count ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    Connection c;
    if (sqlite3_open_v2(path.c_str(), &c.db, flags, nullptr) != SQLITE_OK)
        return unreadable(c.db);
    sqlite3_limit(c.db, SQLITE_LIMIT_LENGTH, kMaxLength);
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    Answer answer;
    if (kind == Kind::Count)
        return account(c.db, false);
    if (kind == Kind::Phrases) {
        if (schemaAndPages(c.db, {&PhraseBook_db::createSchema}, answer))
            answer.fits = true;
        return answer;
    }
    int version = 0;
    if (!readVersion(c.db, version))
        return unreadable(c.db);
    if (version != sqlite::kSchemaVersion)
        return refused(format("数据版本不匹配 version = {0}", version));
    if (!schemaAndPages(c.db, {&sqlite::createTables, &sqlite::createIndexes}, answer))
        return answer;
    return account(c.db, true);
}

// One line on standard output: "fits<TAB>count" or "differs<TAB>reason".
void tellParent(const Answer& answer)
{
    std::string line = answer.fits ? format("fits\t{0}", answer.count) : "differs\t" + answer.reason;
    for (char& c : line) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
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
    case boundedchild::Outcome::NotStarted: return refusal(QStringLiteral("无法启动检查（%1）").arg(outcome.error));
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
    if (outcome.exitCode == kExitAnswered && tab > 0 && verdict == QLatin1String("differs"))
        return refusal(line.mid(tab + 1));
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
    return store.reason.isEmpty() ? store : refusal(QStringLiteral("phrase.db：%1").arg(store.reason));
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
