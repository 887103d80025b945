#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The page's types of the replies written as rows (tv_db/read_rows.hpp): one
// interface per table, read from the schema of a fresh in-memory database,
// and one per declared read.
namespace commands {

// A member of a row as the page's map declares it.
struct PageRowMember {
    std::string name;
    std::string type;
    bool optional = false;
};

// The interfaces of every table's row and of every declared read, as
// TypeScript, one line each.
[[nodiscard]] std::string page_row_interfaces();

// The members of the row the map names `name` (a table's, "DocumentRow", or a
// read's), in order; none for a name that is no row of the map.
[[nodiscard]] std::optional<std::vector<PageRowMember>> page_row_members(std::string_view name);

}  // namespace commands
