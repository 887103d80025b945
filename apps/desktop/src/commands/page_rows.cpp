/*
 * Generates TypeScript declarations for the rows the page receives, and tells which members a
 * named row has. Table rows come from the database schema, while the reads in READS extend those
 * rows, pick from them or stand alone. page_row_interfaces writes everything out as text;
 * page_row_members resolves one name to a flat list, following its bases. Both share the table
 * rows, which are built once per process.
 */
#include "tv_app/commands/page_rows.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "tv_app/commands/core/businesses.hpp"
#include "tv_app/commands/core/customers.hpp"
#include "tv_app/commands/reports/reports.hpp"
#include "tv_app/commands/system/backups.hpp"
#include "tv_db/customers.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_db/email_log.hpp"
#include "tv_db/expenses.hpp"
#include "tv_db/payments.hpp"
#include "tv_db/read_rows.hpp"
#include "tv_db/recurring.hpp"
#include "tv_db/reports.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/schema.hpp"

namespace commands {

namespace {

// Every declared read whose rows are not one table's columns.
constexpr const tv_db::ReadRow* READS[] = {
    &tv_db::documents::LIST_ROW,
    &tv_db::documents::LIST_REPLY,
    &tv_db::documents::VIEW,
    &tv_db::documents::CREDIT_ROW,
    &tv_db::documents::LINKED_DOCUMENT,
    &tv_db::documents::ACTIVITY_ENTRY,
    &tv_db::documents::CUSTOMER_ROW,
    &tv_db::customers::FIGURES_ROW,
    &tv_db::customers::TOTALS_ROW,
    &tv_db::customers::BALANCE_ROW,
    &tv_db::customers::LIST_ROW,
    &tv_db::payments::LIST_ROW,
    &tv_db::payments::CUSTOMER_ROW,
    &tv_db::expenses::LIST_ROW,
    &tv_db::recurring::LIST_ROW,
    &tv_db::recurring::VIEW,
    &tv_db::recurring::RUN_ROW,
    &tv_db::email_log::LIST_ROW,
    &core::BOOT,
    &core::CUSTOMER_DETAIL,
    &system::BACKUP_SETTINGS,
    &system::BACKUP_FILE,
    &tv_db::reports::PROFIT_LOSS_ROW,
    &tv_db::reports::AGING_ROW,
    &tv_db::reports::SALES_BY_CUSTOMER_ROW,
    &tv_db::reports::SALES_BY_ITEM_ROW,
    &tv_db::reports::EXPENSES_BY_CATEGORY_ROW,
    &tv_db::reports::TAX_SUMMARY_ROW,
    &tv_db::reports::TAX_SUMMARY_TOTAL,
    &tv_db::reports::TAX_SUMMARY,
    &reports::REPORT_REPLIES,
};

// What a parsed column holds, as its writers store it; any other is unknown.
constexpr std::pair<std::string_view, std::string_view> PARSED_COLUMNS[] = {
    {"tax_ids", "string[]"},
    {"extra_ids", "unknown[]"},
};

// Whether a column holds JSON text is asked before its declared type counts: tax_ids gives
// string[] even if it is declared TEXT, and a JSON column not listed in PARSED_COLUMNS gives
// unknown.
std::string column_type(const std::string& column, const std::string& declared, bool not_null) {
    std::string type = "unknown";
    if (tv_db::is_json_text_column(column)) {
        for (const auto& [name, parsed] : PARSED_COLUMNS)
            if (name == column)
                type = parsed;
    } else if (declared == "INTEGER" || declared == "REAL") {
        type = "number";
    } else if (declared == "TEXT") {
        type = "string";
    }
    // unknown already admits null, so it gets no union. A nullable REAL column gives "number |
    // null", and a NOT NULL one just "number".
    return not_null || type == "unknown" ? type : type + " | null";
}

// "document_lines" → "DocumentLineRow", "businesses" → "BusinessRow",
// "expense_categories" → "ExpenseCategoryRow".
std::string row_name(std::string table) {
    // The order of the tests matters: "businesses" must lose "es" here, because the plain "s" rule
    // would leave "businesse".
    if (table.ends_with("sses"))
        table.resize(table.size() - 2);
    else if (table.ends_with("ies"))
        table.replace(table.size() - 3, 3, "y");
    else if (table.ends_with('s'))
        table.pop_back();
    std::string name;
    bool word_start = true;
    for (const char c : table) {
        if (c == '_') {
            word_start = true;
            continue;
        }
        // toupper needs a value in unsigned char's range, hence the inner cast.
        name += word_start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        word_start = false;
    }
    return name + "Row";
}

using Rows = std::map<std::string, std::vector<PageRowMember>, std::less<>>;

// Each table's row, by its name in the page, from the program's schema. An
// INTEGER PRIMARY KEY is the row's id and never null.
Rows read_table_rows() {
    Rows rows;
    const auto columns = tv_db::schema_columns();
    // A schema that cannot be read gives an empty map instead of an error, and table_rows then
    // keeps that map.
    if (!columns)
        return rows;
    for (const auto& column : *columns) {
        const bool not_null =
            column.not_null || (column.primary_key && column.declared == "INTEGER");
        // Members keep the order in which the schema lists the columns. None is optional: a
        // table's column is always declared present, though it may be null.
        rows[row_name(column.table)].push_back(
            {column.name, column_type(column.name, column.declared, not_null), false});
    }
    return rows;
}

// The static is filled on the first call, once even with several threads, and later calls get the
// same map.
const Rows& table_rows() {
    static const Rows rows = read_table_rows();
    return rows;
}

// A member's value in the page's terms: "number", "string | null", "DocumentLineRow[]".
std::string page_type(const tv_db::MemberValue& value) {
    std::string type;
    switch (value.holds) {
        case tv_db::Holds::Number:
            type = "number";
            break;
        case tv_db::Holds::Text:
            type = "string";
            break;
        case tv_db::Holds::Flag:
            type = "boolean";
            break;
        case tv_db::Holds::Record:
            type = "Record<string, unknown>";
            break;
        case tv_db::Holds::Row:
            type = value.row;
            break;
    }
    // The list mark goes on before the null union, so a nullable list of DocumentLineRow reads
    // "DocumentLineRow[] | null": the list may be null, not its items.
    if (value.list)
        type += "[]";
    return value.nullable ? type + " | null" : type;
}

// Optional and nullable are separate: optional puts "?" after the name, nullable adds "| null" to
// the type.
PageRowMember added_member(const tv_db::AddedMember& member) {
    return {std::string(member.name), page_type(member.value), member.optional};
}

// The projection reads the name through each pointer in READS. An undeclared name gives nullptr,
// which callers must check.
const tv_db::ReadRow* declared_read(std::string_view name) {
    const auto found = std::ranges::find(READS, name, &tv_db::ReadRow::name);
    return found == std::end(READS) ? nullptr : *found;
}

// Each member brings its own leading space, as in " id: number; note?: string;", so the callers
// add only the braces and the closing space.
std::string member_list(const std::vector<PageRowMember>& members) {
    std::string text;
    for (const auto& member : members)
        text += fmt::format(" {}{}: {};", member.name, member.optional ? "?" : "", member.type);
    return text;
}

std::string read_interface(const tv_db::ReadRow& read) {
    std::vector<PageRowMember> added;
    for (const auto& member : read.added)
        added.push_back(added_member(member));
    std::string base(read.base);
    // Picking id and name from CustomerRow gives Pick<CustomerRow, "id" | "name">. An empty list
    // of picks means the whole base.
    if (!read.picked.empty()) {
        std::string picked;
        for (const auto column : read.picked)
            picked += fmt::format("{}\"{}\"", picked.empty() ? "" : " | ", column);
        base = fmt::format("Pick<{}, {}>", read.base, picked);
    }
    // With no members to add, a type alias of the base is enough.
    if (added.empty())
        return fmt::format("export type {} = {};", read.name, base);
    // A read without a base gets no extends clause and consists of its added members alone.
    return fmt::format("export interface {}{} {{{} }}", read.name,
                       base.empty() ? "" : " extends " + base, member_list(added));
}

}  // namespace

std::string page_row_interfaces() {
    // The map sorts by name, so the text does not depend on the order of the schema or of READS.
    // emplace keeps the first entry, so a table's row wins over a read of the same name.
    std::map<std::string, std::string, std::less<>> interfaces;
    for (const auto& [name, columns] : table_rows())
        interfaces.emplace(name,
                           fmt::format("export interface {} {{{} }}", name, member_list(columns)));
    for (const auto* read : READS)
        interfaces.emplace(read->name, read_interface(*read));
    std::string text;
    for (const auto& [name, interface] : interfaces)
        text += interface + "\n";
    return text;
}

std::optional<std::vector<PageRowMember>> page_row_members(std::string_view name) {
    // Tables are searched before reads, the same precedence page_row_interfaces gives them.
    if (const auto table = table_rows().find(name); table != table_rows().end())
        return table->second;
    const tv_db::ReadRow* read = declared_read(name);
    if (!read)
        return std::nullopt;
    std::vector<PageRowMember> members;
    if (!read->base.empty()) {
        // A base may itself be a declared read, hence the recursion, which ends only as long as no
        // read leads back to itself. A base that cannot be resolved makes the whole answer empty,
        // not a partial list.
        const auto base = page_row_members(read->base);
        if (!base)
            return std::nullopt;
        // The members kept follow the base's order, not the order of the picks.
        for (const auto& member : *base)
            if (read->picked.empty() ||
                std::ranges::find(read->picked, member.name) != read->picked.end())
                members.push_back(member);
    }
    // Added members come after the base's, already in the page's terms through added_member, as in
    // the generated text.
    for (const auto& member : read->added)
        members.push_back(added_member(member));
    return members;
}

}  // namespace commands
