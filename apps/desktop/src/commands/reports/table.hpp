#pragma once

#include <span>

#include "tv_app/commands/command.hpp"

namespace commands::reports {

// The dashboard and report commands.
[[nodiscard]] std::span<const CommandRow> command_table();

}  // namespace commands::reports
