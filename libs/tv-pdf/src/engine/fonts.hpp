#pragma once

#include <pango/pango.h>

#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tv_pdf::engine {

// The private font set: only the embedded faces, through a fontconfig
// configuration of our own, never the computer's fonts. Built once per
// process; used only under the render lock.
// Lets the font set become fontconfig's default configuration, so that the
// computer's fonts are never loaded; only for a process that draws no other
// text. Takes effect when called before the first render.
void keep_system_fonts_unloaded();

class Fonts {
  public:
    [[nodiscard]] static std::expected<Fonts*, std::string> instance();

    PangoContext* context() const { return context_; }

    // The weight to ask for so that a family lacking it gets its nearest face
    // (ties go to the lighter one), as fontconfig would otherwise pick arbitrarily.
    static int nearest_weight(std::string_view family, int weight);

    // Cap height over the em size of a shaped font.
    double cap_ratio(PangoFont* font);

  private:
    Fonts() = default;
    [[nodiscard]] std::expected<void, std::string> load();

    PangoFontMap* map_ = nullptr;
    PangoContext* context_ = nullptr;
    std::unordered_map<const void*, double> cap_ratios_;
};

}  // namespace tv_pdf::engine
