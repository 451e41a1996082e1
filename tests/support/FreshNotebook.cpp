/*
 * Resets two SQLite files in place, over connections opened here, so that connections the program
 * already holds keep working. renewNotebook drops every user table and builds the schema and base
 * data again inside one transaction, rolling back on any failure. emptyPhraseStore deletes the
 * phrase rows and their counter. Both return an empty string on success, otherwise the error text.
 */
#include "support/FreshNotebook.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/Sqlite.h"
#include "support/OwnConnection.h"

namespace testdb {

std::string renewNotebook(const std::string& path)
{
    const Connection connection(path);
    if (!connection.opened())
        return connection.error();
    sqlite3* raw = connection.get();
    std::vector<std::string> tables;
    sqlite3_stmt* stmt = nullptr;
    // The names are collected first and the statement is finalized before any DROP runs; SQLite's
    // own tables are left out because they cannot be dropped.
    sqlite3_prepare_v2(raw, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", -1,
                       &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    std::string sql = "BEGIN;";
    for (const std::string& table : tables)
        sql += "DROP TABLE \"" + table + "\";";
    std::string err;
    const bool made = connection.exec(sql) == SQLITE_OK && sqlite::createTables(raw, err) == 0 &&
                      connection.exec("DELETE FROM sqlite_sequence") == SQLITE_OK &&
                      sqlite::insertDefaultData(raw, err) == 0;
    if (made && connection.exec("COMMIT") == SQLITE_OK)
        return std::string();
    const std::string failure = "renewing the notebook failed: " + err + " " + connection.error();
    // The failure text is taken before the rollback, which keeps the earlier tables.
    connection.exec("ROLLBACK");
    return failure;
}

std::string emptyPhraseStore(const std::string& path)
{
    // A store not made yet holds nothing.
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return std::string();
    const Connection connection(path, SQLITE_OPEN_READWRITE);
    if (!connection.opened())
        return connection.error();
    // A file with no phrase table counts as empty; LIMIT 0 only checks that the table is there.
    if (connection.exec("SELECT 1 FROM phrase LIMIT 0") != SQLITE_OK)
        return std::string();
    if (connection.exec("BEGIN; DELETE FROM phrase; DELETE FROM sqlite_sequence WHERE name = 'phrase'; COMMIT") !=
        SQLITE_OK) {
        const std::string failure = connection.error();
        connection.exec("ROLLBACK");
        return failure;
    }
    return std::string();
}

}  // namespace testdb
