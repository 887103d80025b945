#pragma once

#include <expected>
#include <string>
#include <vector>

#include "engine/fonts.hpp"
#include "engine/frame.hpp"
#include "tv_pdf/render.hpp"

namespace tv_pdf {

// The process's one typesetting engine: the templates are compiled in, so what
// is built on the first call is the private set of embedded fonts. Read-only
// afterwards; used only under the render lock.
[[nodiscard]] std::expected<engine::Fonts*, std::string> template_engine();

// What a compile gives: the laid-out pages.
struct CompiledDocument::Impl {
    std::vector<engine::Page> pages;
};

}  // namespace tv_pdf
