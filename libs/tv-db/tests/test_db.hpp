#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tv_db/connection.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/schema.hpp"
#include "tv_db/shared_connection.hpp"

namespace tv_db::testing {

// A fresh connection with the settings start-up applies (foreign keys on).
inline Connection open_memory() {
    auto conn = Connection::open(":memory:");
    EXPECT_TRUE(conn.has_value());
    EXPECT_TRUE(conn->execute_batch("PRAGMA foreign_keys = ON;").has_value());
    return std::move(*conn);
}

inline Connection open_migrated() {
    Connection conn = open_memory();
    auto migrated = migrate(conn);
    EXPECT_TRUE(migrated.has_value()) << migrated.error().text();
    return conn;
}

inline SharedConnection shared_migrated() {
    return SharedConnection(open_migrated());
}

// The value, failing the test with the error's text; on an error gtest then
// also reports the bad_expected_access that ends the test.
template <class T>
T expect_ok(std::expected<T, DbError> result) {
    EXPECT_TRUE(result.has_value()) << result.error().text();
    return std::move(result).value();
}

inline std::int64_t scalar(Connection& conn, const std::string& sql, const Params& params = {}) {
    return expect_ok(query_row(conn, sql, params, first_int64));
}

inline std::string scalar_text(Connection& conn, const std::string& sql,
                               const Params& params = {}) {
    return expect_ok(query_row(conn, sql, params, first_text));
}

// A temporary folder removed with the fixture.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tv-db-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace tv_db::testing
