#pragma once

#include <sqlite3.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/Singleton.h"

namespace sqldb {
class Sql;
}  // namespace sqldb

// The phrase store "database/phrase.db": the test points, sources and remarks
// a user typed before, offered again most used first.
//
// Phrase types: 0 test point (kept per user, grade, term and subject),
// 1 source and 2 remark (kept per user). Failures are silent: a phrase that
// cannot be stored is simply missing from later lists. Used from the GUI
// thread only, so no operation may hold it: a file that holds anything but
// the store's own table (a view or another table named phrase, a trigger, an
// index, ...) is not used at all (every operation does nothing), no value
// longer than kMaxText is read, and every operation (add, remove, removeAll,
// getList, search) stops after kLookupMs. A stopped add, remove or removeAll
// changes nothing (the phrase is not counted, or stays offered: no harm). A
// stopped list appends nothing: the order is known only once every phrase of
// the scope was read, so a part would not be the most used ones.
class PhraseBook_db : public Singleton<PhraseBook_db> {
public:
    static constexpr const char* kDefaultPath = "database/phrase.db";

    enum Type { Point = 0, Source = 1, Remark = 2 };

    static constexpr int kMaxText = 1 << 20;
    // The longest phrase add stores, in bytes: what the store reads back,
    // less room for the row's other values (SQLite's length bound covers a
    // whole row as well), which a restore takes too
    // (tools/backup/NotebookCheck.cpp holds it at or under its bound), so
    // every backup of the store restores.
    static constexpr int kMaxNameBytes = kMaxText - 1024;
    static constexpr int kLookupMs = 250;

    // Opens (or creates) kDefaultPath relative to the working directory.
    PhraseBook_db();
    // Opens (or creates) the given file.
    explicit PhraseBook_db(const std::string& path);
    ~PhraseBook_db() override;

    // Each argument that is not 0 replaces the stored value.
    void setContext(int user_id, int grade, int term, int subject);

    // Stores the phrase (times 1) or counts it up by one; an empty name is ignored.
    void add(int type, std::string name);
    void remove(int type, std::string name);
    void removeAll(int type);
    // Appends the type's phrases of the current scope, most added first.
    void getList(int type, std::vector<std::string>& out);
    // As getList, only names containing text as typed ('%' and '_' are
    // plain characters; the case of ASCII letters is ignored).
    void search(int type, std::string text, std::vector<std::string>& out);

    // The time each operation may take (kLookupMs unless set). Zero stops
    // an operation at SQLite's first progress check (after 1000 steps), so a
    // test sees the bound on a large store without depending on its speed.
    void setBound(std::chrono::milliseconds bound) { bound_ = bound; }

    // Creates table phrase when missing. Always true.
    bool createTable(std::string& err);
    // The store's schema (table phrase), made on db: the one object a
    // phrase store holds.
    static int createSchema(sqlite3* db, std::string& err);
    // Whether a connection is open on a file the store uses.
    bool isOpen() const { return db_ != nullptr; }

    int userId() const { return user_id_; }
    int grade() const { return grade_; }
    int term() const { return term_; }
    int subject() const { return subject_; }

private:
    void open(const std::string& path);
    void list(int type, const std::string* text, std::vector<std::string>& out);
    // Runs the statements in order within one bound and one transaction,
    // each only when the one before it succeeded; all of them are kept or
    // none.
    void runBounded(std::initializer_list<const sqldb::Sql*> statements);

    sqlite3* db_ = nullptr;
    std::chrono::milliseconds bound_{kLookupMs};
    int user_id_ = 0;
    int grade_ = 0;
    int term_ = 0;
    int subject_ = 0;
};
