#pragma once

#include <string>

#include "tv_app/commands/command.hpp"

namespace commands {

// The page's type of the command's reply: the rows its table row names, or the
// record its handler returns; empty for a reply written as plain JSON.
[[nodiscard]] std::string reply_type(const CommandRow& row);

// The page's command map as TypeScript: every command of the table with the
// keys and types of what the page sends it. The build writes it into the page's
// sources, so a renamed command or argument fails the page's type check.
[[nodiscard]] std::string page_command_map();

}  // namespace commands
