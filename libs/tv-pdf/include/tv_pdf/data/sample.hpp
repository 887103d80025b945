#pragma once

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tv_pdf/theme.hpp"

// The fixed sample a theme is previewed on: the same customer, lines, figures
// and dates every time, so that only the design, the business's own details
// and the language change.
namespace tv_pdf::data {

// One sample line: `name`, `description`, `quantity`, `unit_price`, `amount`
// and `tax_ids` holding the one tax id.
[[nodiscard]] nlohmann::json sample_line(std::string_view name, std::string_view description,
                                         std::string_view quantity, std::string_view unit_price,
                                         std::int64_t amount, char tax_id);

// The data object of the preview: the statement sample for the kind
// "statement" (compared exactly), else the document sample with that kind.
// Built with the design under preview, so that its tax column, unit column,
// amount-due row and headings show as a saved document would print them.
[[nodiscard]] nlohmann::json sample_preview_data(const nlohmann::json& business,
                                                 std::string_view language, std::string_view kind,
                                                 const ThemeConfig& theme);

}  // namespace tv_pdf::data
