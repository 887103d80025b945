#include "engine/decoders.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/image_libraries.hpp"
#include "engine/svg_trial.hpp"
#include "tv_core/try.hpp"

namespace tv_pdf::engine {
namespace {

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
        tv_core::ignore_result(librsvg().handle_render_document(handle_, cr, &viewport, nullptr));
    }

  private:
    RsvgHandle* handle_;
    mutable std::mutex drawing_;
    double w_, h_;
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
            return gif_images(bytes, 2) != 1;
        return false;
    }

    std::uint64_t pixels_ = 0;
    std::size_t text_ = 0;
    std::size_t elements_ = 0;
};

}  // namespace

PictureResult decode_svg(std::span<const unsigned char> bytes, bool tried) {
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

}  // namespace tv_pdf::engine
