#pragma once

#include <expected>
#include <string>
#include <vector>

#include "engine/frame.hpp"

namespace tv_pdf::engine {

[[nodiscard]] std::expected<std::string, std::string> write_pdf(const std::vector<Page>& pages);

// width and height in pixels; the page is scaled to fill them.
[[nodiscard]] std::expected<std::string, std::string> write_png(const Page& page, int width,
                                                                int height, double scale);

}  // namespace tv_pdf::engine
