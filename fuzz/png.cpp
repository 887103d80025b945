// The preview's PNG encoder: whatever the pixels, a decoder reads back what
// cairo's own writer would have given. The input's first four bytes give the
// width, the height and whether the picture is kept opaque; the rest is laid
// over the picture again and again, so that runs and copies at every
// distance come up as on a drawn page.
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.hpp"
#include "engine/png.hpp"
#include "png_pixels.hpp"

namespace {

using namespace tv_pdf::engine::testing;

// Premultiplied, as a surface must hold it: no colour above its alpha.
std::uint32_t pixel_of(const std::uint8_t* p, bool opaque_only) {
    const std::uint32_t a = opaque_only ? 0xFF : p[3];
    auto channel = [a](std::uint8_t c) { return std::uint32_t{c} * a / 255; };
    return a << 24 | channel(p[0]) << 16 | channel(p[1]) << 8 | channel(p[2]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const int width = 1 + ((data[0] | data[1] << 8) % 2000);
    const int height = 1 + data[2] % 48;
    const bool opaque_only = (data[3] & 1) != 0;
    const std::uint8_t* tile = data + 4;
    const std::size_t pixels_in_tile = (size - 4) / 4;
    const Surface surface(width, height, [&](int x, int y) -> std::uint32_t {
        if (pixels_in_tile == 0)
            return opaque_only ? 0xFFFFFFFFu : 0;
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) % pixels_in_tile;
        return pixel_of(tile + 4 * at, opaque_only);
    });

    const auto png = tv_pdf::engine::encode_png(surface.s);
    FUZZ_CHECK(png.has_value(), png.error());
    const auto ours = read_back(*png);
    FUZZ_CHECK(
        ours.size() == static_cast<std::size_t>(width) * height,
        "the PNG did not decode at " + std::to_string(width) + " x " + std::to_string(height));
    FUZZ_CHECK(ours == read_back(by_cairo(surface.s)),
               "pixels differ at " + std::to_string(width) + " x " + std::to_string(height));
    return 0;
}
