// Restores through the backup program, each a process of its own, timed from
// its start to its end and waited for with wait4, whose peak resident memory
// counts the program's own children (the checks it runs) as well:
//  - hand-made archives that are no backup of this notebook, at the sizes
//    that showed the faults (a hot journal naming a file outside, a question
//    folder that climbs out, a value of 300 MB, 40 questions and the account
//    holding values just under 4 MiB, header settings the program
//    never makes, an index of the program's own name over another column, a
//    phrase store that is a view over an endless query, an index on an
//    expression of detail, a CHECK on detail, a generated column of nested
//    upper() on user, 36 tables with 30 MB names, a zip of photos, text in
//    place of the question database): the time and peak memory to the
//    refusal, and its text;
//  - an honest archive of a notebook of N questions (each with a picture of
//    20 kB and test points in the phrase store), made by the first program's
//    own backup: the time of its restore, by each program given, alternately.
//
//     bench_restore <backup program> [<other backup program>] [questions] [rounds] [--honest-only]
//                   [--only <words>]
//
// Each program is copied into a folder of its own beside a stand-in notebook
// that ends at once. Run it with a program built from another version as the
// second to see the restore's time before and after side by side;
// --honest-only leaves the hand-made archives out (an older program may
// restore them, at any cost); --only runs those whose name holds the words.
// Each hand-made run shows the size of the question database afterwards:
// the restored one, or the one kept.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "core/PhraseBook.h"
#include "core/Sqlite.h"

extern char** environ;

namespace {

// An archive entry: its bytes, or the file that holds them (the large ones).
struct Entry {
    QByteArray name;
    QByteArray bytes;
    QString file;
};
using Entries = std::vector<Entry>;

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// Bytes that do not compress, different for each picture number.
QByteArray noise(int size, unsigned picture)
{
    QByteArray bytes(size, Qt::Uninitialized);
    unsigned x = picture * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

void exec(const QString& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
        std::fprintf(stderr, "sql: %s\n", message ? message : "?");
    sqlite3_free(message);
    sqlite3_close(db);
}

// The program's own database at path with `questions` questions; `first`
// runs on the empty file before the program makes its tables (a header
// setting the program never makes).
void notebookDatabase(const QString& path, int questions, const char* first = nullptr)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    if (first)
        exec(path, first);
    {
        sqlite made(QFile::encodeName(path).toStdString());
    }
    exec(path, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(questions) +
                   ") INSERT INTO detail(number, grade, term, subject, state, classification, cause, questiontype,"
                   " point, detail_path, source, remark, create_date, modify_date) SELECT i, 12, 13, 15 + i % 9,"
                   " i % 3, 24, 28, 32, '知识点' || (i % 50), 'q' || i, '练习册第' || i || '页', '',"
                   " DATETIME(), DATETIME() FROM n;");
}

void phraseStore(const QString& path)
{
    QFile::remove(path);
    PhraseBook_db store(QFile::encodeName(path).toStdString());
    store.setContext(10000, 12, 13, 15);
    for (int i = 0; i < 50; ++i)
        store.add(PhraseBook_db::Point, "知识点" + std::to_string(i));
}

void makeZip(const QString& path, const Entries& entries)
{
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    for (const Entry& entry : entries) {
        zip_source_t* src = entry.file.isEmpty()
                                ? zip_source_buffer(za, entry.bytes.constData(),
                                                    static_cast<zip_uint64_t>(entry.bytes.size()), 0)
                                : zip_source_file(za, QFile::encodeName(entry.file).constData(), 0, -1);
        zip_file_add(za, entry.name.constData(), src, 0);
    }
    zip_close(za);
}

// A program folder: the program and a stand-in notebook that ends at once.
QString programFolder(const QString& program, const QString& where)
{
    QDir().mkpath(where);
    const QString copy = where + "/backup";
    QFile::copy(program, copy);
    QFile::setPermissions(copy, QFile::permissions(program));
    writeAll(where + "/Lorvane", "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(where + "/Lorvane", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return copy;
}

struct Run {
    double ms = 0;
    long peakKb = 0;
    int exitCode = -1;
    QString output;
};

// "--launch <report> <program> <arguments...>": starts the program, waits
// for it with wait4 and writes "<exit code> <peak kB>" to the report. Run in
// a process of its own before anything is allocated: the peak resident size
// the system reports for a program counts that of the process it was started
// from, and this bench's own runs to gigabytes while it makes the archives.
int launch(int argc, char** argv)
{
    pid_t pid = 0;
    if (argc < 4 || posix_spawn(&pid, argv[3], nullptr, nullptr, argv + 3, environ) != 0)
        return 1;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    FILE* report = std::fopen(argv[2], "w");
    if (!report)
        return 1;
    std::fprintf(report, "%d %ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss);
    std::fclose(report);
    return 0;
}

// Runs `program 1 <data>` with the archive given, quiet (the question taken
// as 是), through the launcher.
Run restore(const QString& program, const QString& data, const QString& archive, const QString& outputFile)
{
    const QByteArray programPath = QFile::encodeName(program);
    const QByteArray dataPath = QFile::encodeName(data);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back("LORVANE_BACKUP_QUIET=1");
    env.push_back("LORVANE_BACKUP_ARCHIVE=" + QFile::encodeName(archive).toStdString());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray reportPath = QFile::encodeName(outputFile + ".report");
    char* argv[] = {const_cast<char*>(self.constData()),
                    const_cast<char*>("--launch"),
                    const_cast<char*>(reportPath.constData()),
                    const_cast<char*>(programPath.constData()),
                    const_cast<char*>("1"),
                    const_cast<char*>(dataPath.constData()),
                    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, QFile::encodeName(outputFile).constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const double start = nowMs();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.ms = nowMs() - start;
    posix_spawn_file_actions_destroy(&actions);
    const QList<QByteArray> report = readAll(outputFile + ".report").trimmed().split(' ');
    run.exitCode = report.value(0).toInt();
    run.peakKb = report.value(1).toLong();
    run.output = QString::fromUtf8(readAll(outputFile)).trimmed();
    return run;
}

// A data folder of the program's own: a few questions, to be replaced.
void freshDataFolder(const QString& data)
{
    QDir(data).removeRecursively();
    for (const char* sub : {"/database", "/documents", "/item/10000", "/tmp"})
        QDir().mkpath(data + sub);
    notebookDatabase(data + "/database/Lorvane.db", 505);
    phraseStore(data + "/database/phrase.db");
}

struct HandMade {
    const char* name;
    Entries entries;
};

// The archives whose name holds `only`; the large databases are made only
// for the archives that hold them.
std::vector<HandMade> handMadeArchives(const QString& scratch, const QString& only)
{
    const auto wanted = [&only](const char* name) { return QString::fromUtf8(name).contains(only); };
    const auto notebook = [&](const char* file, const std::string& sql) {
        const QString path = scratch + "/" + file;
        notebookDatabase(path, 20);
        exec(path, sql);
        return Entry{"database/Lorvane.db", QByteArray(), path};
    };
    const QString good = scratch + "/good.db";
    notebookDatabase(good, 20);
    const Entry goodEntry{"database/Lorvane.db", QByteArray(), good};
    const QString phrases = scratch + "/phrases.db";
    phraseStore(phrases);
    exec(phrases, "DROP TABLE phrase; CREATE VIEW phrase AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1"
                  " FROM r) SELECT n AS id, 10000 AS user_id, 12 AS grade, 13 AS term, 15 AS subject, 0 AS type,"
                  " 'x' AS name, n AS times, NULL AS create_date FROM r;");
    // One statement at a time: the whole would take gigabytes here.
    const QString namesPath = scratch + "/names.db";
    notebookDatabase(namesPath, 20);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(namesPath).constData(), &db);
    for (int t = 0; t < 36 && wanted("36 tables with 30 MB names"); ++t) {
        const std::string sql = "CREATE TABLE \"" + std::string(30u << 20, static_cast<char>('a' + t % 26)) +
                                std::to_string(t) + "\"(x);";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    Entries photos;
    for (int i = 0; i < 20; ++i)
        photos.push_back({QByteArray("DCIM/IMG_") + QByteArray::number(1000 + i) + ".jpg", noise(300 * 1024, i), {}});
    const std::string upper = "upper(upper(upper(upper(hex(zeroblob(30000000))))))";
    // A hot journal naming a file outside the data folder as its super-journal.
    writeAll(scratch + "/../victim.jpg", noise(3000, 1));
    const QByteArray victim = QFile::encodeName(QFileInfo(scratch + "/../victim.jpg").absoluteFilePath());
    const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    const auto be32 = [](quint32 v) {
        const char bytes[] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                              static_cast<char>(v)};
        return QByteArray(bytes, 4);
    };
    quint32 sum = 0;
    for (const char c : victim)
        sum += static_cast<quint32>(static_cast<qint32>(static_cast<signed char>(c)));
    QByteArray journal = magic + be32(0) + be32(1) + be32(static_cast<quint32>(QFileInfo(good).size() / 4096)) +
                         be32(4096) + be32(4096);
    journal += QByteArray(4096 - journal.size(), '\0') + be32((1u << 30) / 4096 + 1) + victim +
               be32(static_cast<quint32>(victim.size())) + be32(sum) + magic;
    const auto odd = [&](const char* file, const char* first) {
        const QString path = scratch + "/" + file;
        notebookDatabase(path, 20, first);
        return Entry{"database/Lorvane.db", QByteArray(), path};
    };
    // 40 questions and the account holding values just under the notebook's
    // own bound of 4 MiB each: about 850 MB of values in an archive of 1 MB.
    const char* const kUnder4 = "CAST(zeroblob(4194303) AS TEXT)";
    const QString under4 = scratch + "/under4.db";
    notebookDatabase(under4, 40);
    if (wanted("40 questions + account, values under 4 MiB"))
        exec(under4, "UPDATE detail SET point = " + std::string(kUnder4) + ", source = " + kUnder4 +
                         ", remark = " + kUnder4 + ", dt_reserved3 = " + kUnder4 + ", dt_reserved4 = " + kUnder4 +
                         "; UPDATE user SET contact = " + kUnder4 + ", username = " + kUnder4 +
                         ", student_number = " + kUnder4 + ", school_id = " + kUnder4 + ";");
    QByteArray bigCache = readAll(good);
    bigCache.replace(48, 4, be32(2000000000u));
    return {
        {"a journal naming a file outside", {goodEntry, {"database/Lorvane.db-journal", journal, {}}}},
        {"a question whose folder climbs out",
         {notebook("climbs.db", "UPDATE detail SET detail_path = '../../../victim.jpg';")}},
        {"a value of 300 MB in the account",
         {notebook("long.db", "UPDATE user SET contact = CAST(zeroblob(300 * 1024 * 1024) AS TEXT);")}},
        {"the question database in WAL mode", {notebook("wal.db", "PRAGMA journal_mode = WAL;")}},
        {"a suggested cache size of 2e9 pages", {{"database/Lorvane.db", bigCache, {}}}},
        {"UTF-16 text", {odd("utf16.db", "PRAGMA encoding = 'UTF-16le'; CREATE TABLE t(x); DROP TABLE t;")}},
        {"512-byte pages", {odd("small-pages.db", "PRAGMA page_size = 512; CREATE TABLE t(x); DROP TABLE t;")}},
        {"index detail_bucket over another column",
         {notebook("ownindex.db", "DROP INDEX detail_bucket; CREATE INDEX detail_bucket ON detail (point);")}},
        {"phrase a view over an endless query", {goodEntry, {"database/phrase.db", QByteArray(), phrases}}},
        {"index on hex(zeroblob(100000000)) of detail",
         {notebook("index.db", "CREATE INDEX wide ON detail (hex(zeroblob(100000000)));")}},
        {"CHECK (id <= 8) on detail",
         {notebook("check.db", "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql,"
                               " 'dt_reserved4 TEXT)', 'dt_reserved4 TEXT, CHECK (id <= 8))') WHERE name = 'detail';"
                               " PRAGMA writable_schema = OFF;")}},
        {"generated columns of nested upper() on user",
         {notebook("generated.db", "ALTER TABLE user ADD COLUMN g1 TEXT GENERATED ALWAYS AS (" + upper +
                                       ") VIRTUAL; ALTER TABLE user ADD COLUMN g2 TEXT GENERATED ALWAYS AS (" + upper +
                                       ") VIRTUAL;")}},
        {"36 tables with 30 MB names", {{"database/Lorvane.db", QByteArray(), namesPath}}},
        {"a zip of photos", photos},
        {"text in place of Lorvane.db", {{"database/Lorvane.db", "PK but no database", {}}}},
        {"40 questions + account, values under 4 MiB", {{"database/Lorvane.db", QByteArray(), under4}}},
    };
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--launch") == 0)
        return launch(argc, argv);
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool honestOnly = args.removeAll(QStringLiteral("--honest-only")) > 0;
    QString only;  // "--only <words>": the hand-made archives whose name holds them
    const int onlyAt = args.indexOf(QStringLiteral("--only"));
    if (onlyAt >= 0 && onlyAt + 1 < args.size()) {
        only = args.at(onlyAt + 1);
        args.removeAt(onlyAt);
        args.removeAt(onlyAt);
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_restore <backup program> [<other backup program>] [questions] [rounds] "
                             "[--honest-only]\n");
        return 2;
    }
    QStringList programs{args.takeFirst()};
    if (!args.isEmpty() && QFileInfo(args.first()).isFile())
        programs << args.takeFirst();
    const int questions = args.isEmpty() ? 3000 : args.takeFirst().toInt();
    const int rounds = args.isEmpty() ? 3 : args.takeFirst().toInt();

    QTemporaryDir work;
    const QString data = work.path() + "/Lorvane";
    const QString output = work.path() + "/output.txt";
    QStringList copies;
    for (int p = 0; p < programs.size(); ++p)
        copies << programFolder(programs[p], work.path() + QStringLiteral("/program%1").arg(p));

    if (!honestOnly) {
        std::printf("hand-made archives, restored by %s\n", qPrintable(programs.first()));
        std::printf("%-46s %10s %12s %12s  %s\n", "archive", "ms", "peak MB", "notebook MB", "result");
        const QString scratch = work.path() + "/scratch";
        QDir().mkpath(scratch);
        int n = 0;
        for (const HandMade& made : handMadeArchives(scratch, only)) {
            if (!QString::fromUtf8(made.name).contains(only))
                continue;
            const QString archive = work.path() + QStringLiteral("/handmade%1.zip").arg(n++);
            makeZip(archive, made.entries);
            freshDataFolder(data);
            const Run run = restore(copies.first(), data, archive, output);
            std::printf("%-46s %10.0f %12.1f %12.1f  %s (%.1f MB archive)\n", made.name, run.ms, run.peakKb / 1024.0,
                        QFileInfo(data + "/database/Lorvane.db").size() / 1048576.0, qPrintable(run.output),
                        QFileInfo(archive).size() / 1048576.0);
            std::fflush(stdout);
            QFile::remove(archive);
        }
        QDir(scratch).removeRecursively();
        std::printf("the file the journal names is %s\n",
                    QFileInfo::exists(work.path() + "/victim.jpg") ? "still there" : "GONE");
    }

    // The honest archive: the first program backs the notebook up.
    freshDataFolder(data);
    notebookDatabase(data + "/database/Lorvane.db", questions);
    for (int i = 1; i <= questions; ++i)
        writeAll(data + QStringLiteral("/item/10000/q%1/original.jpg").arg(i), noise(20 * 1024, i));
    writeAll(data + "/Lorvane.ini", "[General]\ndetail_order=1\n");
    const QString honest = work.path() + "/honest.zip";
    {
        QProcess saving;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LORVANE_BACKUP_QUIET", "1");
        env.insert("LORVANE_BACKUP_ARCHIVE", honest);
        saving.setProcessEnvironment(env);
        saving.start(copies.first(), {QStringLiteral("0"), data});
        saving.waitForFinished(600000);
        if (saving.exitCode() != 0) {
            std::fprintf(stderr, "backup failed: %s\n", saving.readAllStandardOutput().constData());
            return 1;
        }
    }
    std::printf("\nhonest archive: %d questions, %.1f MB; restore time (median of %d), by program\n", questions,
                QFileInfo(honest).size() / 1048576.0, rounds);
    std::vector<std::vector<double>> times(copies.size());
    std::vector<long> peaks(copies.size(), 0);
    QStringList results;
    for (int r = 0; r < rounds; ++r) {
        for (int p = 0; p < copies.size(); ++p) {
            const Run run = restore(copies[p], data, honest, output);
            times[p].push_back(run.ms);
            peaks[p] = std::max(peaks[p], run.peakKb);
            if (run.exitCode != 0)
                std::printf("  %s: %s\n", qPrintable(programs[p]), qPrintable(run.output));
        }
    }
    for (int p = 0; p < copies.size(); ++p)
        std::printf("  %-60s %8.0f ms  (peak %.1f MB)\n", qPrintable(programs[p]), bench::median(times[p]),
                    peaks[p] / 1024.0);
    return 0;
}
