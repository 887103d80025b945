#pragma once

#include <nlohmann/json.hpp>

#include "tv_pdf/theme.hpp"

namespace tv_pdf::data {

// The data object of an invoice, quote or credit note from the document as
// storage reads it (with lines, customer, credit_for and display_status), its
// business row and the business's theme. A damaged or partly filled row still
// gives a complete object: every missing member takes its default.
[[nodiscard]] nlohmann::json build_document_data(const nlohmann::json& document,
                                                 const nlohmann::json& business,
                                                 const ThemeConfig& theme);

}  // namespace tv_pdf::data
