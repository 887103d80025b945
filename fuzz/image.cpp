// The logo decoders: any file is refused, or decodes to a picture within the
// bounds that draws; the check that setting a logo makes and the decode of a
// render agree on every file.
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
    if (!picture)
        return 0;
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
