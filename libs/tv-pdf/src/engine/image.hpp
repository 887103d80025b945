#pragma once

#include <expected>
#include <memory>
#include <span>
#include <string>

#include "engine/frame.hpp"

namespace tv_pdf::engine {

// Decodes PNG, JPEG, GIF and WebP into a raster picture, SVG into a vector one.
[[nodiscard]] std::expected<std::shared_ptr<const Picture>, std::string> decode_picture(
    std::span<const unsigned char> bytes);

}  // namespace tv_pdf::engine
