#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "ui/QDialogBase.h"

class IDatabase;
class QTableWidget;

// The dialog "清理": deletes, in one go, every question of the ticked grades
// and terms together with the questions' folders. The current grade and term
// cannot be ticked.
class ClearDetail : public QDialogBase {
    Q_OBJECT
public:
    // counts: (grade id, term id, question count), one table row each.
    explicit ClearDetail(std::vector<std::tuple<int, int, int>> counts, QWidget* parent = nullptr);
    ~ClearDetail() override;

    QTableWidget* table() const { return table_; }

    // Removes the folder item/<userFolder>/<path> (relative to the working
    // directory) with everything in it. Only a plain folder name is taken; a
    // link, the folder itself or one inside it, is removed itself, never what
    // it points to.
    static void removeQuestionFolder(const std::string& userFolder, const std::string& path);

    // After the rows naming `paths` were deleted: removes each folder
    // item/<userFolder>/<path> (removeQuestionFolder) that no remaining row,
    // of any user, names: a row whose path resolves to the same folder, or,
    // for a save's folder (a UUID), a row naming it as 清理缓存 reads a
    // damaged path (rowless::namedFolders). Two rows may name one folder (an
    // old notebook, a restored archive): the row that stays keeps its files.
    // When the
    // remaining rows cannot be read nothing is removed; a folder left without
    // a row goes with 清理缓存. Blocks on the database and the disk.
    static void removeFoldersOfDeleted(IDatabase& db, const std::string& userFolder,
                                       const std::vector<std::string>& paths);

public slots:
    void on_clear_clicked();

private:
    std::vector<std::tuple<int, int, int>> counts_;
    QTableWidget* table_;
};
