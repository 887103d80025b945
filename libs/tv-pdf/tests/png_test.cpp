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
#include "png_pixels.hpp"

namespace tv_pdf::engine {
namespace {

using namespace tv_pdf::engine::testing;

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
