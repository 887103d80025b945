#pragma once

#include <expected>
#include <span>

#include "tv_pdf/logo.hpp"

namespace tv_pdf::engine {

// Whether an SVG draws within a render's bounds of time and memory, at the
// largest size a render draws a logo. It is drawn once in a process of its
// own, which is killed at the bounds; the verdict is kept for the process's
// run by the file's content, so a logo pays the trial once.
[[nodiscard]] std::expected<void, LogoProblem> try_svg(std::span<const unsigned char> bytes);

}  // namespace tv_pdf::engine
