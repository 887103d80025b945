#pragma once

#include <span>

#include "tv_app/commands/command.hpp"

namespace commands::docs {

// The document, payment, expense and expense-category commands.
[[nodiscard]] std::span<const CommandRow> command_table();

}  // namespace commands::docs
