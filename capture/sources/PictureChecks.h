#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

#include "capture/common/WorkAhead.h"

// Runs one check per file on worker threads (by default one per core) that
// work ahead of the caller, who takes the results in file order: a library
// import of many pages decodes each one to check it, and spread over the
// cores that costs little more than the copy.
//
//     PictureChecks checks(files, libraryimport::refusalReason);
//     for (int i = 0; i < files.size(); ++i)
//         use(checks.result(i));          // waits for file i only
//
// The GUI thread waits in slices (ready) and may give up early (stop). The
// check must be safe on any thread. A check that throws gives `failure`, and
// so does a file whose check stop() kept from running.
class PictureChecks {
public:
    using Check = std::function<QString(const QString& file)>;
    // The check of the file of index `i`.
    using IndexedCheck = std::function<QString(int i)>;

    // `workers` < 1: one per core.
    PictureChecks(const QStringList& files, Check check, QString failure = QString(), int workers = 0);
    PictureChecks(int count, IndexedCheck check, QString failure = QString(), int workers = 0);
    // As stop().
    ~PictureChecks();
    PictureChecks(const PictureChecks&) = delete;
    PictureChecks& operator=(const PictureChecks&) = delete;

    // The result for files[i], once it is there. Not after stop().
    QString result(int i);

    // Whether result(i) returns at once, after waiting at most `slice`. Not
    // after stop().
    bool ready(int i, std::chrono::milliseconds slice);

    // No other check starts, and the caller does not wait for those running
    // (a read may stall for good): they are left to end on their own
    // (LeftWork.h), their results unseen. So each check must hold what it
    // uses (captured by value).
    void stop();

private:
    std::shared_ptr<WorkAhead<QString>> work_;
};
