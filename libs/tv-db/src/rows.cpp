#include "tv_db/rows.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "tv_core/json_parse.hpp"
#include "tv_core/json_text.hpp"
#include "tv_core/try.hpp"
#include "tv_db/text.hpp"

namespace tv_db {

bool is_json_text_column(std::string_view name) {
    return name.ends_with("_json") || name == "tax_ids" || name == "extra_ids" ||
           name == "template";
}

namespace {

nlohmann::json column_value(const Statement& stmt, int col, bool json_text) {
    sqlite3_stmt* raw = stmt.raw();
    switch (sqlite3_column_type(raw, col)) {
        case SQLITE_INTEGER:
            return sqlite3_column_int64(raw, col);
        case SQLITE_FLOAT: {
            const double d = sqlite3_column_double(raw, col);
            return std::isfinite(d) ? nlohmann::json(d) : nlohmann::json(nullptr);
        }
        case SQLITE_TEXT: {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(raw, col));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(raw, col));
            std::string text = utf8_lossy(std::string_view(bytes, size));
            if (json_text) {
                auto parsed = tv_core::json::parse(text);
                if (parsed)
                    return std::move(*parsed);
            }
            return text;
        }
        default:  // NULL and BLOB
            return nullptr;
    }
}

void write_column(const Statement& stmt, int col, bool json_text, std::string& out) {
    namespace json = tv_core::json;
    sqlite3_stmt* raw = stmt.raw();
    switch (sqlite3_column_type(raw, col)) {
        case SQLITE_INTEGER:
            json::append_integer(out, sqlite3_column_int64(raw, col));
            return;
        case SQLITE_TEXT: {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(raw, col));
            const std::string_view text(bytes,
                                        static_cast<std::size_t>(sqlite3_column_bytes(raw, col)));
            if (json_text || !is_valid_utf8(text)) {
                json::append_value(out, column_value(stmt, col, json_text));
            } else {
                json::append_string(out, text);
            }
            return;
        }
        case SQLITE_FLOAT:
            json::append_value(out, column_value(stmt, col, json_text));
            return;
        default:  // NULL and BLOB
            out += "null";
    }
}

// How a statement's columns become members, worked out once per query: the
// names in ascending byte order, one column per name (the later column wins),
// so each row is built by appending at the end of its map.
class RowShape {
  public:
    // Derived members, named after the columns, take their place among them as
    // column -1 - n, the n-th of `derived`.
    static std::expected<RowShape, DbError> of(const Statement& stmt,
                                               std::span<const std::string> derived = {}) {
        RowShape shape;
        const int count = stmt.column_count();
        for (int col = 0; col < count; ++col) {
            const char* name = sqlite3_column_name(stmt.raw(), col);
            if (name == nullptr)
                return std::unexpected(DbError::database("out of memory"));
            std::string key = utf8_lossy(name);
            const bool json_text = is_json_text_column(key);
            shape.members_.push_back({std::move(key), col, json_text, {}});
        }
        for (std::size_t n = 0; n < derived.size(); ++n)
            shape.members_.push_back({derived[n], -1 - static_cast<int>(n), false, {}});
        std::stable_sort(shape.members_.begin(), shape.members_.end(),
                         [](const Member& a, const Member& b) { return a.name < b.name; });
        // Of equal names keep the last column, which stable sorting put last.
        std::vector<Member> unique;
        for (auto& m : shape.members_) {
            if (!unique.empty() && unique.back().name == m.name) {
                unique.back() = std::move(m);
            } else {
                unique.push_back(std::move(m));
            }
        }
        shape.members_ = std::move(unique);
        char separator = '{';
        for (Member& m : shape.members_) {
            m.written_key.assign(1, separator);
            tv_core::json::append_string(m.written_key, m.name);
            m.written_key += ':';
            separator = ',';
        }
        return shape;
    }

    nlohmann::json read(const Statement& stmt) const {
        nlohmann::json row = nlohmann::json::object();
        auto& object = row.get_ref<nlohmann::json::object_t&>();
        for (const Member& m : members_) {
            object.emplace_hint(object.end(), m.name, column_value(stmt, m.column, m.json_text));
        }
        return row;
    }

    // The row's text exactly as read() then written whole, with the derived
    // members' values as written in `derived`.
    void write(const Statement& stmt, std::string& out,
               std::span<const std::string> derived = {}) const {
        if (members_.empty()) {
            out += "{}";
            return;
        }
        for (const Member& m : members_) {
            out += m.written_key;
            if (m.column >= 0)
                write_column(stmt, m.column, m.json_text, out);
            else
                out += derived[static_cast<std::size_t>(-1 - m.column)];
        }
        out += '}';
    }

  private:
    struct Member {
        std::string name;
        int column;
        bool json_text;
        std::string written_key;  // the separator before it, its name and ':'
    };
    std::vector<Member> members_;
};

}  // namespace

std::expected<nlohmann::json, DbError> row_to_json(const Statement& stmt) {
    const RowShape shape = TV_TRY(RowShape::of(stmt));
    return shape.read(stmt);
}

std::expected<void, DbError> for_each_json_row(Connection& conn, std::string_view sql,
                                               const Params& params,
                                               const std::function<bool(nlohmann::json)>& take) {
    auto stmt = TV_TRY(conn.cached(sql));
    TV_TRY(stmt->bind(params));
    const RowShape shape = TV_TRY(RowShape::of(*stmt));
    while (TV_TRY(stmt->step())) {
        if (!take(shape.read(*stmt)))
            break;
    }
    return {};
}

std::expected<tv_core::json::Written, DbError> query_json_text(Connection& conn,
                                                               std::string_view sql,
                                                               const Params& params) {
    return query_json_text(conn, sql, params, DerivedMembers{});
}

std::expected<tv_core::json::Written, DbError> query_json_text(Connection& conn,
                                                               std::string_view sql,
                                                               const Params& params,
                                                               const DerivedMembers& derived) {
    tv_core::json::Written rows;
    rows.text.reserve(LIST_TEXT_ROOM);
    TV_TRY(append_json_text(conn, sql, params, derived, rows.text));
    return rows;
}

std::expected<void, DbError> append_json_text(Connection& conn, std::string_view sql,
                                              const Params& params, const DerivedMembers& derived,
                                              std::string& out) {
    auto stmt = TV_TRY(conn.cached(sql));
    TV_TRY(stmt->bind(params));
    const RowShape shape = TV_TRY(RowShape::of(*stmt, derived.names));
    std::vector<std::string> values(derived.names.size());
    out += '[';
    const std::size_t first = out.size();
    while (TV_TRY(stmt->step())) {
        if (derived.write) {
            for (std::string& value : values)
                value.clear();
            if (!derived.write(*stmt, values))
                continue;
        }
        if (out.size() > first)
            out += ',';
        shape.write(*stmt, out, values);
    }
    out += ']';
    return {};
}

std::expected<JsonRows, DbError> query_json(Connection& conn, std::string_view sql,
                                            const Params& params) {
    JsonRows rows;
    TV_TRY(for_each_json_row(conn, sql, params, [&rows](nlohmann::json row) {
        rows.push_back(std::move(row));
        return true;
    }));
    return rows;
}

std::expected<JsonRows, DbError> query_json_by_id(Connection& conn, std::string_view sql,
                                                  std::int64_t id) {
    return query_json(conn, sql, {id});
}

std::expected<JsonRows, DbError> query_json_no_params(Connection& conn, std::string_view sql) {
    return query_json(conn, sql, {});
}

std::expected<nlohmann::json, DbError> query_one_json(Connection& conn, std::string_view sql,
                                                      const Params& params) {
    auto rows = query_json(conn, sql, params);
    if (!rows)
        return std::unexpected(std::move(rows).error());
    if (rows->empty())
        return std::unexpected(DbError::not_found());
    return std::move(rows->front());
}

std::expected<nlohmann::json, DbError> query_one_json_by_id(Connection& conn, std::string_view sql,
                                                            std::int64_t id) {
    return query_one_json(conn, sql, {id});
}

std::expected<std::int64_t, DbError> execute(Connection& conn, std::string_view sql,
                                             const Params& params) {
    auto stmt = conn.prepare(sql);
    if (!stmt)
        return std::unexpected(std::move(stmt).error());
    if (auto bound = stmt->bind(params); !bound)
        return std::unexpected(std::move(bound).error());
    auto has_row = stmt->step();
    if (!has_row)
        return std::unexpected(std::move(has_row).error());
    if (*has_row) {
        return std::unexpected(
            DbError::database("Execute returned results - did you mean to call query?"));
    }
    return conn.changes();
}

std::expected<void, DbError> execute_found(Connection& conn, std::string_view sql,
                                           const Params& params) {
    auto changed = execute(conn, sql, params);
    if (!changed)
        return std::unexpected(std::move(changed).error());
    if (*changed == 0)
        return std::unexpected(DbError::not_found());
    return {};
}

std::expected<void, DbError> log_activity(Connection& conn, std::int64_t business_id,
                                          std::string_view entity, std::int64_t entity_id,
                                          std::string_view action, std::string_view detail) {
    auto inserted = execute(conn,
                            "INSERT INTO activity_log (business_id, entity, entity_id, action, "
                            "detail) VALUES (?1,?2,?3,?4,?5)",
                            {business_id, entity, entity_id, action, detail});
    if (!inserted)
        return std::unexpected(std::move(inserted).error());
    return {};
}

}  // namespace tv_db
