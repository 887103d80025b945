#pragma once

#include <span>

#include "tv_app/commands/command.hpp"

namespace commands::output {

// The SMTP settings and e-mail commands.
[[nodiscard]] std::span<const CommandRow> mail_command_table();

}  // namespace commands::output
