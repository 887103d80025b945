#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tv_core/json_reader.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_db/expenses.hpp"

// Readers of the records the document and expense commands take. They check
// JSON types only; the commands and the stores check and clean the values.
namespace commands::docs {

using ListFilter = tv_db::documents::ListFilter;

using ExpenseInput = tv_db::expenses::ExpenseInput;

[[nodiscard]] tv_core::json::Result<ListFilter> read_list_filter(const tv_core::json::Json& value);
[[nodiscard]] tv_core::json::Result<ExpenseInput> read_expense_input(
    const tv_core::json::Json& value);

}  // namespace commands::docs
