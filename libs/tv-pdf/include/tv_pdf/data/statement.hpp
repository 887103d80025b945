#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_core/statement.hpp"
#include "tv_pdf/theme.hpp"

namespace tv_pdf::data {

// A statement gathered for one customer, currency and period.
struct CustomerStatement {
    std::string currency;
    tv_core::Statement statement;
    std::optional<std::string> language;  // as asked for; none: the customer's
    nlohmann::json customer;              // the customer row
    nlohmann::json business;              // the business row
};

// The data object of a statement (kind "statement", with its `statement`
// section). The customer, currency, language and figures come from the
// statement, every business detail from `business`.
[[nodiscard]] nlohmann::json build_statement_data(const CustomerStatement& statement,
                                                  const nlohmann::json& business,
                                                  const ThemeConfig& theme);

}  // namespace tv_pdf::data
