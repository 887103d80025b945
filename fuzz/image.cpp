// The logo decoders: any file is refused, or decodes to a picture within the
// bounds that draws; the check that setting a logo makes, the decode of a
// render and the drawing the settings screen shows agree on every file.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "check.hpp"
#include "engine/image.hpp"
#include "tv_pdf/logo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto header = tv_pdf::read_logo_header(bytes);
    const auto checked = tv_pdf::check_logo(bytes);
    const auto picture = tv_pdf::engine::decode_picture(bytes);
    FUZZ_CHECK(checked.has_value() == picture.has_value(), std::to_string(size));
    if (!header) {
        FUZZ_CHECK(!picture && picture.error() == header.error(), std::to_string(size));
        return 0;
    }
    // The screen's drawing: a PNG within the space asked for, exactly when the templates draw it.
    const auto shown = tv_pdf::draw_logo_png(bytes, 144, 64);
    FUZZ_CHECK(shown.has_value() == picture.has_value(), std::to_string(size));
    if (!picture)
        return 0;
    FUZZ_CHECK(shown->starts_with("\x89PNG\r\n\x1a\n") && shown->size() > 24,
               std::to_string(shown->size()));
    const auto be32 = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t((*shown)[at])) << 24) |
               (std::uint32_t(std::uint8_t((*shown)[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t((*shown)[at + 2])) << 8) |
               std::uint32_t(std::uint8_t((*shown)[at + 3]));
    };
    FUZZ_CHECK(be32(16) >= 1 && be32(16) <= 144 && be32(20) >= 1 && be32(20) <= 64,
               std::to_string(be32(16)) + " x " + std::to_string(be32(20)));
    const double w = (*picture)->width(), h = (*picture)->height();
    FUZZ_CHECK(w > 0 && h > 0, std::to_string(w) + " x " + std::to_string(h));
    if (header->kind != tv_pdf::LogoKind::svg)
        FUZZ_CHECK(w == header->width && h == header->height,
                   std::to_string(w) + " x " + std::to_string(h));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 32);
    cairo_t* cr = cairo_create(s);
    (*picture)->draw(cr, 64, 32);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return 0;
}
