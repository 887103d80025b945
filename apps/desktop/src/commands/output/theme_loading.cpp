/*
 * Loads a business's stored theme and logo for drawing. Failures count as absence: a theme that
 * cannot be used gives the default design and a logo that cannot be read gives none, so callers
 * have no error to handle.
 */
#include "tv_app/commands/output/theme_loading.hpp"

#include "tv_app/commands/core/files.hpp"
#include "tv_core/json_members.hpp"
#include "tv_db/settings.hpp"

namespace commands::output {

tv_pdf::ThemeConfig load_theme(state::AppState& state, std::int64_t business_id) {
    auto stored = state.db.run(tv_db::get_setting, business_id, "theme");
    // The first test catches a failed query, the second a business with no stored theme.
    if (!stored || !*stored)
        return tv_pdf::ThemeConfig{};
    auto config = tv_pdf::ThemeConfig::from_value(**stored);
    return config ? *config : tv_pdf::ThemeConfig{};
}

std::optional<std::vector<std::uint8_t>> load_logo(const std::filesystem::path& data_dir,
                                                   const nlohmann::json& business) {
    const auto logo = tv_core::json::text_member(business, "logo_path");
    if (!logo)
        return std::nullopt;
    const auto path = core::data_file_path(data_dir, *logo);
    if (!path)
        return std::nullopt;
    const auto bytes = core::read_whole_file(*path);
    if (!bytes)
        return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace commands::output
