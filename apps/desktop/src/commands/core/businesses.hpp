#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/state.hpp"
#include "tv_core/business_input.hpp"
#include "tv_db/read_rows.hpp"
#include "tv_pdf/logo.hpp"

namespace commands::core {

// The expense categories every new business starts with, in this order.
inline constexpr std::string_view DEFAULT_EXPENSE_CATEGORIES[] = {
    "Travel",    "Software & Subscriptions", "Office Supplies", "Equipment",
    "Marketing", "Professional Fees",        "Utilities",       "Other",
};

// Logos larger than this are refused.
inline constexpr std::uintmax_t MAX_LOGO_BYTES = tv_pdf::MAX_LOGO_BYTES;

// The active businesses, the application-wide settings and where the data lives.
[[nodiscard]] std::expected<nlohmann::json, AppError> bootstrap(state::AppState& state);
inline constexpr tv_db::AddedMember BOOT_MEMBERS[] = {
    {"app_settings", tv_db::RECORD},
    {"businesses", tv_db::row_list("BusinessRow")},
    {"data_dir", tv_db::TEXT},
    {"platform", tv_db::TEXT},
    {"startup_notice", tv_db::nullable(tv_db::TEXT)},
    {"version", tv_db::TEXT},
};
inline constexpr tv_db::ReadRow BOOT{"Boot", "", {}, BOOT_MEMBERS};

// Creates the business with its preset's tax rates (when asked) and the default
// expense categories, and makes it the active business when none is; all in
// one transaction, so a failure leaves nothing behind.
[[nodiscard]] std::expected<std::int64_t, AppError> create_business(state::AppState& state,
                                                                    tv_core::BusinessInput input,
                                                                    bool apply_preset);
[[nodiscard]] std::expected<void, AppError> update_business(state::AppState& state,
                                                            std::int64_t business_id,
                                                            tv_core::BusinessInput input);
[[nodiscard]] std::expected<void, AppError> archive_business(state::AppState& state,
                                                             std::int64_t business_id);
// Copies the image into files/logos and stores its relative path; no source
// removes the reference (the file stays).
[[nodiscard]] std::expected<std::optional<std::string>, AppError> set_business_logo(
    state::AppState& state, std::int64_t business_id, std::optional<std::string> source_path);
// The business's logo as the documents draw it, within `width` x `height`
// pixels, as a PNG data: URL for the page to show; none without a logo the
// documents can draw. The page never decodes the stored file itself.
[[nodiscard]] std::expected<std::optional<std::string>, AppError> draw_business_logo(
    state::AppState& state, std::int64_t business_id, std::uint64_t width, std::uint64_t height);

}  // namespace commands::core
