#pragma once

#include <cstdint>
#include <expected>

#include "tv_app/app_error.hpp"
#include "tv_app/state.hpp"
#include "tv_db/rows.hpp"

namespace commands::output {

// The business's newest 200 e-mail log rows, newest first.
[[nodiscard]] std::expected<tv_db::JsonRows, AppError> email_log(state::AppState& state,
                                                                 std::int64_t business_id);

}  // namespace commands::output
