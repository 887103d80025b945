#include "tv_app/commands/describe.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "tv_app/commands/table.hpp"

namespace commands {

namespace {

std::string args_type(const CommandRow& row) {
    if (row.run.args.empty())
        return "Record<string, never>";
    std::string members;
    for (const auto& arg : row.run.args) {
        if (!members.empty())
            members += "; ";
        members += arg.optional ? fmt::format("{}?: {} | null", arg.key, arg.type)
                                : fmt::format("{}: {}", arg.key, arg.type);
    }
    return "{ " + members + " }";
}

}  // namespace

std::string page_command_map() {
    std::vector<const CommandRow*> rows;
    for (auto table : module_tables())
        for (const auto& row : table)
            rows.push_back(&row);
    std::ranges::sort(rows, {}, &CommandRow::name);

    std::string text =
        "// Written by the build from the dispatcher's command table (tv-cmd --describe).\n"
        "// Do not edit: rename or change a command in its table and rebuild.\n\n"
        "export interface CommandArgs {\n";
    for (const auto* row : rows)
        text += fmt::format("  {}: {};\n", row->name, args_type(*row));
    text +=
        "}\n\nexport type CommandName = keyof CommandArgs;\n\n"
        "export const COMMAND_NAMES: readonly CommandName[] = [\n";
    for (const auto* row : rows)
        text += fmt::format("  \"{}\",\n", row->name);
    text += "];\n";
    return text;
}

}  // namespace commands
