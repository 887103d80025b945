#pragma once

#include <memory>
#include <string>
#include <unordered_map>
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

// A span's text as it is shaped: in capitals when its style asks for them.
std::string shaped_text(const Span& span);

// Shapes and breaks a paragraph; width <= 0 breaks only at forced breaks.
std::shared_ptr<const Par::Shaped> shape(Fonts& fonts, const Par& par, double width);

// Shapes each distinct paragraph once and keeps the result for later layouts:
// a table repeats the same short texts (a row's type, an empty cell, a date)
// hundreds of times, a document is laid out again for its preview, its file
// and its e-mail, and shaping is most of a layout's time. Equal spans,
// language and width give equal lines. Used only under the render lock.
class ShapeCache {
  public:
    // The process's one cache, over its one set of fonts.
    static ShapeCache& of(Fonts& fonts);

    std::shared_ptr<const Par::Shaped> shape(const Par& par, double width);

    // Forgets every paragraph once more than `limit` are kept, so that memory
    // stays bounded whatever is rendered; a layout under way keeps its own.
    void bound(std::size_t limit);

  private:
    explicit ShapeCache(Fonts& fonts) : fonts_(fonts) {}

    Fonts& fonts_;
    unsigned generation_ = 0;  // of the font set the kept shapes were made with
    std::string key_;          // reused between requests
    std::unordered_map<std::string, std::shared_ptr<const Par::Shaped>> shaped_;
};

}  // namespace tv_pdf::engine
