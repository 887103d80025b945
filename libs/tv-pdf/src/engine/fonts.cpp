#include "engine/fonts.hpp"

#include <cairo.h>
#include <fontconfig/fcfreetype.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <glib.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tv_core/file.hpp"
#include "tv_core/try.hpp"

namespace tv_pdf::engine {

struct FontBlob {
    const char* name;
    const unsigned char* begin;
    const unsigned char* end;
};
extern const FontBlob EMBEDDED_FONTS[];
extern const std::size_t EMBEDDED_FONT_COUNT;
extern const char* const EMBEDDED_FONT_PATTERNS[];

namespace {

// A face as a file that exists only in memory: fontconfig, FreeType and
// HarfBuzz all open fonts by path, and /proc/self/fd gives one to a memory
// file, so nothing is written to disk and nothing is left when the process
// ends, however it ends. The descriptor stays open for the process's life.
std::expected<std::string, std::string> memory_file(const FontBlob& blob) {
    tv_core::Fd fd(::memfd_create(blob.name, MFD_CLOEXEC));
    if (!fd.is_open())
        return std::unexpected(
            fmt::format("cannot hold {} in memory: {}", blob.name, std::strerror(errno)));
    const std::string_view bytes(reinterpret_cast<const char*>(blob.begin),
                                 static_cast<std::size_t>(blob.end - blob.begin));
    if (auto written = tv_core::write_all(fd.get(), bytes); !written)
        return std::unexpected(
            fmt::format("cannot hold {} in memory: {}", blob.name, written.error().message()));
    return fmt::format("/proc/self/fd/{}", fd.release());
}

}  // namespace

namespace {

thread_local bool matching_here = false;

}  // namespace

MatchingFontsHere::MatchingFontsHere() {
    matching_here = true;
}

MatchingFontsHere::~MatchingFontsHere() {
    matching_here = false;
}

}  // namespace tv_pdf::engine

// Pango starts two threads for every font description it meets, one to match
// it and one to sort its fallbacks, and waits for both before it shapes with
// it: a document's first render meets some thirty (sizes, weights, and the
// sample texts its font metrics lay out), so printing one invoice in a fresh
// process started sixty threads and waited for each in turn, on a busy
// machine for a core to run it. Over the few embedded faces the matching is
// quick, so while a compile asks for it, it runs on the compiling thread. The
// dynamic linker finds this definition before GLib's; every other thread is
// GLib's own.
extern "C" GThread* g_thread_new(const gchar* name, GThreadFunc func, gpointer data) {
    using New = GThread* (*)(const gchar*, GThreadFunc, gpointer);
    static const auto glib = reinterpret_cast<New>(::dlsym(RTLD_NEXT, "g_thread_new"));
    if (tv_pdf::engine::matching_here && name != nullptr &&
        std::string_view(name).starts_with("[pango] FcFontSet")) {
        func(data);
        // Pango lets go of the thread it asked for at once: this one stays.
        return g_thread_ref(g_thread_self());
    }
    return glib(name, func, data);
}

namespace tv_pdf::engine {

namespace {

struct FamilyWeights {
    std::string_view family;
    std::array<int, 3> weights;
    int count;
};

constexpr std::array<FamilyWeights, 6> FAMILY_WEIGHTS{{
    {"Inter", {400, 600, 700}, 3},
    {"Poppins", {400, 600, 700}, 3},
    {"Lato", {400, 700, 0}, 2},
    {"Noto Sans", {400, 700, 0}, 2},
    {"IBM Plex Serif", {400, 700, 0}, 2},
    {"Noto Serif", {400, 700, 0}, 2},
}};

}  // namespace

std::expected<Fonts*, std::string> Fonts::instance() {
    static Fonts fonts;
    static std::string error;
    static std::once_flag once;
    std::call_once(once, [] {
        if (auto r = fonts.load(); !r)
            error = r.error();
    });
    if (!error.empty())
        return std::unexpected(error);
    return &fonts;
}

namespace {

// The families in the order of the font list; a face belongs to the family
// its file is named for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> FAMILY_FILES{{
    {"Inter", "Inter_"},
    {"Poppins", "Poppins_"},
    {"Lato", "Lato_"},
    {"Noto Sans", "NotoSans_"},
    {"IBM Plex Serif", "IBMPlexSerif_"},
    {"Noto Serif", "NotoSerif_"},
}};
constexpr unsigned ALL_FAMILIES = (1u << FAMILY_FILES.size()) - 1;

// The family of a face, or none (a face of no known family is always loaded).
std::optional<std::size_t> family_of_face(const FontBlob& blob) {
    for (std::size_t f = 0; f < FAMILY_FILES.size(); ++f) {
        if (std::string_view(blob.name).starts_with(FAMILY_FILES[f].second))
            return f;
    }
    return std::nullopt;
}

std::optional<std::size_t> family_index(std::string_view name) {
    for (std::size_t f = 0; f < FAMILY_FILES.size(); ++f) {
        if (FAMILY_FILES[f].first == name)
            return f;
    }
    return std::nullopt;
}

// The characters Pango never picks a font for: they take their neighbours'.
bool takes_neighbours_font(gunichar c) {
    const GUnicodeType type = g_unichar_type(c);
    return type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT || type == G_UNICODE_SURROGATE ||
           (type == G_UNICODE_SPACE_SEPARATOR && c != 0x1680) || (c >= 0xfe00 && c <= 0xfe0f) ||
           (c >= 0xe0100 && c <= 0xe01ef) || c == 0x2028 || c == 0x2029;
}

}  // namespace

namespace {

// The characters of a face whose query is not at hand, read from the face.
void merge_read_coverage(std::size_t face, FcCharSet* all) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return;
    FT_Face ft = nullptr;
    const FontBlob& blob = EMBEDDED_FONTS[face];
    if (FT_New_Memory_Face(library, blob.begin, static_cast<FT_Long>(blob.end - blob.begin), 0,
                           &ft) == 0) {
        if (FcCharSet* chars = FcFreeTypeCharSet(ft, nullptr)) {
            FcCharSetMerge(all, chars, nullptr);
            FcCharSetDestroy(chars);
        }
        FT_Done_Face(ft);
    }
    FT_Done_FreeType(library);
}

}  // namespace

std::size_t embedded_face_count() {
    return EMBEDDED_FONT_COUNT;
}

std::span<const unsigned char> embedded_face_bytes(std::size_t face) {
    const FontBlob& blob = EMBEDDED_FONTS[face];
    return {blob.begin, blob.end};
}

const char* embedded_face_pattern(std::size_t face) {
    return EMBEDDED_FONT_PATTERNS[face];
}

std::expected<void, std::string> Fonts::load() {
    paths_.resize(EMBEDDED_FONT_COUNT);
    patterns_.assign(EMBEDDED_FONT_COUNT, nullptr);
    coverage_.assign(FAMILY_FILES.size(), nullptr);
    // The documents' text never falls back to the computer's own fonts; an SVG
    // logo's text, which librsvg draws through fontconfig's default
    // configuration, is drawn with them as in the window.
    FcConfig* empty = FcConfigCreate();
    map_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (map_ == nullptr)
        return std::unexpected("no FreeType font map");
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map_), empty);
    FcConfigDestroy(empty);
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map_), 72.0);

    context_ = pango_font_map_create_context(map_);
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted metrics and unrounded positions: the PDF and the PNG pages share one layout.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context_, 72.0);
    pango_context_set_round_glyph_positions(context_, FALSE);
    return {};
}

// A new configuration holding the faces of `families` in the order of the
// font list, as one holding every face would hold them.
std::expected<void, std::string> Fonts::load_families(unsigned families) {
    FcConfig* config = FcConfigCreate();
    int added = 0;
    for (std::size_t i = 0; i < EMBEDDED_FONT_COUNT; ++i) {
        const auto family = family_of_face(EMBEDDED_FONTS[i]);
        if (family && (families & (1u << *family)) == 0)
            continue;
        if (paths_[i].empty()) {
            auto path = memory_file(EMBEDDED_FONTS[i]);
            if (!path) {
                FcConfigDestroy(config);
                return std::unexpected(path.error());
            }
            paths_[i] = std::move(*path);
        }
        // A face fontconfig cannot read is skipped, as a font list would skip it.
        if (add_face(config, i))
            ++added;
    }
    if (added == 0) {
        FcConfigDestroy(config);
        return std::unexpected("none of the embedded fonts could be read");
    }
    // The font map keeps its own reference for the process's life.
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map_), config);
    FcConfigDestroy(config);
    loaded_ = families;
    ++generation_;
    cap_ratios_.clear();  // keyed by faces of the old set
    return {};
}

const FcPattern* Fonts::pattern(std::size_t face) {
    if (patterns_[face] == nullptr && *EMBEDDED_FONT_PATTERNS[face] != '\0')
        patterns_[face] =
            FcNameParse(reinterpret_cast<const FcChar8*>(EMBEDDED_FONT_PATTERNS[face]));
    return patterns_[face];
}

// As FcConfigAppFontAddFile adds the face: that very call for the first face
// of a configuration, which makes its set of the program's fonts; after it,
// the pattern the query of the face gave at build time, added to that set as
// the call itself adds what it reads, with the face's file.
bool Fonts::add_face(FcConfig* config, std::size_t face) {
    const auto* path = reinterpret_cast<const FcChar8*>(paths_[face].c_str());
    FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
    const FcPattern* queried = pattern(face);
    if (set == nullptr || queried == nullptr)
        return FcConfigAppFontAddFile(config, path);
    FcPattern* font = FcPatternDuplicate(queried);
    if (!FcPatternAddString(font, FC_FILE, path) ||
        !FcConfigSubstitute(config, font, FcMatchScan) || !FcFontSetAdd(set, font)) {
        FcPatternDestroy(font);
        return false;
    }
    return true;
}

FcCharSet* Fonts::coverage(std::size_t family) {
    if (coverage_[family] != nullptr)
        return coverage_[family];
    FcCharSet* all = FcCharSetCreate();
    for (std::size_t i = 0; i < EMBEDDED_FONT_COUNT; ++i) {
        if (family_of_face(EMBEDDED_FONTS[i]) != family)
            continue;
        FcCharSet* chars = nullptr;
        if (const FcPattern* p = pattern(i);
            p != nullptr && FcPatternGetCharSet(p, FC_CHARSET, 0, &chars) == FcResultMatch)
            FcCharSetMerge(all, chars, nullptr);
        else
            merge_read_coverage(i, all);
    }
    coverage_[family] = all;
    return all;
}

unsigned Fonts::families_needed(std::span<const FontUse> uses) {
    unsigned needed = 0;
    std::vector<std::size_t> list;
    for (const FontUse& use : uses) {
        list.clear();
        std::string_view rest = use.families;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const auto family = family_index(rest.substr(0, comma));
            // A family outside the embedded ones: only the whole set answers as it would.
            if (!family)
                return ALL_FAMILIES;
            list.push_back(*family);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        if (list.empty())
            return ALL_FAMILIES;
        needed |= 1u << list.front();
        const char* p = use.text.data();
        const char* end = p + use.text.size();
        while (p < end) {
            const gunichar c = g_utf8_get_char_validated(p, end - p);
            if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2))
                return ALL_FAMILIES;
            p = g_utf8_next_char(p);
            if (takes_neighbours_font(c))
                continue;
            bool found = false;
            for (std::size_t family : list) {
                if (FcCharSetHasChar(coverage(family), c)) {
                    needed |= 1u << family;
                    found = true;
                    break;
                }
            }
            if (!found)
                return ALL_FAMILIES;
        }
    }
    return needed;
}

std::expected<void, std::string> Fonts::provide(std::span<const FontUse> uses) {
    if (loaded_ == ALL_FAMILIES)
        return {};
    const unsigned needed = families_needed(uses);
    if ((needed & ~loaded_) == 0)
        return {};
    return load_families(loaded_ | needed);
}

int Fonts::nearest_weight(std::string_view family, int weight) {
    for (const auto& f : FAMILY_WEIGHTS) {
        if (f.family != family)
            continue;
        int best = f.weights[0];
        for (int i = 1; i < f.count; ++i) {
            if (std::abs(f.weights[i] - weight) < std::abs(best - weight))
                best = f.weights[i];
        }
        return best;
    }
    return weight;
}

double Fonts::cap_ratio(PangoFont* font) {
    hb_font_t* hb = pango_font_get_hb_font(font);
    if (hb == nullptr)
        return 0.7;
    hb_face_t* face = hb_font_get_face(hb);
    if (auto it = cap_ratios_.find(face); it != cap_ratios_.end())
        return it->second;
    double ratio = 0.7;
    hb_font_t* plain = hb_font_create(face);
    unsigned upem = hb_face_get_upem(face);
    hb_font_set_scale(plain, static_cast<int>(upem), static_cast<int>(upem));
    hb_position_t cap = 0;
    if (upem > 0 && hb_ot_metrics_get_position(plain, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap) &&
        cap > 0) {
        ratio = static_cast<double>(cap) / upem;
    }
    hb_font_destroy(plain);
    cap_ratios_.emplace(face, ratio);
    return ratio;
}

}  // namespace tv_pdf::engine
