#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content.hpp"
#include "engine/fonts.hpp"

namespace tv_pdf::engine {

struct PageSetup {
    double width = 0, height = 0;
    double left = 0, top = 0, right = 0, bottom = 0;  // margins
};

// The footer of one page, given its number (from 1) and the page count.
using FooterFn = std::function<Flow(int page, int total)>;

// Puts the families the body and the footers need into the font set, before
// anything is shaped: a document's shapes all come from one font set.
[[nodiscard]] std::expected<void, std::string> provide_fonts(Fonts& fonts, const Flow& body,
                                                             const FooterFn& footer);

// Flows the body into pages; every page gets its footer once the count is known.
std::vector<Page> layout_document(Fonts& fonts, const Flow& body, const PageSetup& setup,
                                  const FooterFn& footer);

}  // namespace tv_pdf::engine
