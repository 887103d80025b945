#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string_view>

#include "engine/image.hpp"

// The decoders decode_picture hands a logo to, one file each, and what they
// share: the bounds a picture is held to before its pixels take any memory,
// the readers of its header's bytes, and the raster picture they make.
namespace tv_pdf::engine {

inline bool within_bounds(std::uint64_t width, std::uint64_t height) {
    return width <= MAX_LOGO_SIDE && height <= MAX_LOGO_SIDE && width * height <= MAX_LOGO_PIXELS;
}

inline std::uint32_t be16(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}
inline std::uint32_t le16(const unsigned char* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8);
}
inline std::uint32_t le24(const unsigned char* p) {
    return le16(p) | (std::uint32_t{p[2]} << 16);
}
inline std::uint32_t be32(const unsigned char* p) {
    return (be16(p) << 16) | be16(p + 2);
}
inline std::uint32_t le32(const unsigned char* p) {
    return le16(p) | (le16(p + 2) << 16);
}

inline bool starts_with(std::span<const unsigned char> bytes, std::string_view prefix,
                        std::size_t at = 0) {
    return bytes.size() >= at + prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin() + at,
                      [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

// The picture of an ARGB32 image surface, which it takes over.
[[nodiscard]] std::shared_ptr<const Picture> raster_picture(cairo_surface_t* surface);

// An SVG, with its embedded pictures, text and elements within their bounds,
// and first drawn once by its trial when `tried`.
[[nodiscard]] PictureResult decode_svg(std::span<const unsigned char> bytes, bool tried);

// A PNG or a JPEG through gdk-pixbuf's loader for `kind`. A picture is one
// only when the loader's updates reached `rows_needed` rows, or all of them.
[[nodiscard]] PictureResult decode_pixbuf(std::span<const unsigned char> bytes, LogoKind kind,
                                          int rows_needed = std::numeric_limits<int>::max());

// A GIF's first image; an animation's frames after it are never decoded.
[[nodiscard]] PictureResult decode_gif(std::span<const unsigned char> bytes);

// How many images a GIF holds, counted up to `limit`; 0 when its blocks are broken.
[[nodiscard]] int gif_images(std::span<const unsigned char> bytes, int limit);

// The first frame of a WebP, still or animated, laid on its canvas.
[[nodiscard]] PictureResult decode_webp(std::span<const unsigned char> bytes);

}  // namespace tv_pdf::engine
