#pragma once

#include <span>
#include <string_view>

#include "tv_app/commands/command.hpp"

namespace commands {

// The row of the command with exactly this name (case-sensitive), or null.
[[nodiscard]] const CommandRow* find_command(std::string_view name);

// Every module's table, in the order of the central list.
[[nodiscard]] std::span<const std::span<const CommandRow>> module_tables();

}  // namespace commands
