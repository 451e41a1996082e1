// 清理's removal of the deleted questions' folders
// (ClearDetail::removeFoldersOfDeleted) beside the questions that remain:
// 500 deleted beside 5,000 remaining and 2,000 beside 20,000, on the
// program's own database, side by side in one run. The remaining rows are
// read once, so four times the notebook costs about four times as much (a
// cost of deleted × remaining would cost sixteen times as much).
//
//     bench_clear_deleted [rounds]
//
// Every deleted question has its folder (a UUID, as a save names it, with
// one small file); each round builds the folders again and times the call
// alone. Figures are the medians over the rounds.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/Sqlite.h"
#include "library/ClearDetail.h"

namespace {

constexpr int kUser = 10000;

struct Size {
    int deleted;
    int remaining;
};

std::string uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// The question database at path with `remaining` questions of the user, in
// folders of their own.
void makeNotebook(const std::string& path, int remaining)
{
    {
        sqlite created(path);
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO detail(user_id, number, grade, term, subject, state, classification, cause,"
                       " questiontype, point, detail_path, modify_date) VALUES(?1, ?2, 12, 13, 15, 0, 24, 28, 32,"
                       " '二次函数', ?3, DATETIME())",
                       -1, &insert, nullptr);
    for (int i = 0; i < remaining; ++i) {
        const std::string folder = uuid();
        sqlite3_bind_int(insert, 1, kUser);
        sqlite3_bind_int(insert, 2, i + 1);
        sqlite3_bind_text(insert, 3, folder.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The folders of `count` deleted questions, made afresh; their names.
std::vector<std::string> makeDeletedFolders(int count)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(uuid());
        const QString folder = QStringLiteral("item/%1/%2").arg(kUser).arg(QString::fromStdString(paths.back()));
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/answer_right.html"));
        file.open(QIODevice::WriteOnly);
        file.write("<html></html>");
    }
    return paths;
}

double timeOne(sqlite& db, int deleted)
{
    const std::vector<std::string> paths = makeDeletedFolders(deleted);
    QElapsedTimer clock;
    clock.start();
    ClearDetail::removeFoldersOfDeleted(db, std::to_string(kUser), paths);
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const int left = static_cast<int>(
        QDir(QStringLiteral("item/%1").arg(kUser)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    if (left != 0)
        std::fprintf(stderr, "  %d folders of deleted questions stayed\n", left);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir appData;
    bench::useOffscreenAndPrivateData(appData);
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString data = appData.path() + QStringLiteral("/Lorvane");
    QDir().mkpath(data + QStringLiteral("/database"));
    QDir::setCurrent(data);

    const Size sizes[] = {{500, 5000}, {2000, 20000}};
    std::vector<double> medians;
    for (const Size& size : sizes) {
        const std::string path = QStringLiteral("database/bench-%1.db").arg(size.remaining).toStdString();
        makeNotebook(path, size.remaining);
        sqlite db(path);
        std::vector<double> samples;
        for (int r = 0; r < rounds; ++r)
            samples.push_back(timeOne(db, size.deleted));
        medians.push_back(bench::quantile(samples, 0.5));
        std::printf("清理 of %5d beside %6d: median %9.1f ms (90%% %9.1f ms) over %d rounds\n", size.deleted,
                    size.remaining, medians.back(), bench::quantile(samples, 0.9), rounds);
    }
    std::printf("ratio (4x the notebook): %.1f (linear about 4, deleted x remaining about 16)\n",
                medians[1] / medians[0]);
    return 0;
}
