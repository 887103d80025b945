#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tv_core/json_reader.hpp"
#include "tv_db/document_reads.hpp"

// Readers of the records the document and expense commands take. They check
// JSON types only; the commands and the stores check and clean the values.
namespace commands::docs {

using ListFilter = tv_db::documents::ListFilter;

// An expense as entered; a missing member keeps the default below.
struct ExpenseInput {
    std::string date;  // YYYY-MM-DD
    std::optional<std::int64_t> category_id;
    std::optional<std::string> vendor;
    std::optional<std::string> description;
    std::int64_t amount = 0;      // minor units, tax included
    std::int64_t tax_amount = 0;  // the part of `amount` that is tax
    std::string currency;
    std::optional<std::string> payment_method;
    std::optional<std::string> reference;
    std::optional<std::int64_t> customer_id;
    std::optional<std::string> receipt_path;  // relative to files/
    std::optional<std::string> notes;
};

[[nodiscard]] tv_core::json::Result<ListFilter> read_list_filter(const tv_core::json::Json& value);
[[nodiscard]] tv_core::json::Result<ExpenseInput> read_expense_input(
    const tv_core::json::Json& value);

}  // namespace commands::docs
