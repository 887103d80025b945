#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "tv_app/app_error.hpp"
#include "tv_app/state.hpp"
#include "tv_core/json_text.hpp"
#include "tv_pdf/theme.hpp"

namespace commands::output {

// The first page of the fixed sample of `kind` ("invoice" when none; the
// statement sample for "statement") with the business's details, drawn with
// an unsaved design. Replies the page image text, or "" when there is no page.
// Nothing is stored.
[[nodiscard]] std::expected<tv_core::json::Written, AppError> preview_theme(
    state::AppState& state, std::int64_t business_id, tv_pdf::ThemeConfig config,
    std::optional<std::string> kind, std::optional<std::string> language);

}  // namespace commands::output
