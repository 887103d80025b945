#pragma once

#include <span>

#include "tv_app/commands/command.hpp"

namespace commands::system {

// Backups, restore and the desktop's applications.
[[nodiscard]] std::span<const CommandRow> command_table();

}  // namespace commands::system
