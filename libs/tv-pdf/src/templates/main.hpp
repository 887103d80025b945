#pragma once

#include <expected>
#include <span>
#include <string>
#include <vector>

#include "engine/fonts.hpp"
#include "engine/frame.hpp"

namespace tv_pdf::templates {

// The entry: reads the `data` and `cfg` texts and the logo bytes, checks the
// data object, and lays the document out with the theme `cfg` names.
[[nodiscard]] std::expected<std::vector<engine::Page>, std::string> compile_main(
    engine::Fonts& fonts, const std::string& data, const std::string& cfg,
    std::span<const unsigned char> logo);

}  // namespace tv_pdf::templates
