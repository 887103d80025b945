#pragma once

#include <span>

#include "tv_app/commands/command.hpp"

namespace commands::core {

// The business, settings, file, tax, item and customer commands.
[[nodiscard]] std::span<const CommandRow> command_table();

}  // namespace commands::core
