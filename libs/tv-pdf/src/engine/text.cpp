/*
 * Turns a paragraph's styled spans into lines of positioned glyphs with Pango. ShapeCache::shape
 * builds a byte key from language, width and spans, and calls the free function shape only when
 * that key is new. That function joins the spans into one marked-up string, sets attributes on
 * byte ranges of it, lets Pango break it, then walks the lines and maps each run back to its span
 * by byte offset. The Pango context is shared state: a language set on it holds for the paragraphs
 * that follow, so the order of calls matters and a cache hit has to set it as well.
 */
#include "engine/text.hpp"

#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "tv_core/text.hpp"
#include "tv_core/try.hpp"

namespace tv_pdf::engine {
namespace {

// Owns one reference to the list; a layout given the list takes its own, so this one can go at the
// end of the scope. Attributes passed to add belong to the list afterwards and must not be freed
// by the caller. Their start and end are byte offsets into the UTF-8 text, not character counts.
struct Attrs {
    PangoAttrList* list = pango_attr_list_new();
    ~Attrs() { pango_attr_list_unref(list); }
    void add(PangoAttribute* a, std::size_t start, std::size_t end) {
        a->start_index = static_cast<guint>(start);
        a->end_index = static_cast<guint>(end);
        pango_attr_list_insert(list, a);
    }
};

std::string upper(const std::string& text) {
    return tv_core::upper_case(text);
}

// "Inter,Noto Sans" gives "Inter". Without a comma, find returns npos and substr returns the whole
// string.
std::string first_family(const std::string& list) {
    return list.substr(0, list.find(','));
}

// The font keeps its own reference to the scaled font, so a second one is taken here for the
// shared_ptr to give back. The glyph run can then outlive the layout it was read from.
std::shared_ptr<cairo_scaled_font_t> scaled_font_of(PangoFont* font) {
    cairo_scaled_font_t* sf = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    if (sf == nullptr)
        return {};
    return {cairo_scaled_font_reference(sf), cairo_scaled_font_destroy};
}

// Copies the value's raw bytes, so numbers are told apart by their exact bits, without rounding or
// formatting. Suited only to plain types without padding.
template <typename T>
void append_bytes(std::string& key, const T& value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    key.append(bytes, sizeof(T));
}

// The length goes first so that neighbouring texts cannot run together: "ab" then "c" and "a" then
// "bc" hold the same letters but give different keys.
void append_text(std::string& key, const std::string& text) {
    append_bytes(key, text.size());
    key += text;
}

constexpr std::string_view ISOLATE = "\u2068";  // first strong isolate
constexpr std::string_view POP_ISOLATE = "\u2069";
constexpr std::string_view BREAK_HERE = "\u200b";  // zero width space

bool is_blank_byte(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// A span's text as it is typeset. Each of its lines is isolated, so that a
// direction override typed into a field ends with the field instead of
// turning what follows around. An e-mail address may break only after its
// "@" and its dots, never inside a name with an inserted hyphen; the ranges
// it takes in the result are added to `whole`.
std::string typeset_text(const std::string& text, std::size_t offset,
                         std::vector<std::pair<std::size_t, std::size_t>>& whole) {
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t line_start = 0;
    // The test is <= so that a text ending in a newline still gets its last, empty line: "a\n" has
    // size 2, and the pass with line_start 2 adds an empty isolate pair and stops.
    while (line_start <= text.size()) {
        std::size_t line_end = std::min(text.find('\n', line_start), text.size());
        out += ISOLATE;
        std::size_t at = line_start;
        while (at < line_end) {
            std::size_t word_end = at;
            while (word_end < line_end && !is_blank_byte(text[word_end]))
                ++word_end;
            // The word is empty when the line starts with blanks. The loop still moves on, because
            // the blanks are then copied below.
            const std::string_view word(text.data() + at, word_end - at);
            if (word.find('@') != std::string_view::npos) {
                const std::size_t start = offset + out.size();
                for (std::size_t i = 0; i < word.size(); ++i) {
                    out += word[i];
                    if ((word[i] == '@' || word[i] == '.') && i + 1 < word.size())
                        out += BREAK_HERE;
                }
                // The range includes the inserted breaks and is shifted by offset, because the
                // caller appends this result to text from earlier spans and needs positions in the
                // joined string.
                whole.emplace_back(start, offset + out.size());
            } else {
                out += word;
            }
            at = word_end;
            while (at < line_end && is_blank_byte(text[at]))
                out += text[at++];
        }
        out += POP_ISOLATE;
        if (line_end == text.size())
            break;
        out += '\n';
        line_start = line_end + 1;
    }
    return out;
}

// The source text of a run, without the marks typesetting added: it is the
// PDF's text layer, which copying and searching read.
std::string source_text(std::string_view typeset) {
    std::string out;
    out.reserve(typeset.size());
    std::size_t at = 0;
    while (at < typeset.size()) {
        const std::string_view rest = typeset.substr(at);
        if (rest.starts_with(ISOLATE) || rest.starts_with(POP_ISOLATE) ||
            rest.starts_with(BREAK_HERE)) {
            at += ISOLATE.size();  // all three are three bytes long
            continue;
        }
        // Copying byte by byte cannot split a mark or find one by mistake, since a UTF-8 lead byte
        // never occurs inside another character.
        out += typeset[at++];
    }
    return out;
}

}  // namespace

// Both the font lookup and the typesetting in shape read the text through this function, so the
// faces are looked up for the capitals that will be drawn.
std::string shaped_text(const Span& span) {
    return span.style.upper ? upper(span.text) : span.text;
}

// The static is built on the first call and stays tied to the fonts given then; the argument of
// later calls is not looked at.
ShapeCache& ShapeCache::of(Fonts& fonts) {
    static ShapeCache cache(fonts);
    return cache;
}

// Drops all entries at once, since no order of use is recorded. A cache holding exactly limit
// entries is left alone.
void ShapeCache::bound(std::size_t limit) {
    if (shaped_.size() > limit)
        shaped_.clear();
}

std::shared_ptr<const Par::Shaped> ShapeCache::shape(const Par& par, double width) {
    // Kept shapes hold fonts chosen from an earlier font set, so a changed generation empties the
    // cache before the lookup.
    if (generation_ != fonts_.generation()) {
        shaped_.clear();
        generation_ = fonts_.generation();
    }
    // A paragraph without a language of its own takes the context's current
    // one, which is none before the first paragraph that has one.
    const PangoLanguage* current = pango_context_get_language(fonts_.context());
    const char* lang = !par.lang.empty()    ? par.lang.c_str()
                       : current != nullptr ? pango_language_to_string(current)
                                            : "";
    // The key holds just what shape reads. Alignment, leading and spacing are left out because
    // they do not alter the lines, so paragraphs that differ only in those share one entry.
    key_.clear();
    append_text(key_, lang);
    append_bytes(key_, width);
    for (const Span& span : par.spans) {
        const TextStyle& s = span.style;
        append_text(key_, span.text);
        append_text(key_, s.fonts);
        append_bytes(key_, s.size);
        append_bytes(key_, s.weight);
        append_bytes(key_, s.italic);
        append_bytes(key_, s.color.r);
        append_bytes(key_, s.color.g);
        append_bytes(key_, s.color.b);
        append_bytes(key_, s.tracking);
        append_bytes(key_, s.upper);
    }
    // One lookup serves both cases: a new key gets an empty slot, which is filled below, and a
    // known key gives its stored lines.
    auto [at, added] = shaped_.try_emplace(key_);
    if (added) {
        at->second = engine::shape(fonts_, par, width);
    } else if (!par.lang.empty()) {
        // As shaping would have: the language stays the context's for what follows.
        pango_context_set_language(fonts_.context(), pango_language_from_string(lang));
    }
    return at->second;
}

std::shared_ptr<const Par::Shaped> shape(Fonts& fonts, const Par& par, double width) {
    {
        // The document's text was provided for before its layout; this is for
        // a paragraph shaped on its own. Should it fail, the glyphs missing draw as boxes.
        std::vector<std::string> texts;
        std::vector<FontUse> uses;
        // With the room reserved, push_back does not move the strings already stored, so a FontUse
        // that refers to one of them stays valid.
        texts.reserve(par.spans.size());
        for (const Span& span : par.spans) {
            texts.push_back(shaped_text(span));
            uses.push_back({span.style.fonts, texts.back()});
        }
        tv_core::ignore_result(fonts.provide(uses));
    }
    std::string text;
    std::vector<std::size_t> starts;
    std::vector<std::pair<std::size_t, std::size_t>> addresses;
    Attrs attrs;
    for (const Span& span : par.spans) {
        std::size_t start = text.size();
        // An empty span records its start as well, which keeps the indexes of starts equal to
        // those of par.spans.
        starts.push_back(start);
        if (span.text.empty())
            continue;
        text += typeset_text(shaped_text(span), start, addresses);
        std::size_t end = text.size();
        const TextStyle& s = span.style;
        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family(desc, s.fonts.c_str());
        // An absolute size is not scaled by the context's resolution. Pango counts in 1/1024
        // units, so a size of 9.5 is passed as 9728.
        pango_font_description_set_absolute_size(desc, s.size * PANGO_SCALE);
        pango_font_description_set_weight(
            desc, static_cast<PangoWeight>(Fonts::nearest_weight(first_family(s.fonts), s.weight)));
        pango_font_description_set_style(desc, s.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        // The attribute copies the description, which is why the description is freed right after.
        attrs.add(pango_attr_font_desc_new(desc), start, end);
        pango_font_description_free(desc);
        if (s.tracking != 0) {
            attrs.add(pango_attr_letter_spacing_new(static_cast<int>(s.tracking * PANGO_SCALE)),
                      start, end);
        }
    }
    // Elsewhere a word broken across lines gets Pango's hyphen.
    for (const auto& [start, end] : addresses)
        attrs.add(pango_attr_insert_hyphens_new(FALSE), start, end);

    PangoLayout* layout = pango_layout_new(fonts.context());
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    pango_layout_set_attributes(layout, attrs.list);
    // Documents read left to right; a field's own direction stays inside its isolate.
    pango_layout_set_auto_dir(layout, FALSE);
    if (!par.lang.empty()) {
        // The language must be set before the lines are read, as it can affect the choice of
        // glyphs and the line breaks. The layout already exists and has to be told that its
        // context changed.
        pango_context_set_language(fonts.context(), pango_language_from_string(par.lang.c_str()));
        pango_layout_context_changed(layout);
    }
    if (width > 0) {
        pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        // Breaks between words where it can, and inside a word only when the word does not fit on
        // a line by itself.
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }

    // Finds the last span starting at or before the offset. With starts {0, 20}, offset 25 gives
    // index 1. When an empty span shares its start with the next one, as in {0, 12, 12}, offset 12
    // gives index 2, the span that has the text.
    auto span_at = [&](std::size_t offset) {
        auto it = std::upper_bound(starts.begin(), starts.end(), offset);
        return static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, it - starts.begin() - 1));
    };
    double base_size = par.spans.empty() ? 10 : par.spans.front().style.size;

    auto shaped = std::make_shared<Par::Shaped>();
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    // A layout has at least one line even for empty text, so the body can run before the first
    // test.
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        ShapedLine out;
        out.width = logical.width / double(PANGO_SCALE);
        double x = logical.x / double(PANGO_SCALE);
        // Pango lists the runs in visual order from left to right, so x grows by each run's width
        // whatever the direction of its text.
        for (GSList* l = line->runs; l != nullptr; l = l->next) {
            auto* run = static_cast<PangoGlyphItem*>(l->data);
            PangoItem* item = run->item;
            const Span& span = par.spans[span_at(static_cast<std::size_t>(item->offset))];
            // The tallest capitals on the line decide its height, so a large span makes room for
            // itself beside small ones.
            out.cap = std::max(out.cap, fonts.cap_ratio(item->analysis.font) * span.style.size);
            auto glyphs = std::make_shared<GlyphRun>();
            glyphs->font = scaled_font_of(item->analysis.font);
            glyphs->color = span.style.color;
            glyphs->text = source_text(std::string_view(text).substr(
                static_cast<std::size_t>(item->offset), static_cast<std::size_t>(item->length)));
            double gx = 0;
            for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
                const PangoGlyphInfo& g = run->glyphs->glyphs[i];
                double advance = g.geometry.width / double(PANGO_SCALE);
                // An empty glyph draws nothing but its advance still counts below, so what follows
                // keeps its place.
                if (g.glyph != PANGO_GLYPH_EMPTY) {
                    // A character no embedded face covers draws as the font's missing-glyph box.
                    unsigned long index = (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) ? 0 : g.glyph;
                    glyphs->glyphs.push_back({index, gx + g.geometry.x_offset / double(PANGO_SCALE),
                                              g.geometry.y_offset / double(PANGO_SCALE)});
                }
                gx += advance;
            }
            if (glyphs->font && !glyphs->glyphs.empty())
                out.runs.emplace_back(x, glyphs);
            x += gx;
        }
        // A line without runs, such as that of an empty paragraph, still needs a height: a first
        // span of size 10 gives 7.
        if (out.cap == 0)
            out.cap = 0.7 * base_size;
        shaped->max_width = std::max(shaped->max_width, out.width);
        shaped->lines.push_back(std::move(out));
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    g_object_unref(layout);
    return shaped;
}

}  // namespace tv_pdf::engine
