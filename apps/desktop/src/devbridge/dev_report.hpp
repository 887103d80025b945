#pragma once

#include <cstdint>
#include <future>
#include <span>
#include <string>

#include "tv_app/commands/command.hpp"

namespace devbridge {

// Hands `value` to the waiter registered under `id`, if any; always succeeds.
void dev_report(std::uint64_t id, std::string value);

// Registers a one-shot waiter under `id` (replacing an earlier one) and returns
// the side that receives the reported text.
[[nodiscard]] std::future<std::string> wait_for_report(std::uint64_t id);

[[nodiscard]] std::span<const commands::CommandRow> command_table();

}  // namespace devbridge
