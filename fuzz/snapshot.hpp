#pragma once

// What the targets that work on a throw-away data folder share: the folder
// itself, and a copy of the fixture's database kept in memory so each input
// starts from the same data without opening the folder again.
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "check.hpp"

namespace fuzz_support {

// A new empty folder named prefix-XXXXXX under `parent`.
inline std::filesystem::path make_temp_folder(const std::filesystem::path& parent,
                                              std::string_view prefix) {
    std::string pattern = (parent / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        fuzz_fail(__FILE__, __LINE__, "mkdtemp", pattern);
    return pattern;
}

// Copies every page of the database `from` over `to`.
inline void copy_database(sqlite3* from, sqlite3* to) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    FUZZ_CHECK(backup != nullptr, sqlite3_errmsg(to));
    const int stepped = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    FUZZ_CHECK(stepped == SQLITE_DONE, sqlite3_errstr(stepped));
}

// A database in memory that holds the fixture between inputs.
struct Snapshot {
    sqlite3* db = nullptr;
    Snapshot() { sqlite3_open(":memory:", &db); }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    ~Snapshot() { sqlite3_close(db); }
};

}  // namespace fuzz_support
