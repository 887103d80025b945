#include "engine/image.hpp"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/image_libraries.hpp"
#include "engine/png.hpp"
#include "engine/svg_trial.hpp"
#include "tv_core/try.hpp"

namespace tv_pdf::engine {
namespace {

// A PDF keeps a picture at most this fine: a print's resolution, twice over.
constexpr double PDF_PIXELS_PER_POINT = 600.0 / 72.0;

class Raster final : public Picture {
  public:
    explicit Raster(cairo_surface_t* s) : surface_(s) {}
    ~Raster() override {
        cairo_surface_destroy(surface_);
        if (fitted_ != nullptr)
            cairo_surface_destroy(fitted_);
    }
    double width() const override { return cairo_image_surface_get_width(surface_); }
    double height() const override { return cairo_image_surface_get_height(surface_); }
    void draw(cairo_t* cr, double w, double h) const override {
        std::lock_guard lock(drawing_);  // pages may be drawn on several threads
        cairo_surface_t* source = surface_;
        // A page in a vector format keeps every pixel it is given: a logo of 8000 x 5000
        // drawn 40 mm high cost seconds of compression in each PDF. There it gets the
        // pixels its drawn size can show; a screen's page resamples as it paints anyway.
        if (cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE)
            source = fitted(cr, w, h);
        cairo_scale(cr, w / cairo_image_surface_get_width(source),
                    h / cairo_image_surface_get_height(source));
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
    }

  private:
    // The picture at the pixels `w` x `h` needs on the target, or itself when it has no more
    // than half again as many; kept for the next page at the same size.
    cairo_surface_t* fitted(cairo_t* cr, double w, double h) const {
        double device_w = w, device_h = h;
        cairo_user_to_device_distance(cr, &device_w, &device_h);
        const int need_w =
            std::max(1, static_cast<int>(std::ceil(std::abs(device_w) * PDF_PIXELS_PER_POINT)));
        const int need_h =
            std::max(1, static_cast<int>(std::ceil(std::abs(device_h) * PDF_PIXELS_PER_POINT)));
        if (width() <= need_w * 1.5 && height() <= need_h * 1.5)
            return surface_;
        if (fitted_ != nullptr && cairo_image_surface_get_width(fitted_) == need_w &&
            cairo_image_surface_get_height(fitted_) == need_h)
            return fitted_;
        cairo_surface_t* smaller =
            cairo_image_surface_create(cairo_image_surface_get_format(surface_), need_w, need_h);
        if (cairo_surface_status(smaller) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(smaller);
            return surface_;
        }
        cairo_t* scaling = cairo_create(smaller);
        cairo_scale(scaling, need_w / width(), need_h / height());
        cairo_set_source_surface(scaling, surface_, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(scaling), CAIRO_FILTER_GOOD);
        // Edges sampled past the picture stay its own: an opaque logo stays opaque.
        cairo_pattern_set_extend(cairo_get_source(scaling), CAIRO_EXTEND_PAD);
        cairo_set_operator(scaling, CAIRO_OPERATOR_SOURCE);
        cairo_paint(scaling);
        const bool drawn = cairo_status(scaling) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(scaling);
        if (!drawn) {
            cairo_surface_destroy(smaller);
            return surface_;
        }
        if (fitted_ != nullptr)
            cairo_surface_destroy(fitted_);
        fitted_ = smaller;
        return fitted_;
    }

    cairo_surface_t* surface_;
    mutable cairo_surface_t* fitted_ = nullptr;
    mutable std::mutex drawing_;
};

class Vector final : public Picture {
  public:
    Vector(RsvgHandle* h, double w, double hgt) : handle_(h), w_(w), h_(hgt) {}
    ~Vector() override { g_object_unref(handle_); }
    double width() const override { return w_; }
    double height() const override { return h_; }
    void draw(cairo_t* cr, double w, double h) const override {
        std::lock_guard lock(drawing_);  // a handle draws on one thread at a time
        RsvgRectangle viewport{0, 0, w, h};
        // A picture that fails part-way has drawn what it could; the page goes on.
        (void)librsvg().handle_render_document(handle_, cr, &viewport, nullptr);
    }

  private:
    RsvgHandle* handle_;
    mutable std::mutex drawing_;
    double w_, h_;
};

bool looks_like_svg(std::span<const unsigned char> bytes) {
    std::size_t i = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        i = 3;
    while (i < bytes.size() && std::isspace(bytes[i]))
        ++i;
    return i < bytes.size() && bytes[i] == '<';
}

std::uint32_t be16(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}
std::uint32_t le16(const unsigned char* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8);
}
std::uint32_t le24(const unsigned char* p) {
    return le16(p) | (std::uint32_t{p[2]} << 16);
}
std::uint32_t be32(const unsigned char* p) {
    return (be16(p) << 16) | be16(p + 2);
}
std::uint32_t le32(const unsigned char* p) {
    return le16(p) | (le16(p + 2) << 16);
}

bool starts_with(std::span<const unsigned char> bytes, std::string_view prefix,
                 std::size_t at = 0) {
    return bytes.size() >= at + prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin() + at,
                      [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

using Header = std::expected<LogoHeader, LogoProblem>;

Header sized(LogoKind kind, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0)
        return std::unexpected(LogoProblem::not_an_image);
    return LogoHeader{kind, width, height};
}

// The first frame header (SOFn) gives the size; markers before it are skipped by their lengths.
Header jpeg_header(std::span<const unsigned char> b) {
    std::size_t i = 2;
    for (;;) {
        while (i < b.size() && b[i] != 0xFF)
            ++i;
        while (i < b.size() && b[i] == 0xFF)
            ++i;
        if (i >= b.size())
            return std::unexpected(LogoProblem::not_an_image);
        const unsigned char marker = b[i++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;  // no length follows
        if (marker == 0xD9 || marker == 0xDA || i + 2 > b.size())
            return std::unexpected(LogoProblem::not_an_image);
        const std::size_t length = be16(&b[i]);
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || i + 7 > b.size())
                return std::unexpected(LogoProblem::not_an_image);
            return sized(LogoKind::jpeg, be16(&b[i + 5]), be16(&b[i + 3]));
        }
        if (length < 2)
            return std::unexpected(LogoProblem::not_an_image);
        i += length;
    }
}

Header webp_header(std::span<const unsigned char> b) {
    if (b.size() < 30)
        return std::unexpected(LogoProblem::not_an_image);
    if (starts_with(b, "VP8 ", 12) && b[23] == 0x9D && b[24] == 0x01 && b[25] == 0x2A)
        return sized(LogoKind::webp, le16(&b[26]) & 0x3FFF, le16(&b[28]) & 0x3FFF);
    if (starts_with(b, "VP8L", 12) && b[20] == 0x2F) {
        const std::uint32_t bits = le32(&b[21]);
        return sized(LogoKind::webp, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (starts_with(b, "VP8X", 12))
        return sized(LogoKind::webp, le24(&b[24]) + 1, le24(&b[27]) + 1);
    return std::unexpected(LogoProblem::not_an_image);
}

const char* loader_type(LogoKind kind) {
    switch (kind) {
        case LogoKind::png:
            return "png";
        case LogoKind::jpeg:
            return "jpeg";
        case LogoKind::gif:
            return "gif";
        case LogoKind::webp:
            return "webp";
        case LogoKind::svg:
            break;
    }
    return nullptr;
}

bool within_bounds(std::uint64_t width, std::uint64_t height) {
    return width <= MAX_LOGO_SIDE && height <= MAX_LOGO_SIDE && width * height <= MAX_LOGO_PIXELS;
}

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

// The pictures an SVG embeds are decoded by librsvg as it draws, whatever
// their size: each must be one still picture whose header is within the
// bounds, and all of them together hold no more than one logo's pixels.
// Only data: URLs can reach a picture (the handle has no base to load files
// from); a reference that cannot be read here is refused.
class SvgPictures {
  public:
    std::expected<void, LogoProblem> check(std::string_view svg, int depth = 0) {
        if (depth > 3)
            return std::unexpected(LogoProblem::not_an_image);
        std::size_t at = 0;
        for (;;) {
            at = std::min(at, svg.size());  // a tag or a value cut off by the end
            const std::size_t tag = std::min(svg.find('<', at), svg.size());
            TV_TRY(count_text(svg.substr(at, tag - at)));
            if (tag == svg.size())
                return {};
            at = tag;
            const std::string_view rest = svg.substr(at);
            if (rest.starts_with("<!--")) {
                at = skip_past(svg, at, "-->");
            } else if (rest.starts_with("<![CDATA[")) {
                const std::size_t end = std::min(svg.find("]]>", at), svg.size());
                text_ += end - at;
                at = std::min(end + 3, svg.size());
            } else if (rest.starts_with("<?")) {
                at = skip_past(svg, at, "?>");
            } else if (rest.starts_with("<!")) {
                at = skip_declaration(svg, at);
            } else if (rest.starts_with("</")) {
                at = skip_past(svg, at, ">");
            } else {
                if (++elements_ > MAX_SVG_ELEMENTS)
                    return std::unexpected(LogoProblem::too_costly);
                at = TV_TRY(check_tag(svg, at + 1, depth));
            }
            if (text_ > MAX_SVG_TEXT)
                return std::unexpected(LogoProblem::too_costly);
        }
    }

  private:
    // librsvg lays out all of a text at once and keeps every element it reads:
    // 2 MB of text cost 40 s and 2.4 GB to draw, 170,000 rectangles 6 s.
    static constexpr std::size_t MAX_SVG_TEXT = 10'000;
    static constexpr std::size_t MAX_SVG_ELEMENTS = 20'000;

    // Character data outside markup: what is not blank may be drawn as text. An
    // entity of the document's own could stand for any amount of it.
    std::expected<void, LogoProblem> count_text(std::string_view data) {
        for (std::size_t i = 0; i < data.size(); ++i) {
            if (is_space(data[i]))
                continue;
            ++text_;
            if (data[i] == '&') {
                const std::size_t end = data.find(';', i);
                const std::string_view ref =
                    data.substr(i + 1, end == std::string_view::npos ? 0 : end - i - 1);
                if (!ref.starts_with('#') && ref != "amp" && ref != "lt" && ref != "gt" &&
                    ref != "quot" && ref != "apos")
                    return std::unexpected(LogoProblem::not_an_image);
            }
        }
        if (text_ > MAX_SVG_TEXT)
            return std::unexpected(LogoProblem::too_costly);
        return {};
    }

    static std::size_t skip_past(std::string_view s, std::size_t at, std::string_view end) {
        const std::size_t found = s.find(end, at);
        return found == std::string_view::npos ? s.size() : found + end.size();
    }

    // A declaration, with the internal subset of a DOCTYPE in its brackets.
    static std::size_t skip_declaration(std::string_view s, std::size_t at) {
        int depth = 0;
        char quote = 0;
        for (; at < s.size(); ++at) {
            const char c = s[at];
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                --depth;
            } else if (c == '>' && depth <= 0) {
                return at + 1;
            }
        }
        return at;
    }

    static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // The attributes of one tag, from after its '<' to after its '>'.
    std::expected<std::size_t, LogoProblem> check_tag(std::string_view s, std::size_t at,
                                                      int depth) {
        const std::size_t name_at = at;
        while (at < s.size() && !is_space(s[at]) && s[at] != '>' && s[at] != '/')
            ++at;
        std::string_view element = s.substr(name_at, at - name_at);
        element =
            element.substr(element.find(':') == std::string_view::npos ? 0 : element.find(':') + 1);
        const bool holds_no_text = element == "style" || element == "script";
        for (;;) {
            while (at < s.size() && (is_space(s[at]) || s[at] == '/'))
                ++at;
            if (at >= s.size())
                return at;
            if (s[at] == '>') {
                // A style sheet or a script is not drawn: its end tag is the next markup that
                // counts.
                if (holds_no_text && s[at - 1] != '/')
                    return std::min(s.find("</", at), s.size());
                return at + 1;
            }
            const std::size_t name_start = at;
            while (at < s.size() && !is_space(s[at]) && s[at] != '=' && s[at] != '>')
                ++at;
            const std::string_view name = s.substr(name_start, at - name_start);
            while (at < s.size() && is_space(s[at]))
                ++at;
            if (at >= s.size() || s[at] != '=')
                continue;
            ++at;
            while (at < s.size() && is_space(s[at]))
                ++at;
            if (at >= s.size() || (s[at] != '"' && s[at] != '\''))
                continue;
            const char quote = s[at++];
            const std::size_t end = std::min(s.find(quote, at), s.size());
            if (name == "href" || name.ends_with(":href"))
                TV_TRY(check_reference(s.substr(at, end - at), depth));
            at = end + 1;
        }
    }

    // An attribute value with its character and predefined entity references
    // replaced; none when it uses an entity of the document's own.
    static std::optional<std::string> attribute_text(std::string_view value) {
        std::string out;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] != '&') {
                out += value[i];
                continue;
            }
            const std::size_t end = value.find(';', i);
            if (end == std::string_view::npos)
                return std::nullopt;
            const std::string_view ref = value.substr(i + 1, end - i - 1);
            static constexpr std::pair<std::string_view, char> NAMED[] = {
                {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
            bool known = false;
            for (const auto& [n, c] : NAMED)
                if (ref == n) {
                    out += c;
                    known = true;
                }
            if (!known) {
                if (!ref.starts_with('#') || ref.size() < 2)
                    return std::nullopt;
                const bool hex = ref[1] == 'x' || ref[1] == 'X';
                const std::string digits(ref.substr(hex ? 2 : 1));
                char* stop = nullptr;
                const unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
                if (digits.empty() || *stop != '\0' || code == 0 || code > 0x7F)
                    out += '?';  // no character of a data: URL's scheme or header
                else
                    out += static_cast<char>(code);
            }
            i = end;
        }
        return out;
    }

    static int hex_digit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    }

    std::expected<void, LogoProblem> check_reference(std::string_view value, int depth) {
        const std::optional<std::string> text = attribute_text(value);
        if (!text)
            return std::unexpected(LogoProblem::not_an_image);
        std::string_view url = *text;
        while (!url.empty() && is_space(url.front()))
            url.remove_prefix(1);
        std::string scheme(url.substr(0, 5));
        std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (scheme != "data:")
            return {};
        const std::size_t comma = url.find(',');
        if (comma == std::string_view::npos)
            return std::unexpected(LogoProblem::not_an_image);
        std::string header(url.substr(5, comma - 5));
        std::transform(header.begin(), header.end(), header.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        while (!header.empty() && is_space(header.back()))
            header.pop_back();
        std::string body;
        const std::string_view encoded = url.substr(comma + 1);
        for (std::size_t i = 0; i < encoded.size(); ++i) {
            if (encoded[i] == '%' && i + 2 < encoded.size() && hex_digit(encoded[i + 1]) >= 0 &&
                hex_digit(encoded[i + 2]) >= 0) {
                body +=
                    static_cast<char>(hex_digit(encoded[i + 1]) * 16 + hex_digit(encoded[i + 2]));
                i += 2;
            } else {
                body += encoded[i];
            }
        }
        if (header.ends_with(";base64")) {
            gsize size = 0;
            guchar* decoded = g_base64_decode(body.c_str(), &size);
            body.assign(reinterpret_cast<const char*>(decoded), size);
            g_free(decoded);
        }
        const std::span<const unsigned char> bytes(
            reinterpret_cast<const unsigned char*>(body.data()), body.size());
        const LogoHeader picture = TV_TRY(read_logo_header(bytes));
        if (picture.kind == LogoKind::svg)
            return check(body, depth + 1);
        pixels_ += std::uint64_t{picture.width} * picture.height;
        if (pixels_ > MAX_LOGO_PIXELS)
            return std::unexpected(LogoProblem::too_large);
        if (is_animation(picture.kind, bytes))
            return std::unexpected(LogoProblem::not_an_image);
        return {};
    }

    // librsvg draws an embedded animation through gdk-pixbuf, which builds every frame.
    static bool is_animation(LogoKind kind, std::span<const unsigned char> bytes) {
        if (kind == LogoKind::webp)
            return starts_with(bytes, "VP8X", 12) && bytes.size() > 20 && (bytes[20] & 0x02) != 0;
        if (kind == LogoKind::gif)
            return GifReader(bytes).images(2) != 1;
        return false;
    }

    std::uint64_t pixels_ = 0;
    std::size_t text_ = 0;
    std::size_t elements_ = 0;
};

[[nodiscard]] PictureResult decode_svg(std::span<const unsigned char> bytes, bool tried) {
    TV_TRY(SvgPictures().check({reinterpret_cast<const char*>(bytes.data()), bytes.size()}));
    if (tried)
        TV_TRY(try_svg(bytes));
    const SvgFunctions& svg = librsvg();
    RsvgHandle* handle = svg.handle_new_from_data(bytes.data(), bytes.size(), nullptr);
    if (handle == nullptr)
        return std::unexpected(LogoProblem::not_an_image);
    double w = 0, h = 0;
    if (!svg.handle_get_intrinsic_size_in_pixels(handle, &w, &h) || !std::isfinite(w) ||
        !std::isfinite(h) || w <= 0 || h <= 0) {
        gboolean has_w = FALSE, has_h = FALSE, has_box = FALSE;
        RsvgLength lw{}, lh{};
        RsvgRectangle box{};
        svg.handle_get_intrinsic_dimensions(handle, &has_w, &lw, &has_h, &lh, &has_box, &box);
        if (has_box && std::isfinite(box.width) && std::isfinite(box.height) && box.width > 0 &&
            box.height > 0) {
            w = box.width;
            h = box.height;
        } else {
            w = h = 100;  // no size at all: draw it square
        }
    }
    return std::make_shared<Vector>(handle, w, h);
}

// The lowest row any update reached: a picture whose data ends early is not one.
void note_rows(GdkPixbufLoader*, int, int y, int, int height, gpointer bottom) {
    int* reached = static_cast<int*>(bottom);
    *reached = std::max(*reached, y + height);
}

// The pixel buffer must be what its header said before a byte of it is read;
// `rows_needed` is how far the updates must have reached.
bool usable(GdkPixbuf* pixbuf, int rows_written, int rows_needed) {
    const PixbufFunctions& gdk = libgdk_pixbuf();
    if (pixbuf == nullptr || gdk.get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk.get_bits_per_sample(pixbuf) != 8)
        return false;
    const int w = gdk.get_width(pixbuf), h = gdk.get_height(pixbuf);
    const int channels = gdk.get_n_channels(pixbuf);
    const bool alpha = gdk.get_has_alpha(pixbuf);
    return w > 0 && h > 0 && within_bounds(w, h) && rows_written >= std::min(rows_needed, h) &&
           channels == (alpha ? 4 : 3) && gdk.get_rowstride(pixbuf) >= w * channels &&
           gdk.read_pixels(pixbuf) != nullptr;
}

[[nodiscard]] PictureResult decode_raster(std::span<const unsigned char> bytes, LogoKind kind) {
    std::string first_image;
    int rows_needed = std::numeric_limits<int>::max();
    if (kind == LogoKind::gif) {
        GifReader gif(bytes);
        first_image = TV_TRY(gif.first_image());
        bytes = {reinterpret_cast<const unsigned char*>(first_image.data()), first_image.size()};
        rows_needed = gif.rows();  // an image smaller than the canvas updates only its rows
    }
    const PixbufFunctions& gdk = libgdk_pixbuf();
    GdkPixbufLoader* loader = gdk.loader_new_with_type(loader_type(kind), nullptr);
    if (loader == nullptr)
        return std::unexpected(LogoProblem::not_an_image);
    int rows_written = 0;
    g_signal_connect(loader, "area-updated", G_CALLBACK(note_rows), &rows_written);
    bool ok = gdk.loader_write(loader, bytes.data(), bytes.size(), nullptr);
    // Closing also ends a loader that failed; only a clean close gives a picture.
    ok = gdk.loader_close(loader, nullptr) && ok;
    GdkPixbuf* pixbuf = ok ? gdk.loader_get_pixbuf(loader) : nullptr;
    if (!usable(pixbuf, rows_written, rows_needed)) {
        g_object_unref(loader);
        return std::unexpected(LogoProblem::not_an_image);
    }
    int w = gdk.get_width(pixbuf), h = gdk.get_height(pixbuf);
    int channels = gdk.get_n_channels(pixbuf);
    int stride = gdk.get_rowstride(pixbuf);
    bool alpha = gdk.get_has_alpha(pixbuf);
    const guchar* src = gdk.read_pixels(pixbuf);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* dst =
        cairo_surface_status(s) == CAIRO_STATUS_SUCCESS ? cairo_image_surface_get_data(s) : nullptr;
    if (dst == nullptr) {
        cairo_surface_destroy(s);
        g_object_unref(loader);
        return std::unexpected(LogoProblem::too_large);
    }
    cairo_surface_flush(s);
    int dstride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        const guchar* p = src + static_cast<std::ptrdiff_t>(y) * stride;
        auto* q = reinterpret_cast<uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * dstride);
        for (int x = 0; x < w; ++x, p += channels) {
            uint32_t a = alpha ? p[3] : 255;
            auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
            q[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
        }
    }
    cairo_surface_mark_dirty(s);
    g_object_unref(loader);
    return std::make_shared<Raster>(s);
}

struct DemuxDeleter {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};

// The first frame of a WebP, still or animated, laid on its canvas. The
// canvas and the frame are within the bounds before any pixel memory is taken.
[[nodiscard]] PictureResult decode_webp(std::span<const unsigned char> bytes) {
    const auto bad = std::unexpected(LogoProblem::not_an_image);
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&data));
    if (!demux)
        return bad;
    const std::uint32_t cw = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    const std::uint32_t ch = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    if (cw == 0 || ch == 0)
        return bad;
    if (!within_bounds(cw, ch))
        return std::unexpected(LogoProblem::too_large);
    WebPIterator frame{};
    if (!WebPDemuxGetFrame(demux.get(), 1, &frame))
        return bad;
    const std::unique_ptr<WebPIterator, void (*)(WebPIterator*)> release(&frame,
                                                                         WebPDemuxReleaseIterator);
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config) ||
        WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &config.input) !=
            VP8_STATUS_OK ||
        frame.width <= 0 || frame.height <= 0 || config.input.width != frame.width ||
        config.input.height != frame.height || frame.x_offset < 0 || frame.y_offset < 0 ||
        static_cast<std::uint64_t>(frame.x_offset) + static_cast<std::uint64_t>(frame.width) > cw ||
        static_cast<std::uint64_t>(frame.y_offset) + static_cast<std::uint64_t>(frame.height) > ch)
        return bad;
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(cw), static_cast<int>(ch));
    unsigned char* pixels =
        cairo_surface_status(s) == CAIRO_STATUS_SUCCESS ? cairo_image_surface_get_data(s) : nullptr;
    if (pixels == nullptr) {
        cairo_surface_destroy(s);
        return std::unexpected(LogoProblem::too_large);
    }
    cairo_surface_flush(s);
    const int stride = cairo_image_surface_get_stride(s);
    // Premultiplied, in cairo's word order: B, G, R, A in memory on a little-endian machine.
    config.output.colorspace = std::endian::native == std::endian::little ? MODE_bgrA : MODE_Argb;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels + static_cast<std::ptrdiff_t>(frame.y_offset) * stride +
                                static_cast<std::ptrdiff_t>(frame.x_offset) * 4;
    config.output.u.RGBA.stride = stride;
    config.output.u.RGBA.size = static_cast<std::size_t>(stride) * (frame.height - 1) +
                                static_cast<std::size_t>(frame.width) * 4;
    const VP8StatusCode status = WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        cairo_surface_destroy(s);
        return bad;
    }
    cairo_surface_mark_dirty(s);
    return std::make_shared<Raster>(s);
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
    return decode_raster(bytes, header.kind);
}

}  // namespace tv_pdf::engine

namespace tv_pdf {

std::expected<LogoHeader, LogoProblem> read_logo_header(std::span<const std::uint8_t> bytes) {
    using engine::sized;
    using engine::starts_with;
    if (bytes.size() > MAX_LOGO_BYTES)
        return std::unexpected(LogoProblem::too_large);
    LogoHeader header{LogoKind::svg};
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n") && starts_with(bytes, "IHDR", 12) &&
        bytes.size() >= 24) {
        header = TV_TRY(sized(LogoKind::png, engine::be32(&bytes[16]), engine::be32(&bytes[20])));
    } else if (starts_with(bytes, "\xFF\xD8\xFF")) {
        header = TV_TRY(engine::jpeg_header(bytes));
    } else if ((starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) &&
               bytes.size() >= 10) {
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
    const double scale = std::min(box_w / picture->width(), box_h / picture->height());
    if (!std::isfinite(scale) || scale <= 0)
        return std::unexpected(LogoProblem::not_an_image);
    const int w = std::clamp(static_cast<int>(std::lround(picture->width() * scale)), 1,
                             static_cast<int>(box_w));
    const int h = std::clamp(static_cast<int>(std::lround(picture->height() * scale)), 1,
                             static_cast<int>(box_h));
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
