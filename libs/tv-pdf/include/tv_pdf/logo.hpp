#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace tv_pdf {

// A logo is bounded by its pixels as well as by its bytes: a small file can
// announce a picture that no surface can hold or that costs gigabytes to draw.
inline constexpr std::size_t MAX_LOGO_BYTES = 5 * 1024 * 1024;
inline constexpr std::uint32_t MAX_LOGO_SIDE = 8000;
inline constexpr std::uint64_t MAX_LOGO_PIXELS = 40'000'000;

enum class LogoKind { png, jpeg, gif, webp, svg };

enum class LogoProblem {
    not_an_image,  // none of the allowed kinds, or it does not decode
    too_large,     // over the bounds above
    too_costly,    // an SVG whose drawing takes more time or memory than a render may spend
    not_checked,   // an SVG whose trial drawing was ended from outside: ask again later
};

struct LogoHeader {
    LogoKind kind;
    std::uint32_t width = 0;  // pixels; 0 for SVG, which has none of its own
    std::uint32_t height = 0;
};

// The kind and size the file's header announces; nothing is decoded.
[[nodiscard]] std::expected<LogoHeader, LogoProblem> read_logo_header(
    std::span<const std::uint8_t> bytes);

// Whether the templates can draw the logo: its bytes and header within the
// bounds, then the picture decoded (an animation as its first frame alone; an
// SVG with its embedded pictures within the bounds above, its text and elements
// within bounds of their own, and drawn once within a render's time and memory,
// too_costly when it is not, not_checked when that drawing gave no verdict).
[[nodiscard]] std::expected<void, LogoProblem> check_logo(std::span<const std::uint8_t> bytes);

// The logo as the templates draw it, for a screen that shows it: decoded as
// check_logo decodes it (an animation's first frame), drawn within `max_width`
// x `max_height` pixels with its proportions, and written as a PNG file. Each
// side is taken as 1 to MAX_LOGO_DRAWING_SIDE.
inline constexpr std::uint32_t MAX_LOGO_DRAWING_SIDE = 2048;
[[nodiscard]] std::expected<std::string, LogoProblem> draw_logo_png(
    std::span<const std::uint8_t> bytes, std::uint32_t max_width, std::uint32_t max_height);

}  // namespace tv_pdf
