#pragma once

// Pixels in and out of PNG files for the encoder's tests and its fuzz target:
// a surface filled pixel by pixel, the pixels a decoder reads back, and the
// file cairo's own writer gives.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tv_pdf::engine::testing {

using Pixel = std::function<std::uint32_t(int x, int y)>;

// An ARGB32 surface of premultiplied pixels, destroyed with its owner.
struct Surface {
    Surface(int width, int height, const Pixel& pixel)
        : s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t{y} * stride);
            for (int x = 0; x < width; ++x)
                row[x] = pixel(x, y);
        }
        cairo_surface_mark_dirty(s);
    }
    ~Surface() { cairo_surface_destroy(s); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    cairo_surface_t* s;
};

// The pixels of a PNG file as cairo reads it, row by row, and its size; empty when it
// cannot.
inline std::vector<std::uint32_t> read_back(const std::string& png, int* width = nullptr,
                                            int* height = nullptr) {
    struct Reader {
        const std::string& bytes;
        std::size_t at = 0;
    } reader{png};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<Reader*>(closure);
            if (r->bytes.size() - r->at < length)
                return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, r->bytes.data() + r->at, length);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    std::vector<std::uint32_t> out;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        if (width != nullptr)
            *width = w;
        if (height != nullptr)
            *height = h;
        const bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                cairo_image_surface_get_data(s) +
                std::ptrdiff_t{y} * cairo_image_surface_get_stride(s));
            for (int x = 0; x < w; ++x)
                out.push_back(alpha ? row[x] : row[x] | 0xFF000000u);
        }
    }
    cairo_surface_destroy(s);
    return out;
}

inline std::string by_cairo(cairo_surface_t* s) {
    std::string out;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* bytes, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes),
                                                       length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    return out;
}

inline std::uint32_t opaque(std::uint32_t rgb) {
    return 0xFF000000u | rgb;
}

// Premultiplied, as cairo holds a colour of alpha `a`.
inline std::uint32_t translucent(std::uint32_t a, std::uint32_t r, std::uint32_t g,
                                 std::uint32_t b) {
    return a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
}

}  // namespace tv_pdf::engine::testing
