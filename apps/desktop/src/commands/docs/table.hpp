#pragma once

#include <span>

#include "tv_app/commands/command.hpp"

namespace commands::docs {

// The document, payment, expense, expense-category and recurring-profile commands.
[[nodiscard]] std::span<const CommandRow> command_table();

}  // namespace commands::docs
