#include "engine/png.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <queue>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

// Previews are drawn again for every look, and zlib spends most of a page's
// time on the page's blank paper. After the "sub" filter a page is long runs
// of zero bytes (paper, fills, rules) between short stretches of antialiased
// ink, where the matches are the same glyph drawn again on the same line. So
// the page is written as exactly that, in deflate blocks of their own Huffman
// codes: a run of zeros as one zero and copies of it, the ink through a
// one-probe hash of the bytes seen. About as small as zlib's fastest level,
// in a fraction of its time, and in a window of memory rather than the
// whole filtered page.
namespace tv_pdf::engine {
namespace {

constexpr int LITERALS = 256;
constexpr int END_OF_BLOCK = 256;
constexpr int LITLEN_SYMBOLS = 286;
constexpr int DISTANCE_SYMBOLS = 30;
constexpr int CODE_LENGTH_SYMBOLS = 19;
constexpr std::size_t MIN_MATCH = 4;  // the shortest copy sought; deflate's own is 3
constexpr std::size_t MAX_MATCH = 258;
constexpr std::size_t WINDOW = 32768;
constexpr int HASH_BITS = 15;
// Tokens per block: their codes follow the page as it goes down.
constexpr std::size_t BLOCK_TOKENS = std::size_t{1} << 16;

// A literal byte (below 256), or a copy: its length in bits 0 to 8, its
// distance in bits 9 to 24 and the distance's symbol above.
using Token = std::uint32_t;

struct ExtraCode {
    std::uint16_t symbol = 0;
    std::uint8_t extra_bits = 0;
    std::uint16_t extra = 0;
};

// The length symbols of deflate (RFC 1951, 3.2.5), indexed by the length.
constexpr std::array<ExtraCode, MAX_MATCH + 1> LENGTH_CODES = [] {
    constexpr std::array<int, 29> base = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                          15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                          67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr std::array<int, 29> bits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    std::array<ExtraCode, MAX_MATCH + 1> codes{};
    for (int i = 0; i < 28; ++i) {
        for (int extra = 0; extra < (1 << bits[i]) && base[i] + extra < 258; ++extra)
            codes[static_cast<std::size_t>(base[i] + extra)] = {static_cast<std::uint16_t>(257 + i),
                                                                static_cast<std::uint8_t>(bits[i]),
                                                                static_cast<std::uint16_t>(extra)};
    }
    codes[MAX_MATCH] = {285, 0, 0};
    return codes;
}();

// The distance symbol of a distance from 1 to 32768: two symbols for each
// power of two, told apart by the bit below the highest.
ExtraCode distance_code(std::size_t distance) {
    const auto d = static_cast<std::uint32_t>(distance - 1);
    if (d < 4)
        return {static_cast<std::uint16_t>(d), 0, 0};
    const int top = 31 - __builtin_clz(d);
    return {static_cast<std::uint16_t>(2 * top + ((d >> (top - 1)) & 1)),
            static_cast<std::uint8_t>(top - 1),
            static_cast<std::uint16_t>(d & ((1u << (top - 1)) - 1))};
}

// The order in which the code length code's lengths are written.
constexpr std::array<int, CODE_LENGTH_SYMBOLS> CODE_LENGTH_ORDER = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr std::uint32_t ADLER_BASE = 65521;

std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The lengths of a Huffman code for the frequencies, none longer than
// `limit`; 0 for a symbol that never occurs. Where the best code would be
// too deep, the frequencies are evened out until it is not.
std::vector<std::uint8_t> code_lengths(std::span<const std::uint32_t> frequencies, int limit) {
    std::vector<std::uint64_t> freq(frequencies.begin(), frequencies.end());
    std::vector<std::uint8_t> lengths(freq.size(), 0);
    std::vector<std::size_t> used;
    for (std::size_t s = 0; s < freq.size(); ++s)
        if (freq[s] > 0)
            used.push_back(s);
    if (used.size() == 1)
        lengths[used.front()] = 1;
    if (used.size() <= 1)
        return lengths;
    for (;;) {
        // Leaves first, then the inner nodes in the order they are made.
        std::vector<std::size_t> parent(2 * used.size() - 1, 0);
        using Node = std::pair<std::uint64_t, std::size_t>;  // weight, index
        std::priority_queue<Node, std::vector<Node>, std::greater<>> queue;
        for (std::size_t i = 0; i < used.size(); ++i)
            queue.emplace(freq[used[i]], i);
        std::size_t next = used.size();
        while (queue.size() > 1) {
            const Node a = queue.top();
            queue.pop();
            const Node b = queue.top();
            queue.pop();
            parent[a.second] = parent[b.second] = next;
            queue.emplace(a.first + b.first, next++);
        }
        // Inner nodes are made after their children: walking down from the
        // root gives each node its depth in one pass.
        std::vector<int> depth(parent.size(), 0);
        for (std::size_t n = parent.size() - 1; n-- > 0;)
            depth[n] = depth[parent[n]] + 1;
        const int deepest = *std::max_element(depth.begin(), depth.begin() + used.size());
        if (deepest <= limit) {
            for (std::size_t i = 0; i < used.size(); ++i)
                lengths[used[i]] = static_cast<std::uint8_t>(depth[i]);
            return lengths;
        }
        for (std::size_t s : used)
            freq[s] = freq[s] / 2 + 1;
    }
}

// The canonical codes of the lengths (RFC 1951, 3.2.2), bit-reversed for an
// output written from the least significant bit.
std::vector<std::uint32_t> canonical_codes(std::span<const std::uint8_t> lengths) {
    std::array<std::uint32_t, 17> count{};
    for (std::uint8_t l : lengths)
        ++count[l];
    count[0] = 0;
    std::array<std::uint32_t, 17> next{};
    std::uint32_t code = 0;
    for (int bits = 1; bits <= 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        const int l = lengths[s];
        if (l == 0)
            continue;
        std::uint32_t c = next[l]++;
        std::uint32_t reversed = 0;
        for (int i = 0; i < l; ++i, c >>= 1)
            reversed = reversed << 1 | (c & 1);
        codes[s] = reversed;
    }
    return codes;
}

class BitWriter {
  public:
    explicit BitWriter(std::string& out) : out_(out) {}
    // At most 32 bits at a time.
    [[gnu::always_inline]] void put(std::uint32_t value, int count) {
        bits_ |= std::uint64_t{value} << count_;
        count_ += count;
        if (count_ >= 32) {
            const auto word = static_cast<std::uint32_t>(bits_);
            const char bytes[4] = {static_cast<char>(word), static_cast<char>(word >> 8),
                                   static_cast<char>(word >> 16), static_cast<char>(word >> 24)};
            out_.append(bytes, 4);
            bits_ >>= 32;
            count_ -= 32;
        }
    }
    void flush() {
        for (; count_ > 0; count_ -= 8, bits_ >>= 8)
            out_ += static_cast<char>(bits_);
        count_ = 0;
    }

  private:
    std::string& out_;
    std::uint64_t bits_ = 0;
    int count_ = 0;
};

// A code length symbol of the header, with its repeat count's extra bits.
struct LengthSymbol {
    std::uint8_t symbol;
    std::uint8_t extra;
};

// The code lengths as written in a dynamic block's header: runs of one length
// as repeats (16), runs of zeros as 17 and 18.
std::vector<LengthSymbol> run_length_coded(std::span<const std::uint8_t> lengths) {
    std::vector<LengthSymbol> out;
    for (std::size_t i = 0; i < lengths.size();) {
        const std::uint8_t l = lengths[i];
        std::size_t run = 1;
        while (i + run < lengths.size() && lengths[i + run] == l)
            ++run;
        i += run;
        if (l == 0) {
            for (; run >= 11; run -= std::min<std::size_t>(run, 138))
                out.push_back(
                    {18, static_cast<std::uint8_t>(std::min<std::size_t>(run, 138) - 11)});
            if (run >= 3) {
                out.push_back({17, static_cast<std::uint8_t>(run - 3)});
                run = 0;
            }
        } else {
            out.push_back({l, 0});
            --run;
            for (; run >= 3; run -= std::min<std::size_t>(run, 6))
                out.push_back({16, static_cast<std::uint8_t>(std::min<std::size_t>(run, 6) - 3)});
        }
        for (; run > 0; --run)
            out.push_back({l, 0});
    }
    return out;
}

void put_be32(std::string& out, std::uint32_t v) {
    const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    out.append(bytes, 4);
}

// A block of tokens with dynamic Huffman codes of its own.
void write_block(std::span<const Token> tokens,
                 std::array<std::uint32_t, LITLEN_SYMBOLS> litlen_freq,
                 std::span<const std::uint32_t> distance_freq, bool last, BitWriter& bits) {
    litlen_freq[END_OF_BLOCK] = 1;
    const std::vector<std::uint8_t> litlen = code_lengths(litlen_freq, 15);
    std::vector<std::uint8_t> distance = code_lengths(distance_freq, 15);
    // A block without copies still names one distance code (of one bit).
    if (std::all_of(distance.begin(), distance.end(), [](std::uint8_t l) { return l == 0; }))
        distance[0] = 1;
    std::size_t hlit = LITLEN_SYMBOLS;
    while (hlit > 257 && litlen[hlit - 1] == 0)
        --hlit;
    std::size_t hdist = DISTANCE_SYMBOLS;
    while (hdist > 1 && distance[hdist - 1] == 0)
        --hdist;
    std::vector<std::uint8_t> all(litlen.begin(),
                                  litlen.begin() + static_cast<std::ptrdiff_t>(hlit));
    all.insert(all.end(), distance.begin(), distance.begin() + static_cast<std::ptrdiff_t>(hdist));

    const std::vector<LengthSymbol> header = run_length_coded(all);
    std::array<std::uint32_t, CODE_LENGTH_SYMBOLS> header_freq{};
    for (const LengthSymbol& s : header)
        ++header_freq[s.symbol];
    const std::vector<std::uint8_t> cl_lengths = code_lengths(header_freq, 7);
    const std::vector<std::uint32_t> cl_codes = canonical_codes(cl_lengths);
    std::size_t hclen = CODE_LENGTH_SYMBOLS;
    while (hclen > 4 && cl_lengths[static_cast<std::size_t>(CODE_LENGTH_ORDER[hclen - 1])] == 0)
        --hclen;

    bits.put(last ? 1 : 0, 1);
    bits.put(2, 2);  // dynamic Huffman codes
    bits.put(static_cast<std::uint32_t>(hlit - 257), 5);
    bits.put(static_cast<std::uint32_t>(hdist - 1), 5);
    bits.put(static_cast<std::uint32_t>(hclen - 4), 4);
    for (std::size_t i = 0; i < hclen; ++i)
        bits.put(cl_lengths[static_cast<std::size_t>(CODE_LENGTH_ORDER[i])], 3);
    constexpr std::array<int, 3> REPEAT_BITS = {2, 3, 7};  // of symbols 16, 17 and 18
    for (const LengthSymbol& s : header) {
        bits.put(cl_codes[s.symbol], cl_lengths[s.symbol]);
        if (s.symbol >= 16)
            bits.put(s.extra, REPEAT_BITS[s.symbol - 16]);
    }

    const std::vector<std::uint32_t> codes = canonical_codes(litlen);
    const std::vector<std::uint32_t> distance_codes = canonical_codes(distance);
    for (const Token t : tokens) {
        if (t < LITERALS) {
            bits.put(codes[t], litlen[t]);
            continue;
        }
        const ExtraCode length = LENGTH_CODES[t & 511];
        bits.put(codes[length.symbol], litlen[length.symbol]);
        bits.put(length.extra, length.extra_bits);
        const std::uint32_t symbol = t >> 25;
        const std::uint32_t d = ((t >> 9) & 0xFFFF) - 1;
        bits.put(distance_codes[symbol], distance[symbol]);
        // Below 4 the symbol is the distance less one; above, half the
        // symbol less one is the number of extra bits, the distance's lowest.
        if (symbol >= 4) {
            const int extra_bits = static_cast<int>(symbol / 2 - 1);
            bits.put(d & ((1u << extra_bits) - 1), extra_bits);
        }
    }
    bits.put(codes[END_OF_BLOCK], litlen[END_OF_BLOCK]);
}

// A zlib stream written as its bytes arrive, a row at a time. The bytes are
// kept only as far back as a copy may reach, with the rows not yet turned
// into tokens; tokens go out as a block whenever a block's worth is ready.
class Deflater {
  public:
    // `row_bytes`: the longest row that will be written.
    Deflater(std::string& out, std::size_t row_bytes)
        : out_(out),
          bits_(out),
          window_(8 * WINDOW + 2 * (MAX_MATCH + row_bytes)),
          head_(std::size_t{1} << HASH_BITS, 0) {
        out_ += "\x78\x01";  // zlib: deflate with a 32 KiB window, no dictionary
        tokens_.reserve(BLOCK_TOKENS + MAX_MATCH);
    }

    // Room for the next row's `size` bytes, to be written there before add_row.
    std::uint8_t* next_row(std::size_t size) {
        if (end_ + size > window_.size())
            slide();
        return window_.data() + end_;
    }
    // The row just written: the bytes before it that no copy can need any
    // more are turned into tokens, all but the last MAX_MATCH, which a copy
    // from before may still reach into.
    void add_row(std::size_t size) {
        end_ += size;
        if (end_ > MAX_MATCH)
            tokenize(end_ - MAX_MATCH);
    }
    // The last row written, where there is one.
    const std::uint8_t* last_row(std::size_t size) const {
        return end_ >= size ? window_.data() + end_ - size : nullptr;
    }

    void finish() {
        tokenize(end_);
        flush_block(true);
        bits_.flush();
        put_be32(out_, static_cast<std::uint32_t>((s2_ % ADLER_BASE) << 16 | (s1_ % ADLER_BASE)));
    }

  private:
    // Keeps the window's last WINDOW bytes before the first byte not yet
    // taken, and everything from there on, at the window's start.
    void slide() {
        const std::size_t keep_from = at_ > WINDOW ? at_ - WINDOW : 0;
        std::memmove(window_.data(), window_.data() + keep_from, end_ - keep_from);
        base_ += keep_from;
        at_ -= keep_from;
        end_ -= keep_from;
    }

    void tokenize(std::size_t up_to) {
        while (at_ < up_to) {
            const std::size_t zeros = zero_run(at_);
            if (zeros >= MIN_MATCH) {
                run_of_zeros(zeros);
                at_ += zeros;
            } else {
                at_ += copy_or_literal(at_);
            }
            if (tokens_.size() >= BLOCK_TOKENS)
                flush_block(false);
        }
        // The checksum's sums stay far below 2^64 over a row or a block.
        s1_ %= ADLER_BASE;
        s2_ %= ADLER_BASE;
    }

    void flush_block(bool last) {
        write_block(tokens_, litlen_, distance_, last, bits_);
        tokens_.clear();
        litlen_.fill(0);
        distance_.fill(0);
    }

    std::size_t zero_run(std::size_t at) const {
        std::size_t end = at;
        const std::uint8_t* data = window_.data();
        while (end + 32 <= end_ && (load64(data + end) | load64(data + end + 8) |
                                    load64(data + end + 16) | load64(data + end + 24)) == 0)
            end += 32;
        while (end + 8 <= end_ && load64(data + end) == 0)
            end += 8;
        while (end < end_ && data[end] == 0)
            ++end;
        return end - at;
    }

    void literal(std::uint8_t byte) {
        tokens_.push_back(byte);
        ++litlen_[byte];
        s1_ += byte;
        s2_ += s1_;
    }

    void copy(std::size_t distance, std::size_t length) {
        const std::uint16_t symbol = distance_code(distance).symbol;
        tokens_.push_back(static_cast<Token>(std::size_t{symbol} << 25 | distance << 9 | length));
        ++litlen_[LENGTH_CODES[length].symbol];
        ++distance_[symbol];
    }

    // One zero, then copies of the zero before it. Zeros leave the first sum as it is.
    void run_of_zeros(std::size_t zeros) {
        s2_ += s1_ * (zeros % ADLER_BASE);
        tokens_.push_back(0);
        ++litlen_[0];
        for (std::size_t left = zeros - 1; left > 0;) {
            const std::size_t length = std::min(left, MAX_MATCH);
            if (length < 3) {
                tokens_.insert(tokens_.end(), length, 0);
                litlen_[0] += static_cast<std::uint32_t>(length);
                break;
            }
            copy(1, length);
            left -= length;
        }
    }

    // The bytes at `at` as a copy of where the same four bytes were last
    // seen, if that is in the window, else as a literal; the bytes taken.
    std::size_t copy_or_literal(std::size_t at) {
        const std::uint8_t* here = window_.data() + at;
        if (at + MIN_MATCH > end_) {
            literal(*here);
            return 1;
        }
        const std::uint32_t key = load32(here);
        std::uint32_t& slot = head_[(key * 2654435761u) >> (32 - HASH_BITS)];
        const std::size_t position = base_ + at;
        const std::size_t seen = slot;  // one past the position in the stream, 0 for none
        slot = static_cast<std::uint32_t>(position + 1);
        if (seen == 0 || position + 1 - seen > WINDOW ||
            load32(window_.data() + (seen - 1 - base_)) != key) {
            literal(*here);
            return 1;
        }
        const std::size_t length = common_length(here, window_.data() + (seen - 1 - base_),
                                                 std::min(MAX_MATCH, end_ - at));
        copy(position + 1 - seen, length);
        add_to_checksum(here, length);
        return length;
    }

    // How many of the first `longest` bytes at `a` and `b` agree, the first
    // MIN_MATCH known to.
    static std::size_t common_length(const std::uint8_t* a, const std::uint8_t* b,
                                     std::size_t longest) {
        std::size_t length = MIN_MATCH;
        while (length + 8 <= longest) {
            const std::uint64_t differ = load64(a + length) ^ load64(b + length);
            if (differ != 0)
                return length + static_cast<std::size_t>(__builtin_ctzll(differ) / 8);
            length += 8;
        }
        while (length < longest && a[length] == b[length])
            ++length;
        return length;
    }

    // Zero bytes leave the first sum as it is: eight of them at a time.
    void add_to_checksum(const std::uint8_t* bytes, std::size_t count) {
        std::size_t i = 0;
        for (; i + 8 <= count; i += 8) {
            if (load64(bytes + i) == 0) {
                s2_ += 8 * s1_;
                continue;
            }
            for (std::size_t k = i; k < i + 8; ++k) {
                s1_ += bytes[k];
                s2_ += s1_;
            }
        }
        for (; i < count; ++i) {
            s1_ += bytes[i];
            s2_ += s1_;
        }
    }

    std::string& out_;
    BitWriter bits_;
    std::vector<std::uint8_t> window_;
    std::size_t base_ = 0;             // the stream position of the window's first byte
    std::size_t at_ = 0;               // the first byte not yet a token, in the window
    std::size_t end_ = 0;              // the end of the bytes written, in the window
    std::vector<std::uint32_t> head_;  // per hash of four bytes, where they were last seen
    std::vector<Token> tokens_;
    std::array<std::uint32_t, LITLEN_SYMBOLS> litlen_{};
    std::array<std::uint32_t, DISTANCE_SYMBOLS> distance_{};
    std::uint64_t s1_ = 1;
    std::uint64_t s2_ = 0;
};

// A chunk whose data was written after `start` (the chunk's length and type
// are at `start`), completed with its length and CRC.
void close_chunk(std::string& out, std::size_t start) {
    const auto length = static_cast<std::uint32_t>(out.size() - start - 8);
    for (int i = 0; i < 4; ++i)
        out[start + static_cast<std::size_t>(i)] = static_cast<char>(length >> (24 - 8 * i));
    const auto* type = reinterpret_cast<const Bytef*>(out.data() + start + 4);
    put_be32(out, static_cast<std::uint32_t>(crc32(0, type, length + 4)));
}

std::size_t open_chunk(std::string& out, std::string_view type) {
    const std::size_t start = out.size();
    out.append(4, '\0');
    out += type;
    return start;
}

// The byte of channel `c` (R, G, B, then A) of a pixel held as cairo holds it.
std::uint8_t channel(std::uint32_t p, int c) {
    return static_cast<std::uint8_t>(c == 3 ? p >> 24 : p >> (16 - 8 * c));
}

// Where a row's pixels stop being `p`, from `x` on.
int end_of_run(const std::uint32_t* pixels, int x, int width, std::uint32_t p) {
    const std::uint64_t two = std::uint64_t{p} << 32 | p;
    while (x + 4 <= width) {
        std::uint64_t a, b;
        std::memcpy(&a, pixels + x, 8);
        std::memcpy(&b, pixels + x + 2, 8);
        if (((a ^ two) | (b ^ two)) != 0)
            break;
        x += 4;
    }
    while (x < width && pixels[x] == p)
        ++x;
    return x;
}

// One row after the "sub" filter, `Channels` bytes a pixel: each byte less
// the one a pixel before. A pixel equal to the one before is all zeros.
// With three channels, false at the first pixel that is not opaque.
template <int Channels>
bool filter_row(const std::uint32_t* pixels, int width, std::uint8_t* out) {
    *out++ = 1;  // filter type "sub"
    std::uint32_t before = 0;
    for (int x = 0; x < width;) {
        const std::uint32_t p = pixels[x];
        if (x > 0 && p == before) {
            const int end = end_of_run(pixels, x + 1, width, p);
            const auto bytes = static_cast<std::size_t>(end - x) * Channels;
            std::memset(out, 0, bytes);
            out += bytes;
            x = end;
            continue;
        }
        if (Channels == 3 && (p >> 24) != 0xFF)
            return false;
        for (int c = 0; c < Channels; ++c)
            *out++ = static_cast<std::uint8_t>(channel(p, c) - channel(before, c));
        before = p;
        ++x;
    }
    return true;
}

// Cairo's premultiplied colour back to the stored colour, as its own writer does.
std::uint32_t unpremultiplied(std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    if (a == 0)
        return 0;
    auto un = [a](std::uint32_t c) { return (c * 255 + a / 2) / a; };
    return a << 24 | un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF);
}

// The image as a PNG file with `Channels` bytes a pixel; none when a pixel
// is not opaque and there are three.
template <int Channels>
std::optional<std::string> png_file(const unsigned char* data, int width, int height, int stride) {
    auto row = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride);
    };
    std::string out = "\x89PNG\r\n\x1a\n";
    const std::size_t header = open_chunk(out, "IHDR");
    put_be32(out, static_cast<std::uint32_t>(width));
    put_be32(out, static_cast<std::uint32_t>(height));
    // 8 bits a sample, RGB or RGBA, deflate, adaptive filters, no interlace.
    out += {'\x08', Channels == 3 ? '\x02' : '\x06', '\x00', '\x00', '\x00'};
    close_chunk(out, header);
    const std::size_t image = open_chunk(out, "IDAT");

    const std::size_t row_bytes = 1 + static_cast<std::size_t>(width) * Channels;
    Deflater deflater(out, row_bytes);
    std::vector<std::uint32_t> stored(Channels == 4 ? static_cast<std::size_t>(width) : 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* at = deflater.next_row(row_bytes);
        const std::uint8_t* above = deflater.last_row(row_bytes);
        if constexpr (Channels == 4) {
            std::transform(row(y), row(y) + width, stored.begin(), unpremultiplied);
            filter_row<4>(stored.data(), width, at);
        } else if (y > 0 && above != nullptr &&
                   std::memcmp(row(y), row(y - 1), static_cast<std::size_t>(width) * 4) == 0) {
            // A row like the one above (blank paper, mostly) filters alike.
            std::memcpy(at, above, row_bytes);
        } else if (!filter_row<3>(row(y), width, at)) {
            return std::nullopt;
        }
        deflater.add_row(row_bytes);
    }
    deflater.finish();
    close_chunk(out, image);
    close_chunk(out, open_chunk(out, "IEND"));
    return out;
}

}  // namespace

std::expected<std::string, std::string> encode_png(cairo_surface_t* surface) {
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 ||
        cairo_image_surface_get_data(surface) == nullptr)
        return std::unexpected("not a drawn page");
    const int w = cairo_image_surface_get_width(surface),
              h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // A page drawn on white is opaque: only another picture is written twice.
    if (auto rgb = png_file<3>(data, w, h, stride))
        return std::move(*rgb);
    return std::move(*png_file<4>(data, w, h, stride));
}

}  // namespace tv_pdf::engine
