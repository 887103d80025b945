#pragma once

#include <span>
#include <string_view>

// How the rows a read gives look to the page. The page's command map declares
// every table's row from the schema itself (each column with its declared
// type: NOT NULL gives T, else T | null); a read whose rows hold more, or
// less, than a table's columns declares its rows here, beside the code that
// adds the members, so the page's types of these replies are written, never
// copied by hand. The rows themselves are written as before: nothing here
// runs when a command answers.
namespace tv_db {

// A member a read adds, with its type in the page's terms ("number",
// "string | null", "DocumentLineRow[]"). An optional one is there only for
// some rows (a link that is set).
struct AddedMember {
    std::string_view name;
    std::string_view type;
    bool optional = false;
};

// The rows of a read, named `name` in the page: the members of `base` (a
// table's row, "DocumentRow", or another declared row; only those `picked`
// when it names any) and the members the read adds. Without a base the row
// is only what it adds.
struct PageRow {
    std::string_view name;
    std::string_view base;
    std::span<const std::string_view> picked = {};
    std::span<const AddedMember> added = {};
};

}  // namespace tv_db
