#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/png.hpp"

namespace tv_pdf::engine {
namespace {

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

// The pixels of a PNG file as cairo reads it, row by row; empty when it cannot.
std::vector<std::uint32_t> read_back(const std::string& png) {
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

std::string by_cairo(cairo_surface_t* s) {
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

std::uint32_t opaque(std::uint32_t rgb) {
    return 0xFF000000u | rgb;
}

// Premultiplied, as cairo holds a colour of alpha `a`.
std::uint32_t translucent(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
}

// A picture whose bytes after the filter come as often as the Fibonacci
// numbers: as deep a Huffman tree as frequencies can ask for.
Pixel skewed_bytes(int width) {
    std::vector<std::uint8_t> wanted;
    std::uint64_t a = 1, b = 1;
    for (std::uint8_t value = 1; value < 28; ++value) {
        wanted.insert(wanted.end(), a, value);
        std::tie(a, b) = std::pair(b, a + b);
    }
    std::shuffle(wanted.begin(), wanted.end(), std::mt19937(7));
    // The "sub" filter takes each byte less the one a pixel before: running
    // sums of the wanted bytes give them back.
    auto pixels = std::make_shared<std::vector<std::uint32_t>>();
    std::size_t next = 0;
    for (int y = 0; y < 140; ++y) {
        std::uint32_t sum[3] = {0, 0, 0};
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                sum[c] = (sum[c] + wanted[next++ % wanted.size()]) & 0xFF;
                p |= sum[c] << (16 - 8 * c);
            }
            pixels->push_back(p);
        }
    }
    return [pixels, width](int x, int y) {
        return (*pixels)[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)];
    };
}

struct Case {
    const char* title;
    int width;
    int height;
    Pixel pixel;
};

// Whatever the picture, a decoder reads back the pixels cairo's own writer
// would have given it.
TEST(Png, ReadsBackAsCairosOwnWriterWould) {
    std::mt19937 noise(1);
    auto random_pixel = [&noise](int, int) { return opaque(noise() & 0xFFFFFF); };
    const Case cases[] = {
        {"one white pixel", 1, 1, [](int, int) { return opaque(0xFFFFFF); }},
        {"one clear pixel", 1, 1, [](int, int) { return 0u; }},
        {"black paper", 300, 7, [](int, int) { return opaque(0); }},
        {"runs past a copy's longest", 5000, 3,
         [](int x, int) { return opaque(x < 4000 ? 0xFFFFFF : 0x102030); }},
        {"stripes", 97, 61,
         [](int x, int y) { return opaque((x / 3 + y) % 5 == 0 ? 0x1E40AF : 0xFFFFFF); }},
        {"noise", 211, 157, random_pixel},
        {"translucent noise", 64, 64,
         [&noise](int, int) {
             return translucent(noise() & 0xFF, noise() & 0xFF, noise() & 0xFF, noise() & 0xFF);
         }},
        {"opaque but for the last pixel", 50, 40,
         [](int x, int y) {
             return x == 49 && y == 39 ? translucent(128, 200, 10, 10) : opaque(x * 5 * 0x010101u);
         }},
        // Rows that repeat farther apart than the window of 32 KiB, and nearer.
        {"repeats beyond the window", 9000, 6,
         [](int x, int y) { return opaque((x * 7919u + y % 2) * 2654435761u >> 8); }},
        {"repeats within the window", 700, 40,
         [](int x, int y) { return opaque(((x + y % 3) * 2654435761u) >> 8); }},
        {"bytes of Fibonacci frequencies", 1000, 140, skewed_bytes(1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const Surface surface(c.width, c.height, c.pixel);
        const auto png = encode_png(surface.s);
        ASSERT_TRUE(png.has_value()) << png.error();
        const auto ours = read_back(*png);
        ASSERT_EQ(ours.size(), static_cast<std::size_t>(c.width) * c.height);
        EXPECT_TRUE(ours == read_back(by_cairo(surface.s)));
    }
}

TEST(Png, OpaquePicturesAreRgbAndKeepEveryPixel) {
    const Surface surface(33, 20,
                          [](int x, int y) { return opaque((x * 37 + y * 101) * 0x0A0B0Cu); });
    const auto png = encode_png(surface.s).value();
    EXPECT_EQ(png[25], 2);  // the colour type in the header: RGB
    const auto pixels = read_back(png);
    ASSERT_EQ(pixels.size(), 33u * 20u);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 33; ++x)
            ASSERT_EQ(pixels[static_cast<std::size_t>(y * 33 + x)],
                      opaque((x * 37 + y * 101) * 0x0A0B0Cu) & 0xFFFFFFFFu)
                << x << "," << y;
}

TEST(Png, RefusesWhatIsNotADrawnPage) {
    cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
    EXPECT_EQ(encode_png(a8).error(), "not a drawn page");
    cairo_surface_destroy(a8);
}

}  // namespace
}  // namespace tv_pdf::engine
