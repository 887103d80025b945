/*
 * Works out from a logo's header which format it is and how large it says it is, then hands the
 * bytes to the decoder for that format. decode_picture calls read_logo_header first, so a raster
 * file with too many bytes or pixels is refused before a decoder sees it. check_logo and
 * draw_logo_png both go through decode_picture; the one stops at the decoded picture, the other
 * scales it into a box and encodes it as PNG.
 */
#include "engine/image.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/decoders.hpp"
#include "engine/png.hpp"
#include "tv_core/try.hpp"

namespace tv_pdf::engine {
namespace {

// Only the first character after a byte order mark and white space is tested, so any markup
// passes: the kind svg is a guess that decode_svg has yet to confirm.
bool looks_like_svg(std::span<const unsigned char> bytes) {
    std::size_t i = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        i = 3;
    while (i < bytes.size() && std::isspace(bytes[i]))
        ++i;
    return i < bytes.size() && bytes[i] == '<';
}

using Header = std::expected<LogoHeader, LogoProblem>;

Header sized(LogoKind kind, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0)
        return std::unexpected(LogoProblem::not_an_image);
    return LogoHeader{kind, width, height};
}

// The first frame header (SOFn) gives the size; markers before it are skipped by their lengths.
Header jpeg_header(std::span<const unsigned char> b) {
    // Steps over the two-byte start marker, which read_logo_header has already matched.
    std::size_t i = 2;
    for (;;) {
        while (i < b.size() && b[i] != 0xFF)
            ++i;
        // A marker may be preceded by any number of 0xFF fill bytes.
        while (i < b.size() && b[i] == 0xFF)
            ++i;
        if (i >= b.size())
            return std::unexpected(LogoProblem::not_an_image);
        const unsigned char marker = b[i++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;  // no length follows
        // The end of the image or the start of its scan data, with no frame header before it:
        // there is no size to find.
        if (marker == 0xD9 || marker == 0xDA || i + 2 > b.size())
            return std::unexpected(LogoProblem::not_an_image);
        const std::size_t length = be16(&b[i]);
        // C4, C8 and CC lie within the range but are not frame headers.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || i + 7 > b.size())
                return std::unexpected(LogoProblem::not_an_image);
            // The height comes before the width: after the length and a precision byte, 01 2C 02
            // 58 is 300 high and 600 wide.
            return sized(LogoKind::jpeg, be16(&b[i + 5]), be16(&b[i + 3]));
        }
        if (length < 2)
            return std::unexpected(LogoProblem::not_an_image);
        // The length counts its own two bytes, where i stands, so this lands just past the
        // segment; beyond the end of the data, the next pass returns the error.
        i += length;
    }
}

// The 30 bytes asked for up front cover the furthest read of all three layouts, byte 29.
Header webp_header(std::span<const unsigned char> b) {
    if (b.size() < 30)
        return std::unexpected(LogoProblem::not_an_image);
    if (starts_with(b, "VP8 ", 12) && b[23] == 0x9D && b[24] == 0x01 && b[25] == 0x2A)
        return sized(LogoKind::webp, le16(&b[26]) & 0x3FFF, le16(&b[28]) & 0x3FFF);
    if (starts_with(b, "VP8L", 12) && b[20] == 0x2F) {
        // Two 14-bit fields, each holding the side less one: 199 in the low bits and 99 above them
        // mean 200 by 100.
        const std::uint32_t bits = le32(&b[21]);
        return sized(LogoKind::webp, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (starts_with(b, "VP8X", 12))
        return sized(LogoKind::webp, le24(&b[24]) + 1, le24(&b[27]) + 1);
    return std::unexpected(LogoProblem::not_an_image);
}

}  // namespace

PictureResult decode_untried_svg(std::span<const unsigned char> bytes) {
    return decode_svg(bytes, false);
}

PictureResult decode_picture(std::span<const unsigned char> bytes) {
    const LogoHeader header = TV_TRY(read_logo_header(bytes));
    if (header.kind == LogoKind::svg)
        return decode_svg(bytes, true);
    if (header.kind == LogoKind::webp)
        return decode_webp(bytes);
    if (header.kind == LogoKind::gif)
        return decode_gif(bytes);
    // PNG and JPEG are what is left.
    return decode_pixbuf(bytes, header.kind);
}

}  // namespace tv_pdf::engine

namespace tv_pdf {

std::expected<LogoHeader, LogoProblem> read_logo_header(std::span<const std::uint8_t> bytes) {
    using engine::sized;
    using engine::starts_with;
    if (bytes.size() > MAX_LOGO_BYTES)
        return std::unexpected(LogoProblem::too_large);
    // Stays svg when no signature matches and the text opens with '<'; no size is read then, so
    // the bounds test below passes it over.
    LogoHeader header{LogoKind::svg};
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n") && starts_with(bytes, "IHDR", 12) &&
        bytes.size() >= 24) {
        header = TV_TRY(sized(LogoKind::png, engine::be32(&bytes[16]), engine::be32(&bytes[20])));
    } else if (starts_with(bytes, "\xFF\xD8\xFF")) {
        header = TV_TRY(engine::jpeg_header(bytes));
    } else if ((starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) &&
               bytes.size() >= 10) {
        // This is the size of the whole canvas; GifReader::first_image checks the first image's
        // own size.
        header = TV_TRY(sized(LogoKind::gif, engine::le16(&bytes[6]), engine::le16(&bytes[8])));
    } else if (starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) {
        header = TV_TRY(engine::webp_header(bytes));
    } else if (!engine::looks_like_svg(bytes)) {
        return std::unexpected(LogoProblem::not_an_image);
    }
    if (header.kind != LogoKind::svg && !engine::within_bounds(header.width, header.height))
        return std::unexpected(LogoProblem::too_large);
    return header;
}

// Decodes the whole picture and drops it, so damage behind a sound header is found too.
std::expected<void, LogoProblem> check_logo(std::span<const std::uint8_t> bytes) {
    TV_TRY(engine::decode_picture(bytes));
    return {};
}

std::expected<std::string, LogoProblem> draw_logo_png(std::span<const std::uint8_t> bytes,
                                                      std::uint32_t max_width,
                                                      std::uint32_t max_height) {
    const auto picture = TV_TRY(engine::decode_picture(bytes));
    const double box_w = std::clamp<std::uint32_t>(max_width, 1, MAX_LOGO_DRAWING_SIDE);
    const double box_h = std::clamp<std::uint32_t>(max_height, 1, MAX_LOGO_DRAWING_SIDE);
    // The smaller ratio keeps the proportions and fits both sides: 400 by 100 in a box of 200 by
    // 200 gives min(0.5, 2), so 200 by 50. Small pictures are enlarged.
    const double scale = std::min(box_w / picture->width(), box_h / picture->height());
    if (!std::isfinite(scale) || scale <= 0)
        return std::unexpected(LogoProblem::not_an_image);
    // A very flat picture could round to no pixels: 1000 by 1 in a box of 100 by 100 has a height
    // of 0.1, raised to 1.
    const int w = std::clamp(static_cast<int>(std::lround(picture->width() * scale)), 1,
                             static_cast<int>(box_w));
    const int h = std::clamp(static_cast<int>(std::lround(picture->height() * scale)), 1,
                             static_cast<int>(box_h));
    // A new ARGB32 surface is transparent and no background is painted, so the logo's own
    // transparency reaches the PNG.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    picture->draw(cr, w, h);
    cairo_destroy(cr);
    auto png = engine::encode_png(surface);
    cairo_surface_destroy(surface);
    if (!png)
        return std::unexpected(LogoProblem::not_an_image);
    return std::move(*png);
}

}  // namespace tv_pdf
