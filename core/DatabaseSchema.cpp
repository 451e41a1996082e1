/*
 * Checks a database file's schema against the objects the program itself makes. made() runs the
 * creation functions on a fresh in-memory database and keeps each sqlite_master row, with its
 * statement passed through normalised(). difference() reads the file's sqlite_master once and
 * matches rows to those objects by name, ignoring ASCII case. It keeps the first difference of
 * each kind and reports only one of them, chosen by a fixed order. objectCount() gives the size of
 * the file's schema, or -1 when it cannot be read.
 */
#include "core/DatabaseSchema.h"

#include <strings.h>

#include "core/Format.h"
#include "core/SqlStatement.h"

namespace dbschema {

namespace {

// Names in a reason are cut after this many bytes (on a character boundary).
constexpr size_t kShownName = 40;

std::string shown(const std::string& name)
{
    if (name.size() <= kShownName)
        return name;
    size_t cut = kShownName;
    // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut steps back to that
    // character's first byte. Example: fourteen three-byte characters make 42 bytes; byte 40
    // continues the fourteenth character, so the cut moves to 39, keeping thirteen characters.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut) + "…";
}

std::string kindText(const std::string& type)
{
    if (type == "table")
        return "数据表";
    if (type == "index")
        return "索引";
    if (type == "view")
        return "视图";
    if (type == "trigger")
        return "触发器";
    return "对象";
}

// SQLite compares object names without regard to ASCII case.
bool sameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool isPunctuation(char c)
{
    return c == '(' || c == ')' || c == ',';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::string normalised(const std::string& sql)
{
    std::string out;
    out.reserve(sql.size());
    char quote = 0;  // the closing character of the quoted text we are in
    bool pendingBlank = false;
    for (const char c : sql) {
        if (quote) {
            out += c;
            if (c == quote)
                quote = 0;
            continue;
        }
        if (isSpace(c)) {
            pendingBlank = true;
            continue;
        }
        // A blank is written only when a non-space character follows, so whitespace at either end
        // is dropped. Example: "CREATE TABLE t ( a INT )" becomes "CREATE TABLE t(a INT)".
        if (pendingBlank && !out.empty() && !isPunctuation(c) && !isPunctuation(out.back()))
            out += ' ';
        pendingBlank = false;
        out += c;
        // Once a quote opens, every character up to its closing one is copied unchanged, blanks
        // included.
        if (c == '\'' || c == '"' || c == '`')
            quote = c;
        else if (c == '[')
            quote = ']';
    }
    return out;
}

std::vector<Object> made(const std::vector<Create>& creates)
{
    std::vector<Object> objects;
    sqlite3* db = nullptr;
    std::string err;
    // If any creation function fails, no rows are collected and the expected list is empty.
    if (sqlite3_open(":memory:", &db) == SQLITE_OK) {
        bool ok = true;
        for (const Create create : creates)
            ok = ok && create(db, err) == 0;
        sqldb::Statement stmt(db, "SELECT type, name, sql FROM sqlite_master");
        while (ok && stmt.step() == SQLITE_ROW)
            objects.push_back({stmt.columnText(0), stmt.columnText(1), normalised(stmt.columnText(2))});
    }
    sqlite3_close(db);
    return objects;
}

int difference(sqlite3* db, const std::vector<Object>& expected, std::string& reason)
{
    reason.clear();
    std::vector<bool> found(expected.size(), false);
    sqldb::Statement stmt(db, "SELECT type, name, sql FROM sqlite_master ORDER BY rowid");
    if (!stmt.ok())
        return stmt.code() == SQLITE_OK ? SQLITE_ERROR : stmt.code();
    // The first difference of each kind; the one said is the most telling.
    enum { OtherType, TableDiffers, IndexDiffers, Extra, Kinds };
    std::string first[Kinds];
    const auto note = [&first](int kind, const std::string& text) {
        if (first[kind].empty())
            first[kind] = text;
    };
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW) {
        const std::string type = stmt.columnText(0);
        const std::string name = stmt.columnText(1);
        size_t i = 0;
        // Objects are matched by name alone; the type is compared afterwards.
        while (i < expected.size() && !sameName(expected[i].name, name))
            ++i;
        if (i == expected.size()) {
            note(Extra, format("多出{0} {1}", kindText(type), shown(name)));
            continue;
        }
        found[i] = true;
        const Object& want = expected[i];
        // When the type differs, the statement text is not compared.
        if (type != want.type)
            note(OtherType, format("{0} 不是{1}", want.name, kindText(want.type)));
        else if (normalised(stmt.columnText(2)) != want.sql)
            note(want.type == "table" ? TableDiffers : IndexDiffers,
                 format("{0} {1} 的结构与本错题本的不同", kindText(want.type), want.name));
    }
    // The extended code of the connection is returned when it has one; otherwise the code from
    // step().
    if (rc != SQLITE_DONE)
        return sqlite3_extended_errcode(db) == SQLITE_OK ? rc : sqlite3_extended_errcode(db);
    std::string missing;
    // Only the first missing object is named, and an expected index may be missing without a
    // difference.
    for (size_t i = 0; i < expected.size() && missing.empty(); ++i) {
        if (!found[i] && expected[i].type != "index")
            missing = format("缺少{0} {1}", kindText(expected[i].type), expected[i].name);
    }
    // This order picks the reported difference: wrong type, then a changed table, a missing
    // object, a changed index, and last an extra object.
    for (const std::string* text :
         {&first[OtherType], &first[TableDiffers], &missing, &first[IndexDiffers], &first[Extra]}) {
        if (!text->empty()) {
            reason = *text;
            break;
        }
    }
    return SQLITE_OK;
}

int objectCount(sqlite3* db)
{
    sqldb::Statement stmt(db, "SELECT COUNT(*) FROM sqlite_master");
    // -1 also covers a statement that cannot be prepared.
    return stmt.ok() && stmt.step() == SQLITE_ROW ? stmt.columnInt(0) : -1;
}

}  // namespace dbschema
