#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_app/state.hpp"
#include "tv_pdf/theme.hpp"

namespace services {

using tv_pdf::apply_theme_choice;
using tv_pdf::sanitize_file_name;

// The business's stored theme, or the default one when none is stored or the
// stored value cannot be read. Takes the database lock itself: the caller must
// not hold it.
[[nodiscard]] tv_pdf::ThemeConfig load_theme(state::AppState& state, std::int64_t business_id);

// The bytes of the business's logo file (possibly empty), or none when the row
// names no logo, the path is refused or the file cannot be read. The bytes are
// not examined: a file that is no image fails the render that shows it.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> load_logo(
    const std::filesystem::path& data_dir, const nlohmann::json& business);

}  // namespace services
