#pragma once

#include <span>

#include "tv_app/commands/command.hpp"

namespace commands::output {

// The PDF, preview and statement commands.
[[nodiscard]] std::span<const CommandRow> command_table();

}  // namespace commands::output
