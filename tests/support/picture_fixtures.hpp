#pragma once

// Animated pictures for the logo tests: WebP through libwebp's own encoder,
// GIF written block by block.
#include <webp/encode.h>
#include <webp/mux.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "tv_core/base64.hpp"

namespace tv_test {

// An animated WebP of `frames` frames of `width` x `height`, the first red,
// the others shades of blue, each its own; empty when it cannot be encoded here.
inline std::string animated_webp(int width, int height, int frames) {
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options))
        return {};
    options.allow_mixed = 0;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    if (encoder == nullptr)
        return {};
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.method = 0;
    std::string out;
    bool ok = true;
    int timestamp = 0;
    for (int f = 0; f < frames && ok; ++f, timestamp += 100) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = width;
        picture.height = height;
        ok = WebPPictureAlloc(&picture) != 0;
        const std::uint32_t colour =
            f == 0 ? 0xFFFF0000u : 0xFF0000FFu | static_cast<std::uint32_t>(f % 256) << 8;
        for (int i = 0; ok && i < width * height; ++i)
            picture.argb[i] = colour;
        ok = ok && WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
    }
    WebPData data;
    WebPDataInit(&data);
    if (ok && WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr) &&
        WebPAnimEncoderAssemble(encoder, &data))
        out.assign(reinterpret_cast<const char*>(data.bytes), data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return out;
}

// One image of a GIF: its place on the canvas and its size, all of one colour.
struct GifImage {
    std::uint16_t left = 0, top = 0, width = 1, height = 1;
    std::uint8_t colour = 0;  // 0..3 of the four-colour table
};

namespace detail {

inline void put_le16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

// LZW with a code size of 2: a clear code before every two pixels keeps every
// code three bits wide.
inline std::string gif_pixels(std::size_t count, std::uint8_t colour) {
    std::string bytes;
    std::uint32_t bits = 0;
    int held = 0;
    auto code = [&](std::uint32_t c) {
        bits |= c << held;
        held += 3;
        while (held >= 8) {
            bytes += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            held -= 8;
        }
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 2 == 0)
            code(4);
        code(colour);
    }
    code(5);
    if (held > 0)
        bytes += static_cast<char>(bits & 0xFF);
    std::string out = "\x02";
    for (std::size_t at = 0; at < bytes.size(); at += 255) {
        const std::string piece = bytes.substr(at, 255);
        out += static_cast<char>(piece.size());
        out += piece;
    }
    out += '\0';
    return out;
}

}  // namespace detail

// A GIF89a of a `width` x `height` canvas holding `images` in order, each
// with its own control block; `tail` comes after the last image in place of
// the trailer (";" by default).
inline std::string gif_file(std::uint16_t width, std::uint16_t height,
                            const std::vector<GifImage>& images, const std::string& tail = ";") {
    std::string out = "GIF89a";
    detail::put_le16(out, width);
    detail::put_le16(out, height);
    out += std::string("\x81\x00\x00", 3);  // a global table of four colours
    out += std::string("\xFF\x00\x00\x00\x00\xFF\x00\xFF\x00\xFF\xFF\xFF", 12);
    for (const GifImage& image : images) {
        out += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
        out += ',';
        detail::put_le16(out, image.left);
        detail::put_le16(out, image.top);
        detail::put_le16(out, image.width);
        detail::put_le16(out, image.height);
        out += '\0';
        out += detail::gif_pixels(std::size_t{image.width} * image.height, image.colour);
    }
    return out + tail;
}

// A GIF of a 10 x 10 canvas whose first image claims `width` x `height`,
// without the pixels it claims.
inline std::string gif_claiming(std::uint16_t width, std::uint16_t height) {
    std::string image = ",";
    detail::put_le16(image, 0);
    detail::put_le16(image, 0);
    detail::put_le16(image, width);
    detail::put_le16(image, height);
    image += '\0';
    image += detail::gif_pixels(1, 0);
    return gif_file(10, 10, {}, image + ";");
}

// An SVG drawing `png` as a data: URL image.
inline std::string svg_holding(const std::string& png) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
           R"(<image width="40" height="20" href="data:image/png;base64,)" +
           tv_core::base64(png) + R"("/></svg>)";
}

// One path through `points` points of a circle, each joined to the one almost
// opposite it, so that every edge crosses nearly every other: a small file
// that is slow to fill.
inline std::string tangled_svg(int points = 20000) {
    std::string d;
    const int step = points / 2 - 1;  // shares no factor with an even count of the form 2^a 5^b
    for (int k = 0; k < points; ++k) {
        const double a =
            2 * std::numbers::pi * (static_cast<long long>(k) * step % points) / points;
        d += (k == 0 ? "M" : "L") + std::to_string(std::lround(500 + 499 * std::cos(a))) + ' ' +
             std::to_string(std::lround(500 + 499 * std::sin(a)));
    }
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 1000 1000">)"
           R"(<path fill="#1e40af" d=")" +
           d + R"(Z"/></svg>)";
}

// An ordinary logo: a name with a blurred drop shadow, which librsvg's filters
// draw on worker threads. `note` goes into a comment, so that each test has a
// file of its own to judge.
inline std::string blurred_text_svg(const std::string& note = {}) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="240" height="80" viewBox="0 0 240 80">)"
           "<!-- " +
           note +
           R"( --><defs><filter id="shadow" x="-10%" y="-10%" width="130%" height="140%">)"
           R"(<feGaussianBlur in="SourceAlpha" stdDeviation="3"/><feOffset dx="2" dy="3"/>)"
           R"(<feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge></filter></defs>)"
           R"(<text x="10" y="55" font-family="sans-serif" font-size="40" font-weight="bold" )"
           R"svg(fill="#1e40af" filter="url(#shadow)">Acme</text></svg>)svg";
}

}  // namespace tv_test
