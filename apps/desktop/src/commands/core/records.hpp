#pragma once

#include <vector>

#include "tv_core/json_reader.hpp"
#include "tv_db/customers.hpp"
#include "tv_db/items.hpp"
#include "tv_db/tax_rates.hpp"

// The records the catalog and customer commands take. Their readers
// (from_value) check JSON types only (a member of another type, null where the
// record has no "none", is refused); the stores check and clean the values.
namespace commands::core {

using TaxInput = tv_db::tax_rates::TaxInput;
using ItemInput = tv_db::items::ItemInput;
using CustomerInput = tv_db::customers::CustomerInput;

// The rows of a customer import: an array of CustomerInput; the first element
// that does not read refuses the whole list.
[[nodiscard]] tv_core::json::Result<std::vector<CustomerInput>> read_customer_rows(
    const tv_core::json::Json& value);

}  // namespace commands::core
