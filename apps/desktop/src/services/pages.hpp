#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_core/json_text.hpp"
#include "tv_pdf/render.hpp"
#include "tv_pdf/theme.hpp"

// Page images for the page to show, and the small conversions around renders.
namespace services {

// "data:image/png;base64,{}" per page, in order, as the reply's JSON array;
// each image goes as soon as its text is written.
[[nodiscard]] tv_core::json::Written png_data_urls(std::vector<tv_pdf::Bytes> pages);
// One page's text as the reply's JSON string.
[[nodiscard]] tv_core::json::Written png_data_url(const tv_pdf::Bytes& page);

struct PreviewSize {
    unsigned max_pages;
    float scale;  // pixels per point
};
inline constexpr PreviewSize DOCUMENT_PREVIEW{20, 1.6f};
inline constexpr PreviewSize THEME_PREVIEW{1, 1.4f};

// Compiles in a job on the blocking pool, which owns the inputs until it
// ends, then draws and encodes the first pages there in one job each, and
// gives their PNG files in page order. A job that fails to finish gives its
// own text.
[[nodiscard]] std::expected<std::vector<tv_pdf::Bytes>, AppError> preview_pages(
    nlohmann::json data, tv_pdf::ThemeConfig theme, std::optional<std::vector<std::uint8_t>> logo,
    PreviewSize size);

// No logo and an empty one render alike.
[[nodiscard]] inline std::span<const std::uint8_t> logo_bytes(
    const std::optional<std::vector<std::uint8_t>>& logo) {
    return logo ? std::span<const std::uint8_t>(*logo) : std::span<const std::uint8_t>();
}

[[nodiscard]] inline std::string_view as_text(const tv_pdf::Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace services
