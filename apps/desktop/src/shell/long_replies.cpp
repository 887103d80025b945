#include "tv_shell/long_replies.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <thread>
#include <vector>

#include <zlib.h>

namespace shell {

namespace {

// The fastest level: a list of rows shrinks about ten times at it, in a few milliseconds
// a megabyte.
constexpr int LEVEL = 1;
// Pieces of the text compressed side by side, each at least this long.
constexpr std::size_t PIECE_BYTES = std::size_t{1} << 20;
constexpr std::size_t MAX_PIECES = 4;

void append_escape(std::string& out, std::uint32_t unit) {
    constexpr char HEX[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += HEX[(unit >> shift) & 0xF];
}

// The JSON text with every character beyond ASCII written as its \u escape (a pair of
// them beyond the first plane), which JSON reads as the same character. None when the
// text is not valid UTF-8.
std::optional<std::string> ascii_json(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++at;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || lead > 0xF4 || at + length > text.size())
            return std::nullopt;
        std::uint32_t point = lead & (0x7F >> length);
        for (std::size_t next = 1; next < length; ++next) {
            const auto byte = static_cast<unsigned char>(text[at + next]);
            if ((byte & 0xC0) != 0x80)
                return std::nullopt;
            point = (point << 6) | (byte & 0x3F);
        }
        constexpr std::uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < SMALLEST[length] || point > 0x10FFFF || (point >= 0xD800 && point < 0xE000))
            return std::nullopt;
        if (point < 0x10000) {
            append_escape(out, point);
        } else {
            point -= 0x10000;
            append_escape(out, 0xD800 + (point >> 10));
            append_escape(out, 0xDC00 + (point & 0x3FF));
        }
        at += length;
    }
    return out;
}

struct Piece {
    std::string_view text;
    bool last = false;
    std::string bytes;
    uLong adler = 0;
    bool ok = false;
};

// Raw deflate blocks of one piece; all but the last end with a flush to a byte boundary,
// so that the pieces laid end to end are one stream.
void deflate_piece(Piece& piece) {
    piece.adler = adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(piece.text.data()),
                          static_cast<uInt>(piece.text.size()));
    z_stream stream{};
    if (deflateInit2(&stream, LEVEL, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    // The bound holds a finished stream; a flush adds an empty block of five bytes.
    piece.bytes.resize(deflateBound(&stream, static_cast<uLong>(piece.text.size())) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.text.data()));
    stream.avail_in = static_cast<uInt>(piece.text.size());
    stream.next_out = reinterpret_cast<Bytef*>(piece.bytes.data());
    stream.avail_out = static_cast<uInt>(piece.bytes.size());
    const int result = deflate(&stream, piece.last ? Z_FINISH : Z_SYNC_FLUSH);
    piece.ok = stream.avail_in == 0 && (piece.last ? result == Z_STREAM_END : result == Z_OK);
    piece.bytes.resize(stream.total_out);
    deflateEnd(&stream);
}

// The text in zlib's format (which the page's DecompressionStream("deflate") reads),
// compressed in pieces side by side: a long list takes a quarter of the time.
std::optional<std::string> compressed(std::string_view text) {
    const std::size_t count = std::clamp<std::size_t>(text.size() / PIECE_BYTES, 1, MAX_PIECES);
    std::vector<Piece> pieces(count);
    const std::size_t size = text.size() / count;
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t start = n * size;
        pieces[n].text = text.substr(start, n + 1 == count ? std::string_view::npos : size);
        pieces[n].last = n + 1 == count;
    }
    {
        std::vector<std::jthread> helpers;
        for (std::size_t n = 1; n < count; ++n)
            helpers.emplace_back([&piece = pieces[n]] { deflate_piece(piece); });
        deflate_piece(pieces[0]);
    }
    // The header of a 32 KiB window at the fastest level, the pieces, then the
    // checksum of the whole text, most significant byte first.
    std::string out = "\x78\x01";
    uLong adler = adler32(0L, Z_NULL, 0);
    for (const Piece& piece : pieces) {
        if (!piece.ok)
            return std::nullopt;
        out += piece.bytes;
        adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.text.size()));
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((adler >> shift) & 0xFF);
    return out;
}

}  // namespace

std::optional<std::uint64_t> LongReplies::keep(std::string_view text) {
    if (text.size() < FROM_BYTES)
        return std::nullopt;
    const auto ascii = ascii_json(text);
    auto bytes = compressed(ascii ? std::string_view(*ascii) : text);
    if (!bytes)
        return std::nullopt;
    const std::uint64_t number = next_++;
    kept_.emplace(number, std::move(*bytes));
    return number;
}

std::optional<std::string> LongReplies::take(std::string_view path) {
    if (!path.starts_with(PREFIX))
        return std::nullopt;
    const std::string_view digits = path.substr(PREFIX.size());
    std::uint64_t number = 0;
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (failure != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    auto found = kept_.find(number);
    if (found == kept_.end())
        return std::nullopt;
    std::string bytes = std::move(found->second);
    kept_.erase(found);
    return bytes;
}

}  // namespace shell
