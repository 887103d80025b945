#include "engine/decoders.hpp"

#include <cstdint>
#include <expected>
#include <string>

#include "tv_core/try.hpp"

namespace tv_pdf::engine {
namespace {

// Reads a GIF's blocks up to the end of its first image. An animation is
// drawn as that image alone; the frames after it are never decoded.
class GifReader {
  public:
    explicit GifReader(std::span<const unsigned char> b) : b_(b) {}

    // A GIF holding the header, the colour table and the first image (with
    // its own control block), or the problem with the file.
    std::expected<std::string, LogoProblem> first_image() {
        const auto bad = std::unexpected(LogoProblem::not_an_image);
        if (b_.size() < 13)
            return bad;
        std::size_t at = 13;
        if (b_[10] & 0x80)
            at += colour_table(b_[10]);
        if (at > b_.size())
            return bad;
        std::string out(reinterpret_cast<const char*>(b_.data()), at);
        std::string control;
        for (;;) {
            if (at >= b_.size())
                return bad;
            const unsigned char block = b_[at];
            if (block == 0x21) {  // an extension: only the control block of the image is kept
                if (at + 2 > b_.size())
                    return bad;
                const std::size_t start = at;
                const bool is_control = b_[at + 1] == 0xF9;
                at = TV_TRY(after_sub_blocks(at + 2));
                if (is_control)
                    control.assign(reinterpret_cast<const char*>(b_.data() + start), at - start);
            } else if (block == 0x2C) {
                if (at + 10 > b_.size())
                    return bad;
                const std::uint32_t w = le16(&b_[at + 5]), h = le16(&b_[at + 7]);
                if (w == 0 || h == 0)
                    return bad;
                if (!within_bounds(w, h))
                    return std::unexpected(LogoProblem::too_large);
                height_ = h;
                const std::size_t start = at;
                at += 10;
                if (b_[start + 9] & 0x80)
                    at += colour_table(b_[start + 9]);
                if (at + 1 > b_.size())
                    return bad;
                const std::size_t data = at + 1;  // after the LZW code size
                at = TV_TRY(after_sub_blocks(data));
                if (at - data > MAX_IMAGE_DATA)
                    return std::unexpected(LogoProblem::too_large);
                out += control;
                out.append(reinterpret_cast<const char*>(b_.data() + start), at - start);
                out += ';';
                return out;
            } else {
                return bad;  // the trailer, or no block at all, before any image
            }
        }
    }

    // How many images the file holds, counted up to `limit`; 0 when its blocks are broken.
    int images(int limit) const {
        if (b_.size() < 13)
            return 0;
        std::size_t at = 13 + ((b_[10] & 0x80) ? colour_table(b_[10]) : 0);
        int count = 0;
        while (count < limit && at < b_.size() && b_[at] != 0x3B) {
            std::expected<std::size_t, LogoProblem> next =
                std::unexpected(LogoProblem::not_an_image);
            if (b_[at] == 0x21 && at + 2 <= b_.size()) {
                next = after_sub_blocks(at + 2);
            } else if (b_[at] == 0x2C && at + 10 <= b_.size()) {
                ++count;
                const std::size_t data =
                    at + 10 + ((b_[at + 9] & 0x80) ? colour_table(b_[at + 9]) : 0) + 1;
                next = after_sub_blocks(data);
            }
            if (!next)
                return 0;
            at = *next;
        }
        return count;
    }

    // The rows of the first image.
    int rows() const { return static_cast<int>(height_); }

  private:
    // gdk-pixbuf's GIF loader moves the rest of an image's data to the front of
    // its buffer after every block: 4.5 MB of data took 3 s to decode, 1 MB 0.15 s.
    static constexpr std::size_t MAX_IMAGE_DATA = 1024 * 1024;

    static std::size_t colour_table(unsigned char flags) { return 3u << ((flags & 7) + 1); }

    std::expected<std::size_t, LogoProblem> after_sub_blocks(std::size_t at) const {
        for (;;) {
            if (at >= b_.size())
                return std::unexpected(LogoProblem::not_an_image);
            const std::size_t n = b_[at];
            at += 1 + n;
            if (n == 0)
                return at;
        }
    }

    std::span<const unsigned char> b_;
    std::uint32_t height_ = 0;
};

}  // namespace

PictureResult decode_gif(std::span<const unsigned char> bytes) {
    GifReader gif(bytes);
    const std::string first_image = TV_TRY(gif.first_image());
    // An image smaller than the canvas updates only its rows.
    return decode_pixbuf(
        {reinterpret_cast<const unsigned char*>(first_image.data()), first_image.size()},
        LogoKind::gif, gif.rows());
}

int gif_images(std::span<const unsigned char> bytes, int limit) {
    return GifReader(bytes).images(limit);
}

}  // namespace tv_pdf::engine
