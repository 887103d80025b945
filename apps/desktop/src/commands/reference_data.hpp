#pragma once

#include <span>

#include <nlohmann/json.hpp>

#include "tv_app/commands/command.hpp"

namespace commands {

// The lists and defaults the page fills its forms from, built afresh from the
// static tables at every call. A generic map: keys in ascending byte order.
[[nodiscard]] nlohmann::json reference_data_body();

[[nodiscard]] std::span<const CommandRow> reference_commands();

}  // namespace commands
