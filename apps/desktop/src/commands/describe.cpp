#include "tv_app/commands/describe.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "tv_app/commands/page_rows.hpp"
#include "tv_app/commands/table.hpp"
#include "tv_core/json_fields.hpp"

namespace commands {

namespace {

std::string args_type(const CommandRow& row) {
    if (row.run.args.empty())
        return "Record<string, never>";
    std::string members;
    for (const auto& arg : row.run.args) {
        if (!members.empty())
            members += "; ";
        members += arg.optional ? fmt::format("{}?: {} | null", arg.key, arg.type())
                                : fmt::format("{}: {}", arg.key, arg.type());
    }
    return "{ " + members + " }";
}

// The records that cross the seam with a field list, each written once before
// the map that names them.
std::string record_interfaces(const std::vector<const CommandRow*>& rows) {
    tv_core::json::PageInterfaces records;
    for (const auto* row : rows) {
        for (const auto& arg : row->run.args)
            if (arg.records)
                arg.records(records);
        if (row->run.reply_records)
            row->run.reply_records(records);
    }
    std::string text;
    for (const auto& [name, record] : records)
        text += record + "\n";
    return text;
}

}  // namespace

std::string reply_type(const CommandRow& row) {
    if (!row.reply.empty())
        return std::string(row.reply);
    return row.run.reply ? row.run.reply() : std::string();
}

std::string page_command_map() {
    std::vector<const CommandRow*> rows;
    for (auto table : module_tables())
        for (const auto& row : table)
            rows.push_back(&row);
    std::ranges::sort(rows, {}, &CommandRow::name);

    std::string text =
        "// Written by the build from the dispatcher's command table (tv-cmd --describe).\n"
        "// Do not edit: rename or change a command in its table and rebuild.\n\n" +
        record_interfaces(rows) + "\n" + page_row_interfaces() +
        "\nexport interface CommandArgs {\n";
    for (const auto* row : rows)
        text += fmt::format("  {}: {};\n", row->name, args_type(*row));
    // Only replies that are records with a field list or declared rows; the
    // others stay plain JSON.
    text += "}\n\nexport interface CommandReplies {\n";
    for (const auto* row : rows)
        if (const std::string reply = reply_type(*row); !reply.empty())
            text += fmt::format("  {}: {};\n", row->name, reply);
    text +=
        "}\n\nexport type CommandName = keyof CommandArgs;\n\n"
        "export const COMMAND_NAMES: readonly CommandName[] = [\n";
    for (const auto* row : rows)
        text += fmt::format("  \"{}\",\n", row->name);
    text += "];\n";
    return text;
}

}  // namespace commands
