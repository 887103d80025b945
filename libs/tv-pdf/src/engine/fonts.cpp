#include "engine/fonts.hpp"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

namespace {

// Whether fontconfig's default configuration may be ours (see keep_system_fonts_unloaded).
std::atomic<bool>& default_config_is_ours() {
    static std::atomic<bool> flag{false};
    return flag;
}

// A face as a file that exists only in memory: fontconfig, FreeType and
// HarfBuzz all open fonts by path, and /proc/self/fd gives one to a memory
// file, so nothing is written to disk and nothing is left when the process
// ends, however it ends. The descriptor stays open for the process's life.
std::expected<std::string, std::string> memory_file(const FontBlob& blob) {
    const int fd = ::memfd_create(blob.name, MFD_CLOEXEC);
    if (fd < 0)
        return std::unexpected(
            fmt::format("cannot hold {} in memory: {}", blob.name, std::strerror(errno)));
    const std::string_view bytes(reinterpret_cast<const char*>(blob.begin),
                                 static_cast<std::size_t>(blob.end - blob.begin));
    if (auto written = tv_core::write_all(fd, bytes); !written) {
        ::close(fd);
        return std::unexpected(
            fmt::format("cannot hold {} in memory: {}", blob.name, written.error().message()));
    }
    return fmt::format("/proc/self/fd/{}", fd);
}

}  // namespace

void keep_system_fonts_unloaded() {
    default_config_is_ours() = true;
}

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

std::expected<void, std::string> Fonts::load() {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < EMBEDDED_FONT_COUNT; ++i)
        paths.push_back(TV_TRY(memory_file(EMBEDDED_FONTS[i])));
    FcConfig* config = FcConfigCreate();
    int added = 0;
    for (const std::string& path : paths) {
        // A face fontconfig cannot read is skipped, as a font list would skip it.
        if (FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str())))
            ++added;
    }
    if (added == 0) {
        FcConfigDestroy(config);
        return std::unexpected("none of the embedded fonts could be read");
    }

    // Pango loads fontconfig's default configuration (every system font) as
    // its font map starts; where nothing else draws text, that is ours.
    if (default_config_is_ours())
        FcConfigSetCurrent(config);
    map_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (map_ == nullptr)
        return std::unexpected("no FreeType font map");
    // The configuration lives as long as the process, like the font map that reads it.
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map_), config);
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
