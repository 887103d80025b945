#pragma once

#include <expected>
#include <memory>
#include <span>

#include "engine/frame.hpp"
#include "tv_pdf/logo.hpp"

namespace tv_pdf::engine {

using PictureResult = std::expected<std::shared_ptr<const Picture>, LogoProblem>;

// Decodes PNG, JPEG, GIF and WebP into a raster picture (an animation's first
// frame), SVG into a vector one, each only within the logo bounds and as the
// kind its header names.
[[nodiscard]] PictureResult decode_picture(std::span<const unsigned char> bytes);

// An SVG decoded without the trial drawing that bounds its cost: only for that trial itself.
[[nodiscard]] PictureResult decode_untried_svg(std::span<const unsigned char> bytes);

}  // namespace tv_pdf::engine
