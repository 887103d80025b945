#pragma once

#include <string>

namespace commands {

// The page's command map as TypeScript: every command of the table with the
// keys and types of what the page sends it. The build writes it into the page's
// sources, so a renamed command or argument fails the page's type check.
[[nodiscard]] std::string page_command_map();

}  // namespace commands
