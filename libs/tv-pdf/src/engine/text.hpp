#pragma once

#include <memory>
#include <vector>

#include "engine/content.hpp"
#include "engine/fonts.hpp"

namespace tv_pdf::engine {

struct ShapedLine {
    double width = 0;
    double cap = 0;  // height above the baseline: lines are stacked from cap height to baseline
    std::vector<std::pair<double, std::shared_ptr<const GlyphRun>>> runs;  // x offset, run
};

struct Par::Shaped {
    std::vector<ShapedLine> lines;
    double max_width = 0;
};

// Shapes and breaks a paragraph; width <= 0 breaks only at forced breaks.
std::shared_ptr<const Par::Shaped> shape(Fonts& fonts, const Par& par, double width);

}  // namespace tv_pdf::engine
