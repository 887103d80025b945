#pragma once

#include <cstdint>
#include <expected>

#include "tv_app/app_error.hpp"
#include "tv_app/app_handle.hpp"

// Recurring invoices issued on demand; the profiles themselves are rows on the
// recurring store.
namespace commands::docs {

// Issues every due occurrence of every business's active profiles, e-mails
// included, and replies with the number of invoices issued.
[[nodiscard]] std::expected<std::uint64_t, AppError> run_recurring_now(AppHandle& app);

}  // namespace commands::docs
