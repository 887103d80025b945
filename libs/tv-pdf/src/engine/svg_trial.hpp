#pragma once

#include <expected>
#include <span>

#include "tv_pdf/logo.hpp"

namespace tv_pdf::engine {

// Whether an SVG draws within a render's bounds of time and memory, at the
// largest size a render draws a logo. It is drawn once in a process of its
// own, which is killed at the bounds: too_costly over them, not_an_image when
// the drawing fails or crashes. Only such a verdict is kept, for the process's
// run by the file's content, so a logo pays the trial once; a trial ended from
// outside (killed, or stopped until the clock's backstop) is not_checked and
// is tried again at the next use.
[[nodiscard]] std::expected<void, LogoProblem> try_svg(std::span<const unsigned char> bytes);

}  // namespace tv_pdf::engine
