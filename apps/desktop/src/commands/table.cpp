/*
 * Gathers the command tables of the modules and finds a row by name, through a hash index that the
 * first lookup builds and later ones share.
 */
#include "tv_app/commands/table.hpp"

#include <string>
#include <unordered_map>

#include "tv_app/commands/core/table.hpp"
#include "tv_app/commands/docs/table.hpp"
#include "tv_app/commands/output/mail_table.hpp"
#include "tv_app/commands/output/table.hpp"
#include "tv_app/commands/reference_data.hpp"
#include "tv_app/commands/reports/table.hpp"
#include "tv_app/commands/system/table.hpp"
#include "tv_app/devbridge/dev_report.hpp"

namespace commands {

std::span<const std::span<const CommandRow>> module_tables() {
    // The central list: each module contributes its own table; adding a module
    // is one line here.
    static const std::span<const CommandRow> tables[] = {
        reference_commands(),    core::command_table(),        docs::command_table(),
        output::command_table(), output::mail_command_table(), reports::command_table(),
        system::command_table(), devbridge::command_table(),
    };
    return tables;
}

const CommandRow* find_command(std::string_view name) {
    // Built once, also when threads race for the first call. It holds views of the names and
    // pointers to the rows, so the tables must outlive it; of two rows with one name, emplace
    // keeps the earlier.
    static const auto index = [] {
        std::unordered_map<std::string_view, const CommandRow*> rows;
        for (auto table : module_tables())
            for (const auto& row : table)
                rows.emplace(row.name, &row);
        return rows;
    }();
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

}  // namespace commands
