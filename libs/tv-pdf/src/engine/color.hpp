#pragma once

#include <optional>
#include <string_view>

namespace tv_pdf::engine {

// sRGB components in 0..1.
struct Color {
    double r = 0, g = 0, b = 0;
    bool operator==(const Color&) const = default;
};

inline constexpr Color WHITE{1, 1, 1};

// "#rrggbb"; nullopt for anything else.
std::optional<Color> parse_hex(std::string_view text);

// A neutral grey of value n on the scale 0 (black) to 255 (white).
Color luma(int n);

// c mixed with white, white taking `share` (0..1), mixed in Oklab.
Color lighten(Color c, double share);

}  // namespace tv_pdf::engine
