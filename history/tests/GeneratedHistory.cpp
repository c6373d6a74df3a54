/*
 * Writes copies of result 1 straight into the two tables of a history, with one SQL script that
 * counts the ids up in a recursive query.
 */
#include "history/tests/GeneratedHistory.h"

#include <sqlite3.h>

bool addCopiesOfFirstResult(const std::string& path, int firstCopy, int lastCopy) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        // SQLite hands out a handle even when opening fails.
        sqlite3_close(db);
        return false;
    }
    const std::string copies =
        "BEGIN; WITH RECURSIVE c(x) AS (SELECT " + std::to_string(firstCopy) +
        " UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(lastCopy) +
        ") INSERT INTO results SELECT x, saved_at, 'copy ' || x, n, threads, runs, warmups, "
        "median_us + x, permutations_per_second, program_version, walk, cpu_model, "
        "usable_processors, memory_bytes, kernel, machine_key FROM results, c WHERE id = 1;"
        "INSERT INTO result_json SELECT r.id, j.json FROM results r, result_json j WHERE "
        "j.id = 1 AND r.id >= " + std::to_string(firstCopy) + "; COMMIT";
    const bool done = sqlite3_exec(db, copies.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // After a failed statement the COMMIT is not reached, and closing the connection rolls the
    // transaction back.
    sqlite3_close(db);
    return done;
}
