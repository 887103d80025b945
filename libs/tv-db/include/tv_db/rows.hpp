#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_core/json_text.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/error.hpp"

namespace tv_db {

// Row objects in the order SQLite returns them. nlohmann::json moves an
// array_t in whole, so handing the rows on as JSON copies nothing.
using JsonRows = nlohmann::json::array_t;

// True for the columns whose text is parsed as JSON: a name of at least five
// bytes ending in "_json", and "tax_ids", "extra_ids" and "template".
[[nodiscard]] bool is_json_text_column(std::string_view name);

// The current row as a JSON object, one member per column (a later column of
// the same name wins); members in ascending byte order of their names.
[[nodiscard]] std::expected<nlohmann::json, DbError> row_to_json(const Statement& stmt);

// Runs a query through the connection's statement cache and returns every row.
[[nodiscard]] std::expected<JsonRows, DbError> query_json(Connection& conn, std::string_view sql,
                                                          const Params& params);
// The same rows handed to `take` one at a time, in order, until it returns
// false; the rest of the query is never read.
[[nodiscard]] std::expected<void, DbError> for_each_json_row(
    Connection& conn, std::string_view sql, const Params& params,
    const std::function<bool(nlohmann::json)>& take);
// The same rows written as one JSON array text, each exactly as its row object
// would be written, without building the objects: for the long lists that a
// reply only passes on.
[[nodiscard]] std::expected<tv_core::json::Written, DbError> query_json_text(Connection& conn,
                                                                             std::string_view sql,
                                                                             const Params& params);

// Members that a written list adds to each row, worked out from the row's
// columns, as `row[name] = value` adds them to a row object (a column of the
// same name gives way). `write` is called on each row with one text per name,
// emptied, into which it writes that member's JSON value; when it returns false
// the row is left out of the list.
struct DerivedMembers {
    std::vector<std::string> names;
    std::function<bool(const Statement&, std::span<std::string>)> write;
};
[[nodiscard]] std::expected<tv_core::json::Written, DbError> query_json_text(
    Connection& conn, std::string_view sql, const Params& params, const DerivedMembers& derived);
// The same array text appended to `out`, for a reply that holds it among its
// own members: written in place, it is never copied into the reply.
[[nodiscard]] std::expected<void, DbError> append_json_text(Connection& conn, std::string_view sql,
                                                            const Params& params,
                                                            const DerivedMembers& derived,
                                                            std::string& out);
// Room for a long list from the start: doubling a text of many megabytes
// copies it each time and touches fresh memory, which costs more than the
// writing. Room never written costs address space only; and glibc keeps a
// freed block below 32 MiB for the next list, while a larger one is mapped
// and faulted in afresh on every call.
inline constexpr std::size_t LIST_TEXT_ROOM = std::size_t{16} << 20;
[[nodiscard]] std::expected<JsonRows, DbError> query_json_by_id(Connection& conn,
                                                                std::string_view sql,
                                                                std::int64_t id);
[[nodiscard]] std::expected<JsonRows, DbError> query_json_no_params(Connection& conn,
                                                                    std::string_view sql);

// The first row of the query, or "not found" when there is none.
[[nodiscard]] std::expected<nlohmann::json, DbError> query_one_json(Connection& conn,
                                                                    std::string_view sql,
                                                                    const Params& params);
[[nodiscard]] std::expected<nlohmann::json, DbError> query_one_json_by_id(Connection& conn,
                                                                          std::string_view sql,
                                                                          std::int64_t id);

// Runs a write on a freshly prepared statement and returns the number of rows
// it changed. A statement that yields a row is refused.
[[nodiscard]] std::expected<std::int64_t, DbError> execute(Connection& conn, std::string_view sql,
                                                           const Params& params = {});

// As execute, for a write keyed by a record's id: a statement that changed no
// row is "not found", so an id that is missing or another business's is never
// answered with success.
[[nodiscard]] std::expected<void, DbError> execute_found(Connection& conn, std::string_view sql,
                                                         const Params& params);

// Reads the first row with `read(const Statement&)`, which returns
// std::expected<T, DbError>. No row: none.
template <class Read>
[[nodiscard]] auto query_optional_row(Connection& conn, std::string_view sql, const Params& params,
                                      Read&& read)
    -> std::expected<
        std::optional<typename std::invoke_result_t<Read, const Statement&>::value_type>, DbError> {
    using T = typename std::invoke_result_t<Read, const Statement&>::value_type;
    auto stmt = conn.cached(sql);
    if (!stmt)
        return std::unexpected(std::move(stmt).error());
    if (auto bound = (*stmt)->bind(params); !bound)
        return std::unexpected(std::move(bound).error());
    auto has_row = (*stmt)->step();
    if (!has_row)
        return std::unexpected(std::move(has_row).error());
    if (!*has_row)
        return std::optional<T>();
    auto value = read(static_cast<const Statement&>(**stmt));
    if (!value)
        return std::unexpected(std::move(value).error());
    return std::optional<T>(std::move(*value));
}

// As query_optional_row, but no row is "not found": a read by id that finds
// nothing names a record that is missing or another business's, never a
// fault of the database.
template <class Read>
[[nodiscard]] auto query_row(Connection& conn, std::string_view sql, const Params& params,
                             Read&& read)
    -> std::expected<typename std::invoke_result_t<Read, const Statement&>::value_type, DbError> {
    auto row = query_optional_row(conn, sql, params, std::forward<Read>(read));
    if (!row)
        return std::unexpected(std::move(row).error());
    if (!*row)
        return std::unexpected(DbError::not_found());
    return std::move(**row);
}

// Column readers for query_row, for the common one-column reads.
[[nodiscard]] inline std::expected<std::int64_t, DbError> first_int64(const Statement& s) {
    return s.read_int64(0);
}
[[nodiscard]] inline std::expected<std::string, DbError> first_text(const Statement& s) {
    return s.read_text(0);
}

// Adds one activity_log entry on the caller's connection (and transaction).
[[nodiscard]] std::expected<void, DbError> log_activity(Connection& conn, std::int64_t business_id,
                                                        std::string_view entity,
                                                        std::int64_t entity_id,
                                                        std::string_view action,
                                                        std::string_view detail);

}  // namespace tv_db
