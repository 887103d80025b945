#pragma once

// PNG files made byte by byte for the logo tests: any size a header can
// claim, without drawing (or holding) the pixels it claims.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tv_test {

inline void put_be32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

inline void put_chunk(std::string& out, std::string_view type, std::string_view data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type);
    body += data;
    out += body;
    put_be32(out, static_cast<std::uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// A grey PNG of `width` x `height` whose image data holds `rows` black rows:
// the whole picture when rows == height, else only the start of one.
// `padding` bytes of a private ancillary chunk, which decoders skip, give a
// file of any size.
inline std::string png_file(std::uint32_t width, std::uint32_t height, std::uint32_t rows,
                            std::size_t padding = 0) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put_be32(ihdr, width);
    put_be32(ihdr, height);
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
    put_chunk(out, "IHDR", ihdr);
    if (padding > 0)
        put_chunk(out, "tvPd", std::string(padding, '\0'));
    const std::string raw(static_cast<std::size_t>(rows) * (width + 1), '\0');
    uLongf size = compressBound(raw.size());
    std::string idat(size, '\0');
    compress2(reinterpret_cast<Bytef*>(idat.data()), &size,
              reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9);
    idat.resize(size);
    put_chunk(out, "IDAT", idat);
    put_chunk(out, "IEND", "");
    return out;
}

// A whole small picture, as a logo would be.
inline std::string small_png() {
    return png_file(4, 3, 3);
}

// The padding that makes small_png() exactly `size` bytes (size >= 80).
inline std::string small_png_of_size(std::size_t size) {
    const std::size_t plain = small_png().size() + 12;  // a chunk adds 12 bytes around its data
    return png_file(4, 3, 3, size - plain);
}

}  // namespace tv_test
