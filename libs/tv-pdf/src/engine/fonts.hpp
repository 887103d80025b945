#pragma once

#include <fontconfig/fontconfig.h>
#include <pango/pango.h>

#include <expected>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tv_pdf::engine {

// While one lives on a thread, the font matching Pango would give threads of
// their own runs on this one (see g_thread_new in fonts.cpp). For the
// compiles, which hold the render lock.
class MatchingFontsHere {
  public:
    MatchingFontsHere();
    ~MatchingFontsHere();
    MatchingFontsHere(const MatchingFontsHere&) = delete;
    MatchingFontsHere& operator=(const MatchingFontsHere&) = delete;
};

// The embedded faces, in the order of the font list: each file's bytes, and
// the pattern fontconfig's query of it gave at build time, without its file
// (empty when there was none).
std::size_t embedded_face_count();
std::span<const unsigned char> embedded_face_bytes(std::size_t face);
const char* embedded_face_pattern(std::size_t face);

// A piece of text and the family list it is set in.
struct FontUse {
    std::string_view families;  // comma-separated, most wanted first
    std::string_view text;      // as it is shaped (capitals already applied)
};

// The private font set: only the embedded faces, through a fontconfig
// configuration of our own, never the computer's fonts. Built once per
// process; used only under the render lock.
class Fonts {
  public:
    [[nodiscard]] static std::expected<Fonts*, std::string> instance();

    PangoContext* context() const { return context_; }

    // Puts every family the text needs into the font set: for each character,
    // the first family of its list that has it, and the first family of every
    // list; every face when some character is in none of its list's families,
    // where the choice falls to fontconfig among all of them. Fonts chosen from
    // this set are the ones the whole set would give, so a document that needs
    // only its theme's fonts never reads the others.
    [[nodiscard]] std::expected<void, std::string> provide(std::span<const FontUse> uses);

    // Grows whenever the font set does: shapes made before belong to another
    // font set and must not be drawn beside newer ones.
    unsigned generation() const { return generation_; }

    // The weight to ask for so that a family lacking it gets its nearest face
    // (ties go to the lighter one), as fontconfig would otherwise pick arbitrarily.
    static int nearest_weight(std::string_view family, int weight);

    // Cap height over the em size of a shaped font.
    double cap_ratio(PangoFont* font);

  private:
    Fonts() = default;
    [[nodiscard]] std::expected<void, std::string> load();
    [[nodiscard]] std::expected<void, std::string> load_families(unsigned families);
    // The families (one bit each) `uses` needs; all of them when one character has no family.
    unsigned families_needed(std::span<const FontUse> uses);
    // The characters any face of the family has, as fontconfig counts them.
    FcCharSet* coverage(std::size_t family);
    // What fontconfig's query of the face gave at build time, or none.
    const FcPattern* pattern(std::size_t face);
    // Adds the face, held in memory, to the configuration.
    bool add_face(FcConfig* config, std::size_t face);

    PangoFontMap* map_ = nullptr;
    PangoContext* context_ = nullptr;
    unsigned loaded_ = 0;  // one bit per family in the font set
    unsigned generation_ = 0;
    std::vector<std::string> paths_;    // per face, once held in memory
    std::vector<FcPattern*> patterns_;  // per face, once parsed
    std::vector<FcCharSet*> coverage_;  // per family, once asked for
    std::unordered_map<const void*, double> cap_ratios_;
};

}  // namespace tv_pdf::engine
