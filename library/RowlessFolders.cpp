/*
 * Finds question folders under item/<userId> that no question row names, and deletes them.
 * storedPaths walks the grade-term counts, then each one's subject counts, and reads every row's
 * path per grade, term and subject. Every read is checked against those counts, so an incomplete
 * read fails instead of being taken as the whole. removeRowlessFolders lists the UUID-named
 * directories and asks namedFolders which ones some path names. It then removes the others through
 * ClearDetail and counts those that no longer exist afterwards.
 */
#include "library/RowlessFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <tuple>
#include <vector>

#include "core/IDatabase.h"
#include "core/Records.h"
#include "library/ClearDetail.h"
#include "library/FolderNaming.h"

namespace rowless {

namespace {

const char* const kIncompleteText = "题目记录读取不完整，未清理题目文件夹";

// A question folder's name: a UUID without braces (8-4-4-4-12 hexadecimal
// digits). Anything else in the user's folder was not made by a save and is
// never touched.
bool looksLikeQuestionFolder(const QString& name)
{
    // Static, so the pattern is compiled once. The anchors require the whole name to match, so a
    // name in braces or with anything appended is not taken.
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return uuid.match(name).hasMatch();
}

// The rows of one grade, term and subject, every state, no paging.
int bucketPaths(IDatabase& db, int userId, int grade, int term, int subject, std::set<std::string>& paths, int& rows,
                std::string& err)
{
    query_data query;
    query.user_id = userId;
    query.grade = grade;
    query.term = term;
    query.subject = subject;
    // Together with times -1, this is the "every state" of the comment above.
    query.state = -1;
    query.times = -1;
    query.order = 2;         // no ordering needed
    query.shownOnly = true;  // the paths only are needed, and they are whole
    std::vector<_detail_t> list;
    if (db.queryPointDetails(query, list, err) != 0)
        return -1;
    // The row count, not paths.size(), is what the caller compares. The set merges rows that share
    // a path, so its size could fall short of the count.
    rows = static_cast<int>(list.size());
    for (const _detail_t& d : list)
        paths.insert(d.detail_path);
    return 0;
}

}  // namespace

int storedPaths(IDatabase& db, int userId, std::set<std::string>& paths, std::string& err)
{
    std::vector<std::tuple<int, int, int>> gradeTerms;
    if (db.getGradeTermCounts(userId, gradeTerms, err) != 0)
        return -1;
    // Collected locally and moved into paths only on success, so on failure the caller's set is
    // left unchanged.
    std::set<std::string> found;
    for (const auto& [grade, term, expected] : gradeTerms) {
        std::vector<std::tuple<int, int, int>> subjects;
        if (db.getSubjectCounts(userId, grade, term, false, subjects, err) != 0)
            return -1;
        int read = 0;
        for (const auto& [subject, order, count] : subjects) {
            (void)order;
            int rows = 0;
            if (bucketPaths(db, userId, grade, term, subject, found, rows, err) != 0)
                return -1;
            // For example, a subject count of 5 with only 4 rows read gives -1 with
            // kIncompleteText.
            if (rows != count) {
                err = kIncompleteText;
                return -1;
            }
            read += rows;
        }
        // Catches rows that belong to the grade and term but fall under no listed subject: their
        // subject totals add up to less than expected.
        if (read != expected) {
            err = kIncompleteText;
            return -1;
        }
    }
    paths = std::move(found);
    return 0;
}

int removeRowlessFolders(IDatabase& db, int userId, int& removed, std::string& err)
{
    removed = 0;
    std::set<std::string> paths;
    if (storedPaths(db, userId, paths, err) != 0)
        return -1;
    const std::string userFolder = std::to_string(userId);
    const QDir dir(QStringLiteral("item/%1").arg(userId));
    QFileInfoList questionFolders;
    // Links are skipped so that nothing they point to is removed.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!entry.isSymLink() && entry.isDir() && looksLikeQuestionFolder(entry.fileName()))
            questionFolders.append(entry);
    }
    QStringList names;
    for (const QFileInfo& entry : questionFolders)
        names.append(entry.fileName());
    // named[i] answers for names[i], which is questionFolders[i].
    const std::vector<bool> named = namedFolders(paths, names);
    for (int i = 0; i < questionFolders.size(); ++i) {
        if (named[static_cast<std::size_t>(i)])
            continue;
        const QFileInfo& entry = questionFolders.at(i);
        ClearDetail::removeQuestionFolder(userFolder, entry.fileName().toStdString());
        // Success is judged by the folder being gone afterwards. A folder that is only partly
        // emptied is not counted.
        if (!QFileInfo::exists(entry.filePath()))
            ++removed;
    }
    // Folders that could not be removed do not make the result an error.
    return 0;
}

}  // namespace rowless
