/*
 * Reads and writes settings per business, with business id 0 holding the application-wide ones.
 * Both setters turn away password keys before the database is touched, and get_settings strips the
 * same keys on the way out, so one prefix test governs both directions.
 */
#include "tv_app/commands/core/settings.hpp"

#include <algorithm>

#include "tv_core/date.hpp"
#include "tv_core/numbering.hpp"
#include "tv_core/try.hpp"
#include "tv_db/references.hpp"
#include "tv_db/settings.hpp"

namespace commands::core {

namespace {

// Shared by both setters, so that neither becomes a way round the rule.
std::expected<void, AppError> refuse_password_key(std::string_view key) {
    if (is_password_key(key))
        return std::unexpected(
            AppError::message("Use the email settings screen to store passwords"));
    return {};
}

}  // namespace

bool is_password_key(std::string_view key) {
    // A prefix test, so a key with a suffix, such as "smtp_password_2", counts as well.
    return key.starts_with("smtp_password");
}

nlohmann::json without_passwords(nlohmann::json settings) {
    // Erasing invalidates the iterator, so the loop continues from the one erase returns and
    // advances only when it keeps a member. The value must be an object, since key() throws on
    // array elements.
    for (auto it = settings.begin(); it != settings.end();) {
        if (is_password_key(it.key()))
            it = settings.erase(it);
        else
            ++it;
    }
    return settings;
}

std::expected<nlohmann::json, AppError> get_settings(state::AppState& state,
                                                     std::int64_t business_id) {
    return without_passwords(TV_TRY(state.db.run(tv_db::settings::all, business_id)));
}

std::expected<void, AppError> set_setting(state::AppState& state, std::int64_t business_id,
                                          std::string key, nlohmann::json value) {
    TV_TRY(refuse_password_key(key));
    // Under "numbering.", "INV-{####}" is accepted and plain "INV-" is refused; a value that is
    // not a string skips this check.
    if (key.starts_with("numbering.") && value.is_string() &&
        !tv_core::numbering::has_counter(value.get_ref<const std::string&>()))
        return std::unexpected(
            AppError::message("The number format must include a counter such as {####}"));
    // No foreign key holds a setting to its business.
    TV_TRY(state.db.run(tv_db::references::require_business, business_id));
    TV_TRY(state.db.run(tv_db::settings::upsert, business_id, key, value));
    return {};
}

std::expected<void, AppError> set_app_setting(state::AppState& state, std::string key,
                                              nlohmann::json value) {
    TV_TRY(refuse_password_key(key));
    // Id 0 is where interface_language looks too, so the two must stay the same.
    TV_TRY(state.db.run(tv_db::settings::upsert, std::int64_t{0}, key, value));
    return {};
}

std::string interface_language(state::AppState& state) {
    auto stored = state.db.run(tv_db::settings::get, std::int64_t{0}, "ui_language");
    // A failed read, an absent setting and a value of another type all give the empty string.
    if (!stored || !*stored || !(*stored)->is_string())
        return {};
    std::string code = (*stored)->get<std::string>();
    // Letters, digits and hyphens only, at most 35 characters: "pt-BR" is returned as stored,
    // "pt_BR" gives the empty string.
    const bool tag = !code.empty() && code.size() <= 35 && std::ranges::all_of(code, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-';
    });
    return tag ? code : std::string();
}

std::string preview_number(std::string pattern) {
    return tv_core::numbering::format_number(pattern, 42, tv_core::today());
}

}  // namespace commands::core
