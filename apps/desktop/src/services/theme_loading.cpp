/*
 * Loads the theme and logo that documents are drawn with, treating both as optional. A theme that
 * is missing, unreadable or malformed becomes the default one, and a logo that cannot be used
 * becomes none, so neither function reports an error to its caller.
 */
#include "tv_app/services/theme_loading.hpp"

#include <sys/stat.h>

#include "tv_app/services/files.hpp"
#include "tv_core/json_members.hpp"
#include "tv_db/settings.hpp"
#include "tv_pdf/logo.hpp"

namespace services {

tv_pdf::ThemeConfig load_theme(state::AppState& state, std::int64_t business_id) {
    auto stored = state.db.run(tv_db::settings::get, business_id, "theme");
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
    const auto path = data_file_path(data_dir, *logo);
    if (!path)
        return std::nullopt;
    // A stored file over the upload limit is not read at all: it is drawn as no logo.
    struct stat info {};
    // Anything but a regular file is turned away before opening, as reading a pipe could block. A
    // file of exactly MAX_LOGO_BYTES still passes.
    if (::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) > tv_pdf::MAX_LOGO_BYTES)
        return std::nullopt;
    // The limit is given again because the file may have grown since its size was taken.
    const auto bytes = read_file_up_to(*path, tv_pdf::MAX_LOGO_BYTES);
    if (!bytes || !*bytes)
        return std::nullopt;
    return std::vector<std::uint8_t>((*bytes)->begin(), (*bytes)->end());
}

}  // namespace services
