#pragma once

#include <cairo.h>

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame.hpp"

namespace tv_pdf::engine {

[[nodiscard]] std::expected<std::string, std::string> write_pdf(const std::vector<Page>& pages);

// An image surface, destroyed with its owner.
class Canvas {
  public:
    explicit Canvas(cairo_surface_t* surface) : surface_(surface, cairo_surface_destroy) {}
    cairo_surface_t* get() const { return surface_.get(); }

  private:
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_;
};

// width and height in pixels; the page is scaled to fill them, on white.
[[nodiscard]] std::expected<Canvas, std::string> draw_page_image(const Page& page, int width,
                                                                 int height, double scale);

// draw_page_image, then encode_png (engine/png.hpp).
[[nodiscard]] std::expected<std::string, std::string> write_png(const Page& page, int width,
                                                                int height, double scale);

}  // namespace tv_pdf::engine
