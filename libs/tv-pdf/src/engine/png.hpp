#pragma once

#include <cairo.h>

#include <expected>
#include <string>

namespace tv_pdf::engine {

// An ARGB32 image surface as a PNG file: RGB when every pixel is opaque (a
// page drawn on white always is), else RGBA with the colour unpremultiplied
// as cairo's own writer does. The pixels are cairo's, unchanged.
[[nodiscard]] std::expected<std::string, std::string> encode_png(cairo_surface_t* surface);

}  // namespace tv_pdf::engine
