/*
 * Parses hex colours, makes greys and lightens colours. Mixing goes from sRGB to linear light, on
 * to Oklab and back, so that equal steps of the share look about equally large; mixing the sRGB
 * values directly would not give that.
 */
#include "engine/color.hpp"

#include <algorithm>
#include <cmath>

namespace tv_pdf::engine {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 is no digit value, so parse_hex can tell a bad character from '0'.
    return -1;
}

double to_linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double to_srgb(double c) {
    // Rounding, or a mix that falls outside sRGB, can leave a component slightly below 0 or above
    // 1.
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

struct Lab {
    double l, a, b;
};

Lab to_oklab(Color c) {
    double r = to_linear(c.r), g = to_linear(c.g), b = to_linear(c.b);
    double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

Color from_oklab(Lab c) {
    double l = c.l + 0.3963377774 * c.a + 0.2158037573 * c.b;
    double m = c.l - 0.1055613458 * c.a - 0.0638541728 * c.b;
    double s = c.l - 0.0894841775 * c.a - 1.2914855480 * c.b;
    // Cubing undoes the cube roots taken in to_oklab.
    l = l * l * l;
    m = m * m * m;
    s = s * s * s;
    return {to_srgb(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
            to_srgb(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
            to_srgb(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)};
}

}  // namespace

// The length check comes first and keeps the six reads below in range. "#ff8000" gives 255/255 =
// 1, 128/255 ≈ 0.502 and 0.
std::optional<Color> parse_hex(std::string_view text) {
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = hex_digit(text[i + 1]);
        if (v[i] < 0)
            return std::nullopt;
    }
    return Color{(v[0] * 16 + v[1]) / 255.0, (v[2] * 16 + v[3]) / 255.0,
                 (v[4] * 16 + v[5]) / 255.0};
}

Color luma(int n) {
    double v = std::clamp(n, 0, 255) / 255.0;
    return {v, v, v};
}

Color lighten(Color c, double share) {
    Lab a = to_oklab(c);
    Lab w = to_oklab(WHITE);
    // A share outside 0..1 is held to the ends: 0 keeps the colour, up to rounding, and 1 gives
    // white.
    double k = std::clamp(share, 0.0, 1.0);
    return from_oklab({a.l + (w.l - a.l) * k, a.a + (w.a - a.a) * k, a.b + (w.b - a.b) * k});
}

}  // namespace tv_pdf::engine
